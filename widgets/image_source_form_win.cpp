/*
 * Builds an invisible form of icon images, each created, placed and loaded by IconImage. The
 * constructor either sets all the image fields or throws at the first icon without data. It does
 * not assign the global ImageSourceForm, which stays null until the code that creates the form
 * sets it.
 */
#include "widgets/image_source_form_win.h"

#include <stdexcept>
#include <string>

#include "resources/icons/icons.h"

namespace qv {

TImageSourceForm* ImageSourceForm = nullptr;

namespace {

TImage* IconImage(TImageSourceForm* form, const char* name, const char* icon, int left, int top) {
  auto* image = new TImage(form);
  image->SetName(name);
  image->SetParent(form);
  image->SetAutoSize(true);
  // Only the position is chosen here; width and height are passed back as the image already has
  // them.
  image->SetBounds(left, top, image->Width(), image->Height());
  const auto bytes = IconPng(icon);
  // The exception leaves the form's constructor too, so a missing icon stops the form's creation
  // instead of showing up later as an empty picture.
  if (bytes.empty()) throw std::runtime_error(std::string("Icon missing: ") + icon);
  image->Picture().LoadFromBytes(bytes);
  return image;
}

}  // namespace

TImageSourceForm::TImageSourceForm(TComponent* owner) : TForm(owner) {
  SetName("ImageSourceForm");
  BorderStyle = TFormBorderStyle::bsNone;
  SetBounds(0, 0, 621, 417);
  SetColor(clBlack);
  SetCaption("ImageSourceForm");
  Img_OpenFolder = IconImage(this, "Img_OpenFolder", "open_folder", 16, 16);
  Img_OpCancel_Normal = IconImage(this, "Img_OpCancel_Normal", "op_cancel_normal", 56, 16);
  Img_OpCancel_Over = IconImage(this, "Img_OpCancel_Over", "op_cancel_over", 88, 16);
  Img_ThreeDots = IconImage(this, "Img_ThreeDots", "three_dots", 120, 16);
  Img_ThreeDots2 = IconImage(this, "Img_ThreeDots2", "three_dots2", 142, 16);
  Img_BlueGIFIcon = IconImage(this, "Img_BlueGIFIcon", "blue_gif_icon", 16, 64);
  Img_GrayGIFIcon = IconImage(this, "Img_GrayGIFIcon", "gray_gif_icon", 64, 64);
  Img_GrayGIFAbortedIcon =
      IconImage(this, "Img_GrayGIFAbortedIcon", "gray_gif_aborted_icon", 112, 64);
  // FormCreate: the form makes itself invisible (it is never shown anyway).
  SetVisible(false);
}

}  // namespace qv
