#pragma once
// The hidden form that holds the shared icon pictures; other windows copy their
// pictures from its images at run time.

#include "platform/ui/forms_win.h"
#include "platform/ui/std_controls_win.h"

namespace qv {

class TImageSourceForm : public TForm {
 public:
  explicit TImageSourceForm(TComponent* owner);
  std::string ClassName() const override { return "TImageSourceForm"; }

  TImage* Img_OpenFolder;
  TImage* Img_OpCancel_Normal;
  TImage* Img_OpCancel_Over;
  TImage* Img_ThreeDots;
  TImage* Img_ThreeDots2;
  TImage* Img_BlueGIFIcon;
  TImage* Img_GrayGIFIcon;
  TImage* Img_GrayGIFAbortedIcon;
};

// The one instance, made at start-up and never shown.
extern TImageSourceForm* ImageSourceForm;

}  // namespace qv
