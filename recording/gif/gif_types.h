#pragma once
// Shared vocabulary of the GIF codec: enumerations, callbacks and the small value types that
// the items, lists and the image model pass around. Portable: no platform types here.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace qv {

// $00BBGGRR, as the platform's colours (the same alias as theirs).
using TColor = uint32_t;

struct TGIFRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TGIFRect&, const TGIFRect&) = default;
};

enum TGIFVersion { gvUnknown, gv87a, gv89a };
enum TGIFSeverity { gsInfo, gsWarning, gsError };
enum TGIFCompression { gcLZW, gcRLE };
enum TColorReduction {
  rmNone,
  rmWindows20,
  rmWindows256,
  rmWindowsGray,
  rmMonochrome,
  rmGrayScale,
  rmNetscape,
  rmQuantize,
  rmQuantizeWindows,
  rmPalette
};
enum TDitherMode {
  dmNearest,
  dmFloydSteinberg,
  dmStucki,
  dmSierra,
  dmJaJuNI,
  dmSteveArche,
  dmBurkes
};
// A file may hold any of 8 values here: the fixed type keeps the unknown ones valid.
enum TDisposalMethod : uint8_t { dmNone, dmNoDisposal, dmBackground, dmPrevious };

enum TGIFDrawOption {
  goAsync,
  goTransparent,
  goAnimate,
  goLoop,
  goLoopContinously,
  goValidateCanvas,
  goDirectDraw,
  goClearOnLoop,
  goTile,
  goDither,
  goAutoDither
};
enum TGIFOptimizeOption { ooCrop, ooMerge, ooCleanup, ooColorMap, ooReduceColors };

// A Pascal-style small set over an enumeration of at most 32 members.
template <typename E>
class TGIFSmallSet {
 public:
  constexpr TGIFSmallSet() = default;
  constexpr TGIFSmallSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  constexpr bool Contains(E e) const { return (FBits >> static_cast<unsigned>(e)) & 1u; }
  constexpr void Include(E e) { FBits |= 1u << static_cast<unsigned>(e); }
  constexpr void Exclude(E e) { FBits &= ~(1u << static_cast<unsigned>(e)); }
  friend constexpr bool operator==(TGIFSmallSet, TGIFSmallSet) = default;

 private:
  uint32_t FBits = 0;
};
using TGIFDrawOptions = TGIFSmallSet<TGIFDrawOption>;
using TGIFOptimizeOptions = TGIFSmallSet<TGIFOptimizeOption>;

// Base of everything in the model that can be a Sender or an Assign source.
class TGIFPersistent {
 public:
  TGIFPersistent() = default;
  TGIFPersistent(const TGIFPersistent&) = delete;
  TGIFPersistent& operator=(const TGIFPersistent&) = delete;
  virtual ~TGIFPersistent() = default;
};

using TGIFWarning =
    std::function<void(TGIFPersistent* sender, TGIFSeverity severity, const std::string& message)>;

enum TProgressStage { psStarting, psRunning, psEnding };
using TProgressEvent =
    std::function<void(TGIFPersistent* sender, TProgressStage stage, int percentDone,
                       bool redrawNow, const TGIFRect& r, const std::string& msg)>;
using TGIFNotifyEvent = std::function<void(TGIFPersistent* sender)>;

// A palette made for the platform (see the _win adapters); the model only owns and drops it.
class TGIFPlatformPalette {
 public:
  virtual ~TGIFPlatformPalette() = default;
};

}  // namespace qv
