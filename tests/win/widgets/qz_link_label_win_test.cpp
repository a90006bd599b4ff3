/*
 * Puts a link label on a form and checks its hover colours, its underline and its click, through
 * its properties and in pixels grabbed from the screen. The fixture builds the form and label
 * before each test and moves the pointer away, so tests start unhovered. Some tests move the
 * pointer and pump messages, while others call MouseEnter and MouseLeave directly and need no
 * pumping. The last one follows a click through OnClick and OpenWebLink into a script that records
 * its argument.
 */
#include "widgets/qz_link_label_win.h"

#include <gtest/gtest.h>

#include "platform/ui/shell_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class LinkLabel : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    Form = new TTestForm(App.get(), 300, 60);
    Label = new TQzLinkLabel(Form);
    Label->SetParent(Form);
    // Width and height start at zero, and the first test expects the caption to have widened the
    // label.
    Label->SetBounds(20, 20, 0, 0);
    Label->Font().SetName("Tahoma");
    Label->Font().SetSize(14);
    Label->Font().SetStyle(fsBold);
    Label->SetNormalColor(clBlue);
    Label->SetOverColor(clRed);
    Label->SetCaption("Güncellemeleri Denetle");
    Form->Show();
    MoveMouse(0, 0);
    Pump(100);
  }
  // Colours are written red first here: the clBlue label is counted as 0x0000FF and the clRed
  // hover as 0xFF0000.
  int Pixels(uint32_t colour) {
    TDibSection shot = GrabScreen(TTestForm::X + Label->Left(), TTestForm::Y + Label->Top(),
                                  Label->Width(), Label->Height());
    int n = 0;
    for (int y = 0; y < shot.Height(); ++y)
      for (int x = 0; x < shot.Width(); ++x) n += Near(shot.View().At(x, y), colour, 30);
    return n;
  }
  TTestForm* Form = nullptr;
  TQzLinkLabel* Label = nullptr;
};

TEST_F(LinkLabel, TheMouseOverItGivesTheOverColourAndAnUnderlineAndLeavingRestores) {
  EXPECT_GT(Label->Width(), 100);  // sized to its text
  EXPECT_GT(Pixels(0x0000FF), 20);
  EXPECT_EQ(Pixels(0xFF0000), 0);
  TDibSection normal = GrabScreen(TTestForm::X, TTestForm::Y, 300, 60);
  KeepScreenshot(normal, "link_label_normal");

  MoveMouse(TTestForm::X + Label->Left() + 10, TTestForm::Y + Label->Top() + 8);
  Pump(100);
  EXPECT_EQ(Label->Font().Color(), clRed);
  EXPECT_TRUE(Label->Font().Style() & fsUnderline);
  EXPECT_GT(Pixels(0xFF0000), 20);
  EXPECT_EQ(Pixels(0x0000FF), 0);
  TDibSection hover = GrabScreen(TTestForm::X, TTestForm::Y, 300, 60);
  KeepScreenshot(hover, "link_label_hover");

  MoveMouse(0, 0);
  // Leaving is noticed while messages are pumped, so the test waits for the state first and then
  // pumps on for the repaint before it counts pixels.
  EXPECT_TRUE(PumpUntil([&] { return !Label->Hovered(); }));
  Pump(60);
  EXPECT_EQ(Label->Font().Color(), clBlue);
  // Full equality, unlike the bit test above, shows that the underline went and the bold stayed.
  EXPECT_EQ(Label->Font().Style(), fsBold);
  EXPECT_GT(Pixels(0x0000FF), 20);
}

TEST_F(LinkLabel, ReadingNormalColorWhileHoveredChangesNothing) {
  Label->MouseEnter();
  EXPECT_EQ(Label->NormalColor(), clBlue);  // not the hover colour
  // The second read would expose a getter that changes the stored colour.
  EXPECT_EQ(Label->NormalColor(), clBlue);
  Label->MouseLeave();
  EXPECT_EQ(Label->Font().Color(), clBlue);
}

TEST_F(LinkLabel, SettingNormalColorWhileHoveredShowsAtOnceAndIsWhatLeaveRestores) {
  Label->MouseEnter();
  Label->SetNormalColor(clGreen);
  EXPECT_EQ(Label->Font().Color(), clGreen);
  Label->MouseLeave();
  EXPECT_EQ(Label->Font().Color(), clGreen);
}

TEST_F(LinkLabel, AFontColourSetAfterCreationIsTheNormalColourAndADesignedUnderlineGoes) {
  Label->Font().SetColor(clPurple);
  Label->Font().SetStyle(fsUnderline);
  Label->MouseEnter();
  Label->MouseEnter();  // a second, simulated enter does not record the hover colour
  Label->MouseLeave();
  EXPECT_EQ(Label->Font().Color(), clPurple);
  EXPECT_EQ(Label->Font().Style() & fsUnderline, 0u);
}

// A "browser" that writes the argument it was given into a file beside it.
struct TRecordingBrowser {
  TTempFolder Folder;
  // Script and Output are built from Folder, so Folder must be declared before them.
  const std::string Script = Folder.File("browser.cmd");
  const std::string Output = Folder.File("opened.txt");
  TRecordingBrowser() { WriteBytes(Script, "@echo %~1> \"" + Output + "\"\r\n"); }
  std::string Opened(int waitMs) const {
    for (int i = 0; i < waitMs / 20; ++i) {
      const std::string text = ReadBytes(Output);
      if (!text.empty()) return text;
      Sleep(20);
    }
    return {};
  }
};

TEST_F(LinkLabel, AClickOpensTheLinkOnlyWhenItIsAWebLink) {
  TRecordingBrowser browser;
  // Starts true, so the first refusal passes only if the handler ran.
  bool opened = true;
  Label->OnClick = [&](TObject* sender) {
    opened = OpenWebLink(static_cast<TQzLinkLabel*>(sender)->Caption(), browser.Script);
  };
  for (const char* refused : {"file:///C:/windows/notepad.exe", "C:\\windows\\notepad.exe",
                              "https://example.com/\" --flag \""}) {
    Label->SetCaption(refused);
    Label->Click();
    EXPECT_FALSE(opened) << refused;
  }
  // Nothing should arrive, so this waits the full 300 ms, 15 polls of 20 ms.
  EXPECT_EQ(browser.Opened(300), "");

  Label->SetCaption("https://example.com/a?b=1");
  MoveMouse(TTestForm::X + Label->Left() + 10, TTestForm::Y + Label->Top() + 8);
  Pump(60);
  LeftDown();
  Pump(30);
  LeftUp();
  Pump(60);
  EXPECT_TRUE(opened);
  const std::string text = browser.Opened(5000);
  // The script's echo ends its line with a line break, so only the text before it is compared.
  EXPECT_EQ(text.substr(0, text.find_first_of("\r\n")), "https://example.com/a?b=1");
}

}  // namespace
}  // namespace qv::test
