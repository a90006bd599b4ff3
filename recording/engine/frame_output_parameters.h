#pragma once
// Whether a recording's frames stay in memory or go to disk, where, in which pixel
// format, and when they may be removed.

#include <string>

#include "platform/ui/component.h"
#include "recording/engine/recorder_types.h"

namespace qv {

class TFrameOutputParameters : public TObject {
 public:
  TFrameOutputParameters() = default;

  // Copies the four values from another TFrameOutputParameters; any other source
  // is ignored.
  virtual void Assign(const TObject& source);

  TFrameSaveKind SaveKind = fskToDisk;
  std::string SaveFolderPath;
  TFramePixelFormat PixelFormat = fpf24Bit;

  TFrameRemoveDirections FrameRemoveDirections() const { return FFrameRemoveDirections; }
  // "Each" wins over "all" for the same source: the "all" member is dropped.
  void SetFrameRemoveDirections(TFrameRemoveDirections value);

 private:
  TFrameRemoveDirections FFrameRemoveDirections{frdEachAfterEncodingFromMemory,
                                                frdAllAfterEncodingFromDisk};
};

}  // namespace qv
