#pragma once
// A GIF file in memory: the logical screen with its global colour map, and the frames.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/pixel_view.h"
#include "platform/threading/thread.h"
#include "recording/gif/gif_color_map.h"
#include "recording/gif/gif_extensions.h"
#include "recording/gif/gif_header.h"
#include "recording/gif/gif_item.h"
#include "recording/gif/gif_sub_image.h"
#include "recording/gif/gif_types.h"

namespace qv {

// Module-wide switches. DisplayIsPaletted is set at module start by the platform side.
extern bool DisplayIsPaletted;
extern bool RenderFramesOnLoad;
extern bool OptimizeBeforeStreaming;

class TGIFImageList final : public TGIFList {
 public:
  using TGIFList::TGIFList;

  TGIFSubImage* GetImage(int index) const { return static_cast<TGIFSubImage*>(GetItem(index)); }
  std::unique_ptr<TGIFSubImage> SetImage(int index, std::unique_ptr<TGIFSubImage> item);
  int Add(std::unique_ptr<TGIFSubImage> item) { return TGIFList::Add(std::move(item)); }
  void Insert(int index, std::unique_ptr<TGIFSubImage> item) {
    TGIFList::Insert(index, std::move(item));
  }
  // Reports progress after every frame.
  void SaveToStream(TByteStream& stream) override;
  void LoadFromStream(TByteStream& stream, TGIFPersistent* parent) override;

  // Reading. A file's sizes are not trusted: what one load keeps may take at most
  // MaxLoadBytes: the frames' pixels, the bytes of the extensions' sub-blocks, and a fixed
  // charge for every frame, extension and sub-block object. The frame count sets
  // SkipImageData: the frames are then read without their pixels, and their extensions are
  // passed over without being kept.
  static constexpr int64_t DefaultMaxLoadBytes = int64_t{1} << (sizeof(void*) >= 8 ? 31 : 29);
  static constexpr int64_t FrameLoadCharge = 1024;
  static constexpr int64_t ExtensionLoadCharge = 128;
  static constexpr int64_t BlockLoadCharge = 96;
  int64_t MaxLoadBytes = DefaultMaxLoadBytes;
  bool SkipImageData = false;
  int64_t LoadedBytes() const { return FLoadedBytes; }
  // Adds Bytes to what the load keeps; "Out of memory" when that would pass MaxLoadBytes.
  void ChargeLoad(int64_t bytes);
  // One read of the list, a frame or an extension: the outermost one starts the load's
  // running total, so a frame read on its own is held to the limit as a whole.
  class TLoadScope {
   public:
    explicit TLoadScope(TGIFImageList* list);
    ~TLoadScope();
    TLoadScope(const TLoadScope&) = delete;
    TLoadScope& operator=(const TLoadScope&) = delete;

   private:
    TGIFImageList* FList;
  };

  // Threads that compress frames while a save writes: 0 takes the machine's cores, 1 saves
  // on the calling thread alone.
  int Concurrency = 0;
  // Below this many pixels in all, a save stays on the calling thread.
  static constexpr int64_t ParallelSavePixels = int64_t{1} << 20;

 private:
  void ReportSaved(int frames);

  int64_t FLoadedBytes = 0;
  int FLoadDepth = 0;
};

class TGIFCanvas;
class TGIFPainter;
struct TGIFPainterList;

class TGIFImage : public TGIFPersistent {
 public:
  TGIFImage();
  ~TGIFImage() override;

  TGIFImageList& Images() { return FImages; }
  const TGIFImageList& Images() const { return FImages; }
  TGIFHeader& Header() { return FHeader; }
  const TGIFHeader& Header() const { return FHeader; }
  TGIFColorMap& GlobalColorMap() { return FHeader.ColorMap(); }
  const TGIFColorMap& GlobalColorMap() const { return FHeader.ColorMap(); }

  // The highest version among the frames; gvUnknown without frames.
  TGIFVersion Version() const;
  int ColorResolution() const;
  int BitsPerPixel() const;
  uint8_t BackgroundColorIndex() const { return FHeader.BackgroundColorIndex(); }
  void SetBackgroundColorIndex(uint8_t value) { FHeader.SetBackgroundColorIndex(value); }
  TColor BackgroundColor() { return FHeader.BackgroundColor(); }
  void SetBackgroundColor(TColor color) { FHeader.SetBackgroundColor(color); }
  uint8_t AspectRatio() const { return FHeader.AspectRatio(); }
  void SetAspectRatio(uint8_t value) { FHeader.SetAspectRatio(value); }
  bool IsTransparent() const;

  TGIFDrawOptions DrawOptions() const { return FDrawOptions; }
  // A new value stops the draw painter and packs the image (gif_painter.cpp).
  void SetDrawOptions(TGIFDrawOptions value);
  TColor DrawBackgroundColor() const { return FDrawBackgroundColor; }
  void SetDrawBackgroundColor(TColor value) { FDrawBackgroundColor = value; }
  TColorReduction ColorReduction() const { return FColorReduction; }
  void SetColorReduction(TColorReduction value) { FColorReduction = value; }
  int ReductionBits() const { return FReductionBits; }
  // 3 to 8; anything else raises and keeps the old value.
  void SetReductionBits(int value);
  TDitherMode DitherMode() const { return FDitherMode; }
  void SetDitherMode(TDitherMode value) { FDitherMode = value; }
  TGIFCompression Compression() const { return FCompression; }
  void SetCompression(TGIFCompression value) { FCompression = value; }
  int AnimationSpeed() const { return FAnimationSpeed; }
  // Percent, clamped to 0..1000.
  void SetAnimationSpeed(int value);
  bool Animate() const { return FDrawOptions.Contains(goAnimate); }
  void SetAnimate(bool value);
  // The frame a still Draw shows; outside the frames, frame 0.
  int ForceFrame() const { return FForceFrame; }
  void SetForceFrame(int value);
  TThreadPriority ThreadPriority() const { return FThreadPriority; }
  // For painters made from now on.
  void SetThreadPriority(TThreadPriority value) { FThreadPriority = value; }

  // The logical screen.
  int Width() const { return FHeader.Width(); }
  int Height() const { return FHeader.Height(); }
  // Never below a frame's right (bottom) edge.
  void SetWidth(int value);
  void SetHeight(int value);
  bool Empty() const { return FImages.Count() == 0; }

  void Clear();
  // Takes a frame made for this image and appends it; returns its index.
  int Add(std::unique_ptr<TGIFSubImage> frame);
  // A new frame made from the bitmap (frame_conversion.cpp); nothing is added on failure.
  int Add(const TGIFBitmapView& source);
  void SaveToStream(TByteStream& stream);
  // The file appears only once it is complete (a failed save leaves no partial file).
  void SaveToFile(const std::string& fileName);
  // Replaces the frames; on failure the stream goes back to where it was and the frames read
  // whole so far stay. Reading is in gif_reader.cpp.
  void LoadFromStream(TByteStream& stream);
  void LoadFromFile(const std::string& fileName);
  // Null clears. While copying, progress and warnings go to Source's handlers; afterwards this
  // image's OnProgress and OnWarning are unset.
  void Assign(const TGIFImage* source);
  bool Equals(const TGIFImage* graphic) const { return graphic == this; }

  // Every warning of the image's items and lists arrives here.
  virtual void Warning(TGIFPersistent* sender, TGIFSeverity severity, const std::string& message);
  void Progress(TGIFPersistent* sender, TProgressStage stage, int percentDone, bool redrawNow,
                const std::string& msg);
  // Signals a change to OnChange.
  void Changed();
  // Set when a new palette replaced one that a rendering showed. Renderings ask for a redraw
  // while it is set; the first one redone on the main thread, or the next frame a painter
  // shows, takes it (TakePaletteModified) and signals the change once.
  bool PaletteModified() const { return FPaletteModified; }
  void SetPaletteModified(bool value) { FPaletteModified = value; }
  bool TakePaletteModified() { return FPaletteModified.exchange(false); }
  // Grows the screen to hold every frame, silently.
  void FitScreenToFrames();
  bool ShouldDither() const;

  // Before saving (color_map_optimizer.cpp): one global map ordered by use; the chosen
  // clean-ups; cached renderings dropped and a single frame's map made the global one.
  void OptimizeColorMap();
  void Optimize(TGIFOptimizeOptions options, TColorReduction colorReduction, TDitherMode ditherMode,
                int reductionBits);
  void Pack();
  // The image streamed as a component's property: optimised first when
  // OptimizeBeforeStreaming is set.
  void WriteData(TByteStream& stream);

  // Painting (gif_painter.cpp). Draw shows the image in Rect of the canvas: a still frame, or
  // the animation played by the draw painter, into the cached Bitmap (which signals a change
  // to OnChange with every frame, so that its holder draws again) or with goDirectDraw
  // straight onto the canvas, which must then outlive the painter (StopDraw). What ended the
  // draw painter's play is raised by the Draw that notices it. Main thread only: waiting for
  // the first frame, it serves the painter's synchronised calls.
  void Draw(TGIFCanvas& canvas, const TGIFRect& rect);
  // The whole image rendered once and kept, of the image's size: made on first use from the
  // first frame, drawn at its place without transparency; while the draw painter plays, the
  // picture it shows. Null for an empty image. Add and a new screen size drop it.
  const TPixelSurface* Bitmap();
  bool HasBitmap() const { return FBitmap.Width() > 0; }
  // Stops the draw painter, which draws into the kept Bitmap, and drops it.
  void DropCachedBitmap() { StopDraw(); }
  // Paint makes a painter drawing through `draw`, or onto Rect of the canvas, and starts it;
  // a synchronous one plays to its end here (rethrowing what ended it) and null is returned,
  // as it is when nothing can be painted. A threaded one stays in Painters until PaintStop,
  // and its canvas must live as long.
  TGIFPainter* Paint(std::function<void(const TPixelSurface&)> draw, TGIFDrawOptions options);
  TGIFPainter* Paint(TGIFCanvas& canvas, const TGIFRect& rect, TGIFDrawOptions options);
  void PaintStart();
  void PaintPause();
  void PaintResume();
  void PaintRestart();
  // Stops every painter and waits for the threaded ones; they are freed.
  void PaintStop();
  // The same for the painter that drawing the image started.
  void StopDraw();
  TGIFPainterList& Painters() { return *FPainters; }
  // The painter Draw started (its play may have ended); null after StopDraw or PaintStop.
  TGIFPainter* DrawPainter() const { return FDrawPainter; }

  // Set while the platform side works out the image's palette; guards against recursion.
  bool IsInsideGetPalette = false;
  TGIFPlatformPalette* PaletteCache() const { return FGlobalPalette.get(); }
  void SetPaletteCache(std::unique_ptr<TGIFPlatformPalette> palette) {
    FGlobalPalette = std::move(palette);
  }

  TGIFWarning OnWarning;
  TProgressEvent OnProgress;
  TGIFNotifyEvent OnChange;
  TGIFNotifyEvent OnStartPaint;
  TGIFNotifyEvent OnPaint;
  TGIFNotifyEvent OnAfterPaint;
  TGIFNotifyEvent OnLoop;
  TGIFNotifyEvent OnEndPaint;

 private:
  // Null (and *ref null) when nothing can be painted or the painter ran synchronously.
  TGIFPainter* MakePainter(TGIFPainter** ref, std::function<void(const TPixelSurface&)> draw,
                           TGIFDrawOptions options, const TPixelSurface* under,
                           std::function<bool()> canvasCheck);
  void PrepareDrawBitmap(TGIFCanvas& canvas, const TGIFRect& rect);
  void DrawTiledOrStretched(TGIFCanvas& canvas, const TGIFRect& rect);
  // Takes the painter out of the list (clearing its reference) for the caller to free.
  std::unique_ptr<TGIFPainter> ReleasePainter(TGIFPainter* painter);

  TGIFImageList FImages;
  TGIFHeader FHeader;
  std::unique_ptr<TGIFPlatformPalette> FGlobalPalette;
  std::unique_ptr<TGIFPainterList> FPainters;
  TGIFPainter* FDrawPainter = nullptr;  // one of FPainters
  TGIFCanvas* FDrawCanvas = nullptr;    // the draw painter's canvas and place on it
  TGIFRect FDrawRect;
  TPixelSurface FBitmap;
  bool FIsDrawing = false;
  std::atomic<bool> FPaletteModified{false};  // painter threads render too
  TThreadPriority FThreadPriority = tpNormal;
  TGIFDrawOptions FDrawOptions{goAsync,       goTransparent, goAnimate,   goLoop,
                               goClearOnLoop, goDither,      goAutoDither};
  TColorReduction FColorReduction = rmNetscape;
  int FReductionBits = 8;
  TDitherMode FDitherMode = dmNearest;
  TGIFCompression FCompression = gcLZW;
  int FAnimationSpeed = 100;
  int FForceFrame = -1;
  TColor FDrawBackgroundColor = 0x1FFFFFFF;  // clNone
};

}  // namespace qv
