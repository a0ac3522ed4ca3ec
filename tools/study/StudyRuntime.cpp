/*
 * Starts a runtime, names it and points its storage at the support folder; the destructor frees
 * that runtime again.
 */
#include "StudyRuntime.h"

#include "Kova.Storage.h"
#include "zorit.tracking.h"

namespace Kova {

TStudyRuntime::TStudyRuntime(const std::string& ASupportFolder) : FRuntime(TKovaRuntime::Start<TKovaRuntime>()) {
  KOVA_TRACK();
  FRuntime->AppName = "Pellu";
  Storage().SetAppSupportPath(ASupportFolder, false);
}

TStudyRuntime::~TStudyRuntime() {
  KOVA_TRACK();
  FRuntime->Free();
}

}  // namespace Kova
