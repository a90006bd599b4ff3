/*
 * Each lookup step runs only if the one before it succeeded, so a missing, unloadable or
 * unlockable wave ends in the same throw. The two setting-driven players pass the running
 * program's module and differ in whether that throw gets out.
 */
#include "app/sounds_win.h"

#include <mmsystem.h>

#include <stdexcept>
#include <string>

#include "app/settings_store.h"
#include "platform/text/wide_win.h"

namespace qv {

void PlayWavResource(HMODULE module, const wchar_t* name) {
  HRSRC info = FindResourceW(module, name, L"WAV");
  HGLOBAL data = info ? LoadResource(module, info) : nullptr;
  const void* wave = data ? LockResource(data) : nullptr;
  if (!wave) throw std::runtime_error("Sound resource " + FromWide(name) + " not found");
  // Resource memory lives as long as the module, as SND_ASYNC needs.
  PlaySoundW(static_cast<const wchar_t*>(wave), nullptr, SND_MEMORY | SND_ASYNC);
}

void PlayTakeSound() {
  if (!CheckPlaySound) return;
  try {
    PlayWavResource(GetModuleHandleW(nullptr), kTakeSoundName);
  } catch (const std::exception&) {
  }
}

void PlaySaveSound() {
  if (CheckPlaySound) PlayWavResource(GetModuleHandleW(nullptr), kSaveSoundName);
}

}  // namespace qv
