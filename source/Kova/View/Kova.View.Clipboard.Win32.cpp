#include "Kova.View.Clipboard.h"

#include <cstring>
#include <utility>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

TSetClipboardDataCall SetClipboardDataCall = ::SetClipboardData;

namespace {
// A movable memory block holding a copy of the bytes; nullptr when memory runs out.
HGLOBAL CopyToGlobal(const void* ABytes, size_t ACount) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, ACount);
  if (!memory) return nullptr;
  void* target = GlobalLock(memory);
  if (!target) {
    GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(target, ABytes, ACount);
  GlobalUnlock(memory);
  return memory;
}

// What the open clipboard holds, copied, so that it can be put back after
// EmptyClipboard. Formats whose data is a memory block are kept, and enhanced
// metafiles; a bitmap comes back through the DIB the system offers beside it,
// and palettes and formats that hold handles of other kinds are left out.
class TClipboardContent {
public:
  TClipboardContent() = default;
  TClipboardContent(const TClipboardContent&) = delete;
  TClipboardContent& operator=(const TClipboardContent&) = delete;
  ~TClipboardContent() {
    for (const auto& [format, data] : FItems) Release(format, data);
  }

  // False when memory runs out on the way.
  bool Save() {
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
      if (!IsKept(format)) continue;
      HANDLE data = GetClipboardData(format);
      if (!data) continue;
      HANDLE copy = Copy(format, data);
      if (!copy) return false;
      FItems.emplace_back(format, copy);
    }
    return true;
  }

  // Each item passes to the clipboard; one it refuses is released here.
  void Restore() {
    for (const auto& [format, data] : FItems)
      if (!SetClipboardDataCall(format, data)) Release(format, data);
    FItems.clear();
  }

private:
  static bool IsKept(UINT AFormat) {
    switch (AFormat) {
      case CF_BITMAP:
      case CF_DSPBITMAP:
      case CF_PALETTE:
      case CF_METAFILEPICT:
      case CF_DSPMETAFILEPICT:
      case CF_DSPENHMETAFILE:
      case CF_OWNERDISPLAY:
        return false;
    }
    return !(AFormat >= CF_PRIVATEFIRST && AFormat <= CF_PRIVATELAST) &&
           !(AFormat >= CF_GDIOBJFIRST && AFormat <= CF_GDIOBJLAST);
  }

  static HANDLE Copy(UINT AFormat, HANDLE AData) {
    if (AFormat == CF_ENHMETAFILE) return CopyEnhMetaFile(static_cast<HENHMETAFILE>(AData), nullptr);
    const void* bytes = GlobalLock(AData);
    if (!bytes) return nullptr;
    HGLOBAL copy = CopyToGlobal(bytes, GlobalSize(AData));
    GlobalUnlock(AData);
    return copy;
  }

  static void Release(UINT AFormat, HANDLE AData) {
    if (AFormat == CF_ENHMETAFILE)
      DeleteEnhMetaFile(static_cast<HENHMETAFILE>(AData));
    else
      GlobalFree(AData);
  }

  std::vector<std::pair<UINT, HANDLE>> FItems;
};
}  // namespace

bool TKovaViewClipboard::CopyToClipboard(const std::string& AText) {
  KOVA_TRACK();
  // The text is ready before the clipboard is opened and emptied, and the old
  // content is kept until the text is set, so a failure on the way leaves the
  // old content.
  const std::wstring text = ToWide(AText);
  HGLOBAL memory = CopyToGlobal(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  if (!memory) return false;
  if (!OpenClipboard(nullptr)) {
    GlobalFree(memory);
    return false;
  }
  TClipboardContent old;
  bool stored = false;
  if (old.Save() && EmptyClipboard()) {
    stored = SetClipboardDataCall(CF_UNICODETEXT, memory) != nullptr;
    if (!stored) old.Restore();
  }
  // Once set, the memory is the clipboard's.
  if (!stored) GlobalFree(memory);
  CloseClipboard();
  return stored;
}

}  // namespace Kova
