/*
 * Captures the screen, keeps the plain picture beside its dimmed copy, and lays the selection and
 * annotation objects over them. GetScreenSnap refreshes WindowList, has CopyScreen read the pixels
 * on a separate thread and dims them; SetScreenSnap installs a decoded pair instead. Keys and
 * mouse positions go to FInput, which calls back through TInputPorts to create objects, read the
 * window list and run the snap timer. OutPicture flattens the plain capture with the visible
 * objects and encodes it. The selection holds the address of FScreenSnapNormal, so it is told
 * again after each new capture.
 */
#include "editor/attach_control_win.h"

#include "app/image_encoding.h"
#include "app/image_encoding_win.h"
#include "app/main_form_run_time_values.h"
#include "app/message_texts.h"
#include "app/settings_store.h"
#include "app/silent_items.h"
#include "editor/control_popup_menu_win.h"
#include "editor/draw_objects_win.h"
#include "editor/ellipse_draw_win.h"
#include "editor/line_draw_win.h"
#include "editor/number_circle_win.h"
#include "editor/random_draw_line_win.h"
#include "editor/rectangle_draw_win.h"
#include "editor/text_draw_win.h"
#include "platform/graphics/gdi_objects_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/message_handlers.h"

namespace qv {

namespace {

// A hidden pointer, or a failed call before the drawing, leaves the picture without a pointer; the
// capture itself still succeeds.
void DrawCursor(HDC dc, TPoint areaTopLeft) {
  CURSORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetCursorInfo(&info) || info.flags != CURSOR_SHOWING) return;
  // Works on its own copy, because the handle from GetCursorInfo belongs to whoever set the
  // cursor; the copy has to be destroyed below.
  HICON icon = CopyIcon(info.hCursor);
  if (!icon) return;
  ICONINFO iconInfo{};
  if (GetIconInfo(icon, &iconInfo)) {
    // Both bitmaps are the caller's to free: every capture would leak them.
    TBitmapHandle mask(iconInfo.hbmMask), color(iconInfo.hbmColor);
    // The picture's origin is the area's corner: a pointer at (500, 300) with hot spot (5, 5) in
    // an area starting at (100, 100) is drawn at (395, 195).
    const TPoint at = CursorDrawPoint(
        {info.ptScreenPos.x, info.ptScreenPos.y},
        {static_cast<int>(iconInfo.xHotspot), static_cast<int>(iconInfo.yHotspot)}, areaTopLeft);
    DrawIconEx(dc, at.X, at.Y, icon, 0, 0, 0, nullptr, DI_NORMAL);
  }
  DestroyIcon(icon);
}

// A GDI+ view of the pixels for the encoders (they are opaque, so PARGB is ARGB).
std::unique_ptr<Gdiplus::Bitmap> EncoderView(const TDibSection& pixels) {
  // The bitmap is built on the section's own memory without copying it, so `pixels` must outlive
  // the returned object.
  const TPixelView& v = pixels.View();
  return std::make_unique<Gdiplus::Bitmap>(v.Width, v.Height, static_cast<INT>(v.Stride),
                                           PixelFormat32bppPARGB, v.TopRow);
}

TDibSection DecodePicture(const std::vector<uint8_t>& encoded) {
  const std::unique_ptr<Gdiplus::Bitmap> picture = DecodeImageStream(encoded);
  const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
  TDibSection pixels(w, h);
  if (pixels.Empty()) throw std::runtime_error("The picture is empty");
  Gdiplus::Graphics graphics(pixels.GdiPlusBitmap());
  // Source copy replaces the target pixels, alpha included, instead of blending them with what the
  // new section holds. The explicit width and height below keep GDI+ from scaling the picture by
  // its stored resolution.
  graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  CheckGdiPlus(graphics.DrawImage(picture.get(), 0, 0, w, h), "Capture picture");
  return pixels;
}

std::vector<uint8_t> Encode(const TDibSection& pixels, const std::string& mimeType) {
  std::vector<uint8_t> stream;
  std::unique_ptr<Gdiplus::Bitmap> view = EncoderView(pixels);
  EncodeGPImage(view, mimeType, "", &stream);
  return stream;
}

}  // namespace

// What the input rules need from the window side.
class TAttachControl::TInputPorts final : public IDrawObjectFactory,
                                          public ISnapSource,
                                          public ISnapTimer {
 public:
  // One object serves all three interfaces and keeps no state of its own; every call is answered
  // from the overlay or from WindowList.
  explicit TInputPorts(TAttachControl& overlay) : FOverlay(overlay) {}
  IDrawObject* CreateDrawObject(TEnumDrawingControl tool, const TDrawObjectSetup& setup) override {
    return FOverlay.CreateDrawObject(tool, setup);
  }
  TPoint CursorPos() override { return MessageCursorPos(); }
  const TWindowProps& Windows() override { return WindowList; }
  // FInput works in the coordinates of the overlay's parent, the same ones the mouse handlers
  // pass. Without a parent the point stays in screen coordinates.
  TPoint ScreenToParent(TPoint p) override {
    return FOverlay.Parent() ? FOverlay.Parent()->ScreenToClient(p) : p;
  }
  bool Enabled() const override { return FOverlay.FProcessMouse->Enabled(); }
  void SetEnabled(bool enabled) override { FOverlay.FProcessMouse->SetEnabled(enabled); }

 private:
  TAttachControl& FOverlay;
};

TAttachControl::TAttachControl(TComponent* owner) : TImage32(owner) {
  SetCursor(TCursor::crCross);
  AddMessageHandlers({MessageEventOf(this, &TAttachControl::OnMessage)});
  FProcessMouse = new TTimer(this);
  FProcessMouse->SetEnabled(false);
  FProcessMouse->SetInterval(10);
  // The callback uses FInput, which is created further down; the timer is off until the input
  // rules switch it on through TInputPorts.
  FProcessMouse->SetOnTimer([this](TObject*) { FInput->SnapTick(); });
  FPorts = std::make_unique<TInputPorts>(*this);
  // FInput keeps using the ports, passed once for each interface. FPorts is declared before FInput
  // in the class, so it is destroyed after it.
  FInput = std::make_unique<TOverlayInput>(*FPorts, *FPorts, *FPorts);
  // The colours are asked for when needed, not stored here, so a later change is picked up.
  // Without a colour object the value is 0.
  FInput->FirstColor = [] {
    return TMainFormRunTimeValues::FirstColorObj ? TMainFormRunTimeValues::GetFirstColor() : 0u;
  };
  FInput->SecondColor = [] {
    return TMainFormRunTimeValues::SecondColorObj ? TMainFormRunTimeValues::GetSecondColor() : 0u;
  };
  // The public handlers are looked up when the event fires, so they may be assigned or replaced
  // after construction.
  FInput->OnSelectiveStartSizing = [this](IOverlayControl*) {
    if (OnSelectiveStartSizing) OnSelectiveStartSizing(FSetSelective);
  };
  FInput->OnSelectiveEndSizing = [this](IOverlayControl*) {
    if (OnSelectiveEndSizing) OnSelectiveEndSizing(FSetSelective);
  };
  FInput->OnControlEndSizing = [this](IOverlayControl*) {
    if (OnControlEndSizing) OnControlEndSizing(nullptr);
  };
  FInput->OnFindedWindow = [this] {
    if (OnFindedWindow) OnFindedWindow(this);
  };
}

TAttachControl::~TAttachControl() {
  // The objects it owns tell it they go: while it is still whole.
  DestroyComponents();
  // The event names this object with an empty function. Without the removal, the message loop
  // could still call OnMessage on a destroyed overlay.
  RemoveMessageHandler(TMessageEvent{this, {}});
}

// WindowList is shared: TInputPorts hands the same list to the snapping rules, and a silent record
// takes it as its own window list.
void TAttachControl::GetDisplayInScreen(const TRect& area) {
  ListSnapWindows(area, WindowList);
}

void TAttachControl::GetScreen(TGetScreenType screenType, TDibSection& bitmap, const TRect* area) {
  // CopyScreen may leave part of a failed copy in its target, so it gets a local one; `bitmap` is
  // replaced only after it returns normally.
  TDibSection pixels;
  CopyScreen(screenType, area, pixels);
  bitmap = std::move(pixels);
}

// On a thread kept for it: under Wine a thread's first screen read pays for a display
// connection, and the main thread's reads take a path some 20 times slower.
void TAttachControl::CopyScreen(TGetScreenType screenType, const TRect* area, TDibSection& target) {
  // The job captures the caller's locals by reference and reports a refusal by throwing. Run
  // therefore has to wait for the job and pass its exception on, or GetScreenSnap could not
  // restore the old picture.
  FScreenThread.Run([&] {
    HWND source =
        screenType == TGetScreenType::gstScreen ? GetDesktopWindow() : GetForegroundWindow();
    TWholeWindowDC dc(source);
    RECT windowRect{};
    GetWindowRect(source, &windowRect);
    const TRect r =
        area ? *area : TRect{windowRect.left, windowRect.top, windowRect.right, windowRect.bottom};
    // Tested before the device context: an area without pixels yields an empty section and is not
    // treated as a refused copy.
    if (r.IsEmpty()) {
      target = TDibSection();
      return;
    }
    // A locked session or the secure desktop refuses the copy: that black picture
    // must not pass for the screen.
    if (!dc.Get()) throw EScreenCopyFailed();
    target.EnsureSize(r.Width(), r.Height());
    TMemoryDC memory(dc.Get());
    TSelectObject select(memory.Get(), target.Handle());
    // The desktop's context is addressed in screen coordinates, while the foreground window's
    // context starts at that window's own corner.
    const TPoint from =
        screenType == TGetScreenType::gstScreen ? TPoint{r.Left, r.Top} : TPoint{0, 0};
    if (!ScreenCopier(memory.Get(), dc.Get(), r.Width(), r.Height(), from))
      throw EScreenCopyFailed();
    if (CheckMouseShow) DrawCursor(memory.Get(), {r.Left, r.Top});
    // GDI batches calls per thread, so the flush must happen on this one, before the caller reads
    // the section's memory directly.
    GdiFlush();
  });
}

EScreenCopyFailed::EScreenCopyFailed() : std::runtime_error(ScreenCopyFailed) {}

bool CopyScreenPixels(HDC target, HDC screen, int width, int height, TPoint source) {
  // CAPTUREBLT includes layered windows lying over the source, which a plain SRCCOPY may leave
  // out.
  return BitBlt(target, 0, 0, width, height, screen, source.X, source.Y, SRCCOPY | CAPTUREBLT) !=
         FALSE;
}

void TAttachControl::GetScreenSnap(TGetScreenType screenType, const TRect* area) {
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetDisplayInScreen(area ? *area
                          : TRect{desktop.left, desktop.top, desktop.right, desktop.bottom});
  // The new plain picture goes into the old dimmed one's memory and the new dimmed into
  // the old plain one's: fresh pages cost more than the copy itself under Wine.
  TDibSection plain = TakeBitmap();
  try {
    CopyScreen(screenType, area, plain);
  } catch (...) {
    // The previous capture stays: its dimmed picture is made again.
    plain.EnsureSize(FScreenSnapNormal.Width(), FScreenSnapNormal.Height());
    DimPixels(FScreenSnapNormal.View(), plain.View(), 0, plain.Height());
    SetBitmap(std::move(plain));
    throw;
  }
  // The old plain picture has to be moved out before the new one takes its place. By now the copy
  // has succeeded, so its pixels are no longer needed for a restore.
  TDibSection dimmed = std::move(FScreenSnapNormal);
  dimmed.EnsureSize(plain.Width(), plain.Height());
  DimPixels(plain.View(), dimmed.View(), 0, plain.Height());
  FScreenSnapNormal = std::move(plain);
  SetBitmap(std::move(dimmed));
  // The member's address is unchanged, but its pixels and perhaps its size are new, so the
  // selection has to be told again. The window found earlier came from the previous list and is
  // dropped as well.
  if (FSetSelective) FSetSelective->SetBitmap(&FScreenSnapNormal);
  FInput->ForgetFoundedWindow();
  if (SilentMode && !FScreenSnapNormal.Empty()) {
    // Appended only once every stream exists: a half-made record would reach the list.
    auto rec = std::make_unique<TSilentRec>();
    // Encoding comes after DimPixels, which has set the alpha of both pictures to 255; EncoderView
    // relies on that.
    rec->ScreenMem = Encode(FScreenSnapNormal, "image/png");
    rec->UploadMem = Encode(FScreenSnapNormal, GetUploadMimeType());
    rec->MatrixScreenMem = Encode(Bitmap(), "image/png");
    rec->WindowProps = WindowList;
    // The raw pointer is taken before the move empties `rec`. The record itself stays at the same
    // address when the list takes ownership.
    CurrentSilentRec = rec.get();
    SilentItems.push_back(std::move(rec));
  }
}

// Refuses the menu when the point lies within the bounds of a visible, enabled annotation object.
// Objects that are still disabled, as CreateDrawObject leaves them, do not count.
bool TAttachControl::TakesContextMenuAt(TPoint client) const {
  for (size_t i = 0; i < ControlCount(); ++i) {
    const TControl* c = Controls(i);
    if (dynamic_cast<const TBaseDrawTool*>(c) && c->Visible() && c->Enabled() &&
        c->BoundsRect().Contains(client))
      return false;
  }
  return true;
}

void TAttachControl::SetScreenSnap(const std::vector<uint8_t>& plainPicture,
                                   const std::vector<uint8_t>& dimmedPicture) {
  // Both pictures are decoded before either is installed, so a failure in the second leaves the
  // current pair intact.
  TDibSection normal = DecodePicture(plainPicture);
  TDibSection dimmed = DecodePicture(dimmedPicture);
  FScreenSnapNormal = std::move(normal);
  SetBitmap(std::move(dimmed));
  if (FSetSelective) FSetSelective->SetBitmap(&FScreenSnapNormal);
  FInput->ForgetFoundedWindow();
}

void TAttachControl::SetSelective(TSelective* selection) {
  FInput->SetSelective(selection);
  FSetSelective = selection;
  selection->OnStartSizing = [this](TObject* s) {
    if (OnSelectiveStartSizing) OnSelectiveStartSizing(s);
  };
  // FInput records the new bounds first, so the outside handler already sees them when it asks.
  // The end of a move below follows the same order.
  selection->OnEndSizing = [this](TObject* s) {
    FInput->UpdatedSettingControlSize(FSetSelective);
    if (OnSelectiveEndSizing) OnSelectiveEndSizing(s);
  };
  selection->OnStartMoving = [this](TObject* s) {
    if (OnSelectiveStartMoving) OnSelectiveStartMoving(s);
  };
  selection->OnEndMoving = [this](TObject* s) {
    FInput->UpdatedSettingControlPoint(FSetSelective);
    if (OnSelectiveEndMoving) OnSelectiveEndMoving(s);
  };
  selection->OwnerAttachControl = this;
  selection->SetBitmap(&FScreenSnapNormal);
  // Moves the overlay to its parent's corner and keeps its size, so that client and parent
  // coordinates coincide.
  SetBounds(0, 0, Width(), Height());
}

void TAttachControl::SetKeyEvent(TWinControl* winControl) {
  winControl->OnKeyDown = [this](TObject* s, uint16_t& key, TShiftState shift) {
    WinControlKeyDown(s, key, shift);
  };
  winControl->OnKeyUp = [this](TObject* s, uint16_t& key, TShiftState shift) {
    WinControlKeyUp(s, key, shift);
  };
}

// Null when nothing is selected.
TControl* TAttachControl::CurrentControl() const {
  return dynamic_cast<TControl*>(FInput->CurrentSelective());
}

void TAttachControl::UpdatedSettingControlPoint(TControl* control) {
  if (auto* c = dynamic_cast<IOverlayControl*>(control)) FInput->UpdatedSettingControlPoint(c);
}

void TAttachControl::UpdatedSettingControlSize(TControl* control) {
  if (auto* c = dynamic_cast<IOverlayControl*>(control)) FInput->UpdatedSettingControlSize(c);
}

// Unlike the two updates above, a failed cast is passed on: null clears the keyboard selection.
void TAttachControl::SelectControl(TControl* control, TBaseMode mode) {
  FInput->SelectControl(dynamic_cast<IOverlayControl*>(control), mode);
}

// The overlay becomes owner and parent of the new object, so callers must not delete it as if it
// were theirs. Tools sharing a class, such as line and arrow, are told apart by setup.DrawMode.
TBaseDrawTool* TAttachControl::CreateDrawObject(TEnumDrawingControl tool,
                                                const TDrawObjectSetup& setup) {
  TBaseDrawTool* object = nullptr;
  switch (tool) {
    case TEnumDrawingControl::edcLine:
    case TEnumDrawingControl::edcArrowLine:
      object = new TLineDraw(this);
      break;
    case TEnumDrawingControl::edcRectangle:
    case TEnumDrawingControl::edcFillRectangle:
      object = new TRectangleDraw(this);
      break;
    case TEnumDrawingControl::edcEllipse:
    case TEnumDrawingControl::edcFillEllipse:
      object = new TEllipseDraw(this);
      break;
    case TEnumDrawingControl::edcMarker:
    case TEnumDrawingControl::edcRandomLine:
      object = new TRandomDrawLine(this);
      break;
    case TEnumDrawingControl::edcText:
      object = new TTextDraw(this);
      break;
    case TEnumDrawingControl::edcNumbers: {
      auto* circle = new TNumberCircle(this);
      circle->SetNumberValue(setup.NumberValue);
      object = circle;
      break;
    }
    // The selection tool ends up here: it has no annotation object, so callers have to expect
    // null.
    default:
      return nullptr;
  }
  object->SetDrawMode(setup.DrawMode);
  object->PopupControl().SetItems(setup.VisibleItems);
  object->SetWidthDraw(setup.WidthDraw);
  object->SetOpacity(setup.Opacity);
  object->OwnerAttachControl = this;
  object->SetColorFirstDraw(setup.ColorFirstDraw);
  object->SetColorSecondDraw(setup.ColorSecondDraw);
  object->SetColorDraw(setup.ColorDraw);
  object->SetEnabled(false);
  object->SetParent(this);
  // The object itself is passed on as sender, so one outside handler can serve all annotation
  // objects.
  object->OnStartSizing = [this](TObject* s) {
    if (OnControlStartSizing) OnControlStartSizing(s);
  };
  object->OnEndSizing = [this](TObject* s) {
    if (OnControlEndSizing) OnControlEndSizing(s);
  };
  object->OnStartMoving = [this](TObject* s) {
    if (OnControlStartMoving) OnControlStartMoving(s);
  };
  object->OnEndMoving = [this](TObject* s) {
    if (OnControlEndMoving) OnControlEndMoving(s);
  };
  return object;
}

void TAttachControl::ZOrderChanged() {
  if (OnControlChangeFrontOrSend) OnControlChangeFrontOrSend(this);
}

std::vector<uint8_t> TAttachControl::OutPicture(float x, float y, float w, float h,
                                                const std::string& encoder) {
  std::unique_ptr<Gdiplus::Bitmap> out = FlattenPicture(x, y, w, h);
  std::vector<uint8_t> stream;
  EncodeGPImage(out, encoder, "", &stream);
  return stream;
}

std::unique_ptr<Gdiplus::Bitmap> TAttachControl::FlattenPicture(float x, float y, float w,
                                                                float h) {
  // Fractions are cut off, not rounded: a width of 200.9 gives 200 pixels.
  const int outW = static_cast<int>(w), outH = static_cast<int>(h);
  auto out = std::make_unique<Gdiplus::Bitmap>(outW, outH, PixelFormat32bppPARGB);
  CheckGdiPlus(out->GetLastStatus(), "Flattened picture");
  {
    // Composed straight into the cut: the same pixels as composing the whole capture
    // first, without a capture-sized copy. The graphics goes before the encoder reads.
    Gdiplus::Graphics g(out.get());
    CheckGdiPlus(g.GetLastStatus(), "Graphics on the flattened picture");
    // Shifts capture coordinates into the cut: with x = 100, an object whose Left is 130 is drawn
    // at 30, and whatever falls outside the bitmap is clipped.
    g.TranslateTransform(-x, -y);
    if (!FScreenSnapNormal.Empty()) {
      std::unique_ptr<Gdiplus::Bitmap> source = EncoderView(FScreenSnapNormal);
      // The size is given explicitly because GDI+ would otherwise scale by the resolutions of the
      // two bitmaps.
      CheckGdiPlus(g.DrawImage(source.get(), 0, 0, source->GetWidth(), source->GetHeight()),
                   "Capture");
    }
    // Ascending order paints later controls over earlier ones. Controls that are not annotation
    // objects, such as the selection, are skipped by the cast.
    for (size_t i = 0; i < ControlCount(); ++i) {
      auto* object = dynamic_cast<TBaseDrawTool*>(Controls(i));
      if (!object || !object->Visible()) continue;
      object->UpdateSurface();
      Gdiplus::Bitmap* surface = object->Canvas().Bitmap();
      if (!surface) continue;
      Gdiplus::ColorMatrix matrix{};
      for (int k = 0; k < 5; ++k) matrix.m[k][k] = 1.0f;
      // Entry [3][3] scales alpha and the rest of the matrix is the identity: opacity 128
      // multiplies each pixel's alpha by about 0.5 and keeps its colour.
      matrix.m[3][3] = object->Opacity() / 255.0f;
      Gdiplus::ImageAttributes attributes;
      attributes.SetColorMatrix(&matrix);
      CheckGdiPlus(
          g.DrawImage(
              surface,
              Gdiplus::Rect(object->Left(), object->Top(), object->Width(), object->Height()), 0, 0,
              object->Width(), object->Height(), Gdiplus::UnitPixel, &attributes),
          "Annotation object");
    }
  }
  return out;
}

void TAttachControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TImage32::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  // Passes the point twice, in client and in parent coordinates: with the overlay at Left 10, x =
  // 5 becomes 15 in the second.
  FInput->Press({x, y}, {x + Left(), y + Top()});
}

void TAttachControl::MouseMove(TShiftState shift, int x, int y) {
  TImage32::MouseMove(shift, x, y);
  FInput->Drag({x + Left(), y + Top()});
}

void TAttachControl::OnMessage(TMsg& msg, bool&) {
  // Wherever the button goes up, also over another window.
  if (msg.Message != WM_LBUTTONUP || !FInput->Drawing()) return;
  // The message carries a screen position, so it goes through client to parent coordinates to
  // match Press and Drag. The handled flag is left alone, and the target window still gets its
  // message.
  const TPoint p = ScreenToClient({msg.PtX, msg.PtY});
  FInput->Release({p.X + Left(), p.Y + Top()});
}

void TAttachControl::WinControlKeyDown(TObject* sender, uint16_t& key, TShiftState shift) {
  // The handler receives the key by reference, so FInput sees whatever value the handler leaves in
  // it.
  if (OnKeyDown) OnKeyDown(sender, key, shift);
  // The key may have hidden the editor (Escape, a save): nothing may snap then.
  if (Showing()) FInput->KeyDown(key, shift);
}

void TAttachControl::WinControlKeyUp(TObject* sender, uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(sender, key, shift);
  // No Showing test here: the release has to reach the input rules even if the overlay was hidden
  // while the key was down.
  FInput->KeyUp();
}

}  // namespace qv
