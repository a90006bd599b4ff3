/*
 * Turns a plain description of an animation into GIF bytes with giflib's encoder, and turns any
 * GIF bytes back into finished screens. A test fills a GiflibAnimation, WriteWithGiflib encodes it
 * in memory, and CompositeWithGiflib decodes a file and paints its frames in order onto one
 * screen, keeping a copy after each. The two halves share no state, so the compositor works
 * equally on files from another encoder.
 */
#pragma once
// Small animations written by giflib, and giflib's decode of a file composited frame by frame
// by a plain reference of the GIF89a disposal rules: the oracle of the rendering and
// optimisation tests.

#include <gif_lib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/giflib_memory.h"

namespace qv::test {

struct GiflibFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Disposal = DISPOSAL_UNSPECIFIED;
  int Transparent = NO_TRANSPARENT_COLOR;
  int Delay = 5;
  bool Interlace = false;
  bool Control = true;  // with a graphic control extension
  // Left empty, the frame gets no local table and its pixels index the global one.
  std::vector<GifColorType> Local;
  std::vector<uint8_t> Pixels;  // rows top to bottom
};

struct GiflibAnimation {
  int Width = 0, Height = 0;
  // An index written to the screen descriptor; the compositor ignores it and clears to the colour
  // its caller passes.
  int Background = 0;
  std::vector<GifColorType> Global;
  std::vector<GiflibFrame> Frames;
};

// GIF tables hold a power of two of colours, at least 2, so the list is padded with zeroed
// entries: 5 colours become 8. An empty list gives null, meaning no table. The caller frees the
// result.
inline ColorMapObject* GiflibMap(const std::vector<GifColorType>& colors) {
  if (colors.empty()) return nullptr;
  int size = 2;
  while (size < static_cast<int>(colors.size())) size *= 2;
  std::vector<GifColorType> padded = colors;
  padded.resize(size);
  return GifMakeMapObject(size, padded.data());
}

inline std::vector<uint8_t> WriteWithGiflib(const GiflibAnimation& a) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GiflibWriteToMemory, &error);
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = GiflibMap(a.Global);
  EGifPutScreenDesc(gif, a.Width, a.Height, 8, a.Background, global);
  GifFreeMapObject(global);
  for (const GiflibFrame& f : a.Frames) {
    if (f.Control) {
      GraphicsControlBlock gcb{f.Disposal, false, f.Delay, f.Transparent};
      GifByteType block[4];
      EGifGCBToExtension(&gcb, block);
      // A graphic control extension applies to the image that follows it, so it has to go out
      // before the descriptor.
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
    }
    ColorMapObject* local = GiflibMap(f.Local);
    EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, f.Interlace, local);
    GifFreeMapObject(local);
    // giflib writes lines in the order given, so interlacing is done here in four passes: a frame
    // of height 5 is sent as rows 0, 4, 2, 1, 3.
    static const int first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (f.Interlace ? 4 : 1); ++pass) {
      for (int y = f.Interlace ? first[pass] : 0; y < f.Height; y += f.Interlace ? step[pass] : 1) {
        EGifPutLine(gif, const_cast<GifByteType*>(f.Pixels.data()) + y * f.Width, f.Width);
      }
    }
  }
  EGifCloseFile(gif, &error);
  return out;
}

// Every frame's picture on the screen, as 0xFFRRGGBB pixels, rows top to bottom; areas
// cleared to the background show `background`.
struct GiflibComposite {
  int Width = 0, Height = 0;
  std::vector<std::vector<uint32_t>> Frames;
};

inline GiflibComposite CompositeWithGiflib(const std::vector<uint8_t>& file, uint32_t background) {
  GiflibMemoryReader reader{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, GiflibReadFromMemory, &error);
  if (!gif) throw std::runtime_error(GifErrorString(error));
  if (DGifSlurp(gif) != GIF_OK) {
    // The error is read before closing, because closing frees the structure that holds it.
    const std::string why = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    throw std::runtime_error(why);
  }
  GiflibComposite c;
  c.Width = gif->SWidth;
  c.Height = gif->SHeight;
  std::vector<uint32_t> screen(static_cast<size_t>(c.Width) * c.Height, background);
  std::vector<uint32_t> saved;
  int lastDisposal = DISPOSAL_UNSPECIFIED;
  GifImageDesc last{};
  for (int i = 0; i < gif->ImageCount; ++i) {
    // Disposal of a frame is put off until the next one starts, so each stored screen still shows
    // its own frame in full.
    if (lastDisposal == DISPOSE_BACKGROUND) {
      for (int y = last.Top; y < last.Top + last.Height && y < c.Height; ++y) {
        for (int x = last.Left; x < last.Left + last.Width && x < c.Width; ++x) {
          screen[y * c.Width + x] = background;
        }
      }
    } else if (lastDisposal == DISPOSE_PREVIOUS) {
      screen = saved;
    }
    const SavedImage& s = gif->SavedImages[i];
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    // Without a control extension the call fails and the defaults above stay in force.
    DGifSavedExtensionToGCB(gif, i, &gcb);
    // Taken after the previous frame's disposal and before this one is drawn, which is the state
    // to return to.
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = screen;
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
    for (int y = 0; y < s.ImageDesc.Height; ++y) {
      for (int x = 0; x < s.ImageDesc.Width; ++x) {
        const int sx = s.ImageDesc.Left + x, sy = s.ImageDesc.Top + y;
        const int index = s.RasterBits[y * s.ImageDesc.Width + x];
        // NO_TRANSPARENT_COLOR is -1 and matches no index, so opaque frames draw every pixel that
        // lies on the screen.
        if (sx >= c.Width || sy >= c.Height || index == gcb.TransparentColor) continue;
        const GifColorType& rgb = map->Colors[index];
        screen[sy * c.Width + sx] = 0xFF000000u | rgb.Red << 16 | rgb.Green << 8 | rgb.Blue;
      }
    }
    c.Frames.push_back(screen);
    lastDisposal = gcb.DisposalMode;
    last = s.ImageDesc;
  }
  DGifCloseFile(gif, &error);
  return c;
}

}  // namespace qv::test
