/*
 * Each query compares its arguments or constants with one static record that Init replaces as a
 * whole. The exact tests build on Check and, where a client and a server share a version number,
 * on the product type; the OrGreater tests join an exact test with CheckGreater. Before Init the
 * record holds zeros, so the named version tests all answer false and nothing signals that the
 * question came too early.
 */
#pragma once
// Questions about the Windows version and the processor architecture, answered
// from two records captured once at start-up (platform_helper_win.h).

#include <cstdint>
#include <string>

namespace qv {

struct TPlatformVersionInfo {
  uint32_t MajorVersion = 0;
  uint32_t MinorVersion = 0;
  uint32_t BuildNumber = 0;
  // A set of bits: test it with a mask, not for equality.
  uint16_t SuiteMask = 0;
  uint8_t ProductType = 0;  // 1 = workstation
  // Zero is also the code for 32-bit x86, so an unfilled record looks like such a processor.
  uint16_t ProcessorArchitecture = 0;
  bool ServerR2 = false;  // GetSystemMetrics(SM_SERVERR2) != 0
};

// These three repeat values from the Windows SDK, which keeps windows.h out of this header.
inline constexpr uint8_t kVerNtWorkstation = 1;
inline constexpr uint16_t kArchitectureAmd64 = 9;
inline constexpr uint16_t kSuiteWhServer = 0x8000;

class TPlatformHelper {
 public:
  TPlatformHelper() = delete;

  // Written once before any thread exists; read from anywhere afterwards.
  static void Init(const TPlatformVersionInfo& info) { FInfo = info; }
  static const TPlatformVersionInfo& Info() { return FInfo; }

  static bool Check(uint32_t major, uint32_t minor) {
    return FInfo.MajorVersion == major && FInfo.MinorVersion == minor;
  }
  // Strictly later, with the major number deciding first: against 6.1, version 10.0 is greater
  // despite its smaller minor number, while 6.1 itself is not.
  static bool CheckGreater(uint32_t major, uint32_t minor) {
    return FInfo.MajorVersion > major ||
           (FInfo.MajorVersion == major && FInfo.MinorVersion > minor);
  }
  static bool CheckProductType(uint8_t productType) { return FInfo.ProductType == productType; }
  static bool CheckProcessorArchitecture(uint16_t architecture) {
    return FInfo.ProcessorArchitecture == architecture;
  }
  static uint32_t BuildNumber() { return FInfo.BuildNumber; }
  static std::string OSName();
  // Means x64 alone; a 64-bit ARM processor answers false.
  static bool Is64Bit() { return CheckProcessorArchitecture(kArchitectureAmd64); }

  static bool IsWindows2000() { return Check(5, 0); }
  static bool IsWindowsXP() { return Check(5, 1); }
  static bool IsWindowsXP64() {
    return Check(5, 2) && Workstation() && CheckProcessorArchitecture(kArchitectureAmd64);
  }
  static bool IsWindowsServer2003() { return Check(5, 2) && !FInfo.ServerR2; }
  static bool IsWindowsHomeServer2003() {
    return Check(5, 2) && (FInfo.SuiteMask & kSuiteWhServer);
  }
  static bool IsWindowsServer2003R2() { return Check(5, 2) && FInfo.ServerR2; }
  // From here on client and server releases come in pairs with one version number, and the product
  // type splits them.
  static bool IsWindowsVista() { return Check(6, 0) && Workstation(); }
  static bool IsWindowsServer2008() { return Check(6, 0) && !Workstation(); }
  static bool IsWindows7() { return Check(6, 1) && Workstation(); }
  static bool IsWindowsServer2008R2() { return Check(6, 1) && !Workstation(); }
  static bool IsWindows8() { return Check(6, 2) && Workstation(); }
  static bool IsWindowsServer2012() { return Check(6, 2) && !Workstation(); }
  static bool IsWindows8_1() { return Check(6, 3) && Workstation(); }
  static bool IsWindowsServer2012R2() { return Check(6, 3) && !Workstation(); }
  // Windows 11 also reports 10.0 and passes this test; BuildNumber tells the two apart.
  static bool IsWindows10() { return Check(10, 0) && Workstation(); }
  static bool IsWindowsServer2016() { return Check(10, 0) && !Workstation(); }

  // Each test, or a later version of any product type.
  static bool IsWindows2000OrGreater() { return IsWindows2000() || CheckGreater(5, 0); }
  static bool IsWindowsXPOrGreater() { return IsWindowsXP() || CheckGreater(5, 1); }
  static bool IsWindowsXP64OrGreater() { return IsWindowsXP64() || CheckGreater(5, 2); }
  static bool IsWindowsServer2003OrGreater() { return IsWindowsServer2003() || CheckGreater(5, 2); }
  static bool IsWindowsHomeServer2003OrGreater() {
    return IsWindowsHomeServer2003() || CheckGreater(5, 2);
  }
  static bool IsWindowsServer2003R2OrGreater() {
    return IsWindowsServer2003R2() || CheckGreater(5, 2);
  }
  // A 6.0 server fails here, because CheckGreater needs more than 6.0, yet a 6.1 server passes.
  static bool IsWindowsVistaOrGreater() { return IsWindowsVista() || CheckGreater(6, 0); }
  static bool IsWindowsServer2008OrGreater() { return IsWindowsServer2008() || CheckGreater(6, 0); }
  static bool IsWindows7OrGreater() { return IsWindows7() || CheckGreater(6, 1); }
  static bool IsWindowsServer2008R2OrGreater() {
    return IsWindowsServer2008R2() || CheckGreater(6, 1);
  }
  static bool IsWindows8OrGreater() { return IsWindows8() || CheckGreater(6, 2); }
  static bool IsWindowsServer2012OrGreater() { return IsWindowsServer2012() || CheckGreater(6, 2); }
  static bool IsWindows8_1OrGreater() { return IsWindows8_1() || CheckGreater(6, 3); }
  static bool IsWindowsServer2012R2OrGreater() {
    return IsWindowsServer2012R2() || CheckGreater(6, 3);
  }
  static bool IsWindows10OrGreater() { return IsWindows10() || CheckGreater(10, 0); }
  static bool IsWindowsServer2016OrGreater() {
    return IsWindowsServer2016() || CheckGreater(10, 0);
  }

 private:
  // Servers and domain controllers have other product types, so both count as not a workstation.
  static bool Workstation() { return CheckProductType(kVerNtWorkstation); }
  static inline TPlatformVersionInfo FInfo;
};

}  // namespace qv
