#pragma once
// TStudyRuntime: the started runtime a study run needs, named "Pellu", with
// its application-support folder (where the device id is kept) at a given
// path. The runtime and everything it owns go with this object.
#include <string>

#include "Kova.Runtime.h"

namespace Kova {

class TStudyRuntime {
public:
  explicit TStudyRuntime(const std::string& ASupportFolder);
  ~TStudyRuntime();
  TStudyRuntime(const TStudyRuntime&) = delete;
  TStudyRuntime& operator=(const TStudyRuntime&) = delete;

  TKovaRuntime* Runtime() const { return FRuntime; }

private:
  TKovaRuntime* FRuntime;
};

}  // namespace Kova
