/*
 * Works out a window position purely from the sizes passed in.
 */
#include "online/upload_screen.h"

namespace qv {

TPoint UploadWindowPlacement(const std::optional<TTaskbarInfo>& taskbar, int screenWidth,
                             int screenHeight, int formWidth, int formHeight) {
  // A 300 x 100 form on 1920 x 1080 starts at 1605, 965.
  TPoint at{screenWidth - formWidth - 15, screenHeight - formHeight - 15};
  if (!taskbar) return at;
  if (taskbar->Edge == tbeRight) at.X -= taskbar->Width;
  if (taskbar->Edge == tbeBottom) at.Y -= taskbar->Height;
  return at;
}

}  // namespace qv
