#pragma once
// Tallvex macros in the segment list, without a window: the macros that apply to a
// transaction, their results as text, the values of a row that a macro computes (marked, and
// failed where the stored value differs), and writing results back into the transaction,
// creating a missing segment when allowed.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "macros/macro_editor.h"
#include "macros/macro_store.h"

class CEDISeg;
class CEDITxn;

namespace tarn {

class CSegmentRows;
struct ValueLocation;

// What the macro map of a transaction is built for.
struct MacroScope {
  int standard = 0;
  std::string document;  // the definition's identifier (850)
  std::string version;   // the dictionary's version name
  std::string partner;   // receiver qualifier "_" receiver identifier
  std::string prefix;    // "X12.850": the macro names' part before "::"
};
// The scope of a transaction; the partner upper-cased when `upperPartner` (the map is built
// with it so, the manager is opened with it as stored).
MacroScope GetMacroScope(const CEDITxn& txn, bool upperPartner);

// The macros of the store that apply to the transaction; null when none applies (or Tallvex
// is switched off).
std::unique_ptr<CTallvexMacroMap> BuildTransactionMacroMap(const CTallvexMacroStore& store,
                                                           const CEDITxn& txn);

// Evaluates a macro's expression against the transaction from its first segment: 0 and the
// result as text ("%d" for integers, "%.2f" for reals with a final ".00" dropped, texts as
// they are), or the evaluator's failure code (kExprTooComplex when it took too many steps). A
// macro without an expression fails.
int EvaluateMacro(const CTallvexMacro& macro, const CEDITxn& txn, std::string& text);

// A macro's evaluation for one row.
struct MacroOutcome {
  int status = 0;
  std::string text;
};

// The results of a transaction's macros, evaluated once when the list is filled (or its
// transaction changed) and read when rows are painted and tooltips shown. A macro is
// evaluated for each loop occurrence that holds a segment it names, so that its references
// read that occurrence's segments (a line's PO102, not the first line's); count() and sum()
// still see the whole transaction.
class CMacroResults {
public:
  void Evaluate(const CTallvexMacroMap& map, const CEDITxn& txn);
  void Clear();
  // The macro's result for the segment at the row; null when it was not evaluated there.
  const MacroOutcome* Find(const CTallvexMacro& macro, int row) const;
  // How many evaluations ran in the last Evaluate, and how many times Evaluate ran (a row's
  // paint runs none).
  int GetEvaluationCount() const { return m_evaluations; }
  int GetEvaluateRuns() const { return m_runs; }

private:
  std::vector<int> m_rowOccurrence;  // per row, the first row of its innermost loop occurrence, or -1
  std::map<std::pair<const CTallvexMacro*, int>, MacroOutcome> m_outcomes;
  int m_evaluations = 0;
  int m_runs = 0;
};

// The name of the macro on the value, with `segmentName` the table key or the tag, element
// 1-based, component and sub-component 1-based or 0 when not given: "CTT01", "PO10302".
std::string MacroElementName(const std::string& segmentName, int element, int component, int subComponent);

// A value of a row's Data text that a macro computes.
struct MacroMark {
  int start = 0;
  int length = 0;
  bool failed = false;  // the stored value differs from the evaluated one
  std::string element;  // the macro's element name
};
constexpr std::size_t kMaxMacroMarks = 8192;
// The marks of one row: every value of the segment's definition (first repeat) whose name,
// first with the table key, then with the tag, has a macro with an expression. With `results`
// (validation on) a result that differs from the stored value, or a macro stopped for taking
// too many steps, fails the mark. Nothing is evaluated here.
std::vector<MacroMark> FindMacroMarks(const CSegmentRows& rows, int row, const CTallvexMacroMap& map,
                                      const std::string& prefix, const CMacroResults* results);

// The macro on a described value: looked up by its key name, then by its description cut before
// the first " - "; null when none has an expression.
const CTallvexMacro* FindValueMacro(const CTallvexMacroMap& map, const std::string& prefix,
                                    const std::string& keyName, const std::string& description);
// The tooltip's macro line of a value: "CTT01=count(PO1)", with "=" and the evaluated text
// added when there is an outcome (validation on) and it differs from the stored value, or "="
// and a note when the macro was stopped for taking too many steps.
std::string MacroTooltipLine(const CTallvexMacro& macro, const MacroOutcome* outcome,
                             const std::string& storedValue);

// Told of every change a result makes, so that it can be undone: `changing` gets the row and
// the segment before its value changes, `created` the row of a segment made for a macro.
struct MacroEditHook {
  std::function<void(int row, const CEDISeg& before)> changing;
  std::function<void(int row)> created;
};

// What writing a result did.
struct MacroApply {
  bool ok = false;
  bool changed = false;        // a value changed or a segment was made
  CEDISeg* created = nullptr;  // the segment made for the macro
  int row = -1;                // the row written or made
};
// Writes `value` at the element name ("CTT01", "H.BEG05", "PO10102"): into the first segment
// whose tag, else table key, begins the name; without one and with `create`, into a new
// segment of the first definition row after the last segment that allows it (an X12 SE01 then
// counts it).
MacroApply ApplyMacroResult(CEDITxn& txn, const std::string& element, const std::string& value, bool create,
                            const MacroEditHook* hook = nullptr);

// The outcome of running every macro of a map.
struct MacroRunResult {
  std::vector<std::string> executeErrors;  // elements whose evaluation failed
  std::vector<std::string> updateErrors;   // elements whose result could not be written
  std::vector<std::string> stopped;        // elements whose evaluation took too many steps
  bool ran = false;                        // the macros ran (the quiet run after an edit may not)
  bool changed = false;                    // a value changed or a segment was made
  // "Error executing Tallvex Macro(s) ..." and/or "Error updating Tallvex Macro(s) ...", and a
  // line naming the macros stopped for taking too many steps; empty when nothing failed.
  std::string Message() const;
};
MacroRunResult RunAllMacros(const CTallvexMacroMap& map, CEDITxn& txn, bool create,
                            const MacroEditHook* hook = nullptr);

// The quiet run after an edit of the segment list (Delete, the segment editor's OK): with
// "TallvexEnabled" and "TallvexUpdate" on and a map, every macro runs and writes its result
// ("TallvexCreate" decides whether a missing segment is made); nothing is reported. The caller
// marks the document modified when `changed` and refills the list when `ran`
// (`CEDIListView::RunMacrosAfterEdit` does both).
MacroRunResult RunMacrosAfterEdit(const CTallvexMacroMap* map, CEDITxn& txn,
                                  const MacroEditHook* hook = nullptr);

// ---- the segment list's macro commands ----

// The value the context menu opened on, kept for the macro commands.
struct MacroValue {
  std::string element;     // its description before " - " ("CTT01"); empty when it has none
  std::string keyName;     // its name by table key ("S.CTT.CTT01")
  int elementNumber = -1;  // 1-based; 0 the tag, -1 none
  bool controlSegment = false;
};
// The value located at a row of the list; empty when the row's segment cannot describe it.
MacroValue DescribeMacroValue(const CSegmentRows& rows, int row, const ValueLocation& at);
// The element name of a value's description: its text before the first " - "; empty without one.
std::string MacroElementOfDescription(const std::string& description);
// The macro of a kept value: by its key name, then by its element name; null without a map or
// a macro.
CTallvexMacro* FindMacroOfValue(const CTallvexMacroMap* map, const std::string& prefix,
                                const MacroValue& value);

// An item of the context menu: a command id and its text.
struct MacroMenuItem {
  int command = 0;
  std::string label;
};
// The macro items for a kept value (when one row is selected and Tallvex is on): none on a
// control segment; with a macro "Execute Tallvex Macro" (not while `updateOn`), "Edit Tallvex
// Macro" and "Remove Tallvex Macro"; without one "Add Tallvex Macro" for an element number of 1
// or more.
std::vector<MacroMenuItem> MacroMenuItems(const MacroValue& value, const CTallvexMacro* macro, bool updateOn);

// Execute: the kept value's macro evaluated and its result written.
struct MacroExecuteResult {
  bool found = false;   // the value has a macro
  std::string message;  // "Error updating Tallvex Macro for '...'" when the evaluation failed
  MacroApply applied;   // what writing did (its failure is not reported)
};
MacroExecuteResult ExecuteValueMacro(const CTallvexMacroMap* map, const std::string& prefix,
                                     const MacroValue& value, CEDITxn& txn, bool create,
                                     const MacroEditHook* hook = nullptr);

// Remove: the kept value's macro leaves the store and the user's macro file is written again.
// False when the value has no macro; the map then points at a removed macro: build it again.
bool RemoveValueMacro(CTallvexMacroStore& store, const CTallvexMacroMap* map, const std::string& prefix,
                      const MacroValue& value);

// The manager's filter for a transaction: its standard, definition, dictionary version and the
// partner as the interchange holds it (not upper-cased).
MacroManagerFilter ManagerFilterOf(const CEDITxn& txn);
// How Add/Edit opens the manager: on the kept value's macro (with that macro's filter), else
// creating a macro at once for the transaction, preset with the value's element name.
struct MacroManagerRequest {
  MacroManagerFilter filter;
  std::string element;
  CTallvexMacro* context = nullptr;
  bool create = false;
};
MacroManagerRequest AddEditMacroRequest(const CTallvexMacroMap* map, const std::string& prefix,
                                        const MacroValue& value, const CEDITxn& txn);

}  // namespace tarn
