#pragma once
// The Edit view: the segment list of the transaction selected in the tree (one row per
// segment, its values laid out as EDI text), or the property rows of a selected file,
// interchange or group. An owner-drawn virtual list: rows are composed from the model when
// they are drawn, so a transaction of any size shows at once. Control segments are grey,
// segments with errors yellow on red; the value under the mouse is highlighted and described
// in a tooltip. The Find pane searches the rows' Data texts.
#include <memory>
#include <string>
#include <vector>

#include <wx/fdrepdlg.h>
#include <wx/vlbox.h>

#include "common/ui/small_controls.h"
#include "document/segment_rows.h"
#include "macros/macro_store.h"
#include "tools/search_target.h"
#include "views/segment_macros.h"
#include "views/segment_undo.h"
#include "views/ui/content_view.h"

class CEDIParseObject;
class CEDISeg;
class CEDITxn;

namespace tarn::ui {

class CListPrintHelper;
class IViewFrame;

constexpr int kEditViewMode = 1;

class CEDIListView : public wxVListBox, public CContentView, public ISearchTarget {
 public:
  // `frame` is the window the view talks to (may be null).
  CEDIListView(wxWindow* parent, CVeltraDoc* doc, IViewFrame* frame);
  ~CEDIListView() override;

  wxWindow* GetWindow() override { return this; }
  void OnUpdate(CDocView* sender, UpdateHint hint, const UpdatePayload& payload) override;

  // Shows the segments of a transaction; unless `force`, nothing changes when it is the one
  // shown already (and rows are shown).
  void FillSegments(CEDITxn* txn, bool force);
  // Shows the property rows of a file, interchange or group; null empties the list.
  void FillProperties(const CEDIParseObject* object);
  const CSegmentRows& GetRows() const { return m_rows; }
  CEDITxn* GetTransaction() const { return m_rows.GetTransaction(); }

  // Column 0 is sized to its widest text and title; column 1 takes the rest.
  void AutoSizeColumns();
  int GetColumnWidth(int column) const { return column == 0 ? m_col0 : m_col1; }
  int GetRowHeight() const { return m_rowHeight; }
  std::string GetColumnTitle(int column) const { return m_rows.GetColumnTitle(column); }

  // ---- selection ----
  std::vector<int> GetSelectedRows() const;
  void ClearSelection();
  // Selects and focuses a row and scrolls it into view.
  void SelectRow(int row);
  // The row at a client point; -1 when none.
  int RowFromPoint(const wxPoint& point) const;

  // ---- values under the mouse ----
  // The character of column 1 at a client point: -1 outside the text, and the right-half flag.
  int CharIndexFromPoint(const wxPoint& point, int row, bool* rightHalf) const;
  // The tooltip text at a client point; sets the hot value (row, start, length).
  std::string GetTooltipText(const wxPoint& point);
  int GetHotRow() const { return m_hotRow; }
  int GetHotStart() const { return m_hotStart; }
  int GetHotLength() const { return m_hotLength; }
  COurToolTip& GetToolTip() { return m_tooltip; }

  // ---- Tallvex macros ----
  // The macros of the application's store that apply to the shown transaction (none without a
  // store, a transaction or a macro that applies).
  void RebuildMacroMap();
  // Evaluates the map's macros for the rows shown (after a fill or an edit of the rows).
  void EvaluateMacroResults();
  // The map; null while none applies or when the store changed since it was built.
  const CTallvexMacroMap* GetMacroMap() const;
  // The values of a row that macros compute, when highlighting is on (checked when
  // validation is on).
  std::vector<MacroMark> GetMacroMarks(int row) const;
  // The macros' results, evaluated when the rows are filled or edited; painting only reads them.
  const CMacroResults& GetMacroResults() const { return m_macroResults; }
  // Runs every macro and writes the results; a run that is not quiet reports failures in one
  // message. The list is filled again afterwards. The message text (empty when none).
  std::string RunAllMacros(bool quiet);
  // The quiet run after Delete and after the segment editor's OK: every macro, when
  // "TallvexUpdate" is on; a change marks the document modified and the list is filled again.
  // Whether the macros ran.
  bool RunMacrosAfterEdit();
  // What the macros' write-backs tell (the undo of the list records them); empty by default.
  void SetMacroEditHook(MacroEditHook hook) { m_macroHook = std::move(hook); }

  // ---- Tallvex macro commands ----
  // Locates and keeps the value at a character of a row's Data text (or at a client point), the
  // value the macro commands work on, and gives the context menu's macro items for it: none
  // unless exactly one row is selected and Tallvex is on.
  std::vector<MacroMenuItem> PrepareMacroMenu(int row, int charIndex, bool rightHalf);
  std::vector<MacroMenuItem> PrepareMacroMenu(const wxPoint& point);
  // Manage (134): the manager for the shown transaction; Add/Edit (135): the manager on the
  // kept value's macro, or creating one for it; Remove (136); Execute (32875): the kept value's
  // macro; Execute All (32877): every macro, failures in one message.
  void ManageMacros();
  void AddEditMacro();
  void RemoveMacro();
  void ExecuteMacro();

  // ---- editing ----
  // Every edit is recorded for undo; the lists are forgotten when the document's structure
  // changes (update hints 1 and 2), since their rows and transactions may be gone.
  CUndoStack& GetUndoStack() { return m_undo; }
  // Delete: the selected rows (nothing when the first is row 0 or a control segment).
  bool CanDelete() const;
  void OnEditDelete();
  void OnEditUndo();
  void OnEditRedo();
  // Inserts a segment of a definition row after the selected row and opens the editor on it.
  void OnInsertSegment(int definitionRow);
  // The segment editor on the selected segment (the tree's property sheet when the list shows
  // no single segment); OnPropertiesAtMenuElement opens it at the value the menu was opened on.
  void OnProperties();
  void OnPropertiesAtMenuElement();
  void OnRowDoubleClick(const wxPoint& point);
  // Selects the rest of the loop occurrence that the selected row starts or lies in.
  void OnSelectSegmentGroup();
  // The value the editor shows first (element 0-based, component, repeat; -1 none).
  void SetEditorStart(int element, int component, int repeat);
  // Find Next, Replace or Replace All over the rows from the selection; the message it showed
  // (or, quiet, kept back) is GetLastMessage.
  FindReplaceOutcome FindReplace(const FindReplaceRequest& request);
  // The list's modeless find-and-replace dialog.
  bool ShowReplaceDialog() override;
  bool ListsTransactionSegments() const override {
    return m_rows.GetMode() == CSegmentRows::Mode::Segments && GetTransaction();
  }
  wxFindReplaceDialog* GetReplaceDialog() const { return m_replaceDialog; }
  const std::string& GetLastMessage() const { return m_lastMessage; }
  // The context menu's items at a client point (id 0: a separator), as OnContextMenu shows
  // them; the macro items are there when macros are on.
  struct MenuItem {
    int id = 0;
    std::string text;
  };
  std::vector<MenuItem> GetContextMenuItems(const wxPoint& point);
  // The value the context menu was opened on: its description and key name (the macro
  // commands look the macro up by them), element (0-based) and component.
  const std::string& GetMenuDescription() const { return m_menuDescription; }
  const std::string& GetMenuKeyName() const { return m_menuKeyName; }
  int GetMenuElement() const { return m_menuElement; }
  int GetMenuComponent() const { return m_menuComponent; }

  // ---- copying ----
  void CopySelectedRows();
  // Edit > Copy copies the selected rows.
  bool CanCopyToClipboard() const override { return !GetSelectedRows().empty(); }
  void CopyToClipboard() override { CopySelectedRows(); }
  void CopyAllRows();

  // ---- colours ----
  wxColour GetHighlightBackground() const { return m_highlightBg; }
  wxColour GetHighlightForeground() const { return m_highlightFg; }
  void ReadColours();
  // The colours a row is painted with (text, background) as it stands.
  void GetRowColours(int row, wxColour* text, wxColour* background) const;

  // ---- printing ----
  bool CanPrint() const override { return m_rows.GetRowCount() > 0; }
  void Print(bool preview, bool prompt) override;

  // ---- search ----
  SearchTargetType GetSearchType() const override { return SearchTargetType::SegmentList; }
  std::vector<std::string> GetResultColumns() const override;
  std::unique_ptr<ISearchRun> StartSearch(const CTextMatcher& matcher) override;
  bool ShowSearchResult(const SearchResultRow& row) override;

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;

 private:
  void SetRowCount(int rows);
  void OnMotion(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnFocus(wxFocusEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  // With one row selected whose segment has findings, the Errors pane selects that row's
  // line; the keys stay with the list.
  void ShowRowFinding();
  void BindEditing();
  // Enter, Del, Ctrl+Z and Ctrl+Y; true when the key was taken.
  bool HandleEditKey(const wxKeyEvent& event);
  void OnMacroCommand(wxCommandEvent& event);
  void OnUpdateMacroCommand(wxUpdateUIEvent& event);
  // Opens the macro manager, then builds the map again and refills.
  void RunMacroManager(const MacroManagerRequest& request);
  // Marks the document modified (and its tree to be refreshed) after a macro changed the transaction.
  void NoteMacroChange();
  // The kept value as the macro commands read it; ForgetMenuValue empties it.
  MacroValue MenuMacroValue() const;
  void ForgetMenuValue();
  void ClearHot(bool forget);
  // After the text of `row` changed: when it holds the hot value, the value under the pointer
  // is located again, so that its highlight has the width of the value as it is now.
  void RelocateHot(int row);
  void RefreshHotRow();
  const CEDIParseObject* ActiveNode() const;
  // The transaction whose segments are shown; null for property rows.
  CEDITxn* ShownTransaction() const;
  int TextLeft() const;
  IViewFrame* Frame() const { return m_frame; }
  // After a change of rows: the rows read again from the transaction, scroll position kept.
  void SyncRows();
  // After a change of one row's segment: checked again, drawn again, the tree told.
  void SetRowTexts(int row);
  void MarkModified();
  // After an edit of the shown transaction: its findings are made again, and the rows, the
  // tree's marks and the Errors pane show them.
  void RecheckAfterEdit();
  void Tell(const std::string& message, bool error);
  // The value at a client point: element (1-based, 0 the tag), component, repeat; false when none.
  bool ValueAtPoint(const wxPoint& point, int row, ValueLocation& at) const;
  void SelectRows(const std::vector<int>& rows);
  void OnMenuCommand(wxCommandEvent& event);
  void OnUpdateMenuCommand(wxUpdateUIEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  void OnFindDialog(wxFindDialogEvent& event);
  void ApplyUndo(bool redo);

  CSegmentRows m_rows;
  std::unique_ptr<CTallvexMacroMap> m_macroMap;
  std::string m_macroPrefix;
  const CTallvexMacroStore* m_macroStore = nullptr;  // the store the map was built from
  std::uint64_t m_macroStoreChanges = 0;             // and its change count then
  MacroEditHook m_macroHook;
  CMacroResults m_macroResults;
  mutable std::vector<bool> m_checked;  // rows whose segment was checked since the fill
  int m_col0 = 32;
  int m_col1 = 460;
  IViewFrame* m_frame;
  int m_rowHeight = 0;
  bool m_filling = false;
  int m_hotRow = -1;
  int m_hotStart = -1;
  int m_hotLength = -1;
  int m_tipCountdown = 0;
  wxColour m_highlightBg;
  wxColour m_highlightFg;
  COurToolTip m_tooltip;
  CUndoStack m_undo;
  int m_startElement = -1;
  int m_startComponent = -1;
  int m_startRepeat = -1;
  int m_menuElement = -1;
  int m_menuComponent = -1;
  std::string m_menuDescription;
  std::string m_menuKeyName;
  bool m_quickEntryRequest = false;
  wxFindReplaceData m_findData;
  wxFindReplaceDialog* m_replaceDialog = nullptr;
  std::string m_lastMessage;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace tarn::ui
