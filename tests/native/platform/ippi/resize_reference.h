#pragma once
// A straightforward resize in double precision, with the geometry our resize
// promises: destination pixel d samples the source at (d + 0.5) * src / dst - 0.5;
// nearest takes the closest centre (ties to the later one), linear interpolates
// and repeats the edges. Rows are taken in memory order, as the resize walks them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qv::test {

struct TPlane {
  int Width = 0;
  int Height = 0;
  int Channels = 1;
  int Step = 0;  // bytes per row, >= Width * Channels
  std::vector<uint8_t> Bytes;

  TPlane() = default;
  TPlane(int w, int h, int c, int padding = 0)
      : Width(w),
        Height(h),
        Channels(c),
        Step(w * c + padding),
        Bytes(static_cast<size_t>(Step) * h, 0) {}
  uint8_t& At(int x, int y, int c) {
    return Bytes[static_cast<size_t>(y) * Step + x * Channels + c];
  }
  uint8_t At(int x, int y, int c) const {
    return Bytes[static_cast<size_t>(y) * Step + x * Channels + c];
  }
};

inline int NearestSource(int d, int src, int dst) {
  return std::min(src - 1, static_cast<int>(std::floor((d + 0.5) * src / dst)));
}

inline TPlane ReferenceResize(const TPlane& s, int dw, int dh, bool linear) {
  TPlane d(dw, dh, s.Channels);
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      for (int c = 0; c < s.Channels; ++c) {
        if (!linear) {
          d.At(x, y, c) = s.At(NearestSource(x, s.Width, dw), NearestSource(y, s.Height, dh), c);
          continue;
        }
        auto axis = [](int dd, int src, int dst, int& i0, int& i1, double& f) {
          double p = (dd + 0.5) * src / dst - 0.5;
          p = std::clamp(p, 0.0, static_cast<double>(src - 1));
          i0 = static_cast<int>(std::floor(p));
          i1 = std::min(i0 + 1, src - 1);
          f = p - i0;
        };
        int x0, x1, y0, y1;
        double fx, fy;
        axis(x, s.Width, dw, x0, x1, fx);
        axis(y, s.Height, dh, y0, y1, fy);
        const double top = s.At(x0, y0, c) * (1 - fx) + s.At(x1, y0, c) * fx;
        const double bottom = s.At(x0, y1, c) * (1 - fx) + s.At(x1, y1, c) * fx;
        d.At(x, y, c) = static_cast<uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
      }
    }
  }
  return d;
}

}  // namespace qv::test
