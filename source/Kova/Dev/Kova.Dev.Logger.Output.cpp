// The capture seam of the test build: compiled only into the test library,
// with KOVA_TESTING, it lets a TLogCapture record what the logger is handed.
#include "Kova.Dev.Logger.h"

namespace Kova {

namespace {
std::atomic<TLogCapture*> gCapture{nullptr};

void RecordInCapture(std::string_view AText) {
  if (TLogCapture* capture = gCapture.load(std::memory_order_acquire)) capture->Record(AText);
}
}  // namespace

TLogCapture::TLogCapture() {
  gCapture.store(this, std::memory_order_release);
  LogOutput.store(&RecordInCapture, std::memory_order_release);
}

TLogCapture::~TLogCapture() {
  TLogCapture* self = this;
  gCapture.compare_exchange_strong(self, nullptr);
}

void TLogCapture::Record(std::string_view text) {
  std::lock_guard<std::mutex> lock(FLock);
  FLines.emplace_back(text);
}

std::vector<std::string> TLogCapture::Lines() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FLines;
}

bool TLogCapture::Contains(std::string_view fragment) const {
  std::lock_guard<std::mutex> lock(FLock);
  for (const std::string& line : FLines)
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace Kova
