// Frames from bitmaps and back: Assign, the rendered Bitmap and its mask, Crop and Merge.
#include "recording/gif/frame_conversion.h"

#include <algorithm>
#include <cstring>

#include "recording/gif/color_reduction.h"
#include "recording/gif/ditherers.h"

namespace qv {

namespace {

// The progress of one conversion of a frame: start, every 32nd row, end.
class TFrameProgress {
 public:
  TFrameProgress(TGIFSubImage& Frame, const char* Message) : FFrame(Frame), FMessage(Message) {
    Report(psStarting, 0);
  }
  void Row(int Y) {
    if (Y % 32 == 0)
      Report(psRunning, static_cast<int>((Y * 200LL + FFrame.Height()) / (2LL * FFrame.Height())));
  }
  void End(bool Succeeded) { Report(psEnding, Succeeded ? 100 : 0); }

 private:
  void Report(TProgressStage Stage, int Percent) {
    if (TGIFImage* Image = FFrame.Image())
      Image->Progress(&FFrame, Stage, Percent, false, FMessage);
  }

  TGIFSubImage& FFrame;
  const char* FMessage;
};

template <class F>
void WithProgress(TGIFSubImage& Frame, const char* Message, F&& Work) {
  TFrameProgress Progress(Frame, Message);
  try {
    Work(Progress);
  } catch (...) {
    Progress.End(false);
    throw;
  }
  Progress.End(true);
}

void ImportIndexRows(TGIFSubImage& Frame, const TGIFBitmapView& Bitmap, TFrameProgress& Progress) {
  Frame.ColorMap().ImportColorTable(Bitmap.ColorTable, Bitmap.ColorTableCount);
  const int Bits = PixelFormatBits(Bitmap.PixelFormat);
  for (int Y = 0; Y < Frame.Height(); ++Y) {
    Progress.Row(Y);
    const std::uint8_t* In = Bitmap.ScanLine(Y);
    std::uint8_t* Out = Frame.Scanline(Y);
    const int W = Frame.Width();
    if (Bits == 8) {
      std::memcpy(Out, In, static_cast<std::size_t>(W));
    } else if (Bits == 4) {
      for (int X = 0; X < W; ++X) Out[X] = (In[X >> 1] >> (X & 1 ? 0 : 4)) & 15;
    } else {
      for (int X = 0; X < W; ++X) Out[X] = (In[X >> 3] >> (7 - (X & 7))) & 1;
    }
  }
}

// The colour map is built from the pixels; a small ring of recent colours spares most
// searches of the map.
void ImportRowsRGB(TGIFSubImage& Frame, const TGIFBitmapView& Bitmap, TFrameProgress& Progress) {
  struct {
    TColor Key;
    int Index;
  } Ring[8];
  for (auto& Entry : Ring) Entry = {0, -1};
  int LastUsed = 0;
  TGIFColorMap& Map = Frame.ColorMap();
  for (int Y = 0; Y < Frame.Height(); ++Y) {
    Progress.Row(Y);
    const std::uint8_t* In = Bitmap.ScanLine(Y);
    std::uint8_t* Out = Frame.Scanline(Y);
    for (int X = 0; X < Frame.Width(); ++X, In += 3) {
      const TColor Key = TColor{In[2]} | (TColor{In[1]} << 8) | (TColor{In[0]} << 16);
      int Found = -1;
      for (int Step = 0, P = LastUsed; Step < 8; ++Step, P = (P + 7) & 7) {
        if (Ring[P].Index < 0) break;
        if (Ring[P].Key == Key) {
          Found = Ring[P].Index;
          LastUsed = P;
          break;
        }
      }
      if (Found < 0) {
        Found = Map.AddUnique(Key);
        LastUsed = (LastUsed + 1) & 7;
        Ring[LastUsed] = {Key, Found};
      }
      Out[X] = static_cast<std::uint8_t>(Found);
    }
  }
}

// The mask's set pixels get a new colour, which becomes the transparent one.
void ImportTransparencyMask(TGIFSubImage& Frame, const TGIFMask& Mask) {
  TGIFColorMap& Map = Frame.ColorMap();
  Map.Optimize();
  if (Map.Count() == 0 || Map.Count() == TGIFColorMap::MaxColors) return;
  const int Index = Map.Add(0);
  bool Changed = false;
  const int W = std::min(Frame.Width(), Mask.Width());
  const int H = std::min(Frame.Height(), Mask.Height());
  for (int Y = 0; Y < H; ++Y) {
    std::uint8_t* Row = Frame.Scanline(Y);
    for (int X = 0; X < W; ++X) {
      if (Mask.Transparent(X, Y)) {
        Row[X] = static_cast<std::uint8_t>(Index);
        Changed = true;
      }
    }
  }
  if (!Changed) {
    Map.Delete(Index);
    return;
  }
  auto Extension = std::make_unique<TGIFGraphicControlExtension>(&Frame);
  TGIFGraphicControlExtension* GCE = Extension.get();
  Frame.Extensions().Add(std::move(Extension));
  GCE->SetTransparent(true);
  GCE->SetTransparentColorIndex(static_cast<std::uint8_t>(Index));
}

TGIFPaletteEntries ColorsOf(const TGIFColorMap& Map) {
  return TGIFPaletteEntries(Map.Data(), Map.Data() + Map.Count());
}

// What the frame's Palette holds.
TGIFPaletteEntries FramePaletteColors(TGIFSubImage& Frame) {
  TGIFImage* Image = Frame.Image();
  if (Image && Image->ShouldDither()) return WebPaletteColors();
  if (Frame.ColorMap().Count() > 0) return ColorsOf(Frame.ColorMap());
  if (!Image) RaiseGIFError(gif_text::NoColorTable);
  if (Image->GlobalColorMap().Count() > 0) return ColorsOf(Image->GlobalColorMap());
  if (Image->Images().Count() == 0) return {};
  const TGIFSubImage& First = *Image->Images().GetImage(0);
  if (First.ColorMap().Count() == 0) RaiseGIFError(gif_text::NoColorTable);
  return ColorsOf(First.ColorMap());
}

std::unique_ptr<TGIFBitmap> NewRendering(const TGIFSubImage& Frame,
                                         const TGIFPaletteEntries& Palette) {
  auto Bitmap = std::make_unique<TGIFBitmap>(Frame.Width(), Frame.Height(), pf8bit);
  Bitmap->ColorTable.resize(256);
  for (std::size_t i = 0; i < std::min<std::size_t>(Palette.size(), 256); ++i) {
    Bitmap->ColorTable[i] = TGIFRGBQuad{Palette[i].Blue, Palette[i].Green, Palette[i].Red, 0};
  }
  return Bitmap;
}

struct TRendering {
  std::unique_ptr<TGIFBitmap> Bitmap;
  std::unique_ptr<TGIFMask> Mask;
};

int TransparentIndexOf(const TGIFSubImage& Frame) {
  const TGIFGraphicControlExtension* GCE = Frame.GraphicControlExtension();
  return GCE ? GCE->TransparentColorIndex() : 0;
}

void KeepMaskIfUsed(TRendering& Result, std::unique_ptr<TGIFMask>& Mask) {
  if (Mask && Mask->AnyTransparent()) Result.Mask = std::move(Mask);
}

TRendering RenderDirect(TGIFSubImage& Frame, bool MakeMask, TFrameProgress& Progress) {
  TRendering Result;
  Result.Bitmap = NewRendering(Frame, FramePaletteColors(Frame));
  std::unique_ptr<TGIFMask> Mask;
  if (MakeMask) Mask = std::make_unique<TGIFMask>(Frame.Width(), Frame.Height());
  const int Transparent = TransparentIndexOf(Frame);
  for (int Y = 0; Y < Frame.Height(); ++Y) {
    Progress.Row(Y);
    const std::uint8_t* In = Frame.Scanline(Y);
    std::memcpy(Result.Bitmap->ScanLine(Y), In, static_cast<std::size_t>(Frame.Width()));
    if (!Mask) continue;
    for (int X = 0; X < Frame.Width(); ++X) {
      if (In[X] == Transparent) Mask->SetTransparent(X, Y);
    }
  }
  KeepMaskIfUsed(Result, Mask);
  return Result;
}

// For a paletted display: the web colours, dithered from the frame's colours.
TRendering RenderDithered(TGIFSubImage& Frame, bool MakeMask, TFrameProgress& Progress) {
  TRendering Result;
  Result.Bitmap = NewRendering(Frame, WebPaletteColors());
  std::unique_ptr<TGIFMask> Mask;
  if (MakeMask) Mask = std::make_unique<TGIFMask>(Frame.Width(), Frame.Height());

  const TGIFColorMap& Map = Frame.ActiveColorMap();
  if (Map.Count() == 0) RaiseGIFError(gif_text::ColorTableEmpty);
  TColorMap Colors;  // an index beyond the map shows its first colour
  for (int i = 0; i < 256; ++i) Colors[i] = Map.Data()[i < Map.Count() ? i : 0];

  TNetscapeColorLookup Lookup;
  TFloydSteinbergDitherer<TNetscapeColorLookup> Ditherer(Frame.Width(), Lookup);
  const int Transparent = TransparentIndexOf(Frame);
  std::uint8_t R, G, B;
  const TGIFColor& T = Colors[Transparent];
  const std::uint8_t TransparentFill = Lookup.Lookup(T.Red, T.Green, T.Blue, R, G, B);
  for (int Y = 0; Y < Frame.Height(); ++Y) {
    Progress.Row(Y);
    const std::uint8_t* In = Frame.Scanline(Y);
    std::uint8_t* Out = Result.Bitmap->ScanLine(Y);
    if (Mask) std::memset(Out, TransparentFill, static_cast<std::size_t>(Frame.Width()));
    for (int X = Ditherer.Column(); X >= 0 && X < Frame.Width(); X = Ditherer.Column()) {
      if (Mask && In[X] == Transparent) {
        Mask->SetTransparent(X, Y);
        Ditherer.NextColumn();
        continue;
      }
      const TGIFColor& C = Colors[In[X]];
      Out[X] = Ditherer.Dither(C.Red, C.Green, C.Blue, R, G, B);
    }
    Ditherer.NextLine();
  }
  KeepMaskIfUsed(Result, Mask);
  return Result;
}

bool Overlap(const TGIFRect& A, const TGIFRect& B, TGIFRect& Common) {
  Common = TGIFRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                    std::min(A.Bottom, B.Bottom)};
  return Common.Left < Common.Right && Common.Top < Common.Bottom;
}

bool HasPixel(const TGIFSubImage& Frame, int Index) {
  const std::uint8_t* Pixels = Frame.Data();
  return Pixels && std::find(Pixels, Pixels + Frame.DataSize(), Index) != Pixels + Frame.DataSize();
}

bool CanAddTransparentColor(TGIFSubImage& Frame) {
  if (Frame.ColorMap().Count() > 0) return Frame.ColorMap().Count() < TGIFColorMap::MaxColors;
  const TGIFImage* Image = Frame.Image();
  const int Global = Image ? Image->GlobalColorMap().Count() : 0;
  return Global >= 1 && Global < TGIFColorMap::MaxColors;
}

// Another frame's transparent index of the global map serves only where this frame shows no
// pixel of it; otherwise those pixels would vanish.
int ObtainTransparentIndex(TGIFSubImage& Frame) {
  if (Frame.ColorMap().Count() > 0) return Frame.ColorMap().Add(0);
  TGIFImage& Image = *Frame.Image();
  for (int i = 0; i < Image.Images().Count(); ++i) {
    const TGIFSubImage* Other = Image.Images().GetImage(i);
    if (Other == &Frame || !Other->Transparent() || Other->ColorMap().Count() > 0) continue;
    const int Index = TransparentIndexOf(*Other);
    if (!HasPixel(Frame, Index)) return Index;
    break;
  }
  return Image.GlobalColorMap().Add(0);
}

}  // namespace

void TGIFSubImage::Assign(const TGIFBitmapView& Source) {
  Clear();
  if (Source.Empty()) return;
  SetWidth(Source.Width);
  SetHeight(Source.Height);
  TGIFBitmap Reduced;
  TGIFBitmapView Rows = Source;
  const int Bits = PixelFormatBits(Source.PixelFormat);
  if (Bits != 1 && Bits != 4 && Bits != 8) {
    const TGIFImage* Image = FGIFImage;
    Reduced = ReduceBitmapColors(Source, Image ? Image->ColorReduction() : rmNetscape,
                                 Image ? Image->DitherMode() : dmNearest,
                                 Image ? Image->ReductionBits() : 8);
    if (Reduced.Empty()) RaiseGIFError(gif_text::ScanLineOutOfRange);
    Rows = Reduced.View();
  }
  WithProgress(*this, gif_text::Converting, [&](TFrameProgress& Progress) {
    if (Rows.PixelFormat == pf24bit) {
      ImportRowsRGB(*this, Rows, Progress);
    } else {
      ImportIndexRows(*this, Rows, Progress);
    }
    if (Source.Mask) ImportTransparencyMask(*this, *Source.Mask);
  });
}

const TGIFBitmap* TGIFSubImage::Bitmap() {
  if (FBitmap || Empty()) return FBitmap.get();
  const bool MakeMask = FNeedMask && FTransparent && !FMask;
  FNeedMask = false;
  TRendering Rendering;
  WithProgress(*this, gif_text::Rendering, [&](TFrameProgress& Progress) {
    Rendering = FGIFImage && FGIFImage->ShouldDither() ? RenderDithered(*this, MakeMask, Progress)
                                                       : RenderDirect(*this, MakeMask, Progress);
  });
  FBitmap = std::move(Rendering.Bitmap);
  if (Rendering.Mask) FMask = std::move(Rendering.Mask);
  return FBitmap.get();
}

void TGIFSubImage::SetHasBitmap(bool Value) {
  if (Value) {
    Bitmap();
  } else {
    DropBitmap();
  }
}

bool TGIFSubImage::EnsureMask() {
  if (FNeedMask && FTransparent) {
    DropBitmap();
    Bitmap();
  }
  return FMask != nullptr;
}

void TGIFSubImage::DropBitmap() {
  FBitmap.reset();
}

void TGIFSubImage::DropMask() {
  FMask.reset();
  FNeedMask = true;
}

void TGIFSubImage::Crop() {
  if (Empty() || !FTransparent) return;
  const int T = TransparentIndexOf(*this);
  const int W = Width();
  const int H = Height();
  int Left = W, Right = -1, Top = -1, Bottom = -1;
  for (int Y = 0; Y < H; ++Y) {
    const std::uint8_t* Row = Scanline(Y);
    int First = 0;
    while (First < W && Row[First] == T) ++First;
    if (First == W) continue;
    int Last = W - 1;
    while (Row[Last] == T) --Last;
    Left = std::min(Left, First);
    Right = std::max(Right, Last);
    if (Top < 0) Top = Y;
    Bottom = Y;
  }
  if (Right < 0) {
    Clear();
    return;
  }
  const int NewWidth = Right - Left + 1;
  const int NewHeight = Bottom - Top + 1;
  if (NewWidth == W && NewHeight == H) return;
  const std::int64_t Size = std::int64_t{NewWidth} * NewHeight;
  auto Pixels = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(Size));
  for (int Y = 0; Y < NewHeight; ++Y) {
    std::memcpy(Pixels.get() + static_cast<std::size_t>(Y) * NewWidth, Scanline(Top + Y) + Left,
                static_cast<std::size_t>(NewWidth));
  }
  FData = std::move(Pixels);
  FDataSize = Size;
  FImageDescriptor.Left = static_cast<std::uint16_t>(FImageDescriptor.Left + Left);
  FImageDescriptor.Top = static_cast<std::uint16_t>(FImageDescriptor.Top + Top);
  FImageDescriptor.Width = static_cast<std::uint16_t>(NewWidth);
  FImageDescriptor.Height = static_cast<std::uint16_t>(NewHeight);
  DropBitmap();
  DropMask();
}

void TGIFSubImage::Merge(TGIFSubImage* Previous) {
  if (!Previous || Empty() || Previous->Empty()) return;
  if (const TGIFGraphicControlExtension* PreviousGCE = Previous->FGCE) {
    if (PreviousGCE->Disposal() == dmBackground || PreviousGCE->Disposal() == dmPrevious) return;
  }
  TGIFRect Common;
  if (!Overlap(BoundsRect(), Previous->BoundsRect(), Common)) return;
  const bool WasTransparent = FTransparent;
  if (!WasTransparent && !CanAddTransparentColor(*this)) return;
  int T = WasTransparent ? TransparentIndexOf(*this) : -1;
  const int PreviousT = Previous->FTransparent ? TransparentIndexOf(*Previous) : -1;

  TGIFColorMap& Map = ActiveColorMap();
  TGIFColorMap& PreviousMap = Previous->ActiveColorMap();
  const bool SameMap = &Map == &PreviousMap;
  const auto SameColor = [&](int P, int Q) {
    if (SameMap) return P == Q;
    return P < Map.Count() && Q < PreviousMap.Count() && Map.Data()[P] == PreviousMap.Data()[Q];
  };
  for (int Y = Common.Top; Y < Common.Bottom; ++Y) {
    std::uint8_t* Row = Scanline(Y - Top());
    const std::uint8_t* PreviousRow = Previous->Scanline(Y - Previous->Top());
    for (int X = Common.Left; X < Common.Right; ++X) {
      std::uint8_t& P = Row[X - Left()];
      const int Q = PreviousRow[X - Previous->Left()];
      if (P == T || Q == PreviousT || !SameColor(P, Q)) continue;
      if (T < 0) T = ObtainTransparentIndex(*this);
      P = static_cast<std::uint8_t>(T);
    }
  }
  if (!WasTransparent && T >= 0) {
    TGIFGraphicControlExtension* GCE = FGCE;
    if (!GCE) {
      auto Extension = std::make_unique<TGIFGraphicControlExtension>(this);
      GCE = Extension.get();
      FExtensions.Add(std::move(Extension));
    }
    GCE->SetTransparent(true);
    GCE->SetTransparentColorIndex(static_cast<std::uint8_t>(T));
  }
  DropBitmap();
  DropMask();
}

TGIFRect ScaleToImageRect(const TGIFSubImage& Frame, const TGIFRect& Rect) {
  const TGIFImage* Image = Frame.Image();
  const std::int64_t Wi = Image ? Image->Width() : 0;
  const std::int64_t Hi = Image ? Image->Height() : 0;
  if (Wi <= 0 || Hi <= 0) return Rect;
  const std::int64_t Wr = Rect.Right - Rect.Left;
  const std::int64_t Hr = Rect.Bottom - Rect.Top;
  const auto Scale = [](std::int64_t V, std::int64_t Num, std::int64_t Den) {
    const std::int64_t Twice = 2 * V * Num;
    return static_cast<int>(Twice >= 0 ? (Twice + Den) / (2 * Den) : -((-Twice + Den) / (2 * Den)));
  };
  return TGIFRect{Rect.Left + Scale(Frame.Left(), Wr, Wi), Rect.Top + Scale(Frame.Top(), Hr, Hi),
                  Rect.Left + Scale(Frame.Left() + Frame.Width(), Wr, Wi),
                  Rect.Top + Scale(Frame.Top() + Frame.Height(), Hr, Hi)};
}

int TGIFImage::Add(const TGIFBitmapView& Source) {
  auto Frame = std::make_unique<TGIFSubImage>(this);
  Frame->Assign(Source);
  return Add(std::move(Frame));
}

}  // namespace qv
