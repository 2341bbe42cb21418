#pragma once
// Editing the segments of a transaction by row, with undo and redo, without a window. Rows are
// the positions of the segments in the transaction's list (the segment list shows one row per
// segment). An action remembers its transaction, the rows it touched and stand-alone copies of
// the segments as they were; applying it restores them and leaves its inverse on the other list.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CEDISeg;
class CEDITxn;

namespace tarn {

// ---- rows of a transaction ----
// The segment at a row; null outside the list.
CEDISeg* SegmentAtRow(const CEDITxn& txn, int row);
// A stand-alone copy of a segment (tag, values, binary flags, definition and row), in no list.
std::unique_ptr<CEDISeg> CopySegment(const CEDISeg& segment);
// Takes the segment of a row out of its transaction (its record goes back to the pool) and
// returns its copy; null when there is no such row.
std::unique_ptr<CEDISeg> DeleteSegmentRow(CEDITxn& txn, int row);
// A new segment of the transaction with the copy's content, put at `row` (after the segment of
// row - 1, first for row 0); null when the row lies past the end.
CEDISeg* InsertSegmentCopy(CEDITxn& txn, int row, const CEDISeg& copy);
// Puts the content of `from` into the segment, which keeps its place in the list.
void ReplaceSegmentContent(CEDISeg& segment, const CEDISeg& from);
// X12: when the last segment is SE, SE01 becomes the transaction's segment count. True when
// the value changed. In every standard, a trailer count read from the file becomes the count.
bool UpdateTrailerCount(CEDITxn& txn);
// The rows in the unbroken run around a row (itself included) whose segments have its table key.
int CountSameKeyRun(const CEDITxn& txn, int row);

// ---- undo ----
enum class UndoType : int { Delete = 1, Add = 2, Change = 3 };

class CUndoAction {
 public:
  CUndoAction(UndoType type, CEDITxn* txn);
  ~CUndoAction();  // deletes the copies
  CUndoAction(const CUndoAction&) = delete;
  CUndoAction& operator=(const CUndoAction&) = delete;
  UndoType GetType() const { return m_type; }
  CEDITxn* GetTransaction() const { return m_txn; }
  const std::vector<int>& GetPositions() const { return m_positions; }
  // One copy per position for delete and change actions; none for add actions.
  void Add(std::unique_ptr<CEDISeg> copy, int position);

 private:
  friend class CUndoStack;
  UndoType m_type;
  CEDITxn* m_txn;
  std::vector<int> m_positions;
  std::vector<std::unique_ptr<CEDISeg>> m_copies;
};

// What applying an action did: the transaction it belongs to and the rows to select.
struct UndoResult {
  bool applied = false;
  CEDITxn* txn = nullptr;
  std::vector<int> selectRows;
  bool structure = false;  // rows were added or removed (not only changed)
};

class CUndoStack {
 public:
  static constexpr std::size_t kMaxActions = 100;

  // Makes an action at the head of the undo list (after emptying the redo list when
  // `emptyRedo`) or of the redo list; the oldest action of a list past 100 is dropped.
  CUndoAction* AddAction(UndoType type, CEDITxn* txn, bool ontoRedo, bool emptyRedo);
  // Records a row (and for delete and change actions its copy) in the head action of a list.
  void AddToHeadAction(std::unique_ptr<CEDISeg> copy, int position, bool redo);
  std::unique_ptr<CUndoAction> RemoveHead(bool redo);
  // Undoes (redo false) or redoes the head action; its inverse goes onto the other list. Not
  // applied on an empty list.
  UndoResult Apply(bool redo);

  const CUndoAction* Head(bool redo) const;
  std::size_t Size(bool redo) const { return (redo ? m_redo : m_undo).size(); }
  bool CanUndo() const { return !m_undo.empty(); }
  bool CanRedo() const { return !m_redo.empty(); }
  // Forgets every action (the transactions they name may be gone).
  void Clear();

 private:
  using List = std::deque<std::unique_ptr<CUndoAction>>;
  List& ListOf(bool redo) { return redo ? m_redo : m_undo; }
  void Push(std::unique_ptr<CUndoAction> action, bool redo);
  List m_undo;  // newest first
  List m_redo;
};

// ---- inserting ----
// A segment the definition allows after a row: command id 2000 + `definitionRow`.
struct InsertChoice {
  int definitionRow = -1;
  std::string label;  // "Insert B.REF", "Insert B.N1 [Loop] "
};
constexpr int kInsertCommandFirst = 2000;
constexpr int kInsertCommandLast = 2500;
// The segments that may be inserted after a row, in the definition's order, with the loop and
// maximum-use rules applied; none without a definition or for a segment without a row.
std::vector<InsertChoice> GetInsertChoices(const CEDITxn& txn, int row);
// Creates the segment of a definition row and puts it after `row`: its row (row + 1), or -1.
int InsertDefinitionRow(CEDITxn& txn, int row, int definitionRow);

// ---- find and replace ----
struct FindReplaceRequest {
  std::string find;
  std::string replace;
  bool matchCase = false;
  bool replaceOne = false;  // Replace
  bool replaceAll = false;  // Replace All
};
struct FindReplaceOutcome {
  bool refused = false;  // empty find text, or a delimiter in either text
  bool delimiterRefused = false;
  int hitRow = -1;      // the first hit (Find Next, Replace)
  int lastHitRow = -1;  // the last hit (Replace All)
  int replacements = 0;
  std::vector<int> changedRows;
};
// Searches the components (first repeat) of each row from the start row: Find Next starts after
// the selected row, Replace at it, Replace All and a search without selection (-1) at row 0.
// Replacements are recorded in one change action of `undo` (none when nothing was replaced).
FindReplaceOutcome FindReplaceInRows(CEDITxn& txn, const FindReplaceRequest& request, int selectedRow,
                                     CUndoStack* undo);

}  // namespace tarn
