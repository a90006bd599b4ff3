#pragma once
// The image button's geometry and decisions, apart from the drawing: which layers
// a state paints, where the box, the image and the caption go.

#include <array>

namespace qv {

enum class TCaptionAlign { caLeft, caCenter, caRight };
enum class TImageAlign {
  iaTopLeft,
  iaTopCenter,
  iaTopRight,
  iaCenterLeft,
  iaCenterCenter,
  iaCenterRight,
  iaBottomLeft,
  iaBottomCenter,
  iaBottomRight
};
enum class TBoxStyle { bsNormal, bsCircle };
enum class TCaptionShowMode { csmNormal, csmOver, csmAlways };
enum class TMouseStatus { msLeaved, msEntered };

struct TXy {
  float X = 0;
  float Y = 0;
};

enum class TImageChoice { None, Normal, Over };

// What decides the layers of one paint.
struct TButtonLook {
  TMouseStatus State = TMouseStatus::msLeaved;
  bool ShowTransparentBase = false;
  bool TransparentNormal = false;
  bool TransparentOver = false;
  bool ActiveMouseOver = false;
  bool ShowImageOver = false;
  bool HasImage = false;
  bool HasImageOver = false;
  TCaptionShowMode CaptionShowMode = TCaptionShowMode::csmNormal;
};

struct TButtonLayers {
  bool Checkerboard = false;
  bool Box = false;
  TImageChoice Image = TImageChoice::None;
  bool Caption = false;
};

TButtonLayers ButtonLayers(const TButtonLook& look);

// Entering repaints only when the hover changes the look; leaving always repaints.
inline bool RepaintsOnEnter(bool activeMouseOver, bool showImageOver) {
  return activeMouseOver || showImageOver;
}

// The circle of bsCircle: the square (X, Y, D, D).
struct TCircleBox {
  float X = 0, Y = 0, D = 0;
};
TCircleBox CircleBox(int width, int height, float borderWidth, bool activeBorder);

// One corner arc of bsNormal, in path order (top-left, top-right, bottom-right,
// bottom-left); square corners use a 0.1-pixel arc at the corner.
struct TArc {
  float X, Y, W, H, StartAngle, SweepAngle;
};
std::array<TArc, 4> BoxArcs(int width, int height, int radius, bool topLeft, bool topRight,
                            bool bottomRight, bool bottomLeft);

// Where the image goes and how big it is drawn.
struct TImagePlacement {
  float X = 0, Y = 0, Width = 0, Height = 0;
};
// `imageWidth`/`imageHeight`: the image's own size; `drawSize`: the state's size
// record (a negative part means the natural size). The position always comes from
// the laid-out size, also when the drawn size differs.
TImagePlacement PlaceImage(TImageAlign align, int width, int height, int imageWidth,
                           int imageHeight, bool stretch, TXy drawSize);

// x of the caption: 2 from the left, centred, or 2 from the right; y is centred.
TXy PlaceCaption(TCaptionAlign align, int width, int height, float boxWidth, float boxHeight);

}  // namespace qv
