/*
 * Copies recording settings between parameter objects, sending the removal directions through
 * their setter so that the copied set obeys the same exclusions.
 */
#include "recording/engine/frame_output_parameters.h"

namespace qv {

void TFrameOutputParameters::Assign(const TObject& source) {
  const auto* other = dynamic_cast<const TFrameOutputParameters*>(&source);
  if (!other || other == this) return;
  SaveKind = other->SaveKind;
  SaveFolderPath = other->SaveFolderPath;
  SetFrameRemoveDirections(other->FrameRemoveDirections());
  PixelFormat = other->PixelFormat;
}

void TFrameOutputParameters::SetFrameRemoveDirections(TFrameRemoveDirections value) {
  // The two sources are settled separately: both disk members plus frdAllAfterEncodingFromMemory
  // lose only frdAllAfterEncodingFromDisk.
  if (value.Contains(frdEachAfterEncodingFromDisk)) value.Exclude(frdAllAfterEncodingFromDisk);
  if (value.Contains(frdEachAfterEncodingFromMemory)) value.Exclude(frdAllAfterEncodingFromMemory);
  FFrameRemoveDirections = value;
}

}  // namespace qv
