#pragma once
// A screenshot of a Windows theater's client area, taken by the theater into
// the "Screenshots" folder of the documents folder the test gave the storage,
// and read back. KOVA_SCREENSHOT names a folder to keep the pictures in, as
// "<identifier>.png". Win32 only.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Kova.View.Win.Theater.h"
#include "PNGReader.h"
#include "TempFolder.h"

namespace Kova::Testing {

inline TPNGImage TheaterScreenshot(TWinTheater* ATheater, const TTempFolder& ADocuments,
                                   const std::string& AIdentifier) {
  EXPECT_TRUE(ATheater->TakeScreenshot(AIdentifier, ""));
  // The name holds the time of the shot: the newest of the identifier's names.
  std::string newest;
  for (const std::string& name : TTempFolder::Names(ADocuments.At({"Screenshots"})))
    if (name.rfind(AIdentifier + "_", 0) == 0 && name > newest) newest = name;
  const std::string bytes = TTempFolder::ReadBytes(ADocuments.At({"Screenshots", newest}));
  if (const char* folder = std::getenv("KOVA_SCREENSHOT"))
    TTempFolder::WriteBytes(std::string(folder) + "/" + AIdentifier + ".png", bytes);
  return ReadPNG(bytes);
}

}  // namespace Kova::Testing
