/*
 * Edits a transaction's segment list by row number and keeps the means to take the edits back.
 * Rows are 0-based positions in the linked list, found by walking it, so a row number holds only
 * until a segment before it is inserted or deleted. Two stacks hold actions of rows and segment
 * copies; applying the head of one performs the opposite edit and pushes what reverses that onto
 * the other. Find and replace records its own actions here, while the row insert and delete
 * helpers record nothing, so their callers must. The insert choices come from the transaction's
 * definition, narrowed by the segments around the selected row.
 */
#include "views/segment_undo.h"

#include <algorithm>
#include <cctype>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"

namespace tarn {

namespace {

// Works byte for byte, so the result has the length of the input and an offset found in it is
// valid in the original text. The cast to unsigned char matters: std::toupper is undefined for a
// negative char.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The part of a row path before its last ".".
std::string PathPrefix(const std::string& path) {
  // "D.PO1.PO1" gives "D.PO1"; a path without a dot gives an empty prefix.
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(0, dot);
}

// A null and an empty loop identifier both mean that the row starts no loop.
bool StartsLoop(const CEDIDictTxn& def, int row) {
  const char* id = def.GetRowLoopId(row);
  return id && *id;
}

// A maximum use of 0 or less reads as no limit.
bool RunFull(int run, int maxUse) { return maxUse > 0 && run >= maxUse; }

}  // namespace

// ---- rows of a transaction ----------------------------------------------------------------------

CEDISeg* SegmentAtRow(const CEDITxn& txn, int row) {
  // A row past the end runs off the list and gives null, as a negative one does. Each call walks
  // from the first segment.
  if (row < 0) return nullptr;
  CEDISeg* seg = txn.GetFirstSegment();
  for (int i = 0; seg && i < row; ++i) seg = seg->GetNext();
  return seg;
}

std::unique_ptr<CEDISeg> CopySegment(const CEDISeg& segment) {
  auto copy = std::make_unique<CEDISeg>(segment.GetTag());
  copy->CopyFrom(segment);
  return copy;
}

// The copy is taken before the deletion and handed to the caller, who can store it for undo; null
// means that there was no such row and nothing changed.
std::unique_ptr<CEDISeg> DeleteSegmentRow(CEDITxn& txn, int row) {
  CEDISeg* seg = SegmentAtRow(txn, row);
  if (!seg) return nullptr;
  auto copy = CopySegment(*seg);
  txn.DeleteSegment(seg);
  return copy;
}

CEDISeg* InsertSegmentCopy(CEDITxn& txn, int row, const CEDISeg& copy) {
  // A row equal to the segment count is allowed and appends; row 0 has no predecessor, so null is
  // passed as the segment to insert after.
  if (row < 0 || row > txn.GetSegmentCount()) return nullptr;
  CEDISeg* after = row == 0 ? nullptr : SegmentAtRow(txn, row - 1);
  CEDISeg* seg = txn.NewSegment(copy.GetTag());
  if (!seg) return nullptr;
  seg->CopyFrom(copy);
  txn.InsertSegment(seg, after);
  return seg;
}

// The segment object itself is kept, so pointers to it and its neighbours' links stay valid while
// its values change.
void ReplaceSegmentContent(CEDISeg& segment, const CEDISeg& from) {
  // The copy takes no links: the segment stays where it is in its list.
  CEDISeg* next = segment.GetNext();
  CEDISeg* prev = segment.GetPrev();
  segment.CopyFrom(from);
  segment.SetNext(next);
  segment.SetPrev(prev);
}

// True only when the SE segment's text was rewritten; a change of the stored count property alone
// still returns false.
bool UpdateTrailerCount(CEDITxn& txn) {
  // The count read from the trailer is the count the trailer now holds: the writer writes the
  // model's, and a check of the edited transaction (its acknowledgement) reads this one.
  if (txn.GetTrailerSegmentCount() >= 0 && txn.GetTrailerSegmentCount() != txn.GetSegmentCount())
    txn.SetProperty(EDIKey::kTrailerCount, std::to_string(txn.GetSegmentCount()));
  CEDISeg* last = txn.GetLastSegment();
  if (txn.GetStandard() != EDIStandard::X12 || !last || std::string_view(last->GetTag()) != "SE")
    return false;
  // Element 0 is SE01. It is written only when the text differs, so a correct trailer is left
  // alone.
  const std::string count = std::to_string(txn.GetSegmentCount());
  if (last->GetElement(0) == count) return false;
  last->SetElement(0, count);
  return true;
}

// Counts neighbours in both directions by table key, not by tag. With keys A, B, B, B, C, rows 1,
// 2 and 3 each give 3; a row that does not exist gives 0.
int CountSameKeyRun(const CEDITxn& txn, int row) {
  const CEDISeg* seg = SegmentAtRow(txn, row);
  if (!seg) return 0;
  const std::string key = seg->GetTableKey();
  int run = 1;
  for (const CEDISeg* s = seg->GetPrev(); s && s->GetTableKey() == key; s = s->GetPrev()) ++run;
  for (const CEDISeg* s = seg->GetNext(); s && s->GetTableKey() == key; s = s->GetNext()) ++run;
  return run;
}

// ---- undo ------------------------------------------------------------------------------------------

CUndoAction::CUndoAction(UndoType type, CEDITxn* txn) : m_type(type), m_txn(txn) {}
CUndoAction::~CUndoAction() = default;

// Copies and positions are paired by index, so a Delete or Change needs a copy with every
// position. An Add keeps rows only, because undoing it takes the copies from the live segments.
void CUndoAction::Add(std::unique_ptr<CEDISeg> copy, int position) {
  m_positions.push_back(position);
  if (m_type != UndoType::Add && copy) m_copies.push_back(std::move(copy));
}

// The newest action is at the front, so going over kMaxActions drops the oldest.
void CUndoStack::Push(std::unique_ptr<CUndoAction> action, bool redo) {
  List& list = ListOf(redo);
  list.push_front(std::move(action));
  while (list.size() > kMaxActions) list.pop_back();
}

// The stack owns the action; the returned pointer is good only while the action stays on it. A
// fresh edit passes emptyRedo, since the rows held by redo actions no longer fit the edited list.
CUndoAction* CUndoStack::AddAction(UndoType type, CEDITxn* txn, bool ontoRedo, bool emptyRedo) {
  if (!ontoRedo && emptyRedo) m_redo.clear();
  auto action = std::make_unique<CUndoAction>(type, txn);
  CUndoAction* made = action.get();
  Push(std::move(action), ontoRedo);
  return made;
}

void CUndoStack::AddToHeadAction(std::unique_ptr<CEDISeg> copy, int position, bool redo) {
  List& list = ListOf(redo);
  if (!list.empty()) list.front()->Add(std::move(copy), position);
}

std::unique_ptr<CUndoAction> CUndoStack::RemoveHead(bool redo) {
  List& list = ListOf(redo);
  if (list.empty()) return nullptr;
  std::unique_ptr<CUndoAction> head = std::move(list.front());
  list.pop_front();
  return head;
}

const CUndoAction* CUndoStack::Head(bool redo) const {
  const List& list = redo ? m_redo : m_undo;
  return list.empty() ? nullptr : list.front().get();
}

// Actions hold raw transaction pointers and row numbers, so they must go before a recorded
// transaction is destroyed or its rows are rearranged without being recorded.
void CUndoStack::Clear() {
  m_undo.clear();
  m_redo.clear();
}

UndoResult CUndoStack::Apply(bool redo) {
  UndoResult result;
  // The action leaves its stack first; one without a transaction is dropped and the result reports
  // nothing applied.
  std::unique_ptr<CUndoAction> action = RemoveHead(redo);
  if (!action || !action->m_txn) return result;
  CEDITxn& txn = *action->m_txn;
  result.applied = true;
  result.txn = &txn;
  const bool other = !redo;
  switch (action->m_type) {
    case UndoType::Delete: {
      // The deleted segments come back at their rows, in the order they were recorded.
      for (std::size_t i = 0; i < action->m_copies.size() && i < action->m_positions.size(); ++i) {
        if (InsertSegmentCopy(txn, action->m_positions[i], *action->m_copies[i]))
          result.selectRows.push_back(action->m_positions[i]);
      }
      UpdateTrailerCount(txn);
      // The same object turns into its opposite: an Add that lists just the rows really inserted,
      // which the next Apply deletes again.
      action->m_copies.clear();
      action->m_type = UndoType::Add;
      action->m_positions = result.selectRows;
      result.structure = true;
      Push(std::move(action), other);
      break;
    }
    // A new Delete action on the other stack collects the removed segments. It is made without
    // emptying redo, because during a redo the remaining redo actions must survive.
    case UndoType::Add: {
      // Each earlier deletion moved the later rows up by one.
      AddAction(UndoType::Delete, &txn, other, false);
      int removed = 0;
      for (int position : action->m_positions) {
        // Rows must be in ascending order: for 3 and 4, row 3 goes first and the second segment is
        // then found at 4 - 1 = 3. The unshifted row is what gets recorded, so inserting in the
        // same order restores both places.
        auto copy = DeleteSegmentRow(txn, position - removed);
        if (!copy) continue;
        AddToHeadAction(std::move(copy), position, other);
        ++removed;
      }
      UpdateTrailerCount(txn);
      result.structure = true;
      break;
    }
    case UndoType::Change: {
      // Applied newest first, so a value changed twice (two replacements in one component)
      // ends as it was before the first; the order is turned round for the way back.
      for (std::size_t k = action->m_positions.size(); k-- > 0;) {
        if (k >= action->m_copies.size()) continue;
        CEDISeg* seg = SegmentAtRow(txn, action->m_positions[k]);
        if (!seg) continue;
        std::unique_ptr<CEDISeg> now = CopySegment(*seg);
        ReplaceSegmentContent(*seg, *action->m_copies[k]);
        // The slot now holds the content just replaced, so one action serves both directions. For
        // A changed to B and then C, the copies are A, B; undo ends at A and leaves B, C, which
        // reversed to C, B makes redo pass through B and end at C.
        action->m_copies[k] = std::move(now);
        // A row changed several times is selected once.
        if (std::find(result.selectRows.begin(), result.selectRows.end(), action->m_positions[k]) ==
            result.selectRows.end())
          result.selectRows.push_back(action->m_positions[k]);
      }
      std::reverse(action->m_positions.begin(), action->m_positions.end());
      std::reverse(action->m_copies.begin(), action->m_copies.end());
      std::sort(result.selectRows.begin(), result.selectRows.end());
      Push(std::move(action), other);
      break;
    }
  }
  return result;
}

// ---- inserting ------------------------------------------------------------------------------------

std::vector<InsertChoice> GetInsertChoices(const CEDITxn& txn, int row) {
  std::vector<InsertChoice> choices;
  const CEDIDictTxn* def = DefinitionOf(txn);
  const CEDISeg* selected = SegmentAtRow(txn, row);
  if (!def || !selected) return choices;
  const int selectedRow = selected->GetRowIndex();
  if (selectedRow < 0 || selectedRow >= def->GetRowCount()) return choices;
  std::vector<int> candidates;
  txn.GetInsertableSegments(selected, candidates);
  const std::string selectedPrefix = PathPrefix(def->GetRowPath(selectedRow));

  // The segment after the selected one, when it has a definition row.
  const CEDISeg* next = selected->GetNext();
  // -1 stands for no next segment or one without a definition row; the loop checks below are then
  // skipped.
  const int nextRow = next ? next->GetRowIndex() : -1;
  bool nextLoop = false;
  int nextLevel = -1, nextEnclosing = -1;
  std::string nextPrefix;
  if (nextRow >= 0 && nextRow < def->GetRowCount()) {
    nextPrefix = PathPrefix(def->GetRowPath(nextRow));
    nextLoop = StartsLoop(*def, nextRow);
    nextLevel = def->GetRowLevel(nextRow);
    nextEnclosing = def->GetRowParentLoop(nextRow);
  }

  bool first = true;
  for (int candidate : candidates) {
    if (candidate < 0 || candidate >= def->GetRowCount()) continue;
    const bool isFirst = first;
    first = false;
    const bool loop = StartsLoop(*def, candidate);
    const int enclosing = def->GetRowParentLoop(candidate);
    const std::string& path = def->GetRowPath(candidate);
    const std::string prefix = PathPrefix(path);
    // These tests break instead of continue: the first candidate that fails one ends the list, so
    // the order in which the transaction returns candidates matters.
    if (nextEnclosing >= 0) {
      // Past these the following segment's loop would be broken: the list ends here.
      if (enclosing == nextEnclosing) {
        if (loop && def->GetRowLoopRepeat(candidate) == 1) break;
        if (!loop && RunFull(CountSameKeyRun(txn, row + 1), def->GetRowMaxUse(candidate))) break;
      }
      if (nextLoop && enclosing > nextEnclosing && prefix != selectedPrefix) break;
      if (!nextLoop && enclosing > nextEnclosing &&
          !(def->GetRowLevel(candidate) > nextLevel && prefix == nextPrefix))
        break;
    }
    // The selected row's own usage is offered again only while there is room: with a maximum use
    // of 3, a run of 2 still allows it and a run of 3 does not.
    if (candidate == selectedRow) {
      if (loop && def->GetRowLoopRepeat(candidate) == 1) continue;
      if (!loop && RunFull(CountSameKeyRun(txn, row), def->GetRowMaxUse(candidate))) continue;
    }
    if (path == "T.SE" || path == "B.SE") continue;
    // Catches another usage with the selected segment's path, which the row comparison above
    // misses; it applies to the first in-range candidate only.
    if (isFirst && !loop && path == selected->GetTableKey() && def->GetRowMaxUse(candidate) == 1) continue;
    // Keeps the definition row within the span of the insert command ids.
    if (candidate > kInsertCommandLast - kInsertCommandFirst) continue;
    InsertChoice choice;
    choice.definitionRow = candidate;
    choice.label = "Insert " + (loop ? prefix + " [Loop] " : path);
    choices.push_back(std::move(choice));
  }
  // Usages of one segment in one loop (a guide's dates, references, amounts) read alike: each
  // such entry is told apart by its usage's name.
  std::vector<std::string> labels;
  // The labels are copied before any is extended. Counting in the live list would leave the last
  // of several equal labels looking unique and without its title.
  for (const InsertChoice& c : choices) labels.push_back(c.label);
  for (InsertChoice& c : choices) {
    const std::string title = def->GetRowTitle(c.definitionRow);
    if (!title.empty() && std::count(labels.begin(), labels.end(), c.label) > 1) c.label += " - " + title;
  }
  return choices;
}

// Returns the new segment's row, directly below the given one, or -1 with nothing inserted.
int InsertDefinitionRow(CEDITxn& txn, int row, int definitionRow) {
  const CEDIDictTxn* def = DefinitionOf(txn);
  CEDISeg* after = SegmentAtRow(txn, row);
  if (!def || !after || definitionRow < 0 || definitionRow >= def->GetRowCount()) return -1;
  CEDISeg* made = txn.CreateSegment(def->GetRowPath(definitionRow), &SegmentBinder());
  if (!made) return -1;
  // The usage picked, not the first of its path: the editor that opens on it reads its codes.
  made->SetRowIndex(definitionRow);
  txn.InsertSegment(made, after);
  return row + 1;
}

// ---- find and replace -------------------------------------------------------------------------

FindReplaceOutcome FindReplaceInRows(CEDITxn& txn, const FindReplaceRequest& request, int selectedRow,
                                     CUndoStack* undo) {
  FindReplaceOutcome out;
  if (request.find.empty()) {
    out.refused = true;
    return out;
  }
  // A delimiter inside a value would split it when the text is read again, so both the search and
  // the replacement text are refused before anything is touched.
  if (const CEDIDelimiters* d = txn.GetDelimiters()) {
    for (const std::string* text : {&request.find, &request.replace}) {
      if (text->find(d->element) != std::string::npos || text->find(d->component) != std::string::npos) {
        out.refused = out.delimiterRefused = true;
        return out;
      }
    }
  }
  const bool replacing = request.replaceOne || request.replaceAll;
  CUndoAction* action = nullptr;
  if (replacing && undo) action = undo->AddAction(UndoType::Change, &txn, false, true);
  // With row 5 selected, a find starts at 6 so that repeating it moves on, a single replacement
  // starts at 5 itself, and replacing all starts at 0. The search does not wrap round at the end.
  int row = selectedRow < 0 || request.replaceAll ? 0 : replacing ? selectedRow : selectedRow + 1;
  const std::string needle = request.matchCase ? request.find : Upper(request.find);
  for (CEDISeg* seg = SegmentAtRow(txn, row); seg; seg = seg->GetNext(), ++row) {
    bool rowChanged = false;
    for (int e = 0; e < seg->GetElementCount(); ++e) {
      // An element that reports no components is still read once, as component 0.
      for (int c = 0; c < std::max(1, seg->GetComponentCount(e, 0)); ++c) {
        std::string text(seg->GetComponent(e, c, 0));
        std::size_t from = 0;
        for (;;) {
          const std::size_t at = (request.matchCase ? text : Upper(text)).find(needle, from);
          if (at == std::string::npos) break;
          if (out.hitRow < 0) out.hitRow = row;
          out.lastHitRow = row;
          if (!replacing) return out;
          // Must come before SetValue, as the copy has to hold the old content. One is stored per
          // replacement, so a row can appear several times in the action.
          if (undo) undo->AddToHeadAction(CopySegment(*seg), row, false);
          text = text.substr(0, at) + request.replace + text.substr(at + request.find.size());
          seg->SetValue(e, c, 0, text);
          if (!DefinitionOf(*seg)) BindSegment(*seg);
          ++out.replacements;
          rowChanged = true;
          // Continues behind the inserted text, so a replacement containing the search text cannot
          // loop for ever: "1" to "11" in "101" gives "1101", then "11011", and stops.
          from = at + request.replace.size();
          if (!request.replaceAll) {
            out.changedRows.push_back(row);
            return out;
          }
        }
      }
    }
    if (rowChanged) out.changedRows.push_back(row);
  }
  // A search that replaced nothing leaves nothing to undo.
  if (action && out.replacements == 0) undo->RemoveHead(false);
  return out;
}

}  // namespace tarn
