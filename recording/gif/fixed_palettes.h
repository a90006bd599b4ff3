#pragma once
// The fixed palettes of the colour reductions, as colours. The Windows side makes logical
// palettes of them (with their flags); the portable reduction uses them as they are.

#include <vector>

#include "recording/gif/gif_color_map.h"

namespace qv {

using TGIFPaletteEntries = std::vector<TGIFColor>;

// The 20 colours of the system's default palette (the stock DEFAULT_PALETTE), in its order.
const TGIFPaletteEntries& DefaultPaletteColors();
// Entry 36r + 6g + b is (51r, 51g, 51b), r, g, b from 0 to 5.
TGIFPaletteEntries WebPaletteColors();
// Entry i is grey i.
TGIFPaletteEntries GrayPaletteColors();
// Black, white.
TGIFPaletteEntries MonochromePaletteColors();
// Greys 0, 128, 192 and 255.
TGIFPaletteEntries WindowsGrayPaletteColors();

// The halftone palette is the system's to make. The Windows build installs a provider at
// module start; without one (the native build) a stand-in of the same make-up serves: the
// default palette's first and last ten colours around the web colours and a grey ramp.
using THalftonePaletteProvider = TGIFPaletteEntries (*)();
void SetHalftonePaletteProvider(THalftonePaletteProvider provider);
TGIFPaletteEntries HalftonePaletteColors();

}  // namespace qv
