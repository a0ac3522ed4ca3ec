// First: with it, the SAPI header included below defines the interface and
// class GUIDs here instead of only declaring them.
#include <initguid.h>

#include "Kova.Media.Platform.Win.SAPI.h"

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// A text SAPI allocated (or nil), as UTF-8; the text is freed.
std::string TakeCoText(wchar_t* AText) {
  KOVA_TRACK();
  if (!AText) return "";
  std::string text = FromWide(AText);
  CoTaskMemFree(AText);
  return text;
}

}  // namespace

std::string SAPITokenId(ISpObjectToken* AToken) {
  KOVA_TRACK();
  if (!AToken) return "";
  wchar_t* id = nullptr;
  const HRESULT result = AToken->GetId(&id);
  std::string text = TakeCoText(id);
  return SUCCEEDED(result) ? text : "";
}

std::string SAPIVoiceAttribute(ISpObjectToken* AToken, const wchar_t* AName) {
  KOVA_TRACK();
  if (!AToken) return "";
  ISpDataKey* attributes = nullptr;
  if (FAILED(AToken->OpenKey(L"Attributes", &attributes)) || !attributes) return "";
  wchar_t* value = nullptr;
  const HRESULT result = attributes->GetStringValue(AName, &value);
  attributes->Release();
  std::string text = TakeCoText(value);
  return SUCCEEDED(result) ? text : "";
}

}  // namespace Kova
