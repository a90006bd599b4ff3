#include "recording/ui/gif_capture_main_win.h"

#include <new>
#include <utility>

#include "app/app_globals.h"
#include "app/file_names_win.h"
#include "app/image_encoding_win.h"
#include "app/image_files_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitors_win.h"
#include "app/platform_helper_win.h"
#include "app/selection_badges.h"
#include "app/settings_store.h"
#include "app/shell_operations_win.h"
#include "online/link_history_win.h"
#include "platform/clock/clock_gen_win.h"
#include "platform/graphics/gdi_objects_win.h"
#include "platform/http/http_client_win.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/timer_win.h"
#include "recording/engine/dda_screen_grabber_win.h"
#include "recording/engine/gdi_screen_grabber_win.h"
#include "recording/gif/byte_stream.h"
#include "recording/gif/ordered_work.h"
#include "recording/ui/alpha_zero_form_win.h"
#include "recording/ui/gif_area_geometry.h"
#include "recording/ui/gif_menu_controller_win.h"
#include "recording/ui/gif_record_process_form_win.h"
#include "recording/ui/recorder_frame_win.h"
#include "widgets/image_source_form_win.h"

namespace qv {

TGIFCaptureMain* GIFCaptureMain = nullptr;

namespace {

constexpr char kEncoderStartError[] = "Encoder başlatılamadı!";
constexpr char kTempFileMissing[] = "Temporary file not found for upload";
// Within a second of frames (the reserve) the disk is looked at a few times.
constexpr unsigned kDiskWatchMs = 200;
// The row's bar while the GIF encodes, and the save's turns to the windows.
constexpr std::chrono::milliseconds kRowPaintInterval{100};
constexpr std::chrono::milliseconds kSavePumpInterval{40};
// The menu items of a saved file: open it, show it in its folder, its shell menu; a saved
// one whose upload failed can be uploaded again (7); a kept one also saved elsewhere (6).
const TVisiblityMenuItemTypes kFileItems{1, 3, 4};
const TVisiblityMenuItemTypes kSavedNotUploadedItems{1, 3, 4, 7};
const TVisiblityMenuItemTypes kKeptItems{1, 3, 4, 6, 7};

TExAlphaControls* NewBadge(TComponent* owner, TWinControl* parent, const char* name, int width,
                           int height) {
  auto* badge = new TExAlphaControls(owner);
  badge->SetName(name);
  badge->SetVisible(false);
  badge->SetParent(parent);
  badge->SetBounds(0, 0, width, height);
  badge->SetTopLeftCorner(true);
  badge->SetTopRightCorner(true);
  badge->SetBottomLeftCorner(true);
  badge->SetBottomRightCorner(true);
  badge->SetCaptionColor(clWhite);
  badge->SetFontName("Arial");
  return badge;
}

void SetBadgeColour(TExAlphaControls* badge, TColor from, TColor to) {
  badge->SetLeaveColor(from);
  badge->SetEndLeaveColor(to);
  badge->SetEnterColor(from);
  badge->SetEndEnterColor(to);
}

const TPicture* SharedIcon(TImage* TImageSourceForm::*image) {
  if (!ImageSourceForm || !(ImageSourceForm->*image)) return nullptr;
  return &(ImageSourceForm->*image)->Picture();
}

std::string LocaleDecimalSeparator() {
  wchar_t text[8] = {};
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, text, 8);
  return n > 1 ? FromWide(std::wstring_view(text, static_cast<size_t>(n - 1))) : ".";
}

// The bar counts in ints; larger totals are scaled down.
int BarValue(int64_t value, int64_t max) {
  const int64_t scale = max / 0x7FFFFFFF + 1;
  return static_cast<int>(value / scale);
}

// A frame file written through the system, so that a failure gives the system's reason in
// its words. A file not written whole goes.
void WriteFrameFile(const TFrameBitmap& bitmap, const std::string& fileName) {
  const std::vector<uint8_t> header = bitmap.FileHeader();
  const std::wstring name = ToWide(fileName);
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EOSError(GetLastError());
  DWORD error = 0;
  const auto put = [&](const uint8_t* data, uint64_t count) {
    while (count > 0 && error == 0) {
      const auto piece = static_cast<DWORD>(std::min<uint64_t>(count, uint64_t{1} << 30));
      DWORD written = 0;
      if (!WriteFile(file, data, piece, &written, nullptr))
        error = GetLastError();
      else if (written == 0)
        error = ERROR_DISK_FULL;
      data += written;
      count -= written;
    }
  };
  put(header.data(), header.size());
  put(bitmap.Bits(), bitmap.ImageBytes());
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (error == 0) return;
  DeleteFileW(name.c_str());
  throw EOSError(error);
}

// What the process may still take: its address space left (2 GB or 4 GB in all for a 32-bit
// process), and no more than the system can commit.
uint64_t FreeProcessMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return UINT64_MAX;
  return std::min<uint64_t>(status.ullAvailVirtual, status.ullAvailPageFile);
}

uint64_t FreeBytesOnDisk(const std::string& folder) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(ToWide(folder).c_str(), &available, nullptr, nullptr))
    throw EOSError(GetLastError());
  return available.QuadPart;
}

void ReleaseForm(TForm* form) {
  if (!form) return;
  form->PopupMenu = nullptr;
  form->Hide();
  form->Release();
}

}  // namespace

TGIFCaptureMain::TGIFCaptureMain(TComponent* owner) : TForm(owner) {
  SetName("GIFCaptureMain");
  BorderStyle = TFormBorderStyle::bsNone;
  FVisible = false;
  SetColor(clBlack);
  SetAlphaBlend(true, 175);
  SetTransparentColor(true, kGIFAreaColor);

  BackgroundContainer1 = new TBackgroundContainer(this);
  BackgroundContainer1->SetName("BackgroundContainer1");
  BackgroundContainer1->SetParent(this);
  GIFAreaSelector1 = new TGIFAreaSelector(this);
  GIFAreaSelector1->SetName("GIFAreaSelector1");
  GIFAreaSelector1->SetParent(BackgroundContainer1);
  BackgroundContainer1->SetSelector(GIFAreaSelector1);

  ExPos = NewBadge(this, BackgroundContainer1, "ExPos", 100, 27);
  ExPos->SetRadius(7);
  ExPos->SetCaptionSize(12);
  SetBadgeColour(ExPos, clBlack, clBlack);
  ExSize = NewBadge(this, BackgroundContainer1, "ExSize", 100, 27);
  ExSize->SetRadius(6);
  ExSize->SetCaptionSize(12);
  SetBadgeColour(ExSize, clBlack, clBlack);
  ExSelect = NewBadge(this, BackgroundContainer1, "ExSelect", 222, 19);
  ExSelect->SetRadius(6);
  ExSelect->SetCaptionSize(11);
  ExSelect->SetOpacityBorder(130);
  ExSelect->SetCursor(TCursor::crHandPoint);
  SetBadgeColour(ExSelect, static_cast<TColor>(9881063), static_cast<TColor>(6991069));

  popMenu = new TPopupMenu(this);
  popMenu->SetName("popMenu");
  auto item = [this](const char* name, const char* caption, std::function<void()> action) {
    auto* i = new TMenuItem(this);
    i->SetName(name);
    i->Caption = caption;
    if (action) i->OnClick = [action = std::move(action)](TObject*) { action(); };
    popMenu->Items().Add(i);
    return i;
  };
  mnuSelectAll = item("mnuSelectAll", "Ekranı Kapla", [this] { SelectAll(); });
  CloseSelectorItem = item("CloseSelector", "Seçiciyi Kapat", [this] { CloseSelector(); });
  N1 = item("N1", "-", {});
  StartRecodItem =
      item("StartRecod", "Kaydı Ön Tanımlı Ayarlarla Başlat", [this] { StartRecod(); });
  N2 = item("N2", "-", {});
  StartCaptureAndUploadItem = item("StartCaptureAndUpload", "Kaydı Başlat ve İnternete Yükle",
                                   [this] { StartCapture(AfterSaveSet({asUpload})); });
  StartCaptureAndSaveItem = item("StartCaptureAndSave", "Kaydı Başlat ve Bilgisayarıma Kaydet",
                                 [this] { StartCapture(AfterSaveSet({asSave})); });
  StartCaptureAndSaveUploadItem =
      item("StartCaptureAndSaveUpload", "Kaydı Başlat, Bilgisayarıma ve İnternete Kaydet", [this] {
        StartCapture(AfterSaveSet({asSave, asUpload}));
      });
  N3 = item("N3", "-", {});
  BtnExitItem = item("BtnExit", "Çıkış", [this] { BtnExit(); });
  popMenu->OnPopup = [this](TObject*) { CloseSelectorItem->Enabled = GIFAreaSelector1->Visible(); };
  BackgroundContainer1->PopupMenu = popMenu;

  BackgroundContainer1->OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
    BackgroundMouseMove(x, y);
  };
  BackgroundContainer1->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
    BringSelectionToFront();
  };
  BackgroundContainer1->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState shift) {
    FormKeyDown(key, shift);
  };
  GIFAreaSelector1->OnMouseMove = [this](TObject*, TShiftState, int, int) {
    BackgroundContainer1->SetCursor(TCursor::crDefault);
  };
  GIFAreaSelector1->OnMouseLeave = [this](TObject*) {
    BackgroundContainer1->SetCursor(TCursor::crCross);
  };
  GIFAreaSelector1->OnSizePosChanged = [this](TSize size, TPoint pos) {
    SelectorSizePosChanged(size, pos);
  };
  GIFAreaSelector1->OnVisible = [this](TObject*, bool visible) { SelectorVisible(visible); };

  GIFEncoder = std::make_unique<TGIFEncoder>();
  GIFEncoder->SetEncoderStartTime(estSignal);
  GIFEncoder->SetNotifyCurrentWorkingIndex(true);
  GIFEncoder->OnStarting = [this](TObject*) { GIFEncoderStarting(); };
  GIFEncoder->OnStarted = [this](TObject*) { GIFEncoderStarted(); };
  GIFEncoder->OnEncodedFrameIndex = [this](TObject*, int index) {
    GIFEncoderEncodedFrameIndex(index);
  };
  GIFEncoder->OnAborted = [this](TObject*) { GIFEncoderAborted(); };
  GIFEncoder->OnFinished = [this](TObject*) { GIFEncoderFinished(); };
  GIFEncoder->OnSaveProgress = [this](TGIFPersistent*, TProgressStage stage, int percentDone, bool,
                                      const TGIFRect&, const std::string&) {
    GIFEncoderSaveProgress(stage, percentDone);
  };
  Optimizer = std::make_unique<TOptimizer>();
  Optimizer->SetOptimizerMode(omVFR);
  Optimizer->FrameAccessKind = akFromDisk;
  Optimizer->SetEncoder(GIFEncoder.get());
  Recorder = std::make_unique<TScreenRecorder>();
  Recorder->ClockFactory = [] { return std::make_unique<TWinClockGen>(); };
  Recorder->FrameOutputParameters().PixelFormat = fpf32Bit;
  Recorder->FrameOutputParameters().SaveKind = fskToDisk;
  Recorder->SetRecordTime(12000);
  Recorder->SetFramePerSecond(25);
  Recorder->SetOptimizer(Optimizer.get());
  Recorder->UseFPSCalculation = false;
  Recorder->OnBegin = [](TObject*) {
    if (HeaderRecorderController) HeaderRecorderController->SwitchRecordState(false);
  };
  Recorder->OnResume = Recorder->OnBegin;
  Recorder->OnPaused = [](TObject*) {
    if (HeaderRecorderController) HeaderRecorderController->SwitchRecordState(true);
  };
  Recorder->OnTimeProgress = [this](TObject*, uint32_t passingTime) {
    RecorderTimeProgress(passingTime);
  };
  Recorder->OnCaptured = [this](TObject*) { RecorderCaptured(); };
  Recorder->OnAborted = [this](TObject*) { RecorderAborted(); };
  // Reported on the thread that failed: the screen hears of it on its own thread.
  Recorder->OnError = [this](TRecorderModuleType, const TRecorderErrorDetail&,
                             const std::string& message) {
    MainThread().Queue(this, [this, message] { RecordingFailed(message); });
  };
  Recorder->FrameWriter = WriteFrameFile;
  Recorder->OnFrameWriteFailed = [this](TObject*, const std::string& reason) {
    MainThread().Queue(this, [this, reason] { FramesNotWritten(reason); });
  };

  FDiskWatch = std::make_unique<TTimer>();
  FDiskWatch->SetEnabled(false);
  FDiskWatch->SetInterval(kDiskWatchMs);
  FDiskWatch->SetOnTimer([this](TObject*) {
    WatchTempDisk();
    WatchMemory();
  });

  GIFSavingStatus = Saving;
  ChangeLang();

  ReleaseForm(AlphaZeroForm);
  AlphaZeroForm = new TAlphaZeroForm(TApplication::Instance());
  AlphaZeroForm->SetAreaSelector(GIFAreaSelector1);
  AlphaZeroForm->PopupMenu = popMenu;
  // The catcher comes to the front after a drag: the keys it then receives are the screen's.
  AlphaZeroForm->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState shift) {
    FormKeyDown(key, shift);
  };
  ReleaseForm(GIFMenuController);
  GIFMenuController = new TGIFMenuController(TApplication::Instance());
  GIFMenuController->btnRecordAndSave->OnClick = [this](TObject*) {
    StartCapture(AfterSaveSet({asSave}));
  };
  GIFMenuController->btnRecordAndUpload->OnClick = [this](TObject*) {
    StartCapture(AfterSaveSet({asUpload}));
  };
  GIFMenuController->btnRecordWithPredefinedSettings->OnClick = [this](TObject*) { StartRecod(); };
  GIFMenuController->btnCloseSelector->OnClick = [this](TObject*) { CloseSelector(); };
  GIFMenuController->btnClose->OnClick = [this](TObject*) { BtnExit(); };
  GIFMenuController->OnKeyDown = AlphaZeroForm->OnKeyDown;
  GIFMenuController->btnPopupMenu->OnClick = [this](TObject*) {
    const TPoint at = MessageCursorPos();
    popMenu->Popup(at.X, at.Y);
  };
  ExSelect->SetCaption(SelectAreaGIF);

  OnShow = [this](TObject*) {
    if (FHasMonitor) SetBounds(FMonitor.Left, FMonitor.Top, FMonitor.Width(), FMonitor.Height());
    BackgroundContainer1->SetBounds(0, 0, Width(), Height());
    BackgroundContainer1->SetFocus();
  };
  OnHide = [this](TObject*) { RemoveHook(); };
  OnClose = [this](TObject*, TCloseAction& action) {
    action = TCloseAction::caNone;
    ReleaseScreen();
  };
  // Last: a constructor that throws runs no destructor, which would remove it.
  InstallHook();
}

TGIFCaptureMain::~TGIFCaptureMain() {
  FDestroying = true;
  FDiskWatch.reset();
  RemoveHook();
  try {
    // Quitting during a recording stops it and saves it, as it saves one being encoded.
    const TRecordState state = Recorder->RecordState();
    if (state == rsRunning || state == rsPaused) Recorder->StopCapture();
    // Nothing of the encoder's may run on once its owner has gone.
    GIFEncoder->WaitForWorkingThread(InfiniteTimeout);
    if (TProcessElement* row = ProcessElementNotifier())
      GIFRecordProcessForm->SetCloseJobProc(row, {});
    FreeUploader();
    Recorder.reset();
    Optimizer.reset();
    GIFEncoder.reset();
    Grabber.reset();
    MainThread().Cancel(this);
    FreeRecordingForms();
    if (!FFramesFolder.empty() && IsRecordingFramesFolder(FFramesFolder, GetGIFFramesFolder()) &&
        DirectoryExists(std::string(TrimBlank(FFramesFolder))))
      DeleteFileOrFolder(std::string(TrimBlank(FFramesFolder)));
  } catch (...) {
    HandleCallbackException();
  }
  if (GIFCaptureMain == this) GIFCaptureMain = nullptr;
}

void TGIFCaptureMain::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.ExStyle = (params.ExStyle | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
}

void TGIFCaptureMain::WndProc(TMessage& message) {
  TForm::WndProc(message);
  // Activating the screen (after a move or a resize of the selection) focuses the form
  // itself: its keys and the Shift snapping belong to the background.
  if (message.Msg == WM_SETFOCUS && BackgroundContainer1 && BackgroundContainer1->HandleAllocated())
    BackgroundContainer1->SetFocus();
}

void TGIFCaptureMain::SetSelectedMon(const TMonitorsData& value) {
  const RECT& r = value.MonitorInfoEx.rcMonitor;
  FMonitor = {r.left, r.top, r.right, r.bottom};
  FMonitorIndex = value.Index;
  FHasMonitor = true;
  SelectedMonHeight = FMonitor.Height();
}

void TGIFCaptureMain::ChangeLang() {
  if (LangManager && !IsBlank(LangCode))
    LangManager->AssignTranslationsToControls("GIFCaptureMain", popMenu);
  // The keys the screen answers, beside their commands.
  const std::pair<TMenuItem*, const char*> keys[] = {{mnuSelectAll, "Ctrl+A"},
                                                     {CloseSelectorItem, "F10"},
                                                     {StartRecodItem, "Ctrl+P"},
                                                     {StartCaptureAndUploadItem, "Ctrl+I"},
                                                     {StartCaptureAndSaveItem, "Ctrl+C"},
                                                     {StartCaptureAndSaveUploadItem, "Ctrl+F"},
                                                     {BtnExitItem, "Esc"}};
  for (const auto& [item, key] : keys)
    item->Caption = item->Caption.substr(0, item->Caption.find('\t')) + "\t" + key;
}

// The hook runs for every key of the desktop: it decides from the event alone, fast,
// and keeps nothing.
LRESULT CALLBACK TGIFCaptureMain::KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (IsSwallowedSystemKey(key->vkCode, key->flags, (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0))
      return 1;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void TGIFCaptureMain::InstallHook() {
  RemoveHook();
  KeybHook = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHookProc, GetModuleHandleW(nullptr), 0);
}

void TGIFCaptureMain::RemoveHook() {
  if (!KeybHook) return;
  UnhookWindowsHookEx(KeybHook);
  KeybHook = nullptr;
}

void TGIFCaptureMain::FormKeyDown(uint16_t& key, TShiftState shift) {
  const TShiftState modifiers = shift & (ssShift | ssAlt | ssCtrl);
  if (key == VK_ESCAPE) {
    BtnExit();
  } else if (key == VK_F10) {
    CloseSelector();
  } else if (modifiers == ssCtrl) {
    switch (key) {
      case 'A':
        SelectAll();
        break;
      case 'P':
        StartRecod();
        break;
      case 'I':
        StartCapture(AfterSaveSet({asUpload}));
        break;
      case 'C':
        StartCapture(AfterSaveSet({asSave}));
        break;
      case 'F':
        StartCapture(AfterSaveSet({asSave, asUpload}));
        break;
      default:
        return;
    }
  } else {
    return;
  }
  key = 0;
}

void TGIFCaptureMain::BackgroundMouseMove(int x, int y) {
  if (GIFAreaSelector1->Visible()) {
    ExSelect->Hide();
    return;
  }
  ExSelect->SetBounds(x, y + 22, ExSelect->Width(), ExSelect->Height());
  ExSelect->Show();
  ExSelect->BringToFront();
}

void TGIFCaptureMain::BringSelectionToFront() {
  if (GIFMenuController && GIFMenuController->Visible())
    SetForegroundWindow(GIFMenuController->Handle());
  SetForegroundWindow(Handle());
  if (AlphaZeroForm && AlphaZeroForm->Visible()) SetForegroundWindow(AlphaZeroForm->Handle());
}

void TGIFCaptureMain::SelectorVisible(bool visible) {
  ExSize->SetVisible(visible);
  ExPos->SetVisible(visible);
  if (AlphaZeroForm) AlphaZeroForm->SetVisible(visible);
  if (GIFMenuController) GIFMenuController->SetVisible(visible);
  ExSelect->SetVisible(!visible);
}

void TGIFCaptureMain::SelectorSizePosChanged(TSize size, TPoint pos) {
  TBadgeSizes sizes;
  sizes.PosWidth = ExPos->Width();
  sizes.SizeHeight = ExSize->Height();
  const TSelectionBadges b =
      PlaceSelectionBadges(size.cx, size.cy, pos.X, pos.Y, sizes, SelectedMonHeight);
  ExPos->SetBounds(b.Pos.X, b.Pos.Y, ExPos->Width(), ExPos->Height());
  ExPos->SetCaption(b.PosCaption);
  ExSize->SetBounds(b.Size.X, b.Size.Y, ExSize->Width(), ExSize->Height());
  ExSize->SetCaption("      " + std::to_string(size.cx) + " x " + std::to_string(size.cy));
  ExPos->BringToFront();
  ExSize->BringToFront();
  if (AlphaZeroForm) {
    const TRect r = ClampAreaToMonitor(TRect::Bounds(pos.X, pos.Y, size.cx, size.cy),
                                       FMonitor.Width(), FMonitor.Height());
    AlphaZeroForm->SetBounds(FMonitor.Left + r.Left, FMonitor.Top + r.Top, r.Width(), r.Height());
  }
  if (GIFMenuController) {
    const TSize strip{GIFMenuController->Width(), GIFMenuController->Height()};
    const TStripPlace place = PlaceButtonStrip(TRect::Bounds(pos.X, pos.Y, size.cx, size.cy),
                                               {FMonitor.Width(), FMonitor.Height()}, strip);
    GIFMenuController->SetBounds(FMonitor.Left + place.At.X, FMonitor.Top + place.At.Y, strip.cx,
                                 strip.cy);
    if (AlphaZeroForm) CutStripOutOfCatcher(place.OverArea);
  }
}

// A strip over the area (no room beside it) gets a hole in the catcher beneath it, so that
// its buttons take the clicks whatever the windows' order.
void TGIFCaptureMain::CutStripOutOfCatcher(bool overArea) {
  HWND catcher = AlphaZeroForm->Handle();
  if (!overArea) {
    SetWindowRgn(catcher, nullptr, TRUE);
    return;
  }
  RECT c, s;
  GetWindowRect(catcher, &c);
  GetWindowRect(GIFMenuController->Handle(), &s);
  HRGN region = CreateRectRgn(0, 0, c.right - c.left, c.bottom - c.top);
  TRegionHandle hole(
      CreateRectRgn(s.left - c.left, s.top - c.top, s.right - c.left, s.bottom - c.top));
  CombineRgn(region, region, hole.Get(), RGN_DIFF);
  SetWindowRgn(catcher, region, TRUE);  // the window owns the region now
}

void TGIFCaptureMain::SelectAll() {
  GIFAreaSelector1->SetBounds(0, 0, FMonitor.Width(), FMonitor.Height());
  GIFAreaSelector1->SetOldSize(TRect::Bounds(0, 0, FMonitor.Width(), FMonitor.Height()));
  GIFAreaSelector1->ShowArea();
  BringSelectionToFront();
}

void TGIFCaptureMain::CloseSelector() {
  GIFAreaSelector1->HideArea();
}

void TGIFCaptureMain::BtnExit() {
  ReleaseScreen();
}

void TGIFCaptureMain::StartCapture(TSetAfterSave afterSave) {
  FAfterSave = afterSave;
  StartRecording();
}

void TGIFCaptureMain::StartRecod() {
  if (!GIFAreaSelector1->Visible()) return;
  if (!CheckSaveGIF && !CheckUploadGIF) {
    ShowMessage(NotPreDefinOption, WarningMsg, MB_ICONWARNING);
    return;
  }
  StartCapture(AfterSaveSet({asPreDefin}));
}

void TGIFCaptureMain::MakeGrabber() {
  if (Grabber) return;
  try {
    Grabber =
        CreateScreenGrabber(TPlatformHelper::IsWindows8OrGreater(),
                            static_cast<uint8_t>(FMonitorIndex), {FMonitor.Left, FMonitor.Top});
  } catch (const std::exception& e) {
    // Without the duplication library GDI still records, on every version.
    OutputDebugStringW(
        ToWide("Quenvarlix: " + std::string(e.what()) + "; recording through GDI\n").c_str());
    Grabber = std::make_unique<TGDIScreenGrabber>();
  }
  Recorder->SetGrabber(Grabber.get());
}

void TGIFCaptureMain::StartRecording() {
  if (!GIFAreaSelector1->Visible() || FReleaseRequested) return;
  // Everything that can fail comes first: a failure leaves the screen selecting.
  MakeGrabber();
  const bool duplication = dynamic_cast<TCustomDDAScreenGrabber*>(Grabber.get()) != nullptr;
  const TGIFRecordingSetup s =
      MakeRecordingSetup(GIFAreaSelector1->BoundsRect(), FMonitor, duplication);
  if (s.Area.IsEmpty()) return;
  const std::string framesRoot = GetGIFFramesFolder();
  ForceDirectories(framesRoot);
  // Refused only when it could not even begin; once under way the disk is watched, and a
  // disk that runs low stops it (WatchTempDisk).
  const uint64_t needed = RecordingStartBytes(s.OutputSize, s.FramePerSecond, s.RecordTime);
  const uint64_t available = FreeTempDiskBytes(framesRoot);
  if (needed > available) {
    ShowMessage(
        FormatText(GIFNoRoomForFrames, {framesRoot, FormatFileSize(static_cast<int64_t>(needed)),
                                        FormatFileSize(static_cast<int64_t>(available))}),
        WarningMsg, MB_ICONWARNING);
    return;
  }
  // Begun all the same: repeated frames are never written, and the disk watch stops it in
  // time. The user learns it now, not from the box after the save.
  std::string roomNotice;
  if (const int room = RecordingRoomSeconds(s.OutputSize, s.FramePerSecond, available);
      int64_t{room} * 1000 < s.RecordTime)
    roomNotice = FormatText(GIFRoomForSeconds, {std::to_string(room)});
  // Read now, not while the encode reports: its first reading took half a second.
  FDecimalSeparator = LocaleDecimalSeparator();
  const std::string folder = GetUniqueFolderName(framesRoot, "Frames", true);
  ForceDirectories(folder);
  FFramesFolder = folder;
  FFramesRoot = framesRoot;
  FDiskReserve = RecordingDiskReserve(s.OutputSize, s.FramePerSecond);
  StartMemoryWatch(s);
  Grabber->ClientArea().SetBounds(s.ClientArea.Left, s.ClientArea.Top, s.ClientArea.Width(),
                                  s.ClientArea.Height());
  Grabber->OutputSize().SetSize(s.OutputSize.cx, s.OutputSize.cy);
  Grabber->SetFilterType(s.FilterType);
  Recorder->FrameOutputParameters().SaveFolderPath = folder;
  Recorder->SetFramePerSecond(s.FramePerSecond);
  Recorder->SetRecordTime(s.RecordTime);
  GIFEncoder->GIFColorReduction = s.GIFColorReduction;
  GIFEncoder->GIFDitherMode = s.GIFDitherMode;
  GIFEncoder->UseColorQuantizationDithering = s.UseColorQuantizationDithering;
  GIFEncoder->UseLoop = s.UseLoop;
  GIFEncoder->LoopCount = s.LoopCount;
  Optimizer->SetOptimizerMode(s.OptimizerMode);
  // Fixed now: the settings may change while the recording runs.
  FAfterSave = ResolveAfterSave(FAfterSave, CheckSaveGIF, CheckUploadGIF);

  Hide();
  // The strip's own button may have started this: both go once its handler has returned.
  ReleaseForm(AlphaZeroForm);
  AlphaZeroForm = nullptr;
  ReleaseForm(GIFMenuController);
  GIFMenuController = nullptr;
  Sleep(150);  // the darkening leaves the screen before the first grab
  Grabber->SetShowMouse(s.ShowMouse);

  auto* frame = new TRecorderFrame(TApplication::Instance());
  RecorderFrame = frame;
  frame->SetRecorder(Recorder.get());
  frame->OnCaptureFailed = [this](TObject*) { ReleaseScreen(); };
  frame->Show();
  frame->SetFrameSize(s.FrameArea.Left, s.FrameArea.Top, s.FrameArea.Width(), s.FrameArea.Height(),
                      FMonitor);
  if (HeaderRecorderController) HeaderRecorderController->SetNotice(roomNotice);
  frame->Initialize();
  FDiskWatch->SetEnabled(true);
}

uint64_t TGIFCaptureMain::FreeTempDiskBytes(const std::string& folder) const {
  return FreeDiskBytes ? FreeDiskBytes(folder) : FreeBytesOnDisk(folder);
}

// A full disk would fail the frame files and lose the recording: it is stopped before, with
// what it has, as the stop key stops it.
void TGIFCaptureMain::WatchTempDisk() {
  const TRecordState state = Recorder->RecordState();
  if (state == rsNone) return;  // the countdown: nothing is written yet
  if (state != rsRunning && state != rsPaused) {
    FDiskWatch->SetEnabled(false);
    return;
  }
  uint64_t available = 0;
  try {
    available = FreeTempDiskBytes(FFramesRoot);
  } catch (const std::exception& e) {  // the disk cannot say: the frame files will
    OutputDebugStringW(ToWide("Quenvarlix: " + std::string(e.what()) + "\n").c_str());
    return;
  }
  if (available >= FDiskReserve) return;
  FDiskWatch->SetEnabled(false);
  Recorder->StopCapture();
  TellAfterJob(
      FormatText(GIFStoppedDiskLow, {FFramesRoot, FormatFileSize(static_cast<int64_t>(available))}),
      WarningMsg, MB_ICONWARNING);
}

void TGIFCaptureMain::StartMemoryWatch(const TGIFRecordingSetup& setup) {
  const int helpers = GIFEncoder->Concurrency > 0
                          ? GIFEncoder->Concurrency
                          : std::min(MachineConcurrency(), TCustomGIFEncoder::MaxHelpers);
  // An upload makes the whole GIF in memory before it sends it.
  const bool gifInMemory =
      InAfterSave(FAfterSave, asUpload) || (InAfterSave(FAfterSave, asPreDefin) && CheckUploadGIF);
  FMemoryFrameBytes = EncodeFrameBytes(setup.OutputSize, gifInMemory);
  FMemoryReserve = EncodeMemoryReserve(setup.OutputSize, setup.FramePerSecond, helpers);
  FMemoryBudget = MemoryBudget ? MemoryBudget() : FreeProcessMemory();
}

// The frames go to the disk, but the encode holds each one it keeps: a recording that its
// encode could not hold is stopped as the stop key stops it, with what it has.
void TGIFCaptureMain::WatchMemory() {
  const TRecordState state = Recorder->RecordState();
  if (state != rsRunning && state != rsPaused) return;
  const auto frames = static_cast<uint64_t>(std::max<int64_t>(Recorder->FramesSentToDisk(), 0));
  if (FMemoryReserve + frames * FMemoryFrameBytes < FMemoryBudget) return;
  Recorder->StopCapture();
  TellAfterJob(FormatText(GIFStoppedMemoryLow, {FormatFileSize(static_cast<int64_t>(
                                                   std::min<uint64_t>(FMemoryBudget, INT64_MAX)))}),
               WarningMsg, MB_ICONWARNING);
}

void TGIFCaptureMain::FreeRecordingForms() {
  ReleaseForm(GIFMenuController);
  GIFMenuController = nullptr;
  ReleaseForm(AlphaZeroForm);
  AlphaZeroForm = nullptr;
  ReleaseRecordingForms();
}

void TGIFCaptureMain::RecorderTimeProgress(uint32_t passingTime) {
  if (HeaderRecorderController)
    HeaderRecorderController->SetPassingTime(passingTime, Recorder->RecordTime());
}

void TGIFCaptureMain::RecorderCaptured() {
  bool started = false;
  try {
    started = GIFEncoder->SendStarterSignal();
  } catch (const std::exception& e) {
    RecordingFailed(e.what());
    return;
  }
  if (!started) RecordingFailed(kEncoderStartError);
}

void TGIFCaptureMain::RecorderAborted() {
  FreeRecordingForms();
  // A start that failed has queued its report before this abort: the screen goes after
  // it, or its destruction would drop it unseen.
  MainThread().Queue(this, [this] { ReleaseScreen(); });
}

void TGIFCaptureMain::RecordingFailed(const std::string& message) {
  if (FDestroying || FFailed) return;
  // Memory that ran out while recording ends the recording, not the GIF: the frames on the
  // disk are saved, as the stop key saves them (the reports queued meanwhile are the same).
  if (message == std::bad_alloc().what()) {
    const TRecordState state = Recorder->RecordState();
    if (!FStoppedForMemory && (state == rsRunning || state == rsPaused)) {
      FStoppedForMemory = true;
      Recorder->StopCapture();
      TellAfterJob(GIFStoppedNoMemory, WarningMsg, MB_ICONWARNING);
    }
    if (FStoppedForMemory) return;
  }
  FFailed = true;
  const TRecordState state = Recorder->RecordState();
  if (state == rsRunning || state == rsPaused) Recorder->AbortCapture();
  if (GIFEncoder->IsRunning()) GIFEncoder->AbortEncoder();
  if (TProcessElement* row = ProcessElementNotifier()) {
    UpdateProcessElement({}, TProcessElementType::petError, GlobalErrorTitle,
                         SharedIcon(&TImageSourceForm::Img_GrayGIFAbortedIcon));
    row->SetOperationCancelProc({});
    if (FPushedAddress) row->Pop(FPushedAddress);
    FPushedAddress = nullptr;
  }
  FreeRecordingForms();
  ReleaseScreen();
  ShowMessage(message, GlobalErrorTitle, MB_ICONERROR);
}

// A frame file that could not be written ends the writing, not the recording: it stops as the
// stop key stops it, and the GIF holds the frames on the disk.
void TGIFCaptureMain::FramesNotWritten(const std::string& reason) {
  if (FDestroying || FFailed) return;
  const TRecordState state = Recorder->RecordState();
  if (state == rsRunning || state == rsPaused) Recorder->StopCapture();
  TellAfterJob(FormatText(GIFStoppedFramesNotWritten, {FFramesRoot, reason}), WarningMsg,
               MB_ICONWARNING);
}

TProcessElement* TGIFCaptureMain::ProcessElementNotifier() const {
  if (!FProcessElement || !GIFRecordProcessForm) return nullptr;
  TProcessElement& rows = GIFRecordProcessForm->ProcessElements();
  for (int i = 0; i < rows.ItemCount(); ++i)
    if (rows.GetItem(i) == FProcessElement) return FProcessElement;
  return nullptr;  // the window was closed: its rows went with it
}

void TGIFCaptureMain::GIFEncoderStarting() {
  FreeRecordingForms();
  if (FDestroying) return;  // a recording that quitting stopped: no window opens on the way out
  FProcessElement =
      AddProcessElement(GIFStartingProcess, SharedIcon(&TImageSourceForm::Img_GrayGIFIcon),
                        TProgressBarStyle::pbstMarquee, 0, 0, 0);
  FProcessElement->SetOperationCancelProc([this](TObject*) { AbortGIFEncoder(); });
  GIFRecordProcessForm->SetCloseJobProc(FProcessElement, [this] { return JobWindowClosed(); });
  FProcessElement->SetProcessType(TProcessElementType::petInProgress);
  FPushedAddress = FProcessElement->Push(FProcessElement);
}

void TGIFCaptureMain::GIFEncoderStarted() {
  GIFEncoderTaskCount = GIFEncoder->GetTaskCount();
  TProcessElement* row = ProcessElementNotifier();
  if (!row) return;
  row->SetTitle(GIFEncodingFrame);
  if (TProgressBar* bar = row->ProgressBar()) {
    bar->SetMarquee(false);
    bar->SetMax(std::max(GIFEncoderTaskCount, 1));
    bar->SetPosition(0);
  }
}

void TGIFCaptureMain::GIFEncoderEncodedFrameIndex(int index) {
  TProcessElement* row = ProcessElementNotifier();
  if (!row || GIFEncoderTaskCount <= 0) return;
  // A repaint of the bar can take tens of ms: a few a second, and the last frame's.
  const auto now = std::chrono::steady_clock::now();
  if (index + 1 < GIFEncoderTaskCount && now - FLastRowPaint < kRowPaintInterval) return;
  FLastRowPaint = now;
  row->SetPercentText(
      PercentText(static_cast<double>(index + 1) / GIFEncoderTaskCount * 100.0, FDecimalSeparator));
  row->SetProgress(index + 1);
}

void TGIFCaptureMain::GIFEncoderAborted() {
  if (TProcessElement* row = ProcessElementNotifier()) {
    if (!FFailed) {
      row->SetTitle(GIFCanceledCurrentProcess);
      row->SetProcessType(TProcessElementType::petAborted);
      if (const TPicture* icon = SharedIcon(&TImageSourceForm::Img_GrayGIFAbortedIcon))
        row->ObjectImage->Picture().Assign(*icon);
    }
    row->SetOperationCancelProc({});
    if (FPushedAddress) row->Pop(FPushedAddress);
    FPushedAddress = nullptr;
  }
  ReleaseScreen();
}

void TGIFCaptureMain::GIFEncoderFinished() {
  FInFinished = true;
  TGIFFinishStep step = FinishStepFor(FAfterSave);
  // The program is quitting, or the window was closed: no upload begins, the GIF is kept in
  // the save folder.
  if ((FDestroying || FSaveOnly) && step != TGIFFinishStep::gfsNone) step = TGIFFinishStep::gfsSave;
  if (GIFEncoder->RanOutOfMemory())
    TellAfterJob(FormatText(GIFOutOfMemoryPart, {GIFEncoder->EncodedFrames(), GIFEncoderTaskCount}),
                 WarningMsg, MB_ICONWARNING);
  if (GIFEncoder->LostFrames() > 0)
    TellAfterJob(FormatText(GIFFramesLost, {GIFEncoder->LostFrames(), FFramesRoot}), WarningMsg,
                 MB_ICONWARNING);
  // Not one frame could be had: there is no GIF to save, and the boxes say why.
  if (step != TGIFFinishStep::gfsNone && GIFEncoder->GIFObj().Images().Count() == 0) {
    step = TGIFFinishStep::gfsNone;
    UpdateProcessElement({}, TProcessElementType::petError, GIFNotSaved,
                         SharedIcon(&TImageSourceForm::Img_GrayGIFAbortedIcon));
  }
  try {
    switch (step) {
      case TGIFFinishStep::gfsSave:
        SaveGIF();
        break;
      case TGIFFinishStep::gfsUpload:
        UploadGIFFromMemory(false);
        break;
      case TGIFFinishStep::gfsSaveAndUpload:
        UploadGIFFromMemory(true);
        break;
      case TGIFFinishStep::gfsNone:
        break;
    }
  } catch (const std::bad_alloc&) {
    // The copy kept instead compresses one frame at a time.
    GIFEncoder->GIFObj().Images().Concurrency = 1;
    JobFailed(GIFNoMemoryToSave);
  } catch (const std::exception& e) {
    JobFailed(e.what());
  } catch (...) {
    JobFailed("Unknown error");
  }
  try {
    GIFEncoder->ClearGIFObject();
  } catch (...) {
  }
  if (TProcessElement* row = ProcessElementNotifier()) {
    row->SetOperationCancelProc({});
    if (FPushedAddress) row->Pop(FPushedAddress);
  }
  FPushedAddress = nullptr;
  // Once the row is done, so that the window says so behind the box; before the recording
  // is let go.
  std::vector<TJobBox> boxes = std::move(FJobBoxes);
  FJobBoxes.clear();
  for (const TJobBox& box : boxes) ShowMessage(box.Text, box.Caption, box.Icon);
  FInFinished = false;
  ReleaseScreen();
}

void TGIFCaptureMain::GIFEncoderSaveProgress(TProgressStage stage, int percentDone) {
  // The save runs on this thread: the windows stay alive meanwhile (not while they go).
  // A few times a second is enough for them and for the row; a repaint for every frame
  // slowed the save.
  const auto now = std::chrono::steady_clock::now();
  if (stage == psRunning && FSetFirstSettingsForRunning && now - FLastSavePump < kSavePumpInterval)
    return;
  FLastSavePump = now;
  if (TProcessElement* row = ProcessElementNotifier()) {
    TProgressBar* bar = row->ProgressBar();
    switch (stage) {
      case psStarting:
        row->SetTitle(GIFSaveStarting);
        row->SetPercentText(PercentText(0, FDecimalSeparator));
        if (bar) {
          bar->SetMax(100);
          bar->SetPosition(0);
          bar->SetMarquee(true);
        }
        break;
      case psRunning:
        if (!FSetFirstSettingsForRunning) {
          FSetFirstSettingsForRunning = true;
          row->SetTitle(GIFSavingStatus);
          if (bar) bar->SetMarquee(false);
        }
        row->SetPercentText(PercentText(percentDone, FDecimalSeparator));
        row->SetProgress(percentDone);
        break;
      case psEnding:
        row->SetTitle(GIFSaveEnding);
        if (bar) bar->SetMarquee(true);
        break;
    }
  }
  if (!FDestroying) Application().ProcessMessages();
}

std::string TGIFCaptureMain::NewGIFFileName() const {
  return GetUniqueFileName(SavePath, MakeFileNamePrefix(""), "_", true, ".gif");
}

namespace {

// A new GIF of the save folder as the GIF writer makes it: never whole in memory, and a
// file not finished goes. Throws EOSError with the system's reason.
class TSavedGIFFile final : public TByteStream {
 public:
  explicit TSavedGIFFile(const std::string& fileName) : FFile(fileName) {}

  size_t Read(void*, size_t) override { return 0; }
  void Write(const void* data, size_t count) override {
    FFile.Write(static_cast<const uint8_t*>(data), count);
  }
  // The writer only asks where it is.
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    const int64_t here = FFile.Written();
    if (origin == SeekOrigin::Begin ? offset != here : offset != 0)
      throw EByteStreamError("Stream seek error");
    return here;
  }
  void Finish() { FFile.Finish(); }

 private:
  TNewFileWriter FFile;
};

}  // namespace

void TGIFCaptureMain::SaveGIF() {
  WriteSavedGIF([this](TByteStream& file) { GIFEncoder->SaveToMemory(file); });
  UpdateProcessElement(kFileItems, TProcessElementType::petCompleted, GIFSaved, nullptr);
}

void TGIFCaptureMain::WriteSavedGIF(const std::function<void(TByteStream&)>& write) {
  std::string fileName;
  try {
    fileName = NewGIFFileName();
  } catch (const std::exception& e) {
    throw std::runtime_error(FormatText(GIFSaveFailed, {SavePath}) + "\r\n" + e.what());
  }
  // Whole or not at all; a failure names the file and the system's reason.
  try {
    TSavedGIFFile file(fileName);
    write(file);
    file.Finish();
  } catch (const EOSError& e) {
    throw std::runtime_error(FormatText(SaveFileError, {fileName, e.what()}));
  }
  FFileName = fileName;
}

void TGIFCaptureMain::WriteSavedGIF(const std::vector<uint8_t>& bytes) {
  WriteSavedGIF([&bytes](TByteStream& file) { file.Write(bytes.data(), bytes.size()); });
}

std::string TGIFCaptureMain::KeepGIF(const std::vector<uint8_t>* bytes) {
  try {
    const std::string folder = KeptGIFFolder();
    if (folder.empty()) throw std::runtime_error("no folder for kept GIFs");
    const std::string file = GetUniqueFileName(folder, MakeFileNamePrefix(""), "_", true, ".gif");
    if (bytes)
      WriteFileBytes(file, *bytes);
    else
      GIFEncoder->SaveToDisk(file, false);
    FFileName = file;
    return file;
  } catch (const std::exception& e) {
    OutputDebugStringW(
        ToWide("Quenvarlix: the GIF cannot be kept: " + std::string(e.what()) + "\n").c_str());
    return {};
  }
}

void TGIFCaptureMain::UploadGIFFromMemory(bool alsoSave) {
  TMemoryByteStream stream;
  if (!alsoSave) GIFSavingStatus = GIFSavingToMemory;
  GIFEncoder->SaveToMemory(stream);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  if (alsoSave || FSaveOnly) WriteSavedGIF(bytes);
  if (FSaveOnly) {  // the window was closed while the GIF was being written
    UpdateProcessElement(kFileItems, TProcessElementType::petCompleted, GIFSaved, nullptr);
    return;
  }
  UpdateProcessElement({}, TProcessElementType::petUnknownProgress,
                       alsoSave ? GIFSavedAndUploading : GIFUploading, nullptr);
  if (TProcessElement* row = ProcessElementNotifier())
    if (TProgressBar* bar = row->ProgressBar()) bar->SetMarquee(true);
  const std::string tempFile = SaveStreamToTempFile(bytes, ".gif");
  struct TCleanUp {
    TGIFCaptureMain& Screen;
    const std::string& File;
    ~TCleanUp() {
      if (FileExists(File)) DeleteFileW(ToWide(File).c_str());
      Screen.FreeUploader();
    }
  } cleanUp{*this, tempFile};
  CreateUploader();
  FUploadBox.clear();
  FHistoryError.clear();
  const TUploadSession::TResult result = UploadGIF(tempFile);
  if (result == TUploadSession::TResult::urLinked) {
    if (alsoSave)
      UpdateProcessElement({1, 2, 5, 3, 4}, TProcessElementType::petCompleted, GIFSavedAndUploaded,
                           nullptr);
    else
      UpdateProcessElement({2, 5}, TProcessElementType::petCompleted, GIFUploaded, nullptr);
    // The image is online, but its delete hash is not kept: the user gets the link now.
    if (!FHistoryError.empty())
      TellAfterJob(FormatText(GIFLinkNotKept, {FHistoryError, FLink}), GlobalErrorTitle,
                   MB_ICONERROR);
    return;
  }
  // Quitting ended the wait: the GIF becomes a save in the save folder, as an upload job
  // does when quitting interrupts its encode, and nothing is asked or told on the way out.
  const bool quitting = Application().Terminated();
  if (quitting && !alsoSave) {
    try {
      WriteSavedGIF(bytes);
      UpdateProcessElement(kSavedNotUploadedItems, TProcessElementType::petError,
                           GIFSavedNotUploaded, nullptr);
      return;
    } catch (const std::exception& e) {
      OutputDebugStringW(ToWide("Quenvarlix: " + std::string(e.what()) + "\n").c_str());
    }
  }
  // Not online: the GIF stays on disk, where the row can save it elsewhere or upload it again.
  const bool cancelled = result == TUploadSession::TResult::urCancelled;
  TVisiblityMenuItemTypes items;
  std::string where;
  std::string title = cancelled ? GIFCanceledUpload : GIFFailedUpload;
  if (alsoSave) {
    items = kSavedNotUploadedItems;
    where = FormatText(GIFSavedAt, {FFileName});
    if (!cancelled) title = GIFSavedNotUploaded;
  } else if (const std::string kept = KeepGIF(&bytes); !kept.empty()) {
    items = kKeptItems;
    where = FormatText(GIFKeptAt, {kept});
  }
  UpdateProcessElement(items, TProcessElementType::petError, title,
                       SharedIcon(&TImageSourceForm::Img_GrayGIFAbortedIcon));
  if (quitting) return;
  if (!FUploadBox.empty())
    TellAfterJob(where.empty() ? FUploadBox : FUploadBox + "\r\n\r\n" + where, GlobalErrorTitle,
                 MB_ICONERROR);
  else if (cancelled && !where.empty())  // the user stopped it: where the GIF is now
    TellAfterJob(GIFCanceledUpload + "\r\n\r\n" + where, WarningMsg, MB_ICONWARNING);
}

TUploadSession::TResult TGIFCaptureMain::UploadGIF(const std::string& tempFile) {
  if (!FileExists(tempFile)) throw std::runtime_error(kTempFileMissing);
  Uploader->ClientID = ImageHostClientID;
  const TUploadSession::TResult result = FSession->StartUploadImage(tempFile);
  return IsUploadStopped ? TUploadSession::TResult::urCancelled : result;
}

void TGIFCaptureMain::CreateUploader() {
  FreeUploader();
  std::shared_ptr<IHttpClient> http =
      HttpClientFactory ? HttpClientFactory() : std::make_shared<THttpClientWin>(kUserAgent);
  Uploader = std::make_unique<TImageUploader>(
      std::move(http), TUploadEndpoints{UploadServerHost, ServiceSiteHost, ImageHostAPIHost},
      MainThread(), [](const std::function<bool()>& done) { Application().WaitUntil(done); });
  Uploader->ImageGUID = "image/gif";
  Uploader->OnUploadBegin = [this](TWorkMode mode, int64_t total) {
    TProcessElement* row = ProcessElementNotifier();
    if (!row) return;
    TProgressBar* bar = row->ProgressBar();
    if (mode == TWorkMode::wmWrite) {
      UploadedWorkCountMax = total;
      row->SetProcessType(TProcessElementType::petInProgress);
      if (bar) {
        bar->SetMarquee(false);
        bar->SetMax(std::max(BarValue(total, total), 1));
        bar->SetPosition(0);
      }
      row->SetPercentText(PercentText(0, FDecimalSeparator));
      row->SetOperationCancelProc([this](TObject*) { StopUpload(); });
      FSetFirstSettingsForRunning = false;
    } else {
      row->SetTitle(GIFGettingLink);
      row->SetProcessType(TProcessElementType::petUnknownProgress);
      if (bar) bar->SetMarquee(true);
    }
  };
  Uploader->OnUploading = [this](TWorkMode mode, int64_t count) {
    TProcessElement* row = ProcessElementNotifier();
    if (!row || mode != TWorkMode::wmWrite) return;
    if (!FSetFirstSettingsForRunning) {
      FSetFirstSettingsForRunning = true;
      row->SetTitle(GIFUploading);
      row->SetProcessType(TProcessElementType::petInProgress);
      if (TProgressBar* bar = row->ProgressBar()) bar->SetMarquee(false);
    }
    if (UploadedWorkCountMax > 0)
      row->SetPercentText(PercentText(static_cast<double>(count) / UploadedWorkCountMax * 100.0,
                                      FDecimalSeparator));
    row->SetProgress(BarValue(count, UploadedWorkCountMax));
  };

  TUploadSessionEvents events;
  events.AddLink = [](const std::string& link, const std::string& deleteHash) {
    AddLinkToFile(link, HistoryDeleteHash(deleteHash), "", LinkDateText());
  };
  events.OnLink = [this](const std::string& link) { FLink = link; };
  events.OnHistoryError = [this](const std::string& message) { FHistoryError = message; };
  // Shown once the upload has returned, together with where the GIF now is.
  events.OnFinalError = [this](const std::string&, bool) {
    if (!IsUploadStopped) FUploadBox = FSession->FailureText();
  };
  events.OnRefused = [this](const std::string&) {
    if (!IsUploadStopped) FUploadBox = FSession->FailureText();
  };
  FSession = std::make_unique<TUploadSession>(*Uploader, std::move(events));
}

void TGIFCaptureMain::FreeUploader() {
  if (!Uploader) return;
  Uploader->CancelPost();
  FSession.reset();
  Uploader.reset();
}

bool TGIFCaptureMain::AbortGIFEncoder() {
  if (!GIFEncoder) throw std::runtime_error("GIFEncoder is not assigned");
  return GIFEncoder->AbortEncoder();
}

void TGIFCaptureMain::StopUpload() {
  IsUploadStopped = true;
  if (FSession) FSession->Cancel();
}

// The process window was closed while the job runs. An upload cannot go on unseen: it is
// cancelled, its GIF kept as a cancel keeps it, and its row stays. Anything before it
// finishes in the save folder, as when the program quits.
bool TGIFCaptureMain::JobWindowClosed() {
  if (Uploader) {
    StopUpload();
    return false;
  }
  FSaveOnly = true;
  return true;
}

void TGIFCaptureMain::UpdateProcessElement(const TVisiblityMenuItemTypes& items,
                                           TProcessElementType type, const std::string& title,
                                           const TPicture* icon) {
  TProcessElement* row = ProcessElementNotifier();
  if (!row) return;
  row->SetTitle(title);
  row->SetVisibilityMenuItems(items);
  row->SetProcessType(type);
  row->SetFileSizeByte(FFileName.empty() ? 0 : std::max<int64_t>(GetFileSizeByName(FFileName), 0));
  row->SetFileName(FFileName);
  row->Link = FLink;
  if (icon && row->ObjectImage) row->ObjectImage->Picture().Assign(*icon);
}

void TGIFCaptureMain::JobFailed(const std::string& message) {
  std::string text = message;
  TVisiblityMenuItemTypes items;
  if (!FFileName.empty() && FileExists(FFileName)) {
    items = kSavedNotUploadedItems;  // saved, then the upload could not start
  } else if (const std::string kept = KeepGIF(nullptr); !kept.empty()) {
    items = kKeptItems;
    text += "\r\n\r\n" + FormatText(GIFKeptAt, {kept});
  }
  UpdateProcessElement(items, TProcessElementType::petError, GIFNotSaved,
                       SharedIcon(&TImageSourceForm::Img_GrayGIFAbortedIcon));
  TellAfterJob(text, GlobalErrorTitle, MB_ICONERROR);
}

void TGIFCaptureMain::TellAfterJob(const std::string& text, const std::string& caption, UINT icon) {
  FJobBoxes.push_back({text, caption, icon});
}

void TGIFCaptureMain::ShowMessage(const std::string& text, const std::string& caption, UINT icon) {
  if (OnMessageBox) {
    OnMessageBox(text, caption, icon);
    return;
  }
  MessageBoxW(nullptr, ToWide(text).c_str(), ToWide(caption).c_str(),
              MB_OK | icon | MB_TOPMOST | MB_SETFOREGROUND);
}

void TGIFCaptureMain::ReleaseScreen() {
  FReleaseRequested = true;
  RemoveHook();
  FreeRecordingForms();
  if (Visible()) Hide();
  // Inside the encoder's end the screen goes on the way out of it.
  if (FInFinished || FDestroying || ReleasePending()) return;
  Release();
}

}  // namespace qv
