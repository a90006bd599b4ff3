// The tray's select-and-upload of a camera-sized photo, made here at test time: the
// upload window is there at once and the program answers while the picture is read and
// encoded; Cancel and quitting end the work with nothing sent; what the loopback image
// service receives decodes to the photo's own pixels.
#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/http_client_win.h"
#include "platform/text/wide_win.h"
#include "tests/e2e/driver_win.h"
#include "tests/support/fixtures_dir.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::e2e {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kStartMs = 30000;
constexpr DWORD kWaitMs = 10000;
// What "at once" means on a loaded machine; reading and encoding the photo takes far longer.
constexpr DWORD kPromptMs = 3000;
constexpr DWORD kAnswerMs = 1000;
constexpr DWORD kEncodeMs = 90000;
const wchar_t kSettingsKey[] = L"Software\\Qvarlix";
// As large as a phone camera's picture.
constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;
// Noise, so that its PNG is about 30 MB and its encode too.
constexpr int kNoiseSide = 3200;
// The longest the program may take to answer a message while it uploads a large picture.
constexpr double kMaxRoundTripMs = 100;

CLSID EncoderClsid(const wchar_t* mimeType) {
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  std::vector<uint8_t> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::GetImageEncoders(count, size, codecs);
  for (UINT i = 0; i < count; ++i)
    if (std::wstring(codecs[i].MimeType) == mimeType) return codecs[i].Clsid;
  return CLSID{};
}

// A 24-bit picture whose rows `fill` writes (row y, its BGR bytes), saved as `mimeType`.
bool WritePicture(const fs::path& file, int width, int height, const wchar_t* mimeType,
                  const std::function<void(int y, uint8_t* row)>& fill) {
  Gdiplus::Bitmap picture(width, height, PixelFormat24bppRGB);
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData data{};
  if (picture.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &data) !=
      Gdiplus::Ok)
    return false;
  for (int y = 0; y < height; ++y)
    fill(y, static_cast<uint8_t*>(data.Scan0) + ptrdiff_t(y) * data.Stride);
  picture.UnlockBits(&data);
  const CLSID encoder = EncoderClsid(mimeType);
  return picture.Save(file.wstring().c_str(), &encoder, nullptr) == Gdiplus::Ok;
}

// Smooth light with grain, as a camera's picture is: megabytes as a JPEG, tens of them as PNG.
bool WritePhoto(const fs::path& file) {
  uint32_t seed = 2024;
  return WritePicture(file, kPhotoWidth, kPhotoHeight, L"image/jpeg", [&](int y, uint8_t* row) {
    for (int x = 0; x < kPhotoWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = int(seed >> 27);
      row[3 * x] = uint8_t(x * 200 / kPhotoWidth + grain);
      row[3 * x + 1] = uint8_t(y * 200 / kPhotoHeight + grain);
      row[3 * x + 2] = uint8_t((x + y) * 100 / (kPhotoWidth + kPhotoHeight) + 2 * grain);
    }
  });
}

// Grey noise of every value, which no PNG filter shrinks.
bool WriteNoisePng(const fs::path& file) {
  uint32_t seed = 55;
  return WritePicture(file, kNoiseSide, kNoiseSide, L"image/png", [&](int, uint8_t* row) {
    for (int x = 0; x < 3 * kNoiseSide; ++x)
      row[x] = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  });
}

// Sends WM_NULL to a window over and over on a thread of its own and keeps the longest
// round trip, until destroyed.
class TRoundTrips {
 public:
  explicit TRoundTrips(HWND window) : FThread([this, window] { Probe(window); }) {}
  ~TRoundTrips() {
    FStop = true;
    FThread.join();
  }
  double LongestMs() const { return FLongestMs; }
  int Count() const { return FCount; }

 private:
  void Probe(HWND window) {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    while (!FStop) {
      LARGE_INTEGER before{}, after{};
      QueryPerformanceCounter(&before);
      DWORD_PTR result = 0;
      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
      QueryPerformanceCounter(&after);
      const double ms =
          double(after.QuadPart - before.QuadPart) * 1000.0 / double(frequency.QuadPart);
      if (ms > FLongestMs) FLongestMs = ms;
      ++FCount;
      Sleep(5);
    }
  }

  std::atomic<bool> FStop{false};
  std::atomic<double> FLongestMs{0};
  std::atomic<int> FCount{0};
  std::thread FThread;
};

// The link once the upload window shows it, else empty.
BOOL CALLBACK FindLink(HWND hwnd, LPARAM found) {
  if (IsWindowVisible(hwnd) && WindowText(hwnd).starts_with(L"http")) {
    *reinterpret_cast<std::wstring*>(found) = WindowText(hwnd);
    return FALSE;
  }
  return TRUE;
}

// A picture file's pixels as 0xAARRGGBB, top row first; empty when it does not decode.
std::vector<uint32_t> PixelsOf(const fs::path& file, int* width, int* height) {
  Gdiplus::Bitmap picture(file.wstring().c_str());
  if (picture.GetLastStatus() != Gdiplus::Ok) return {};
  *width = static_cast<int>(picture.GetWidth());
  *height = static_cast<int>(picture.GetHeight());
  std::vector<uint32_t> pixels(size_t(*width) * *height);
  Gdiplus::Rect all(0, 0, *width, *height);
  Gdiplus::BitmapData data{};
  data.Width = *width;
  data.Height = *height;
  data.Stride = *width * 4;
  data.PixelFormat = PixelFormat32bppARGB;
  data.Scan0 = pixels.data();
  if (picture.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                       PixelFormat32bppARGB, &data) != Gdiplus::Ok)
    return {};
  picture.UnlockBits(&data);
  return pixels;
}

// True when the window's thread takes a message within the time.
bool Answers(HWND hwnd) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &result) != 0;
}

BOOL CALLBACK FindCancel(HWND hwnd, LPARAM found) {
  if (IsWindowVisible(hwnd) && (WindowText(hwnd) == L"Cancel" || WindowText(hwnd) == L"İptal")) {
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  return TRUE;
}

class SelectUploadTest : public test::TUploadServerSuite {
 protected:
  static void SetUpTestSuite() {
    TUploadServerSuite::SetUpTestSuite();
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&FGdiPlus, &input, nullptr);
    Folder = fs::path(BinDir()) / L"e2e_select_upload_photo";
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    ASSERT_TRUE(WritePhoto(Photo())) << "the photo could not be made";
  }
  static void TearDownTestSuite() {
    fs::remove_all(Folder);
    Gdiplus::GdiplusShutdown(FGdiPlus);
    TUploadServerSuite::TearDownTestSuite();
  }
  static fs::path Photo() { return Folder / L"photo.jpg"; }

  void SetUp() override {
    TUploadServerSuite::SetUp();
    DeleteRegTree(kSettingsKey);
    WriteRegDword(kSettingsKey, L"CheckPlaySound", 0);
    WriteRegDword(kSettingsKey, L"CheckCopyLink", 0);
    WriteRegDword(kSettingsKey, L"FileType", 0);  // JPEG uploads: the photo still goes as PNG
    const std::wstring host = ToWide(Server.Host());
    for (const wchar_t* name : {L"UploadServerHost", L"ServiceSiteHost", L"ImageHostAPIHost"})
      WriteRegString(kSettingsKey, name, host);
    WriteRegString(kSettingsKey, L"ImageHostClientID", ToWide(Server.ClientID));
    ASSERT_TRUE(Program.StartDebugged(BinDir() + L"Quenvarlix.exe", L""))
        << "CreateProcess failed: error " << Program.StartError();
    Main = WaitForWindow(L"TMainForm", L"Quenvarlix-Brisquell", Program.Pid(), kStartMs);
    ASSERT_NE(Main, nullptr);
  }
  void TearDown() override {
    Program.Kill();
    DeleteRegTree(kSettingsKey);
  }

  std::string State() { return Control("GET", "/state"); }
  std::string Uploads() { return test::JsonValue(State(), "uploads"); }

  // The tray's select-and-upload with the file; returns once the file dialog has gone.
  void ChooseSelectUpload(const fs::path& file) {
    ASSERT_TRUE(ChooseFromTrayMenu(Program.Pid(), {VK_UP, VK_UP, VK_RETURN}));
    ASSERT_TRUE(AnswerFileDialog(Program.Pid(), file.wstring(), kWaitMs)) << "no open dialog";
    ASSERT_TRUE(WaitUntil([&] { return !VisibleWindowOfClass(Program.Pid(), L"#32770"); }, kWaitMs))
        << "the file dialog stayed";
  }
  // The upload window once it shows, within the time a user would call at once.
  HWND UploadWindowAtOnce() {
    HWND window = nullptr;
    WaitUntil(
        [&] { return (window = VisibleWindowOfClass(Program.Pid(), L"TUploadForm")) != nullptr; },
        kPromptMs);
    return window;
  }
  // The upload window is there, and it and the tray's window answer, while the photo is
  // still being read or encoded.
  HWND BusyUploadWindow() {
    HWND window = UploadWindowAtOnce();
    EXPECT_NE(window, nullptr) << "no upload window within " << kPromptMs << " ms";
    if (!window) return nullptr;
    EXPECT_TRUE(Answers(window)) << "the upload window does not answer";
    EXPECT_TRUE(Answers(Main)) << "the program does not answer";
    return window;
  }
  // It paints: white below its bar, left of it.
  static bool Painted(HWND window) {
    POINT inside{5, 45};
    ClientToScreen(window, &inside);
    return WaitUntil([&] { return GrabScreen().At(inside.x, inside.y) == 0xFFFFFF; }, kPromptMs);
  }
  // Cancel, as a click on the upload window's button.
  bool ClickCancel(HWND window) {
    HWND button = nullptr;
    EnumChildWindows(window, FindCancel, reinterpret_cast<LPARAM>(&button));
    if (!button) return false;
    PostMessageW(button, BM_CLICK, 0, 0);
    return true;
  }
  // The bytes the image service received as the only upload; empty when there is none.
  std::string UploadedBytes() {
    const std::string state = State();
    const std::string id = test::JsonValue(state, "id");
    if (id.empty()) return {};
    THttpClientWin http("qv-test");
    THttpRequest request;
    request.Method = "GET";
    request.Host = Server.Host();
    request.Path = "/i/" + id + ".png";
    request.MaxReply = int64_t{512} << 20;
    return http.Send(request, {}).Body;
  }

  static inline ULONG_PTR FGdiPlus = 0;
  static inline fs::path Folder;
  TProcess Program;
  HWND Main = nullptr;
};

// Cancel while the photo is still being made ends the upload: the window goes, the program
// answers, and nothing is sent. The same photo chosen again is the one upload the service
// receives, and it decodes to the photo's own pixels.
TEST_F(SelectUploadTest, CancelWhileAPhotoIsMadeSendsNothingAndItsNextUploadIsItsPng) {
  ChooseSelectUpload(Photo());
  HWND window = BusyUploadWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(ClickCancel(window)) << "no Cancel button";
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); }, kPromptMs))
      << "the upload window stayed after Cancel";
  EXPECT_TRUE(Answers(Main)) << "the program does not answer after Cancel";

  ChooseSelectUpload(Photo());
  window = BusyUploadWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(Painted(window)) << "the upload window is not painted";
  const fs::path shots = fs::path(BinDir()).parent_path().parent_path() / L"screenshots";
  fs::create_directories(shots);
  GrabScreen().SavePng((shots / L"e2e_select_upload_busy.png").wstring());
  // Had the cancelled photo gone on, it would arrive first: it started first.
  ASSERT_TRUE(WaitUntil([&] { return Uploads() == "1"; }, kEncodeMs)) << State();
  ASSERT_TRUE(WaitUntil([&] { return State().find("\"registrations\": []") == std::string::npos; },
                        kWaitMs))
      << State();
  const std::string state = State();
  EXPECT_EQ(test::JsonValue(state, "uploads"), "1") << state;
  EXPECT_NE(state.find("\"type\": \"image/png\""), std::string::npos) << state;
  const std::string body = UploadedBytes();
  ASSERT_GT(body.size(), 8u);
  EXPECT_EQ(body.substr(1, 3), "PNG");
  const fs::path received = Folder / L"received.png";
  std::ofstream(received, std::ios::binary).write(body.data(), std::streamsize(body.size()));
  int width = 0, height = 0, photoWidth = 0, photoHeight = 0;
  const std::vector<uint32_t> sent = PixelsOf(received, &width, &height);
  const std::vector<uint32_t> photo = PixelsOf(Photo(), &photoWidth, &photoHeight);
  ASSERT_EQ(width, kPhotoWidth);
  ASSERT_EQ(height, kPhotoHeight);
  ASSERT_EQ(photoWidth, kPhotoWidth);
  size_t differing = 0;
  for (size_t i = 0; i < photo.size(); ++i) differing += photo[i] != sent[i];
  EXPECT_EQ(differing, 0u) << "pixels of the upload are not the photo's";
}

// A picture of tens of megabytes as PNG goes with the program answering every message
// within a moment, from the file dialog's OK to the link.
TEST_F(SelectUploadTest, TheProgramAnswersThroughoutTheUploadOfALargePng) {
  const fs::path noise = Folder / L"noise.png";
  ASSERT_TRUE(WriteNoisePng(noise)) << "the picture could not be made";
  ASSERT_GT(fs::file_size(noise), uintmax_t{25} << 20);
  ASSERT_TRUE(ChooseFromTrayMenu(Program.Pid(), {VK_UP, VK_UP, VK_RETURN}));
  ASSERT_TRUE(AnswerFileDialog(Program.Pid(), noise.wstring(), kWaitMs)) << "no open dialog";
  std::optional<TRoundTrips> trips(Main);
  HWND window = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] { return (window = VisibleWindowOfClass(Program.Pid(), L"TUploadForm")) != nullptr; },
      kWaitMs));
  std::wstring link;
  EXPECT_TRUE(WaitUntil(
      [&] {
        EnumChildWindows(window, FindLink, reinterpret_cast<LPARAM>(&link));
        return !link.empty();
      },
      kEncodeMs))
      << State();
  const double longest = trips->LongestMs();
  const int count = trips->Count();
  trips.reset();
  EXPECT_EQ(Uploads(), "1");
  EXPECT_LT(longest, kMaxRoundTripMs) << "of " << count << " round trips";
}

// The box that says the file is no picture, in either language, else null.
HWND NoPictureBox(DWORD pid) {
  for (HWND hwnd : TopLevelWindows(pid)) {
    if (ClassOf(hwnd) != L"#32770" || !IsWindowVisible(hwnd)) continue;
    for (const std::wstring& text : ChildTexts(hwnd))
      if (text.find(L"resim dosyası değil") != std::wstring::npos ||
          text.find(L"not an image file") != std::wstring::npos)
        return hwnd;
  }
  return nullptr;
}

// A file that holds no picture, whatever its name, is refused in a box that opens with the
// busy upload window already gone, and nothing is sent.
TEST_F(SelectUploadTest, AFileThatHoldsNoPictureIsRefusedWithTheUploadWindowGone) {
  const struct {
    const wchar_t* name;
    const char* content;
  } cases[] = {{L"text.png", "not a picture at all\r\n"}, {L"empty.png", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fs::path(c.name).string());
    const fs::path file = Folder / c.name;
    std::ofstream(file, std::ios::binary) << c.content;
    ASSERT_TRUE(ChooseFromTrayMenu(Program.Pid(), {VK_UP, VK_UP, VK_RETURN}));
    ASSERT_TRUE(AnswerFileDialog(Program.Pid(), file.wstring(), kWaitMs)) << "no open dialog";
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = NoPictureBox(Program.Pid())) != nullptr; }, kWaitMs))
        << "no box says it is no picture";
    EXPECT_EQ(VisibleWindowOfClass(Program.Pid(), L"TUploadForm"), nullptr)
        << "the busy upload window stays behind the box";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(box); }, kWaitMs));
  }
  EXPECT_EQ(Uploads(), "0");
}

// Quitting from the tray while the photo is being made ends the program cleanly and soon,
// with nothing sent.
TEST_F(SelectUploadTest, QuittingWhileThePhotoIsMadeEndsCleanly) {
  ChooseSelectUpload(Photo());
  ASSERT_NE(BusyUploadWindow(), nullptr);
  ASSERT_TRUE(ChooseFromTrayMenu(Program.Pid(), {VK_UP, VK_RETURN}));  // the last item
  DWORD code = 99;
  EXPECT_TRUE(Program.WaitExit(kWaitMs, &code)) << "the program did not end";
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(Uploads(), "0");
}

}  // namespace
}  // namespace qv::e2e
