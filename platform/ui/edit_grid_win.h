#pragma once
// A grid of text rows on the system's list view (report view, column and row
// lines, resizable columns, one current row), whose editable columns are edited in
// place: double click or F2 opens an edit over the cell, Enter or leaving the cell
// keeps the text, Escape drops it. The list asks for the texts of the rows it shows,
// so that a grid of many rows costs no more to show than one of a few.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/controls_win.h"

namespace qv {

struct TGridColumn {
  std::string Title;
  int Width = 100;
  bool ReadOnly = true;
};

class TEditGrid : public TWinControl {
 public:
  explicit TEditGrid(TComponent* owner);
  ~TEditGrid() override;
  std::string ClassName() const override { return "TEditGrid"; }

  void SetColumns(std::vector<TGridColumn> columns);
  int ColumnCount() const { return int(FColumns.size()); }
  void SetColumnTitle(int column, const std::string& title);
  const TGridColumn& Column(int column) const { return FColumns.at(size_t(column)); }

  int RowCount() const { return int(FRowCount); }
  void AddRow(std::vector<std::string> cells);
  // All rows at once, row after row, ColumnCount() cells each, in place of the ones
  // there were; no row is current.
  void SetRows(std::vector<std::string> cells);
  void DeleteRow(int row);
  void Clear();
  const std::string& Cell(int row, int column) const;
  void SetCell(int row, int column, const std::string& text);

  // The current row, -1 when there is none.
  int Row() const { return FRow; }
  void SetRow(int row);

  // In-place editing of an editable column of the current row.
  bool EditorActive() const { return FEditor != nullptr; }
  void BeginEdit(int column);
  // Keeps (true) or drops the edited text; a kept text that differs goes to OnCellEdited.
  void EndEdit(bool keep);
  // The edit's window while one is open (tests type into it).
  HWND EditorHandle() const { return FEditor; }

  // After a cell's text was changed by editing (row, column, the new text).
  std::function<void(int row, int column, const std::string& text)> OnCellEdited;
  // A key on the grid itself; set `key` to 0 to swallow it.
  TKeyEvent OnGridKeyDown;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void BoundsChanged() override;
  void WndProc(TMessage& message) override;

 private:
  static LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR data);
  static LRESULT CALLBACK EditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR data);
  void CreateList();
  void FillList();
  void SetListCell(int row, int column);
  bool HandleNotify(NMHDR& header, LRESULT& result);
  // True when the key was one of the grid's own.
  bool ListKeyDown(WPARAM key);
  int FirstEditableColumn() const;

  std::vector<TGridColumn> FColumns;
  std::vector<std::string> FCells;  // row after row
  size_t FRowCount = 0;
  int FRow = -1;
  HWND FList = nullptr;
  HWND FEditor = nullptr;
  int FEditRow = -1;
  int FEditColumn = -1;
  bool FEnding = false;
  HFONT FFont = nullptr;  // the system's message font, not owned
};

}  // namespace qv
