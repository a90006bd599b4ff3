/*
 * Exercises command lines, child processes, WebP conversion, guarded deletion and shell windows
 * against the real system. The console tests start this same test program again with a filter that
 * selects the Echo test, which prints what it received so that the parent can compare. The
 * conversion tests run the real encoder from the program folder and look at which files remain
 * after success and failure. The deletion tests keep a witness file outside the program's temp
 * folder, and the shell tests use a hidden owner window, with a timer to close the menu that would
 * otherwise block.
 */
#include "app/shell_operations_win.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/file_names_win.h"
#include "app/image_encoding_win.h"
#include "app/monitors_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// Turns a string into two hex digits per byte, so that arguments cross the pipe as plain ASCII
// whatever the console code page is. "ü" in UTF-8 becomes c3bc, and an empty string gives an empty
// result. The loop variable is unsigned because a negative char would be sign-extended and print
// as more than two digits.
std::string Hex(const std::string& s) {
  std::string h;
  char b[3];
  for (unsigned char c : s) {
    snprintf(b, sizeof b, "%02x", c);
    h += b;
  }
  return h;
}

std::string ThisProgram() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return FromWide(path);
}

// Run by RunConsoleCommand below as a child: reports what it was given.
TEST(ConsoleChild, Echo) {
  // The variable is both the switch and the exit code to return. In an ordinary run of the whole
  // suite it is unset and the test skips itself.
  const char* exitCode = std::getenv("QV_CONSOLE_CHILD_EXIT");
  if (!exitCode) GTEST_SKIP() << "only as the child of RunConsoleCommand's test";
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  printf("cwd=%s\n", Hex(FromWide(cwd)).c_str());
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // Starts at 2 because argument 0 is the program and argument 1 is the gtest filter. The full
  // command line is parsed afresh as wide text, so non-ASCII arguments arrive intact.
  for (int i = 2; i < argc; ++i) printf("arg=%s\n", Hex(FromWide(argv[i])).c_str());
  LocalFree(argv);
  fprintf(stderr, "err=to stderr\n");
  // A handle the parent holds: signalled if it reached us.
  if (const char* probe = std::getenv("QV_CONSOLE_CHILD_PROBE"))
    SetEvent(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(probe, nullptr, 10))));
  // ExitProcess bypasses the C runtime's normal exit, so buffered output has to be flushed first.
  // Leaving this way also makes the exit code the requested one instead of gtest's own.
  fflush(stdout);
  fflush(stderr);
  ExitProcess(static_cast<UINT>(std::atoi(exitCode)));
}

// Picks the lines that start with the prefix and returns what follows it, which drops gtest's own
// output. The child's text-mode output ends lines with \r\n, so the \r is removed before the
// comparison.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}

// The hard cases for quoting: spaces, an empty argument, embedded quotes, a trailing backslash
// that could escape a closing quote, backslashes in front of a quote, shell characters and
// non-ASCII letters.
const std::vector<std::string> kArguments{"-q",       "100",        "C:\\A B\\in.png",
                                          "",         "say \"hi\"", "C:\\dir\\",
                                          "x\\\\\"y", "a & b | c",  "ünïcödé"};

TEST(CommandLine, CommandLineToArgvWReadsEveryArgumentBack) {
  const std::string line = BuildCommandLine("C:\\Program Files\\Q\\cwebp.exe", kArguments);
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(ToWide(line).c_str(), &argc);
  // One more than the arguments, for the program path in argv[0].
  ASSERT_EQ(argc, static_cast<int>(kArguments.size()) + 1);
  EXPECT_EQ(FromWide(argv[0]), "C:\\Program Files\\Q\\cwebp.exe");
  for (size_t i = 0; i < kArguments.size(); ++i)
    EXPECT_EQ(FromWide(argv[i + 1]), kArguments[i]) << i;
  LocalFree(argv);
}

TEST(RunConsoleCommand, PassesArgumentsAndFolderAndCollectsOutput) {
  const test::TTempFolder temp(" console cwd");
  const std::string folder = temp.Utf8();
  std::vector<std::string> args{"--gtest_filter=ConsoleChild.Echo"};
  args.insert(args.end(), kArguments.begin(), kArguments.end());
  // Set in this process so that the child inherits it, and removed straight after the run so that
  // Echo still skips itself here.
  SetEnvironmentVariableW(L"QV_CONSOLE_CHILD_EXIT", L"3");
  const TConsoleResult run = RunConsoleCommand(ThisProgram(), args, folder);
  SetEnvironmentVariableW(L"QV_CONSOLE_CHILD_EXIT", nullptr);
  ASSERT_TRUE(run.Started);
  EXPECT_EQ(run.ExitCode, 3u);
  std::vector<std::string> expected;
  for (const std::string& a : kArguments) expected.push_back(Hex(a));
  EXPECT_EQ(Lines(run.Output, "arg="), expected) << run.Output;
  // GetCurrentDirectory has no trailing backslash here.
  EXPECT_EQ(Lines(run.Output, "cwd="), std::vector<std::string>{Hex(folder)}) << run.Output;
  // The child wrote this line to stderr, so finding it in Output shows that both streams are
  // collected.
  EXPECT_EQ(Lines(run.Output, "err="), std::vector<std::string>{"to stderr"});
}

TEST(RunConsoleCommand, TheChildInheritsItsPipeAndNoOtherHandle) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  // Manual reset, so that a signal from the child would still be there when it is checked after
  // the run.
  HANDLE event = CreateEventW(&sa, TRUE, FALSE, nullptr);  // inheritable, as many are
  ASSERT_NE(event, nullptr);
  SetEnvironmentVariableW(L"QV_CONSOLE_CHILD_EXIT", L"0");
  // An inherited handle has the same numeric value in the child, so the number is passed as
  // decimal text and the child tries to signal it.
  SetEnvironmentVariableW(
      L"QV_CONSOLE_CHILD_PROBE",
      std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(event))).c_str());
  const TConsoleResult run = RunConsoleCommand(
      ThisProgram(), std::vector<std::string>{"--gtest_filter=ConsoleChild.Echo", "x"}, "");
  SetEnvironmentVariableW(L"QV_CONSOLE_CHILD_PROBE", nullptr);
  SetEnvironmentVariableW(L"QV_CONSOLE_CHILD_EXIT", nullptr);
  ASSERT_TRUE(run.Started);
  // Shows that the child really ran; without that, an event left unsignalled would prove nothing.
  EXPECT_EQ(Lines(run.Output, "arg="), std::vector<std::string>{Hex("x")}) << run.Output;
  EXPECT_EQ(Lines(run.Output, "err="), std::vector<std::string>{"to stderr"});
  // A zero timeout asks for the state without waiting. WAIT_TIMEOUT means the child's SetEvent did
  // not reach this event.
  EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT)) << "the child had our handle";
  CloseHandle(event);
}

TEST(RunConsoleCommand, AProgramThatCannotStartGivesNothing) {
  const TConsoleResult run =
      RunConsoleCommand("C:\\no\\such\\program.exe", std::vector<std::string>{"x"}, "");
  EXPECT_FALSE(run.Started);
  EXPECT_TRUE(run.Output.empty());
}

// GDI+ is started once for the whole suite, since the tests create and decode bitmaps; the token
// is static because both suite functions need it.
class WebP : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&Token, &input, nullptr);
  }
  static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(Token); }
  // 64 x 48, left half orange, right half navy.
  void WritePng() {
    auto b = std::make_unique<Gdiplus::Bitmap>(64, 48, PixelFormat32bppARGB);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        b->SetPixel(x, y, Gdiplus::Color(x < 32 ? 0xFFFF8000 : 0xFF000080));
    ASSERT_TRUE(EncodeGPImage(b, "image/png", Png, nullptr));
  }
  static inline ULONG_PTR Token = 0;
  // Must stay the first of these members: the paths below are built from it, and members are
  // initialised in the order of declaration.
  test::TTempFolder Temp;
  const std::string Folder = Temp.Utf8();
  const std::string Png = Temp.File("Tmp_Qvarlix_1.png");
  const std::string Out = Temp.File("Saved 1.webp");
};

TEST_F(WebP, ConvertsThroughTheRealEncoderAndRemovesThePng) {
  WritePng();
  ConvertPngToWebP(Png, Out, GetProgramFolder());
  EXPECT_FALSE(FileExists(Png));
  const Bytes webp = test::ReadBytes<Bytes>(Out);
  ASSERT_GT(webp.size(), 30u);
  EXPECT_EQ(std::string(webp.begin(), webp.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(webp.begin() + 8, webp.begin() + 12), "WEBP");
  // Bytes 4 to 7 hold a little-endian count of what follows the first 8 bytes, so a file of 108
  // bytes stores 100. The top byte is widened first because shifting it as an int by 24 could
  // overflow.
  const uint32_t riffSize = webp[4] | webp[5] << 8 | webp[6] << 16 | uint32_t{webp[7]} << 24;
  EXPECT_EQ(riffSize + 8, webp.size());

  // An independent decoder reads it back: the size and the two colours.
  const std::string back = Folder + "\\back.png";
  const TConsoleResult run = RunConsoleCommand(GetProgramFolder() + "\\dwebp.exe",
                                               std::vector<std::string>{Out, "-o", back}, Folder);
  ASSERT_TRUE(run.Started);
  ASSERT_EQ(run.ExitCode, 0u) << run.Output;
  auto decoded = DecodeImageStream(test::ReadBytes<Bytes>(back));
  ASSERT_EQ(decoded->GetWidth(), 64u);
  ASSERT_EQ(decoded->GetHeight(), 48u);
  Gdiplus::Color left, right;
  // Both samples lie 24 pixels from the colour border at x = 32, away from any blending there. The
  // tolerance of 12 leaves room for changes made by the encoding.
  decoded->GetPixel(8, 24, &left);
  decoded->GetPixel(56, 24, &right);
  EXPECT_NEAR(left.GetR(), 255, 12);
  EXPECT_NEAR(left.GetG(), 128, 12);
  EXPECT_NEAR(left.GetB(), 0, 12);
  EXPECT_NEAR(right.GetR(), 0, 12);
  EXPECT_NEAR(right.GetB(), 128, 12);
}

TEST_F(WebP, AMissingEncoderLosesNothing) {
  WritePng();
  const Bytes png = test::ReadBytes<Bytes>(Png);
  // An empty folder takes the place of the program folder, so the encoder cannot be found in it.
  // The PNG must then survive byte for byte, as it is the sole copy of the picture.
  CreateDirectoryW(ToWide(Folder + "\\empty").c_str(), nullptr);
  try {
    ConvertPngToWebP(Png, Out, Folder + "\\empty");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cwebp.exe file not found");
  }
  EXPECT_EQ(test::ReadBytes<Bytes>(Png), png);
  EXPECT_FALSE(FileExists(Out));
}

TEST_F(WebP, AFailedConversionIsAnErrorAndLeavesNoFileBehind) {
  test::WriteBytes(Png, Bytes(200, 0x5A));  // not a picture: cwebp fails
  try {
    ConvertPngToWebP(Png, Out, GetProgramFolder());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(Out), std::string::npos) << e.what();
  }
  // Unlike with a missing encoder, the PNG is gone once the encoder has run and failed. The error
  // text names the output path.
  EXPECT_FALSE(FileExists(Png));
  EXPECT_FALSE(FileExists(Out));
  EXPECT_FALSE(FileExists(Temp.File("~Saved 1.webp.1.tmp")));
}

// The user chose to replace the file; a conversion that fails must not cost it, and
// one that succeeds replaces it.
TEST_F(WebP, AFailedConversionKeepsTheFileItWasToReplace) {
  const Bytes old(64, 0x42);
  test::WriteBytes(Out, old);
  test::WriteBytes(Png, Bytes(200, 0x5A));
  EXPECT_THROW(ConvertPngToWebP(Png, Out, GetProgramFolder()), std::runtime_error);
  EXPECT_EQ(test::ReadBytes<Bytes>(Out), old);
  EXPECT_FALSE(FileExists(Temp.File("~Saved 1.webp.1.tmp")));
  // The input has to be a real picture again, as the failed run was given 200 bytes of filler.
  WritePng();
  ConvertPngToWebP(Png, Out, GetProgramFolder());
  const Bytes webp = test::ReadBytes<Bytes>(Out);
  ASSERT_GT(webp.size(), 12u);
  EXPECT_EQ(std::string(webp.begin() + 8, webp.begin() + 12), "WEBP");
  EXPECT_FALSE(FileExists(Temp.File("~Saved 1.webp.1.tmp")));
}

// Sets up a folder beside the program's own temp area with one file in it, which shows whether a
// refused deletion did harm after all.
class DeleteGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    Temp = GetAppTempFolder();
    Outside = GetLocalTempFolder() + "\\qv_outside";
    ForceDirectories(Outside);
    test::WriteBytes(Outside + "\\keep.txt", {1});
  }
  void TearDown() override {
    // The file goes first because RemoveDirectoryW fails on a folder that is not empty.
    DeleteFileW(ToWide(Outside + "\\keep.txt").c_str());
    RemoveDirectoryW(ToWide(Outside).c_str());
  }
  std::string Temp, Outside;
};

TEST_F(DeleteGuard, DeletesAFolderTreeInsideTheTempFolder) {
  // A folder with a nested subfolder checks that the deletion is recursive; a single file follows
  // below.
  const std::string frames = GetGIFFramesFolder() + "\\Frames_test";
  ForceDirectories(frames + "\\sub");
  test::WriteBytes(frames + "\\0.bmp", {1, 2});
  test::WriteBytes(frames + "\\sub\\1.bmp", {3});
  EXPECT_TRUE(DeleteFileOrFolder(frames));
  EXPECT_FALSE(DirectoryExists(frames));
  const std::string file = Temp + "\\Tmp_Qvarlix_delete.png";
  test::WriteBytes(file, {1});
  EXPECT_TRUE(DeleteFileOrFolder(file));
  EXPECT_FALSE(FileExists(file));
}

TEST_F(DeleteGuard, RefusesEverythingElse) {
  // Covers an empty path, a relative one, one without a drive, a folder and a file outside, the
  // temp folder itself, a path that climbs out with "..", and wildcards, which a shell file
  // operation could expand to many files.
  for (const std::string& path :
       {std::string(), std::string("keep.txt"), std::string("\\qv_outside"), Outside,
        Outside + "\\keep.txt", Temp, Temp + "\\..\\..\\qv_outside", Temp + "\\*",
        GetLocalTempFolder() + "\\qv_out*"}) {
    EXPECT_FALSE(DeleteFileOrFolder(path)) << path;
  }
  // A false result alone does not prove that nothing was deleted, so the witness file and the temp
  // folder are checked too.
  EXPECT_TRUE(FileExists(Outside + "\\keep.txt"));
  EXPECT_TRUE(DirectoryExists(Temp));
}

TEST(Shell, OpenFolderAndSelectNeedsAnExistingFile) {
  EXPECT_FALSE(OpenFolderAndSelect("C:\\no\\such\\file.png"));
}

// An owner window that is never shown (hiding a shown one costs 2 s without a
// window manager).
struct TOwner {
  TOwner() {
    Wnd = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 100, 100, 200, 100, nullptr, nullptr,
                          nullptr, nullptr);
  }
  ~TOwner() { DestroyWindow(Wnd); }
  HWND Wnd;
};

// Global because a timer callback carries no pointer of the caller's.
bool gMenuSeen = false;
// Runs from inside the menu's own message loop. It looks for a window of class #32768, the
// system's menu class, before ending the menu, since afterwards there would be nothing to find.
// The timer would repeat, so it is killed here.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
  gMenuSeen = gMenuSeen || FindWindowW(L"#32768", nullptr) != nullptr;
  KillTimer(nullptr, id);
  EndMenu();
}

TEST(Shell, ContextMenuOfAFileShowsAndCloses) {
  TApplication app;  // as the program starts: OLE on this thread
  const test::TTempFolder folder;
  const std::string file = folder.File("picture.png");
  test::WriteBytes(file, {1, 2, 3});
  TOwner owner;
  ASSERT_TRUE(owner.Wnd);
  gMenuSeen = false;
  // Must be set before the call below, which does not return while the menu is open; without the
  // timer the test would hang.
  SetTimer(nullptr, 0, 400, CloseMenu);
  ShowShellContextMenu(file, 10, 10, owner.Wnd);
  EXPECT_TRUE(gMenuSeen);
  EXPECT_TRUE(FileExists(file));  // nothing chosen, nothing done
  EXPECT_THROW(ShowShellContextMenu("C:\\no\\such\\folder\\x.png", 0, 0, owner.Wnd), EOleSysError);
}

TEST(Shell, NotificationWindowGoesNextToTheTaskbar) {
  // These two calls come first so that the primary monitor's size, used in the expectations below,
  // is up to date.
  RefreshMonitorList();
  GetPrimaryMonitorArea();
  TOwner window;
  PlaceFormNearTaskbar(window.Wnd);
  RECT r;
  GetWindowRect(window.Wnd, &r);
  APPBARDATA bar{};
  const bool found = GetTaskbarPos(bar);
  // A bar at the top or on the left counts as 0 here. On a 1920 x 1080 screen with a 40 pixel bar
  // at the bottom, the 200 x 100 window belongs at left 1920 - 200 - 0 - 5 = 1715 and top 1080 -
  // 100 - 40 - 5 = 935.
  const int barHeight = found && bar.uEdge == ABE_BOTTOM ? bar.rc.bottom - bar.rc.top : 0;
  const int barWidth = found && bar.uEdge == ABE_RIGHT ? bar.rc.right - bar.rc.left : 0;
  EXPECT_EQ(r.left, PrimaryMonitorWidth - 200 - barWidth - 5);
  EXPECT_EQ(r.top, PrimaryMonitorHeight - 100 - barHeight - 5);
  FreeMonitors();
}

}  // namespace
}  // namespace qv
