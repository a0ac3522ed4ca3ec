#pragma once
// TSystemLogManager: the log sink that sends each text to the operating
// system's debugger output. A prefix of 20 to 28 characters that ends in the
// text's first ": " (a time stamp) is cut off first; a text whose first ": "
// lies elsewhere, or that has none, is sent as it is. Any thread may call.
#include <string>

#include "Kova.Dev.LogManager.h"

namespace Kova {

class TSystemLogManager : public TLogManager {
public:
  TSystemLogManager(TKovaComponent* AOwner, const std::string& AAppName);

  void ProcessMessage(const std::string& AMessage) override;

private:
  std::string FAppName;
};

}  // namespace Kova
