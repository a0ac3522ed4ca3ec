#include "StudyRuntime.h"

#include "Kova.Storage.h"

namespace Kova {

TStudyRuntime::TStudyRuntime(const std::string& ASupportFolder) : FRuntime(TKovaRuntime::Start<TKovaRuntime>()) {
  FRuntime->AppName = "Pellu";
  Storage().SetAppSupportPath(ASupportFolder, false);
}

TStudyRuntime::~TStudyRuntime() { FRuntime->Free(); }

}  // namespace Kova
