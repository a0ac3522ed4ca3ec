/*
 * Reads resources out of the running executable itself and checks what the build put into them:
 * two exact strings in the manifest, and file version 1.4.2 in the version resource.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kova.Platform.Windows.h"

namespace Kova {
namespace {

std::string OwnResource(LPCWSTR AName, LPCWSTR AType) {
  HRSRC resource = FindResourceW(nullptr, AName, AType);
  if (!resource) return "";
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, resource)));
  return std::string(bytes, SizeofResource(nullptr, resource));
}

TEST(ProgramResources, TheExecutableCarriesItsManifestAndVersion) {
  const std::string manifest = OwnResource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor"),
            std::string::npos);
  EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);

  const std::string version = OwnResource(MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
  const DWORD signature = VS_FFI_SIGNATURE;
  // The fixed block begins with this signature, so a search for its bytes finds the block whatever
  // the length of the header before it. Copying it out with memcpy avoids reading through a
  // pointer that may be misaligned.
  const size_t at = version.find(std::string(reinterpret_cast<const char*>(&signature), sizeof(signature)));
  ASSERT_NE(at, std::string::npos);
  VS_FIXEDFILEINFO info{};
  ASSERT_LE(at + sizeof(info), version.size());
  std::memcpy(&info, version.data() + at, sizeof(info));
  EXPECT_EQ(HIWORD(info.dwFileVersionMS), 1);
  EXPECT_EQ(LOWORD(info.dwFileVersionMS), 4);
  EXPECT_EQ(HIWORD(info.dwFileVersionLS), 2);
}

}  // namespace
}  // namespace Kova
