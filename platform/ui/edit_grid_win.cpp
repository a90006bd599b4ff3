/*
 * Keeps every cell's text in one flat vector and runs a virtual list view that stores none of it:
 * the list sends LVN_GETDISPINFOW for what it draws and HandleNotify answers from the vector.
 * Changing data therefore means updating the vector, then telling the list its new count or which
 * row to redraw. A single edit window is laid over a cell by BeginEdit and taken away by EndEdit,
 * which most interactions funnel into. FEditor is non-null only while that edit is open, and
 * FEditRow and FEditColumn remember its cell apart from the current row.
 */
#include "platform/ui/edit_grid_win.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"

namespace qv {

namespace {

// Posted to the grid: the edit that was closed goes once its own handler has returned.
constexpr UINT WM_DESTROY_EDITOR = WM_APP + 0x31;

std::string EditorText(HWND hwnd) {
  // The extra character holds the terminator; GetWindowTextW returns the count without it, so
  // "abc" needs a buffer of 4 and ends as a string of 3.
  std::wstring text(size_t(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(hwnd, text.data(), int(text.size()))));
  return FromWide(text);
}

}  // namespace

TEditGrid::TEditGrid(TComponent* owner) : TWinControl(owner) {
  FWidth = 320;
  FHeight = 120;
  SetColor(clWindow);
}

TEditGrid::~TEditGrid() {
  // With FEditor null, EndEdit returns at once, so no text is kept and OnCellEdited is not called
  // from here on. The list's subclass carries a raw pointer to this grid, so it is taken off too.
  FEditor = nullptr;
  if (FList) RemoveWindowSubclass(FList, ListProc, 1);
}

void TEditGrid::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
}

// Columns and rows may be set before there is a window: they wait in the vectors, and FillList
// hands them to the new list.
void TEditGrid::HandleCreated() {
  CreateList();
  FillList();
}

void TEditGrid::CreateList() {
  FFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // LVS_OWNERDATA makes the list virtual: it knows a row count and asks for texts, so items are
  // never inserted one by one.
  FList = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                              LVS_SHOWSELALWAYS | LVS_OWNERDATA,
                          0, 0, Width(), Height(), Handle(), nullptr, GetModuleHandleW(nullptr),
                          nullptr);
  SendMessageW(FList, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  SendMessageW(FList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  SetWindowSubclass(FList, ListProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void TEditGrid::FillList() {
  if (!FList) return;
  SendMessageW(FList, LVM_DELETEALLITEMS, 0, 0);
  // Column 0 is deleted again and again, the rest moving down, until the message returns FALSE
  // because none is left.
  while (SendMessageW(FList, LVM_DELETECOLUMN, 0, 0)) {
  }
  for (size_t c = 0; c < FColumns.size(); ++c) {
    std::wstring title = ToWide(FColumns[c].Title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = FColumns[c].Width;
    column.pszText = title.data();
    SendMessageW(FList, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
  SendMessageW(FList, LVM_SETITEMCOUNT, FRowCount, 0);
  if (FRow >= 0) SetRow(FRow);
}

// The list has no copy of the text, so a redraw of the row is enough to make it ask again.
void TEditGrid::SetListCell(int row, int) {
  if (FList) SendMessageW(FList, LVM_REDRAWITEMS, WPARAM(row), LPARAM(row));
}

// Cells are kept by column position. With a new column count the flat vector is laid out afresh:
// going from 2 columns to 3, the cell at row 1, column 0 moves from index 2 to index 3. Added
// columns start empty and the cells of dropped ones are lost. The edit is closed first, while its
// row and column still fit the old layout.
void TEditGrid::SetColumns(std::vector<TGridColumn> columns) {
  EndEdit(false);
  if (columns.size() != FColumns.size()) {
    std::vector<std::string> cells(FRowCount * columns.size());
    const size_t kept = std::min(columns.size(), FColumns.size());
    for (size_t r = 0; r < FRowCount; ++r)
      for (size_t c = 0; c < kept; ++c)
        cells[r * columns.size() + c] = std::move(FCells[r * FColumns.size() + c]);
    FCells = std::move(cells);
  }
  FColumns = std::move(columns);
  FillList();
}

void TEditGrid::SetColumnTitle(int column, const std::string& title) {
  FColumns.at(size_t(column)).Title = title;
  if (!FList) return;
  std::wstring text = ToWide(title);
  LVCOLUMNW c{};
  // Only the text is in the mask, so a width the user has dragged stays.
  c.mask = LVCF_TEXT;
  c.pszText = text.data();
  SendMessageW(FList, LVM_SETCOLUMNW, WPARAM(column), reinterpret_cast<LPARAM>(&c));
}

void TEditGrid::AddRow(std::vector<std::string> cells) {
  // A short row is padded with empty cells and a long one cut, which keeps FCells at exactly
  // FRowCount * FColumns.size() entries, as the index arithmetic everywhere requires.
  cells.resize(FColumns.size());
  FCells.insert(FCells.end(), std::make_move_iterator(cells.begin()),
                std::make_move_iterator(cells.end()));
  ++FRowCount;
  if (FList) SendMessageW(FList, LVM_SETITEMCOUNT, FRowCount, LVSICF_NOSCROLL);
}

void TEditGrid::SetRows(std::vector<std::string> cells) {
  EndEdit(false);
  // Rounds up, so an incomplete last row still counts: 7 cells in 3 columns give (7 + 2) / 3 = 3
  // rows, and the resize pads the vector to 9. Without columns there are no rows and the cells are
  // dropped.
  FRowCount = FColumns.empty() ? 0 : (cells.size() + FColumns.size() - 1) / FColumns.size();
  cells.resize(FRowCount * FColumns.size());
  FCells = std::move(cells);
  FRow = -1;
  if (!FList) return;
  SendMessageW(FList, LVM_DELETEALLITEMS, 0, 0);
  SendMessageW(FList, LVM_SETITEMCOUNT, FRowCount, 0);
}

void TEditGrid::DeleteRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  // The edit must go before the erase, since FEditRow would name another row afterwards.
  EndEdit(false);
  const auto first = FCells.begin() + ptrdiff_t(size_t(row) * FColumns.size());
  FCells.erase(first, first + ptrdiff_t(FColumns.size()));
  --FRowCount;
  if (FList) SendMessageW(FList, LVM_DELETEITEM, WPARAM(row), 0);
  // When the last row was current and is deleted, the one above becomes current; deleting the only
  // row leaves -1.
  if (FRow >= RowCount()) FRow = RowCount() - 1;
  if (FRow >= 0) SetRow(FRow);
}

void TEditGrid::Clear() {
  EndEdit(false);
  FCells.clear();
  FRowCount = 0;
  FRow = -1;
  if (FList) SendMessageW(FList, LVM_DELETEALLITEMS, 0, 0);
}

const std::string& TEditGrid::Cell(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
    throw std::out_of_range("TEditGrid::Cell");
  return FCells[size_t(row) * FColumns.size() + size_t(column)];
}

void TEditGrid::SetCell(int row, int column, const std::string& text) {
  Cell(row, column);  // throws for a cell that is not there
  FCells[size_t(row) * FColumns.size() + size_t(column)] = text;
  SetListCell(row, column);
}

// Ignores a row out of range; -1 is accepted and changes only FRow. Selecting in the list comes
// back as LVN_ITEMCHANGED, which stores the same row again, so the two stay in step.
void TEditGrid::SetRow(int row) {
  if (row < -1 || row >= RowCount()) return;
  FRow = row;
  if (!FList || row < 0) return;
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(FList, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
  SendMessageW(FList, LVM_ENSUREVISIBLE, WPARAM(row), FALSE);
}

int TEditGrid::FirstEditableColumn() const {
  for (int c = 0; c < ColumnCount(); ++c)
    if (!FColumns[size_t(c)].ReadOnly) return c;
  return -1;
}

// Opens the edit over a cell of the current row, so callers set the row first. It does nothing for
// a read-only or absent column, including the -1 that FirstEditableColumn returns when none is
// editable.
void TEditGrid::BeginEdit(int column) {
  if (!FList || FRow < 0 || column < 0 || column >= ColumnCount() ||
      FColumns[size_t(column)].ReadOnly || !Enabled())
    return;
  EndEdit(true);
  // Scrolling has to come before measuring, because the cell's rectangle is in the list's client
  // coordinates.
  SendMessageW(FList, LVM_ENSUREVISIBLE, WPARAM(FRow), FALSE);
  RECT cell{};
  // LVM_GETSUBITEMRECT reads its input from the rectangle it fills: the column in top, the wanted
  // part in left.
  cell.top = column;
  cell.left = LVIR_BOUNDS;
  SendMessageW(FList, LVM_GETSUBITEMRECT, WPARAM(FRow), reinterpret_cast<LPARAM>(&cell));
  if (column == 0) {
    // Item 0's bounds span the whole row: take the first column's width.
    cell.right = cell.left + int(SendMessageW(FList, LVM_GETCOLUMNWIDTH, 0, 0));
  }
  FEditRow = FRow;
  FEditColumn = column;
  FEditor = CreateWindowExW(0, L"EDIT", ToWide(Cell(FRow, column)).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left, cell.top,
                            cell.right - cell.left, cell.bottom - cell.top + 1, FList, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  SendMessageW(FEditor, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  // The subclass is in place before the edit gets the focus, so that its first key and its loss of
  // focus already reach EditorProc.
  SetWindowSubclass(FEditor, EditorProc, 1, reinterpret_cast<DWORD_PTR>(this));
  SendMessageW(FEditor, EM_SETSEL, 0, -1);
  ::SetFocus(FEditor);
}

// Closes the edit and, if asked, stores its text. Hiding the window and moving the focus can send
// messages that lead back here; the cleared FEditor, FEnding and the removed subclass each stop a
// second pass. OnCellEdited runs last, when the grid is consistent again, so a handler may open
// another edit.
void TEditGrid::EndEdit(bool keep) {
  if (!FEditor || FEnding) return;
  FEnding = true;
  HWND editor = FEditor;
  FEditor = nullptr;
  const std::string text = EditorText(editor);
  // Asked before hiding. If the focus has already gone elsewhere, it is not pulled back to the
  // list.
  const bool hadFocus = GetFocus() == editor;
  RemoveWindowSubclass(editor, EditorProc, 1);
  ShowWindow(editor, SW_HIDE);
  // EndEdit is often called from EditorProc, which still passes the message on to this window
  // afterwards, so it is destroyed by a posted message and not here.
  PostMessageW(Handle(), WM_DESTROY_EDITOR, reinterpret_cast<WPARAM>(editor), 0);
  if (hadFocus) ::SetFocus(FList);
  FEnding = false;
  const int row = FEditRow, column = FEditColumn;
  if (!keep || row < 0 || row >= RowCount() || Cell(row, column) == text) return;
  SetCell(row, column, text);
  if (OnCellEdited) OnCellEdited(row, column, text);
}

void TEditGrid::BoundsChanged() {
  if (FList) MoveWindow(FList, 0, 0, Width(), Height(), TRUE);
}

bool TEditGrid::HandleNotify(NMHDR& header, LRESULT& result) {
  if (header.hwndFrom != FList) return false;
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(header).item;
      if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        const bool known = item.iItem >= 0 && item.iItem < RowCount() && item.iSubItem >= 0 &&
                           item.iSubItem < ColumnCount();
        const std::wstring text = known ? ToWide(Cell(item.iItem, item.iSubItem)) : std::wstring();
        // One character of the list's buffer is left for the terminator: with cchTextMax 260, at
        // most 259 are copied and longer text is cut. A cell outside the grid shows as empty.
        const size_t length = std::min(text.size(), size_t(item.cchTextMax) - 1);
        text.copy(item.pszText, length);
        item.pszText[length] = L'\0';
      }
      break;
    }
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      // Item -1: a change of every row at once (none selected, say).
      if (change.iItem >= 0 && (change.uChanged & LVIF_STATE) &&
          (change.uNewState & LVIS_SELECTED)) {
        // Selecting another row keeps the open edit's text, which goes to FEditRow and not to the
        // newly selected row. Deselection is not handled, so FRow stays when the list has no
        // selection.
        if (FEditor && change.iItem != FEditRow) EndEdit(true);
        FRow = change.iItem;
      }
      break;
    }
    case NM_DBLCLK: {
      const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
      LVHITTESTINFO hit{};
      hit.pt = activate.ptAction;
      // Finds the column from the click's position; the row is made current first because
      // BeginEdit works on FRow.
      if (SendMessageW(FList, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) >= 0 &&
          hit.iItem >= 0) {
        SetRow(hit.iItem);
        BeginEdit(hit.iSubItem);
      }
      break;
    }
    case NM_CLICK:
      EndEdit(true);
      break;
    default:
      break;
  }
  result = 0;
  return true;
}

bool TEditGrid::ListKeyDown(WPARAM key) {
  uint16_t k = uint16_t(key);
  // The handler gets a copy of the key. Zero swallows it; another value steers the checks below,
  // but a key not handled here reaches the list with its original code.
  if (OnGridKeyDown) OnGridKeyDown(this, k, KeyboardShiftState());
  if (k == 0) return true;
  if (k == VK_F2) {
    BeginEdit(FirstEditableColumn());
    return true;
  }
  // The list is a system window of its own: Tab, Enter and Escape go to the dialog.
  if (k == VK_TAB || k == VK_RETURN || k == VK_ESCAPE)
    return TopLevelControl()->DialogKey(k, KeyboardShiftState());
  return false;
}

void TEditGrid::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_NOTIFY:
      if (HandleNotify(*reinterpret_cast<NMHDR*>(message.LParam), message.Result)) return;
      break;
    case WM_DESTROY_EDITOR:
      DestroyWindow(reinterpret_cast<HWND>(message.WParam));
      return;
    case WM_SETFOCUS:
      // The grid's own window shows nothing to type into, so the focus is handed on to the list.
      if (FList) ::SetFocus(FList);
      return;
    default:
      break;
  }
  TWinControl::WndProc(message);
}

LRESULT CALLBACK TEditGrid::ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR data) {
  auto* grid = reinterpret_cast<TEditGrid*>(data);
  // An exception must not travel through the system's window dispatch, so it is caught in the
  // callback.
  try {
    if (msg == WM_KEYDOWN && grid->ListKeyDown(wParam)) return 0;
    if ((msg == WM_VSCROLL || msg == WM_HSCROLL || msg == WM_MOUSEWHEEL) && grid->FEditor)
      grid->EndEdit(true);  // the edit would stay where the cell was
  } catch (...) {
    HandleCallbackException();
    return 0;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK TEditGrid::EditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data) {
  auto* grid = reinterpret_cast<TEditGrid*>(data);
  try {
    switch (msg) {
      case WM_GETDLGCODE:
        // Enter and Escape belong to the edit, not to the dialog's default buttons.
        return DLGC_WANTALLKEYS | DefSubclassProc(hwnd, msg, wParam, lParam);
      case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
          // Enter keeps the text, Escape drops it. The focus returns to the list through EndEdit.
          grid->EndEdit(wParam == VK_RETURN);
          return 0;
        }
        break;
      case WM_CHAR:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;  // no beep
        break;
      case WM_KILLFOCUS:
        grid->EndEdit(true);  // leaving the cell keeps the text
        break;
      default:
        break;
    }
  } catch (...) {
    HandleCallbackException();
    return 0;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace qv
