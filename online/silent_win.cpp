/*
 * Shows silent captures as a scrolling list of rows and carries out the commands on them.
 * AddSilentObject turns a record into a row of FRows; the click handlers keep the record's address
 * and FindRow finds the row from it, so a record has to live as long as its row. An upload runs
 * inside GetLinkClick: ShowBusy, a temporary file, FUpload->Run, HideBusy, and then the result
 * goes into the record and its row. FBusy is the shared gate: ShowBusy sets it, HideBusy clears
 * it, and the row commands and delete-all return at once while it is set. RemoveRow drops the
 * controls, the row and finally the record in SilentItems, after which its callers set the new
 * list height.
 */
#include "online/silent_win.h"

#include <algorithm>

#include "app/app_globals.h"
#include "app/file_dialogs_win.h"
#include "app/file_names_win.h"
#include "app/image_encoding.h"
#include "app/image_encoding_win.h"
#include "app/image_files_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/settings_store.h"
#include "online/link_history_win.h"
#include "platform/http/http_client_win.h"
#include "platform/text/ascii.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/clipboard_win.h"

namespace qv {

namespace {

constexpr int kClientWidth = 520;
constexpr int kClientHeight = 425;
constexpr int kFootHeight = 39;
constexpr TColor kFootColor = 0x333333;
constexpr TColor kFootLineColor = 0x555555;
constexpr TColor kRowLineColor = 0xEEEEEE;
constexpr int kRowLineHeight = 3;

// The 25-high button at top 7 leaves 7 below it in the 39-high foot. The form owns it, the foot
// shows it, and the caller adds the click.
TExAlphaControls* FootButton(TSilent* form, TPanel* foot, const char* name, const char* caption,
                             int left) {
  auto* button = new TExAlphaControls(form);
  button->SetName(name);
  button->SetParent(foot);
  button->SetBounds(left, 7, 100, 25);
  button->SetCaption(caption);
  button->SetFontName("Tahoma");
  button->SetCaptionAlign(TCaptionAlign::caCenter);
  button->SetCaptionColor(clWhite);
  button->SetLeaveColor(0x4A4A4A);
  button->SetEndLeaveColor(0x4A4A4A);
  button->SetEnterColor(0x5E5E5E);
  button->SetEndEnterColor(0x5E5E5E);
  button->SetDownColor(0x6E6E6E);
  button->SetActiveMouseOver(true);
  // The caption is all the button shows: it stays under the mouse.
  button->SetCaptionShowMode(TCaptionShowMode::csmAlways);
  button->SetCursor(TCursor::crHandPoint);
  return button;
}

// A white stop square on a dark, rounded ground that fits inside the busy circle;
// the rest of the button is clear.
TPicture StopPicture(int width, int height) {
  TDibSection pixels(width, height);
  const TPixelView& v = pixels.View();
  const int ground = 26, side = 10, corner = 5;
  // Centres the ground: at 53 x 45, gx is 13 and gy is 9. The 10-wide square then covers dx and dy
  // from 8 to 17.
  const int gx = (width - ground) / 2, gy = (height - ground) / 2;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int dx = x - gx, dy = y - gy;
      const bool inGround = dx >= 0 && dx < ground && dy >= 0 && dy < ground;
      // Distance into a corner's square, for the rounding.
      const int cx = dx < corner             ? corner - dx
                     : dx >= ground - corner ? dx - (ground - corner - 1)
                                             : 0;
      const int cy = dy < corner             ? corner - dy
                     : dy >= ground - corner ? dy - (ground - corner - 1)
                                             : 0;
      // Both distances are 0 away from the edges, so just the corners can fail. At dx = dy = 0
      // both are 5, and 50 > 25 leaves the pixel clear; at dx = 1, dy = 2 they are 4 and 3, and 25
      // still counts as ground.
      const bool rounded = cx * cx + cy * cy <= corner * corner;
      const bool square = dx >= (ground - side) / 2 && dx < (ground + side) / 2 &&
                          dy >= (ground - side) / 2 && dy < (ground + side) / 2;
      v.Row(y)[x] = !inGround || !rounded ? 0u
                    : square              ? 0xFFFFFFFFu
                                          : 0xE0303030u;  // premultiplied
    }
  // The view looks into the section's pixels, so they are moved out after the last one is written.
  TPicture picture;
  picture.Assign(std::move(pixels));
  return picture;
}

}  // namespace

TSilent::TSilent(TComponent* owner) : TForm(owner) {
  SetName("Silent");
  BorderStyle = TFormBorderStyle::bsSingle;
  FVisible = false;
  SetColor(clWhite);
  SetClientSize(kClientWidth, kClientHeight);
  // Centred by the outer size, which is known once the client size is set; the metrics are those
  // of the primary monitor.
  SetBounds((GetSystemMetrics(SM_CXSCREEN) - Width()) / 2,
            (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2, Width(), Height());
  OnShow = [this](TObject*) { FormShow(); };
  OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caHide; };

  // The picture, the animation and the stop button are children of the form, not of PnlMain, so
  // they can show while PnlMain is hidden.
  BackGrImg = new TImage(this);
  BackGrImg->SetName("BackGrImg");
  BackGrImg->SetVisible(false);
  BackGrImg->SetParent(this);
  BackGrImg->SetBounds(0, 0, kClientWidth, kClientHeight);

  loadGif = new TLoadingAnimation(this);
  loadGif->SetName("loadGif");
  loadGif->SetVisible(false);
  loadGif->SetParent(this);

  StopGif = new TExAlphaControls(this);
  StopGif->SetName("StopGif");
  StopGif->SetVisible(false);
  StopGif->SetParent(this);
  StopGif->SetBounds(0, 0, 53, 45);
  StopGif->SetImage(StopPicture(53, 45));
  StopGif->SetTransparentNormal(true);
  StopGif->SetTransparentOver(true);
  StopGif->SetCursor(TCursor::crHandPoint);
  StopGif->OnClick = [this](TObject*) { StopGifClick(); };

  PnlMain = new TPanel(this);
  PnlMain->SetName("PnlMain");
  PnlMain->SetParent(this);
  PnlMain->SetBounds(0, 0, kClientWidth, kClientHeight);
  PnlMain->SetColor(clWhite);

  ScrollBox = new TScrollBox(this);
  ScrollBox->SetName("ScrollBox");
  ScrollBox->SetParent(PnlMain);
  ScrollBox->SetBounds(0, 0, kClientWidth, kClientHeight - kFootHeight);
  ScrollBox->SetColor(clWhite);
  ScrollBox->Tracking = true;

  // Starts with no height; UpdateListHeight makes it grow with the rows, and that is what gives
  // the scroll box something to scroll.
  Cont = new TPanel(this);
  Cont->SetName("Cont");
  Cont->SetParent(ScrollBox);
  // As wide as the box leaves beside its bar, so that showing the bar moves nothing.
  Cont->SetBounds(0, 0, kClientWidth - GetSystemMetrics(SM_CXVSCROLL), 0);
  Cont->SetColor(clWhite);

  PnlFoot = new TPanel(this);
  PnlFoot->SetName("PnlFoot");
  PnlFoot->SetParent(PnlMain);
  PnlFoot->SetBounds(0, kClientHeight - kFootHeight, kClientWidth, kFootHeight);
  PnlFoot->SetColor(kFootColor);
  FootLine = new TPanel(this);
  FootLine->SetName("FootLine");
  FootLine->SetParent(PnlFoot);
  FootLine->SetBounds(0, 0, kClientWidth, 1);
  FootLine->SetColor(kFootLineColor);
  BtnDeleteAll = FootButton(this, PnlFoot, "BtnDeleteAll", "Tümünü Sil", 10);
  BtnDeleteAll->OnClick = [this](TObject*) { BtnDeleteAllClick(); };
  BtnClose = FootButton(this, PnlFoot, "BtnClose", "Kapat", kClientWidth - 110);
  BtnClose->OnClick = [this](TObject*) { Close(); };

  // Comes after the foot buttons exist, since it translates what PnlFoot holds. There are no rows
  // yet for its loop.
  ChangeLang();
  // The last argument is how an upload waits: it goes through Application().WaitUntil until the
  // given condition holds.
  UploadObject = std::make_unique<TImageUploader>(
      std::make_shared<THttpClientWin>(kUserAgent),
      TUploadEndpoints{UploadServerHost, ServiceSiteHost, ImageHostAPIHost}, MainThread(),
      [](const std::function<bool()>& done) { Application().WaitUntil(done); });
  // Built on *UploadObject, so it is created second and reset first. Its callback puts each link
  // it is handed, with its delete hash, into the link history.
  FUpload = std::make_unique<TSilentUpload>(
      *UploadObject, [](const std::string& link, const std::string& deleteHash) {
        AddLinkToFile(link, deleteHash, "", LinkDateText());
      });
}

TSilent::~TSilent() {
  // The worker goes before the controls its reports would touch.
  FUpload.reset();
  UploadObject.reset();
}

// The base fills in the styles first; the changes here would be lost if it ran afterwards.
void TSilent::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.Style &= ~WS_MAXIMIZEBOX;
  params.ExStyle |= WS_EX_APPWINDOW;  // its own taskbar button
}

// The language may have changed while the form was hidden, so the texts are set again at each
// show.
void TSilent::FormShow() {
  ShowWindow(Application().Handle(), SW_HIDE);
  ChangeLang();
}

// Can run again at any time. With no manager or a blank language code the foot buttons keep the
// captions they have, while the title and the rows still take the current texts.
void TSilent::ChangeLang() {
  if (LangManager && !IsBlank(LangCode)) {
    ITranslationContainer* const containers[] = {PnlFoot};
    LangManager->AssignTranslationsToControls("Silent", containers);
  }
  SetCaption(SilentCaption);
  for (TSilentRow& row : FRows) {
    row.UploadLink->SetCaption(row.Rec->IsGetLink ? SilentOpenLink : SilentGetLink);
    row.EditLink->SetCaption(SilentEditLink);
    row.SaveLink->SetCaption(SilentSaveLink);
    row.DeleteLink->SetCaption(SilentDelLink);
    // Just the placeholder depends on the language; a link already in the field stays.
    if (!row.Rec->IsGetLink) row.EdtObj->SetText(SilentNoYetGetLink);
    LayOutLabels(row);
  }
}

// The row's panel owns the label, so the label goes when the panel does. The caller still has to
// set a caption and call LayOutLabels.
TQzLinkLabel* TSilent::NewLinkLabel(TPanel* row, const char* name, std::function<void()> click) {
  auto* label = new TQzLinkLabel(row);
  label->SetName(name);
  label->Name2 = name;
  label->Font().SetName("Tahoma");
  label->SetNormalColor(clBlue);
  label->SetOverColor(clRed);
  label->SetCursor(TCursor::crHandPoint);
  label->SetParent(row);
  label->OnClick = [click = std::move(click)](TObject*) { click(); };
  return label;
}

// Places the four labels from their current widths, so it has to run after every caption change: a
// longer "open" text in the first label can move the ones after it.
void TSilent::LayOutLabels(const TSilentRow& row) {
  TQzLinkLabel* const labels[4] = {row.UploadLink, row.EditLink, row.SaveLink, row.DeleteLink};
  std::array<int, 4> widths{};
  for (size_t i = 0; i < widths.size(); ++i) widths[i] = labels[i]->Width();
  const std::array<int, 4> lefts = SilentLabelLefts(widths);
  for (size_t i = 0; i < widths.size(); ++i)
    labels[i]->SetBounds(lefts[i], SilentLabelTop(labels[i]->Height()), labels[i]->Width(),
                         labels[i]->Height());
}

void TSilent::AddSilentObject(PSilentRec silentRec) {
  // A null record, or one that already has a row, is ignored.
  if (!silentRec || FindRow(*silentRec)) return;
  TSilentRec& rec = *silentRec;
  TSilentRow row;
  row.Rec = &rec;
  row.Cont = new TPanel(Cont);
  row.Cont->SetName("Row");
  row.Cont->Tag = reinterpret_cast<intptr_t>(&rec);
  row.Cont->SetColor(clWhite);
  // The row is not in FRows yet, so the count is its index: with two rows present the new one
  // starts at 2 * kSilentRowHeight.
  row.Cont->SetBounds(0, int(FRows.size()) * kSilentRowHeight, Cont->Width(), kSilentRowHeight);
  row.Cont->SetParent(Cont);

  row.ImgObj = new TImage(row.Cont);
  row.ImgObj->SetName("ImgObj");
  row.ImgObj->SetParent(row.Cont);
  row.ImgObj->SetBounds(kSilentThumbRect.Left, kSilentThumbRect.Top, kSilentThumbWidth,
                        kSilentThumbHeight);
  try {
    // Resized in a copy: rec.ScreenMem has to keep the full capture for SaveClick.
    std::vector<uint8_t> thumb = rec.ScreenMem;
    ResizeImageStream(thumb, "image/png", "", kSilentThumbWidth,
                      SilentThumbPictureHeight(CaptureAreaWidth, CaptureAreaHeight));
    ResizeImageStream(thumb, "image/png", "", kSilentThumbWidth, kSilentThumbHeight);  // stretched
    row.ImgObj->Picture().LoadFromBytes(thumb);
  } catch (const std::exception&) {
    // A row without its thumbnail still serves the capture.
  }

  row.EdtObj = new TCustomEdit(row.Cont);
  row.EdtObj->SetName("EdtObj");
  row.EdtObj->SetReadOnly(true);
  row.EdtObj->Font().SetName("Tahoma");
  const TRect field = SilentLinkFieldRect(21);
  row.EdtObj->SetBounds(field.Left, field.Top, field.Width(), field.Height());
  row.EdtObj->SetParent(row.Cont);
  row.EdtObj->SetText(rec.IsGetLink ? rec.LinkUrl : SilentNoYetGetLink);

  // The handlers hold the record and not the row, because rows move in memory when FRows grows or
  // loses one.
  TSilentRec* const r = &rec;
  row.UploadLink = NewLinkLabel(row.Cont, "GetLink", [this, r] { GetLinkClick(*r); });
  row.EditLink = NewLinkLabel(row.Cont, "Edit", [this, r] { EditClick(*r); });
  row.SaveLink = NewLinkLabel(row.Cont, "Save", [this, r] { SaveClick(*r); });
  row.DeleteLink = NewLinkLabel(row.Cont, "Delete", [this, r] { DeleteClick(*r); });
  row.UploadLink->SetCaption(rec.IsGetLink ? SilentOpenLink : SilentGetLink);
  row.EditLink->SetCaption(SilentEditLink);
  row.SaveLink->SetCaption(SilentSaveLink);
  row.DeleteLink->SetCaption(SilentDelLink);
  LayOutLabels(row);

  auto* line = new TPanel(row.Cont);
  line->SetName("Line");
  line->SetColor(kRowLineColor);
  line->SetBounds(0, kSilentRowHeight - kRowLineHeight, row.Cont->Width(), kRowLineHeight);
  line->SetParent(row.Cont);

  // The list height counts FRows, so the row goes in first.
  FRows.push_back(row);
  UpdateListHeight();
}

// Compares addresses, not contents: two records with equal pictures are two rows. The pointer
// returned is good until FRows next changes.
TSilent::TSilentRow* TSilent::FindRow(const TSilentRec& rec) {
  const auto it = std::find_if(FRows.begin(), FRows.end(),
                               [&](const TSilentRow& row) { return row.Rec == &rec; });
  return it == FRows.end() ? nullptr : &*it;
}

// The height is the row count times the row height, and 0 for an empty list. Needed after each
// change to FRows, as RemoveRow leaves it to its callers.
void TSilent::UpdateListHeight() {
  Cont->SetHeight(int(FRows.size()) * kSilentRowHeight);
}

void TSilent::ErrorBox(const std::string& text) {
  const std::string caption = GlobalErrorTitle;
  if (OnErrorBox) {
    OnErrorBox(text, caption);
    return;
  }
  // Before the form has a window the box is shown without an owner.
  MessageBoxW(HandleAllocated() ? Handle() : nullptr, ToWide(text).c_str(), ToWide(caption).c_str(),
              MB_OK | MB_ICONERROR);
}

// Opens the link if the record has one, else uploads the capture and returns when the upload has
// ended. Errors are kept as text until the busy view is gone and the temporary file deleted, and
// are shown after that.
void TSilent::GetLinkClick(TSilentRec& rec) {
  if (FBusy || !FindRow(rec)) return;
  if (rec.IsGetLink) {
    OpenLink(rec.LinkUrl);  // http(s) only
    return;
  }
  // The format it was captured in, whatever the setting says now.
  const TUploadFormat format =
      UploadFormatOf(rec.UploadMem)
          .value_or(TUploadFormat{GetUploadMimeType(), GetUploadFileExt()});
  // ImageGUID is given the MIME type here.
  UploadObject->ImageGUID = format.MimeType;
  UploadObject->ClientID = ImageHostClientID;
  ShowBusy();
  std::string file;
  // Stays so if an exception comes before Run returns; one with an empty text therefore ends like
  // a cancel, without a box.
  TSilentUpload::TEnd end = TSilentUpload::TEnd::seCancelled;
  std::string failure;
  try {
    file = SaveStreamToTempFile(rec.UploadMem, format.Ext);
    end = FUpload->Run(file);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  HideBusy();
  // Runs after success, failure and cancel alike. An empty name means that the file was never
  // made.
  if (!file.empty()) DeleteFileW(ToWide(file).c_str());
  // Looked up after the wait, since a row pointer taken before it could be stale by now.
  TSilentRow* row = FindRow(rec);
  if (!failure.empty()) return ErrorBox(failure);
  switch (end) {
    case TSilentUpload::TEnd::seLinked:
      // The record is updated before any box is shown, so the link is kept even when writing the
      // history failed.
      rec.LinkUrl = FUpload->LinkUrl();
      rec.IsGetLink = true;
      if (row) {
        row->EdtObj->SetText(rec.LinkUrl);
        row->UploadLink->SetCaption(SilentOpenLink);
        LayOutLabels(*row);
      }
      if (!FUpload->Message().empty()) ErrorBox(FUpload->Message());  // the history failed
      // The master switch for both steps: with it off, CheckCopyLink alone copies nothing.
      if (CheckAfterGetLink) {
        if (CheckCopyLink) SetClipboardText(rec.LinkUrl, Handle());
        if (CheckAfterGetOpenLink) OpenLink(rec.LinkUrl);
      }
      break;
    case TSilentUpload::TEnd::seOutOfService:
    case TSilentUpload::TEnd::seFailed:
    case TSilentUpload::TEnd::seRefused:
      ErrorBox(FUpload->FailureText());
      break;
    // The user asked for this end, so no box.
    case TSilentUpload::TEnd::seCancelled:
      break;
  }
}

void TSilent::EditClick(TSilentRec& rec) {
  if (FBusy || !FindRow(rec)) return;
  if (OnEdit) OnEdit(rec);
}

// The name comes either from the dialog or, unasked, from a unique name in SavePath; both ways
// also settle the image type, which then picks the encoder.
void TSilent::SaveClick(TSilentRec& rec) {
  if (FBusy || !FindRow(rec)) return;
  TGuidExt type;
  std::string fileName;
  try {
    if (CheckAskAlwaysSavePath) {
      // A local copy, so a type picked in the dialog leaves FilterIndex as it was.
      int index = FilterIndex;
      std::string typed;
      // It opens in the save folder, as the editor's does.
      if (!PromptForSaveFile(Handle(), SaveFullScreen, "", SaveImageFilter, index, typed, SavePath))
        return;
      type = GetImageTypeInfo(index);
      fileName = ChosenFileName(typed, type.Ext);
    } else {
      type = GetImageTypeInfo(FilterIndex);
      fileName = GetUniqueFileName(SavePath, MakeFileNamePrefix(""), "_", true, type.Ext);
    }
    if (type.ExtGuid == kNoEncoderMimeType) {
      // No image encoder writes WebP: the external one converts the capture's PNG.
      SaveAsWebP(
          [&] {
            const std::string png = TempPngName();
            WriteFileBytes(png, rec.ScreenMem);
            return png;
          },
          fileName);
    } else {
      // Encodes from a copy, so the record still holds its PNG for the next save.
      std::vector<uint8_t> capture = rec.ScreenMem;
      ReEncodeImageStream(capture, type, fileName);
    }
  } catch (const std::exception& e) {
    ErrorBox(e.what());
  }
}

// Removes the row and destroys its record, so rec must not be used after this returns. An unknown
// record changes nothing.
void TSilent::RemoveRow(TSilentRec& rec) {
  const auto it = std::find_if(FRows.begin(), FRows.end(),
                               [&](const TSilentRow& row) { return row.Rec == &rec; });
  if (it == FRows.end()) return;
  // The row's labels may be running this very click: the row goes once it has returned.
  it->Cont->Hide();
  it->Cont->Release();
  // Closes the gap: with four rows and the second removed, the old third and fourth each move up
  // by one row height.
  for (auto next = FRows.erase(it); next != FRows.end(); ++next)
    next->Cont->SetTop(next->Cont->Top() - kSilentRowHeight);
  // Cleared before the record is freed, or it would point at freed memory.
  if (CurrentSilentRec == &rec) CurrentSilentRec = nullptr;
  // SilentItems owns the record, and rec refers into it, so this step is last.
  std::erase_if(SilentItems,
                [&](const std::unique_ptr<TSilentRec>& item) { return item.get() == &rec; });
}

// Needs no FindRow of its own, as RemoveRow checks. UpdateListHeight does not touch the record,
// which is gone by then.
void TSilent::DeleteClick(TSilentRec& rec) {
  if (FBusy) return;
  RemoveRow(rec);
  UpdateListHeight();
}

void TSilent::BtnDeleteAllClick() {
  if (FBusy || FRows.empty()) return;
  const bool yes = OnAskYesNo ? OnAskYesNo(SilentDelAllObj, SilentDelAllObjCap)
                              : MessageBoxW(Handle(), ToWide(SilentDelAllObj).c_str(),
                                            ToWide(SilentDelAllObjCap).c_str(),
                                            MB_YESNO | MB_ICONQUESTION) == IDYES;
  // Removing from the back leaves no later rows to move up, and the height is set once at the end.
  if (!yes) return;
  while (!FRows.empty()) RemoveRow(*FRows.back().Rec);
  UpdateListHeight();
}

// Takes the picture of PnlMain while it is still visible, then swaps the panel for the darkened
// picture, the animation and the stop button. A failed picture does not stop the upload.
void TSilent::ShowBusy() {
  try {
    // What the user saw, painted out first: a list shown a moment ago may still owe paints.
    RedrawWindow(PnlMain->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    TDibSection shot;
    CaptureWindow(PnlMain->Handle(), shot);
    // Scales red, green and blue by 0.7 and keeps alpha: white 255 becomes about 178, the foot's
    // 0x33 about 36.
    Gdiplus::ColorMatrix dim = {{{0.7f, 0, 0, 0, 0},
                                 {0, 0.7f, 0, 0, 0},
                                 {0, 0, 0.7f, 0, 0},
                                 {0, 0, 0, 1, 0},
                                 {0, 0, 0, 0, 1}}};
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&dim);
    std::unique_ptr<Gdiplus::Bitmap> dark = ApplyImageAttributes(*shot.GdiPlusBitmap(), attributes);
    std::vector<uint8_t> bmp;
    // The picture loads from encoded bytes, so the bitmap passes through BMP in memory.
    EncodeGPImage(dark, "image/bmp", "", &bmp);
    BackGrImg->Picture().LoadFromBytes(bmp);
  } catch (const std::exception&) {
    // Clearing also drops the picture left from an earlier upload.
    BackGrImg->Picture().Clear();  // the busy animation alone shows the same
  }
  const TPoint busy =
      SilentBusyPlacement(ClientWidth(), ClientHeight(), loadGif->Width(), loadGif->Height());
  loadGif->SetBounds(busy.X, busy.Y, loadGif->Width(), loadGif->Height());
  // Placed relative to the animation, so its position has to be worked out first.
  const TPoint stop =
      SilentStopPlacement(busy, loadGif->Width(), StopGif->Width(), StopGif->Height());
  StopGif->SetBounds(stop.X, stop.Y, StopGif->Width(), StopGif->Height());
  FBusy = true;
  PnlMain->Hide();
  BackGrImg->Show();
  loadGif->Show();
  loadGif->SetAnimate(true);
  StopGif->Show();
  // The stop button shares its place with the animation and has to lie above it to be seen and
  // clicked.
  StopGif->BringToFront();
}

// Can run twice for one upload, from StopGifClick and again from GetLinkClick; the second call
// finds the same state and sets it again.
void TSilent::HideBusy() {
  BackGrImg->Hide();
  loadGif->SetAnimate(false);
  loadGif->Hide();
  StopGif->Hide();
  PnlMain->Show();
  FBusy = false;
}

// Brings the list back at once, without waiting for Run to return; GetLinkClick does its own
// clean-up when it does. A click that comes after the upload has ended is ignored.
void TSilent::StopGifClick() {
  if (!FBusy) return;
  FUpload->Cancel();
  HideBusy();
}

}  // namespace qv
