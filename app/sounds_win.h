#pragma once
// The capture and save sounds: "WAV" resources of the program, played from memory.

#include <windows.h>

namespace qv {

inline constexpr const wchar_t* kTakeSoundName = L"TAKEPHOTO";
inline constexpr const wchar_t* kSaveSoundName = L"SAVEPHOTO";

// Starts the resource `name` of type "WAV" in `module` playing and returns at
// once. Throws std::runtime_error when the resource is missing; a machine
// without audio just stays silent.
void PlayWavResource(HMODULE module, const wchar_t* name);

// Only when CheckPlaySound is on. The capture sound ignores every failure; a
// missing save sound reaches the caller.
void PlayTakeSound();
void PlaySaveSound();

}  // namespace qv
