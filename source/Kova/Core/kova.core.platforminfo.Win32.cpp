/*
 * Describes the running Windows and names the computer. OSVersion gathers its values from three
 * places: the version numbers from ntdll, the product name, display version and update revision
 * from the registry, and the processor architecture from the system information. A failed version
 * or registry read leaves zeros or empty texts behind, and FormatOSVersion picks its wording from
 * whatever was found.
 */
#include <windows.h>

#include <cwchar>

#include "Kova.Platform.Strings.h"
#include "kova.core.platforminfo.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

constexpr const wchar_t* kCurrentVersionKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Values that are missing (Wine registers no DisplayVersion or UBR) read as
// empty texts and 0.
std::string CurrentVersionText(const wchar_t* name) {
  wchar_t buffer[256];
  DWORD size = sizeof buffer;
  // A value of another type, or one too long for the buffer, reads as missing too. On success
  // RegGetValueW guarantees the terminator that the conversion below relies on.
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS)
    return {};
  return FromWide(buffer);
}

int CurrentVersionNumber(const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return 0;
  return static_cast<int>(value);
}

// RtlGetVersion reports the true version; GetVersionEx answers what the
// executable's manifest claims to support.
bool ReadVersion(OSVERSIONINFOEXW& info) {
  using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const FARPROC proc = ntdll ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
  if (!proc) return false;
  info = {};
  // RtlGetVersion tells the extended structure, which carries the service pack, from the plain one
  // by this size.
  info.dwOSVersionInfoSize = sizeof info;
  return reinterpret_cast<TRtlGetVersion>(reinterpret_cast<void (*)()>(proc))(&info) == 0;
}

}  // namespace

std::string TPlatformInfo::OSVersion() {
  KOVA_TRACK();
  TOSVersionValues values;
  OSVERSIONINFOEXW info;
  if (ReadVersion(info)) {
    values.Major = static_cast<int>(info.dwMajorVersion);
    values.Minor = static_cast<int>(info.dwMinorVersion);
    values.Build = static_cast<int>(info.dwBuildNumber);
    values.ServicePackMajor = info.wServicePackMajor;
  }
  // Needs Build from the step above: when the version could not be read it is 0, and a registered
  // "Windows 10" keeps its name.
  values.Name = WindowsProductName(CurrentVersionText(L"ProductName"), values.Build);
  values.DisplayVersion = CurrentVersionText(L"DisplayVersion");
  values.UpdateRevision = CurrentVersionNumber(L"UBR");
  SYSTEM_INFO system;
  // In a 32-bit process on 64-bit Windows, GetSystemInfo would report a 32-bit processor.
  GetNativeSystemInfo(&system);
  values.Is64Bit = system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                   system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64 ||
                   system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
  return FormatOSVersion(values);
}

std::string TPlatformInfo::DeviceName() {
  KOVA_TRACK();
  // 15 characters and the terminator; a longer name makes the call fail.
  wchar_t buffer[16];
  DWORD size = 16;
  if (!GetComputerNameW(buffer, &size)) return "Unknown";
  return FromWide(std::wstring_view(buffer, wcsnlen(buffer, 16)));
}

}  // namespace Kova
