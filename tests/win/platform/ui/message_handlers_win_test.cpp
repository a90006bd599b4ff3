#include "platform/ui/message_handlers_win.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/std_controls_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// Like an annotation object: in the list from its construction to its destruction.
class TAnnotation : public TComponent {
 public:
  TAnnotation(TComponent* owner, std::vector<std::string>* log) : TComponent(owner), FLog(log) {
    AddMessageHandlers({MessageEventOf(this, &TAnnotation::AppMessage)});
  }
  ~TAnnotation() override { RemoveMessageHandler({this, nullptr}); }

 private:
  void AppMessage(TMsg& msg, bool&) {
    if (msg.Message == WM_LBUTTONUP) FLog->push_back("annotation");
  }
  std::vector<std::string>* FLog;
};

// A windowless control class and one derived from it, as the image button derives from the
// alpha-blended control.
class TPlainControl : public TProbeControl {
 public:
  explicit TPlainControl(TComponent* owner) : TProbeControl(owner, "plain", clRed) {}
};
class TDerivedControl : public TPlainControl {
 public:
  using TPlainControl::TPlainControl;
};

using MessageMulticast = TUiTest;

TEST_F(MessageMulticast, TheLoopHandsEveryMessageToTheListAndARemovedHandlerIsNotCalled) {
  InstallMessageMulticast();
  ClearMessageHandlers();
  auto* form = new TTestForm(App.get());
  std::vector<std::string> log;
  TAnnotation* annotation = nullptr;
  int overlay = 0;
  // The overlay's handler comes first and ends the drawing by destroying the object.
  AddMessageHandlers({{&overlay, [&](TMsg& msg, bool&) {
                         if (msg.Message != WM_LBUTTONUP) return;
                         log.push_back("overlay");
                         delete annotation;
                         annotation = nullptr;
                       }}});
  annotation = new TAnnotation(form, &log);
  new TAnnotation(form, &log);
  PostMessageW(form->Handle(), WM_LBUTTONUP, 0, 0);
  Pump(50);
  EXPECT_EQ(log, (std::vector<std::string>{"overlay", "annotation"}));
  EXPECT_EQ(MessageHandlers.Count(), 2u);
  delete form;
  EXPECT_EQ(MessageHandlers.Count(), 1u);
  ClearMessageHandlers();
}

// A handler that throws on the button's release is reported; a sizer after it still sees
// the release and ends its drag.
TEST_F(MessageMulticast, AThrowingHandlerLeavesTheMessageToTheOthers) {
  InstallMessageMulticast();
  ClearMessageHandlers();
  auto* form = new TTestForm(App.get());
  form->Show();
  int failing = 0, sizer = 0;
  bool dragging = true;
  AddMessageHandlers({{&failing,
                       [](TMsg& msg, bool&) {
                         if (msg.Message == WM_LBUTTONUP)
                           throw std::runtime_error("handler failed");
                       }},
                      {&sizer, [&](TMsg& msg, bool&) {
                         if (msg.Message == WM_LBUTTONUP) dragging = false;
                       }}});
  Pump(100);
  MoveMouse(TTestForm::X + 50, TTestForm::Y + 50);
  Pump(50);
  LeftDown();
  LeftUp();
  EXPECT_TRUE(PumpUntil([&] { return !dragging; })) << "the sizer never saw the release";
  EXPECT_EQ(Errors, std::vector<std::string>{"handler failed"});
  Errors.clear();
  ClearMessageHandlers();
  delete form;
}

TEST_F(MessageMulticast, SetControlsEnabledByClassWalksOwnedComponentsOrDirectChildren) {
  auto* form = new TTestForm(App.get());
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* alpha = new TPlainControl(form);
  alpha->SetParent(form);
  auto* button = new TDerivedControl(form);
  button->SetParent(form);
  auto* excluded = new TPlainControl(form);
  excluded->SetParent(form);
  auto* label = new TLabel(form);
  label->SetParent(form);
  auto* nested = new TPlainControl(form);
  nested->SetParent(panel);  // owned by the form, child of the panel

  auto enabled = [&] {
    std::string s;
    for (TControl* c : {static_cast<TControl*>(alpha), static_cast<TControl*>(button),
                        static_cast<TControl*>(excluded), static_cast<TControl*>(label),
                        static_cast<TControl*>(nested)})
      s += c->Enabled() ? '1' : '0';
    return s;
  };
  SetControlsEnabledByClass(form, {&InstanceOf<TPlainControl>}, false, TEnableScope::esControls,
                            {&InstanceOf<TDerivedControl>}, {excluded});
  EXPECT_EQ(enabled(), "01111");
  SetControlsEnabledByClass(form, {}, true, TEnableScope::esControls);
  EXPECT_EQ(enabled(), "01111");  // no classes: nothing changes
  SetControlsEnabledByClass(form, {&InstanceOf<TPlainControl>}, false, TEnableScope::esComponents,
                            {&InstanceOf<TDerivedControl>}, {excluded});
  EXPECT_EQ(enabled(), "00010");  // exclusions are not looked at for owned components
  SetControlsEnabledByClass(form, {&InstanceOf<TControl>}, true, TEnableScope::esComponents);
  EXPECT_EQ(enabled(), "11111");
  EXPECT_TRUE(panel->Enabled());
}

}  // namespace
}  // namespace qv::test
