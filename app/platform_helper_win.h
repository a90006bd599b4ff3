#pragma once
// Captures the version and system information for TPlatformHelper.

#include "app/platform_helper.h"

namespace qv {

// The true version (RtlGetVersion, which no compatibility manifest changes; else
// GetVersionEx) and the native processor architecture. Throws EOSError when the
// version cannot be read.
TPlatformVersionInfo ReadPlatformVersionInfo();
// Once, before any thread starts.
void InitPlatformHelper();

}  // namespace qv
