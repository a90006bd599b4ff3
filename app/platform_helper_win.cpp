/*
 * Gathers the version, the R2 metric and the processor code into one record and stores it in
 * TPlatformHelper. A failure to read the version throws before Init is reached, so the old record
 * stays.
 */
#include "app/platform_helper_win.h"

#include <windows.h>

#include "platform/os/sys_error_win.h"

namespace qv {

TPlatformVersionInfo ReadPlatformVersionInfo() {
  OSVERSIONINFOEXW v{};
  // The size tells the call that the extended structure was passed, with room for the suite and
  // product fields.
  v.dwOSVersionInfoSize = sizeof v;
  using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  const auto rtlGetVersion = reinterpret_cast<TRtlGetVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  if (!rtlGetVersion || rtlGetVersion(&v) != 0) {
    // Clearing drops anything the failed call left behind, and it wipes the size too, so that is
    // set again.
    v = OSVERSIONINFOEXW{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v))) throw EOSError(GetLastError());
  }
  TPlatformVersionInfo info;
  info.MajorVersion = v.dwMajorVersion;
  info.MinorVersion = v.dwMinorVersion;
  info.BuildNumber = v.dwBuildNumber;
  info.SuiteMask = v.wSuiteMask;
  info.ProductType = v.wProductType;
  info.ServerR2 = GetSystemMetrics(SM_SERVERR2) != 0;
  SYSTEM_INFO si{};
  // Windows 2000 has no GetNativeSystemInfo; elsewhere it shows a 32-bit program x64.
  if (info.MajorVersion == 5 && info.MinorVersion == 0)
    GetSystemInfo(&si);
  else
    GetNativeSystemInfo(&si);
  info.ProcessorArchitecture = si.wProcessorArchitecture;
  return info;
}

void InitPlatformHelper() {
  TPlatformHelper::Init(ReadPlatformVersionInfo());
}

}  // namespace qv
