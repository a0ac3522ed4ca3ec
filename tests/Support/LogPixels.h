#pragma once
// The prefix's DPI for a child process: a process reads the DPI when it
// starts, so a case at another DPI runs as a child of its test executable
// while the registry's LogPixels says so, with KOVA_DPI_CHILD set in its
// environment. Win32 only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ChildProcess.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "TempFolder.h"

namespace Kova::Testing {

constexpr char DpiChildVariable[] = "KOVA_DPI_CHILD";

// True in the child process RunCasesAtDpi started.
inline bool IsDpiChild() { return std::getenv(DpiChildVariable) != nullptr; }

// Sets the prefix's LogPixels and puts the old value back (or removes it)
// when it goes, also when the test fails, so later tests see 96 DPI again.
class TLogPixels {
public:
  explicit TLogPixels(DWORD AValue) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                    &FKey, nullptr);
    DWORD size = sizeof(FOld);
    FHadOld = RegQueryValueExW(FKey, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&FOld), &size) ==
              ERROR_SUCCESS;
    RegSetValueExW(FKey, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&AValue), sizeof(AValue));
  }
  ~TLogPixels() {
    if (FHadOld)
      RegSetValueExW(FKey, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&FOld), sizeof(FOld));
    else
      RegDeleteValueW(FKey, L"LogPixels");
    RegCloseKey(FKey);
  }
  TLogPixels(const TLogPixels&) = delete;
  TLogPixels& operator=(const TLogPixels&) = delete;

private:
  HKEY FKey = nullptr;
  DWORD FOld = 0;
  bool FHadOld = false;
};

// Runs the cases AFilter selects in a child of this executable at ADpi, its
// output in AOutput; answers the child's exit code.
inline DWORD RunCasesAtDpi(DWORD ADpi, const std::string& AFilter, const std::string& AOutput) {
  const TLogPixels dpi(ADpi);
  SetEnvironmentVariableW(ToWide(DpiChildVariable).c_str(), L"1");
  const DWORD exitCode = RunTestCases(SelfPath(), AFilter, AOutput);
  SetEnvironmentVariableW(ToWide(DpiChildVariable).c_str(), nullptr);
  return exitCode;
}

// Expects the case AName to pass in a child at ADpi, its output in AOutput.
inline void ExpectCasePassesAtDpi(DWORD ADpi, const std::string& AName, const std::string& AOutput) {
  const DWORD exitCode = RunCasesAtDpi(ADpi, AName, AOutput);
  const std::string report = TTempFolder::ReadBytes(AOutput);
  EXPECT_EQ(exitCode, 0u) << report;
  EXPECT_NE(report.find("[       OK ] " + AName), std::string::npos) << report;
}

}  // namespace Kova::Testing
