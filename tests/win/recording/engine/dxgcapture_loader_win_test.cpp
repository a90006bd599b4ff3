// The capture-library loader under Wine: a library that lacks an export, a missing one, a
// bare name, and the real library, which loads but cannot duplicate the desktop on Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/platform_helper_win.h"
#include "recording/engine/dda_screen_grabber_win.h"
#include "recording/engine/dxgcapture_loader_win.h"
#include "recording/engine/gdi_screen_grabber_win.h"
#include "tests/win/recording/engine/bin_file_win.h"

namespace qv {
namespace {

using test::BinFile;

// The loaded library and the DXGCapture table are shared by the whole program, so TearDown unloads
// after each test, also where loading failed.
class TDXGCaptureLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPlatformHelper();
    ASSERT_TRUE(TPlatformHelper::IsWindows8OrGreater())
        << "the prefix must tell this program Windows 10";
  }
  void TearDown() override { UnloadDXGCapture(); }
};

TEST_F(TDXGCaptureLoader, AMissingExportStopsWithItsNameAndLeavesNothingLoaded) {
  // A library without one of the exports throws, while a file that cannot be loaded only gives
  // false, as the next test shows.
  try {
    LoadDXGCapture(BinFile(L"fake_dxgcapture_incomplete.dll"));
    FAIL() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "get_dirty_rect_count not found");
  }
  EXPECT_FALSE(DXGCaptureLoaded());
  // The table must be empty again, since a pointer left in it would lead into a library that is no
  // longer loaded.
  EXPECT_EQ(DXGCapture.create_dxgi_manager, nullptr);
  EXPECT_EQ(GetModuleHandleW(L"fake_dxgcapture_incomplete.dll"), nullptr);
}

TEST_F(TDXGCaptureLoader, OnlyAFullPathLoadsAndAMissingLibraryFailsTheDuplicationGrabber) {
  // From the library's own folder as current folder, a bare name must still not load.
  wchar_t old[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, old);
  SetCurrentDirectoryW(BinFile(L"").c_str());
  EXPECT_FALSE(LoadDXGCapture(L"fake_dxgcapture.dll"));
  // The current folder belongs to the whole process, so it is put back before the other checks.
  SetCurrentDirectoryW(old);
  EXPECT_FALSE(LoadDXGCapture(BinFile(L"no_such_library.dll")));
  EXPECT_FALSE(DXGCaptureLoaded());
  TDDAScreenGrabber grabber;
  try {
    grabber.InitializeDDA();
    FAIL() << "initialised";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "DXGI Manager cannot create");
  }
  // Without a library this throws and does not turn to GDI. That choice needs a loaded library
  // whose create_dxgi_manager returns null, as in the next test.
  EXPECT_THROW(CreateScreenGrabber(true, 1, {0, 0}), std::runtime_error);
}

TEST_F(TDXGCaptureLoader, TheRealLibraryLoadsButWineCannotDuplicateSoGDIIsChosen) {
  DXGCaptureModuleStart(TPlatformHelper::IsWindows8OrGreater());
  ASSERT_TRUE(DXGCaptureLoaded());
  EXPECT_NE(GetModuleHandleW(DXGCaptureFileName().c_str()), nullptr);
  EXPECT_EQ(DXGCapture.create_dxgi_manager(), nullptr) << "DuplicateOutput is not in Wine";
  std::unique_ptr<TCustomScreenGrabber> grabber = CreateScreenGrabber(true, 1, {0, 0});
  ASSERT_NE(dynamic_cast<TGDIScreenGrabber*>(grabber.get()), nullptr);
  // The grabber chosen instead must also deliver a frame, not merely exist.
  grabber->ClientArea().SetBounds(0, 0, 64, 48);
  grabber->OutputSize().SetSize(64, 48);
  TFrameBitmap frame(64, 48, 32);
  EXPECT_EQ(grabber->Grab(&frame), &frame);
}

}  // namespace
}  // namespace qv
