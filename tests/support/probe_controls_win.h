/*
 * Probes given the same vector write into one list, so a test can check the order of events across
 * several controls; paints are only counted, in a separate field.
 */
#pragma once
// Small controls for the window tests: a solid windowless control that logs its
// mouse events, and a borderless top-most form at a fixed place on the screen.

#include <string>
#include <vector>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/ui/forms_win.h"

namespace qv::test {

class TProbeControl : public TControl {
 public:
  // The log is borrowed and must outlive the control; with null, events go unrecorded.
  TProbeControl(TComponent* owner, std::string name, TColor color,
                std::vector<std::string>* log = nullptr)
      : TControl(owner), FLog(log) {
    SetName(std::move(name));
    SetColor(color);
  }
  void MouseEnter() override { Log("enter"); }
  void MouseLeave() override { Log("leave"); }
  void MouseDown(TMouseButton, TShiftState, int, int) override { Log("down"); }
  void MouseUp(TMouseButton, TShiftState, int, int) override { Log("up"); }
  void Click() override {
    Log("click");
    // The entry is added before the base class handles the click, so anything logged from there
    // follows it.
    TControl::Click();
  }
  int Paints = 0;

 protected:
  void PaintControl(HDC dc) override {
    ++Paints;
    // Starts at (0, 0), so the DC's origin must already be the control's corner.
    const RECT r{0, 0, Width(), Height()};
    TBrushHandle brush(CreateSolidBrush(ColorToRGB(Color())));
    FillRect(dc, &r, brush.Get());
  }

 private:
  void Log(const char* what) {
    // A probe named "a" adds "a enter".
    if (FLog) FLog->push_back(Name() + " " + what);
  }
  std::vector<std::string>* FLog;
};

class TTestForm : public TForm {
 public:
  // Screen position; at the default size the form spans x 600 to 799 and y 300 to 449.
  static constexpr int X = 600, Y = 300;
  explicit TTestForm(TComponent* owner, int width = 200, int height = 150) : TForm(owner) {
    BorderStyle = TFormBorderStyle::bsNone;
    FormStyle = TFormStyle::fsStayOnTop;
    SetBounds(X, Y, width, height);
    SetColor(clWhite);
  }
  std::string ClassName() const override { return "TTestForm"; }
};

}  // namespace qv::test
