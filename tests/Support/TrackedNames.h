#pragma once
// Records every name the tracking hooks see, on any thread, while the object
// lives; the hook that was set before is put back afterwards.
#include <mutex>
#include <string>
#include <vector>

#include "zorit.tracking.h"

namespace Kova::Testing {

class TTrackedNames {
public:
  TTrackedNames() {
    std::lock_guard<std::mutex> lock(Lock());
    Names().clear();
    FPrevious = Zorit::TrackEnterCallback.exchange(&Record);
  }
  ~TTrackedNames() { Zorit::TrackEnterCallback = FPrevious; }
  TTrackedNames(const TTrackedNames&) = delete;
  TTrackedNames& operator=(const TTrackedNames&) = delete;

  // The names seen so far that begin with one of the prefixes, in order.
  std::vector<std::string> StartingWith(const std::vector<std::string>& APrefixes) const {
    std::lock_guard<std::mutex> lock(Lock());
    std::vector<std::string> found;
    for (const std::string& name : Names())
      for (const std::string& prefix : APrefixes)
        if (name.compare(0, prefix.size(), prefix) == 0) {
          found.push_back(name);
          break;
        }
    return found;
  }

private:
  static void Record(Zorit::TTrackedName AName) {
    std::lock_guard<std::mutex> lock(Lock());
    if (AName) Names().push_back(AName);
  }
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<std::string>& Names() {
    static std::vector<std::string> names;
    return names;
  }

  Zorit::TTrackEnterProc FPrevious;
};

}  // namespace Kova::Testing
