/*
 * Names screenshots and writes them as PNG files; TakeScreenshot passes its captured pixels to
 * SaveScreenshot, which builds the file name through ScreenshotFileName.
 */
#include "Kova.View.Win.Theater.h"

#include "Kova.Dev.DateText.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "Kova.View.PNG.h"
#include "zorit.tracking.h"

namespace Kova {

std::string ScreenshotFileName(const std::string& AIdentifier) {
  KOVA_TRACK();
  // Milliseconds in the name keep shots taken within the same second apart.
  const std::string time = GetCurrentDateTimeMillisZuluFileSafe();
  return AIdentifier.empty() ? Format("screenshot_%s.png", time) : Format("%s_%s.png", AIdentifier, time);
}

std::string SaveScreenshot(const std::string& AIdentifier, const uint8_t* APixels, int AWidth, int AHeight) {
  KOVA_TRACK();
  // Encoded before the folder is touched, so an encoding error creates nothing.
  const TBytes png = EncodePNG(APixels, AWidth, AHeight);
  TSmartFolder* folder = Storage().GetAppDocuments()->GetItem("Screenshots");
  if (!folder->Exists()) folder->CreateFolder();
  TKovaFile* file = folder->GetFile(ScreenshotFileName(AIdentifier));
  // A whole-file write: a failure leaves an earlier file of the name as it was.
  file->WriteBytes(png);
  return file->GetPath();
}

}  // namespace Kova
