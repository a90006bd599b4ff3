/*
 * Checks that the two sounds are built into the program as short PCM waves and that playing them
 * neither blocks nor throws when there is no audio. The tests that change the global
 * CheckPlaySound put it back at the end.
 */
#include "app/sounds_win.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

#include "app/settings_store.h"

namespace qv {
namespace {

struct TWave {
  const uint8_t* Data = nullptr;
  DWORD Size = 0;
};

// The result points into the loaded module, so there is nothing to free. A missing resource gives
// a null Data.
TWave Resource(const wchar_t* name) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(self, name, L"WAV");
  if (!info) return {};
  return {static_cast<const uint8_t*>(LockResource(LoadResource(self, info))),
          SizeofResource(self, info)};
}

uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}

TEST(Sounds, BothArePcmWaveResourcesOfTheProgram) {
  for (const wchar_t* name : {kTakeSoundName, kSaveSoundName}) {
    const TWave w = Resource(name);
    ASSERT_TRUE(w.Data);
    ASSERT_GT(w.Size, 44u);
    EXPECT_EQ(std::memcmp(w.Data, "RIFF", 4), 0);
    EXPECT_EQ(Le32(w.Data + 4) + 8, w.Size);
    EXPECT_EQ(std::memcmp(w.Data + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(w.Data[20], 1);  // PCM
    // Short enough to be a click and a chime, not a song.
    const uint32_t bytesPerSecond = Le32(w.Data + 28);
    EXPECT_LT(w.Size, bytesPerSecond / 2);
  }
}

TEST(Sounds, PlayingWithoutAudioStaysSilentAndReturnsAtOnce) {
  const bool saved = CheckPlaySound;
  CheckPlaySound = true;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(PlayTakeSound());
  EXPECT_NO_THROW(PlaySaveSound());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Stops whatever is still playing before the next test.
  PlaySoundW(nullptr, nullptr, 0);
  CheckPlaySound = saved;
}

TEST(Sounds, AMissingSaveSoundReachesTheCaller) {
  // A module without this resource, so the lookup must fail.
  HMODULE other = GetModuleHandleW(L"kernel32.dll");
  EXPECT_THROW(PlayWavResource(other, kSaveSoundName), std::runtime_error);
  const bool saved = CheckPlaySound;
  CheckPlaySound = false;
  EXPECT_NO_THROW(PlaySaveSound());
  CheckPlaySound = saved;
}

}  // namespace
}  // namespace qv
