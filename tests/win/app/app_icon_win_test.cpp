/*
 * Checks the icon and the version resource built into the running program. Icons are loaded at a
 * given size, measured by IconSize and painted by Drawn over a green ground, so that a transparent
 * corner stays green and single pixels tell which part of the icon lies where. The version test
 * draws nothing: it searches the raw bytes of the resource.
 */
#include "app/app_icon_win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/graphics/dib_section_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// The icon drawn over a known ground at its own size.
TDibSection Drawn(HICON icon, int size, uint32_t ground) {
  TDibSection pixels(size, size);
  pixels.View().Fill(ground);
  TMemoryDC dc;
  TSelectObject select(dc.Get(), pixels.Handle());
  DrawIconEx(dc.Get(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  // GDI may batch its drawing; the flush finishes it before anyone reads the section's memory
  // directly.
  GdiFlush();
  return pixels;
}

// GetIconInfo makes new bitmaps that the caller has to delete, hence the two handle objects. An
// icon without a colour bitmap keeps two masks stacked in one bitmap: at 32 pixels that is 32x64,
// so the height is halved. A failure gives 0x0, which no caller expects.
SIZE IconSize(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  TBitmapHandle mask(info.hbmMask), colour(info.hbmColor);
  BITMAP b{};
  GetObjectW(colour ? colour.Get() : mask.Get(), sizeof(b), &b);
  return {b.bmWidth, colour ? b.bmHeight : b.bmHeight / 2};
}

TEST(AppIcon, TheExesOwnIconAtEachSizeItHolds) {
  // Where each size has white: the small ones a disc in the middle, the large ones
  // the lens's ring above the middle.
  const struct {
    int Size;
    int WhiteY;
  } sizes[] = {{16, 8}, {32, 16}, {48, 24 - 7}, {256, 128 - 38}};
  for (const auto& s : sizes) {
    const int size = s.Size;
    TIconHandle icon(LoadAppIcon(size));
    ASSERT_NE(icon, nullptr) << size;
    const SIZE got = IconSize(icon.get());
    EXPECT_EQ(got.cx, size);
    EXPECT_EQ(got.cy, size);
    const TDibSection pixels = Drawn(icon.get(), size, 0xFF00FF00u);  // green ground
    const TPixelView& v = pixels.View();
    EXPECT_PIXEL_NEAR(v.At(0, 0), 0x00FF00u, 40) << size << ": a rounded, transparent corner";
    EXPECT_PIXEL_NEAR(v.At(size / 2, s.WhiteY), 0xFFFFFFu, 40) << size << ": white";
    // Just below the top edge: row 2 of the 16-pixel icon, row 17 of the 256-pixel one.
    const uint32_t tile = v.At(size / 2, size / 16 + 1);
    EXPECT_GT(PixelBlue(tile), PixelGreen(tile) + 60) << size << ": the blue tile";
  }
}

TEST(AppIcon, AModuleWithoutAnIconGivesTheSystemsApplicationIcon) {
  const HMODULE system = GetModuleHandleW(L"kernel32.dll");
  ASSERT_NE(system, nullptr);
  HICON icon = LoadModuleIcon(system, 32);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(IconSize(icon).cx, 32);
  const TDibSection theirs = Drawn(icon, 32, 0xFF00FF00u);
  TIconHandle ours(LoadAppIcon(32));
  const TDibSection mine = Drawn(ours.get(), 32, 0xFF00FF00u);
  // Shows that the fallback is not the program's own icon: more than 100 of the 1024 pixels must
  // differ.
  int differing = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) differing += theirs.View().At(x, y) != mine.View().At(x, y);
  EXPECT_GT(differing, 100);
  EXPECT_TRUE(DestroyIcon(icon)) << "a copy of the caller's own";
}

TEST(AppIcon, TheExeCarriesVersionTwoZeroOneOne) {
  const HMODULE exe = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_VERSION));
  ASSERT_NE(found, nullptr);
  const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(exe, found)));
  const DWORD size = SizeofResource(exe, found);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint32_t signature = 0xFEEF04BD;
  const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&signature), 4));
  ASSERT_NE(at, std::string::npos);
  // The structure begins with its signature, so it is copied from where that was found; memcpy
  // does not mind how the place is aligned.
  VS_FIXEDFILEINFO info{};
  std::memcpy(&info, data + at, sizeof(info));
  // Each half holds two 16-bit numbers: 2 and 0 here, 1 and 1 below, together 2.0.1.1.
  EXPECT_EQ(info.dwFileVersionMS, 0x00020000u);
  EXPECT_EQ(info.dwFileVersionLS, 0x00010001u);
  EXPECT_EQ(info.dwProductVersionMS, 0x00020000u);
  EXPECT_EQ(info.dwProductVersionLS, 0x00010001u);
  const std::wstring product = L"ProductName";
  const std::wstring name = L"Quenvarlix";
  const std::string wideProduct(reinterpret_cast<const char*>(product.data()), product.size() * 2);
  const std::string wideName(reinterpret_cast<const char*>(name.data()), name.size() * 2);
  const size_t key = bytes.find(wideProduct);
  ASSERT_NE(key, std::string::npos);
  // The search starts at the key, so the same name in an earlier string does not count.
  EXPECT_NE(bytes.find(wideName, key), std::string::npos);
}

}  // namespace
}  // namespace qv::test
