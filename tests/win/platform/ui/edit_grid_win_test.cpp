/*
 * Drives an editable grid through its child list view, with window messages and simulated mouse
 * input, and compares the grid's own cell values with what the list view holds. A shared fixture
 * builds a form with two rows and a button before each test, and its cell-edited handler logs
 * every saved edit as row:column:text. The tests open the in-place edit, close it with Enter,
 * Escape or a focus change, and then read both sides back.
 */
#include "platform/ui/edit_grid_win.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "platform/text/wide_win.h"
#include "platform/ui/std_controls_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class EditGrid : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    form = new TTestForm(App.get(), 460, 200);
    grid = new TEditGrid(form);
    grid->SetParent(form);
    grid->SetBounds(5, 5, 450, 150);
    // Only the middle column takes edits here: BeginEdit(0) on the first column, flagged true,
    // opens nothing.
    grid->SetColumns({{"Link", 165, true}, {"Başlık", 150, false}, {"Tarih", 120, true}});
    grid->AddRow({"https://i.test/a.png", "", "16.12.2026 10:00"});
    grid->AddRow({"https://i.test/b.png", "eski", "16.12.2026 11:00"});
    other = new TButton(form);
    other->SetParent(form);
    other->SetBounds(5, 165, 75, 25);
    grid->OnCellEdited = [this](int row, int column, const std::string& text) {
      edits.push_back(std::to_string(row) + ":" + std::to_string(column) + ":" + text);
    };
    form->Show();
    Pump(100);
  }
  // The list view is the first child of the grid's own window, so list view messages must be sent
  // here and not to grid->Handle().
  HWND List() const { return GetWindow(grid->Handle(), GW_CHILD); }
  std::string ListText(int row, int column) const {
    // Zeroed first, so a cell for which nothing is written reads as an empty string. The count of
    // 128 includes the terminator, which leaves room for 127 characters.
    wchar_t text[128] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(List(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return FromWide(text);
  }

  TTestForm* form = nullptr;
  TEditGrid* grid = nullptr;
  TButton* other = nullptr;
  std::vector<std::string> edits;
};

TEST_F(EditGrid, ShowsRowsInTheSystemListView) {
  ASSERT_NE(List(), nullptr);
  EXPECT_EQ(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(ListText(1, 1), "eski");
  EXPECT_EQ(ListText(0, 2), "16.12.2026 10:00");
  grid->SetColumnTitle(1, "Title");
  grid->SetRow(1);
  grid->DeleteRow(0);  // the current row moves up with its line
  EXPECT_EQ(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(grid->Cell(0, 1), "eski");
  EXPECT_EQ(grid->Row(), 0);
}

TEST_F(EditGrid, EnterKeepsEscapeDropsAndLeavingTheCellKeeps) {
  grid->SetRow(0);
  grid->BeginEdit(0);  // read-only column: no edit
  EXPECT_FALSE(grid->EditorActive());

  grid->BeginEdit(1);
  ASSERT_TRUE(grid->EditorActive());
  SetWindowTextW(grid->EditorHandle(), L"İlk başlık");
  // Sent straight to the edit window, so the key is handled before the call returns and the result
  // can be checked without pumping.
  SendMessageW(grid->EditorHandle(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(grid->EditorActive());
  EXPECT_EQ(grid->Cell(0, 1), "İlk başlık");
  EXPECT_EQ(ListText(0, 1), "İlk başlık");

  grid->SetRow(1);
  grid->BeginEdit(1);
  SetWindowTextW(grid->EditorHandle(), L"dropped");
  SendMessageW(grid->EditorHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(grid->Cell(1, 1), "eski");

  // Row 1 is still current, and its text is still "eski" because Escape saved nothing.
  grid->BeginEdit(1);
  SetWindowTextW(grid->EditorHandle(), L"yeni");
  other->SetFocus();  // the user tabs or clicks away
  Pump(50);
  EXPECT_FALSE(grid->EditorActive());
  EXPECT_EQ(grid->Cell(1, 1), "yeni");

  grid->BeginEdit(1);  // unchanged text: nothing to save
  SendMessageW(grid->EditorHandle(), WM_KEYDOWN, VK_RETURN, 0);
  // Four edits were closed but only two are logged: the one dropped with Escape and the one with
  // unchanged text do not call OnCellEdited.
  EXPECT_EQ(edits, (std::vector<std::string>{"0:1:İlk başlık", "1:1:yeni"}));
  Pump(50);  // the closed edits are destroyed once their handlers have returned
}

TEST_F(EditGrid, DoubleClickOnTheTitleCellOpensTheEditAndKeysReachTheHandler) {
  RECT cell{};
  // LVM_GETSUBITEMRECT takes its input in the rectangle it fills: top holds the column (1) and
  // left the part wanted, while wParam carries the row (1). The answer is in list view client
  // coordinates, hence the conversion to screen coordinates before the mouse moves.
  cell.top = 1;
  cell.left = LVIR_BOUNDS;
  SendMessageW(List(), LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell));
  POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  ClientToScreen(List(), &at);
  MoveMouse(at.x, at.y);
  for (int i = 0; i < 2; ++i) {
    LeftDown();
    LeftUp();
  }
  ASSERT_TRUE(PumpUntil([&] { return grid->EditorActive(); }));
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(GetFocus(), grid->EditorHandle());
  // Closes the edit the double click opened, so an active editor at the end can only come from F2.
  SendMessageW(grid->EditorHandle(), WM_KEYDOWN, VK_ESCAPE, 0);

  std::vector<uint16_t> keys;
  grid->OnGridKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
    keys.push_back(key);
    // The key comes by reference: zeroing it consumes Delete, and both rows are still there at the
    // end. F2 is passed on unchanged and opens the edit.
    if (key == VK_DELETE) key = 0;
  };
  SendMessageW(List(), WM_KEYDOWN, VK_DELETE, 0);
  SendMessageW(List(), WM_KEYDOWN, VK_F2, 0);  // F2 edits the current row's title
  EXPECT_EQ(keys, (std::vector<uint16_t>{VK_DELETE, VK_F2}));
  EXPECT_TRUE(grid->EditorActive());
  EXPECT_EQ(grid->RowCount(), 2);
}

}  // namespace
}  // namespace qv::test
