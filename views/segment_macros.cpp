/*
 * Finds, evaluates and applies the macros that compute values of a transaction. Macros are looked
 * up in a map under the scope's prefix, "::" and an element name such as "PO102". For display,
 * CMacroResults evaluates them per loop occurrence, and FindMacroMarks compares the outcomes with
 * the stored values without changing anything. For updating, EvaluateMacro computes a result for
 * the transaction as a whole and ApplyMacroResult writes it, either for one value
 * (ExecuteValueMacro) or for the entire map (RunAllMacros). A MacroEditHook is told before a value
 * is overwritten and after a segment has been inserted.
 */
#include "views/segment_macros.h"

#include <cctype>
#include <cstdio>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "macros/expr_context.h"
#include "macros/expr_eval.h"
#include "macros/expr_segments.h"
#include "macros/expr_variant.h"
#include "macros/tallvex_options.h"
#include "macros/tallvex_texts.h"
#include "document/command_ids.h"
#include "document/segment_rows.h"
#include "views/segment_undo.h"
#include "views/view_texts.h"

namespace tarn {

namespace {

std::string Upper(std::string text) {
  // toupper is undefined for negative values, hence the cast to unsigned char for characters above
  // 127.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// An empty prefix matches nothing. Otherwise a segment without a definition, whose tag is empty,
// would match every element name.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// Two digits of the name from `at` minus one; -1 when the name is shorter.
int PositionAt(const std::string& rest, std::size_t at) {
  if (rest.size() < at + 2) return -1;
  const char a = rest[at], b = rest[at + 1];
  if (!std::isdigit(static_cast<unsigned char>(a)) || !std::isdigit(static_cast<unsigned char>(b))) return -1;
  // "03" gives 2. "00" gives -1, the same as a position that is not there.
  return (a - '0') * 10 + (b - '0') - 1;
}

// The positions (0-based, -1 not given) a name's rest after its segment part gives.
struct NamePositions {
  int element = -1;
  int component = -1;
  int subComponent = -1;
};
// Splits up to three pairs of digits: "010302" gives element 0, component 2, sub-component 1, and
// "02" gives element 1 with the other two at -1.
NamePositions ReadPositions(const std::string& rest) {
  return {PositionAt(rest, 0), PositionAt(rest, 2), PositionAt(rest, 4)};
}

// The value the positions address in the first repeat; empty when absent.
std::string ReadValue(const CEDISeg& seg, const NamePositions& p) {
  // The deepest position given decides how much is read: a name without a component reads the
  // whole element.
  if (p.component < 0) return std::string(seg.GetElement(p.element, 0));
  if (p.subComponent < 0) return std::string(seg.GetComponent(p.element, p.component, 0));
  return std::string(seg.GetSubComponent(p.element, p.component, p.subComponent, 0));
}

// Unlike reading, writing needs a full address, so a missing component or sub-component becomes
// the first one.
void WriteValue(CEDISeg& seg, const NamePositions& p, const std::string& value) {
  seg.SetValue(p.element, p.component < 0 ? 0 : p.component, p.subComponent < 0 ? 0 : p.subComponent, value);
}

// Whether the positions lie inside the segment's definition.
bool InsideDefinition(const CEDISeg& seg, const NamePositions& p) {
  const CEDIDictSeg* def = DefinitionOf(seg);
  // A segment without a definition contains no valid positions, and neither does a name without an
  // element number.
  if (!def || p.element < 0 || p.element >= def->GetElementCount()) return false;
  const CEDIDictElem* elem = def->GetElementDef(p.element);
  if (p.component >= 0 && (!elem || p.component >= elem->GetComponentCount())) return false;
  if (p.subComponent >= 0 && (!elem || p.subComponent >= elem->GetSubComponentCount(p.component)))
    return false;
  return true;
}

std::string JoinQuoted(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ", ";
    out += "'" + name + "'";
  }
  return out;
}

// `format` must take two strings, a plural ending and the quoted list: two names give "s" and
// "'PO101', 'PO102'".
std::string ErrorLine(const char* format, const std::vector<std::string>& names) {
  const std::string list = JoinQuoted(names);
  // The 64 extra bytes are for the format's own wording; snprintf would cut a longer text short
  // rather than write past the buffer.
  std::vector<char> buf(list.size() + 64);
  std::snprintf(buf.data(), buf.size(), format, names.size() > 1 ? "s" : "", list.c_str());
  return buf.data();
}

// A macro with an empty expression counts as not found here; FindMacroOfValue, in contrast,
// returns it.
const CTallvexMacro* FindWithExpression(const CTallvexMacroMap& map, const std::string& name) {
  auto it = map.find(name);
  if (it == map.end() || !it->second || it->second->GetMacro().empty()) return nullptr;
  return it->second;
}

}  // namespace

MacroScope GetMacroScope(const CEDITxn& txn, bool upperPartner) {
  MacroScope scope;
  scope.standard = txn.GetStandard();
  if (const CEDIDictTxn* def = DefinitionOf(txn)) scope.document = def->GetId();
  if (const CEDIDictionary* dict = txn.GetDictionary()) scope.version = dict->GetVersion();
  // The partner comes from the interchange two levels up. A transaction outside a group or
  // interchange keeps an empty partner.
  const CEDIParseObject* grp = txn.GetParent();
  const CEDIParseObject* env = grp ? grp->GetParent() : nullptr;
  if (env) {
    // Qualifier "01" and id "abc" give "01_abc", or "01_ABC" when upper case is asked for.
    scope.partner = env->GetProperty(EDIKey::kReceiverQual) + "_" + env->GetProperty(EDIKey::kReceiverId);
    if (upperPartner) scope.partner = Upper(scope.partner);
  }
  scope.prefix = JoinKeyParts(CTallvexMacroStore::GetStandardName(scope.standard), scope.document);
  return scope;
}

std::unique_ptr<CTallvexMacroMap> BuildTransactionMacroMap(const CTallvexMacroStore& store,
                                                           const CEDITxn& txn) {
  const MacroScope scope = GetMacroScope(txn, true);
  auto map = store.BuildDocumentMacroMap(scope.standard, scope.document, scope.version, scope.partner);
  // An empty map is returned as null, so callers have a single test for "no macros".
  if (map && map->empty()) map.reset();
  return map;
}

namespace {

// A result as the list shows and writes it.
std::string ResultText(const CExprVariant& result) {
  char buf[64];
  switch (result.Type()) {
    case ExprType::Integer:
      std::snprintf(buf, sizeof buf, "%d", result.Integer());
      return buf;
    case ExprType::Real: {
      // Two decimals, dropped when both are zero: 12.5 becomes "12.50", but 12 and 11.999 both
      // become "12".
      std::snprintf(buf, sizeof buf, "%.2f", result.Real());
      std::string text = buf;
      if (text.size() >= 3 && text.compare(text.size() - 3, 3, ".00") == 0) text.resize(text.size() - 3);
      return text;
    }
    case ExprType::Text:
      return result.Text();
    default:
      return {};
  }
}

// Evaluates a parsed macro from the first segment; with `segment` 0 or more its references read
// that segment's loop occurrence first.
int EvaluateParsed(const CExprEval& eval, const IExprTransaction& segments, int segment, CExprRun& run,
                   std::string& text) {
  // The context starts at segment 0 in either case; a row only adds the loop scopes to be read
  // first. `run` is passed in so that several evaluations can share its budget.
  EXPR_CONTEXT context(&segments, 0, &run);
  if (segment >= 0) context.scopes = FindLoopScopes(segments, segment);
  CExprVariant result;
  const int status = eval.Evaluate(result, context, 1, 0);
  // The text is set on failure as well, so no earlier result remains in it.
  text = status == kExprOk ? ResultText(result) : std::string();
  return status;
}

// Whether an element name ("PO102", "B.PO1.PO10301") names a value of a segment with the tag or
// table key `name`: the name, then two-digit positions.
bool NamesSegment(const std::string& element, const std::string& name) {
  // For the tag "PO1", "PO102" fits with the rest "02", but "PO1" has no position and "PO10"
  // leaves a single digit, so both are refused.
  if (!StartsWith(element, name)) return false;
  const std::size_t rest = element.size() - name.size();
  if (rest == 0 || rest % 2 != 0) return false;
  for (std::size_t i = name.size(); i < element.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(element[i]))) return false;
  return true;
}

std::string StoppedLine(const std::vector<std::string>& names) { return ErrorLine(tallvex_text::kTooManySteps, names); }

}  // namespace

// Evaluates without loop scopes and with a new CExprRun, so every call has its own budget. `text`
// is empty unless kExprOk is returned.
int EvaluateMacro(const CTallvexMacro& macro, const CEDITxn& txn, std::string& text) {
  text.clear();
  const std::string expression = macro.GetMacro();
  if (expression.empty()) return kExprFail;
  CExprSegmentList segments(txn.GetFirstSegment());
  CExprEval eval;
  eval.Parse(expression);  // a text that does not parse leaves no tree: evaluation fails
  CExprRun run;
  return EvaluateParsed(eval, segments, -1, run, text);
}

void CMacroResults::Clear() {
  // The count of runs is left alone; only the results and the evaluation count belong to a single
  // fill.
  m_rowOccurrence.clear();
  m_outcomes.clear();
  m_evaluations = 0;
}

// Works in two passes: each distinct macro is parsed once, then the rows are visited and each
// macro is evaluated once per loop occurrence it appears in. Rows of the same occurrence share the
// stored outcome, so a long loop costs no more than one evaluation per macro.
void CMacroResults::Evaluate(const CTallvexMacroMap& map, const CEDITxn& txn) {
  Clear();
  ++m_runs;
  struct Parsed {
    const CTallvexMacro* macro;
    std::string element;
    std::unique_ptr<CExprEval> eval;
    std::unique_ptr<CExprRun> run;  // one budget for all the macro's evaluations of this fill
  };
  std::vector<Parsed> parsed;
  for (const auto& [name, macro] : map) {
    if (!macro || macro->GetMacro().empty()) continue;
    bool seen = false;
    // The map may hold one macro under several names; comparing the pointers keeps it from being
    // parsed and evaluated again.
    for (const Parsed& p : parsed) seen = seen || p.macro == macro;
    if (seen) continue;
    auto eval = std::make_unique<CExprEval>();
    eval->Parse(macro->GetMacro());
    parsed.push_back({macro, macro->GetElement(), std::move(eval), std::make_unique<CExprRun>()});
  }
  // m_rowOccurrence stays empty here, so Find gives null for every row.
  if (parsed.empty()) return;
  const CExprSegmentList segments(txn.GetFirstSegment());
  const int count = segments.GetSegmentCount();
  // Two negative marks are kept apart: -2 for a row whose loop has not been looked up, -1 for a
  // row outside any loop.
  constexpr int kNotLooked = -2;
  m_rowOccurrence.assign(static_cast<std::size_t>(count), kNotLooked);
  for (int i = 0; i < count; ++i) {
    const std::string tag = segments.GetDefinitionTag(i);
    // Such a row keeps the mark -2, under which no outcome is ever stored.
    if (tag.empty()) continue;
    const std::string key = segments.GetTableKey(i);
    for (Parsed& p : parsed) {
      if (!NamesSegment(p.element, tag) && !NamesSegment(p.element, key)) continue;
      int& occurrence = m_rowOccurrence[static_cast<std::size_t>(i)];
      // The loop lookup is done only for rows that a macro names, and only once per row. The start
      // of the first scope identifies the occurrence: two rows in an occurrence starting at row 5
      // both get 5.
      if (occurrence == kNotLooked) {
        const std::vector<ExprLoopScope> scopes = FindLoopScopes(segments, i);
        occurrence = scopes.empty() ? -1 : scopes.front().start;
      }
      const auto at = std::make_pair(p.macro, occurrence);
      // Failed evaluations are stored like successful ones, so they are not repeated for the next
      // row of the occurrence either.
      if (m_outcomes.count(at)) continue;
      MacroOutcome outcome;
      // Outside a loop -1 is passed, and the macro is evaluated without scopes, as EvaluateMacro
      // does it.
      outcome.status = EvaluateParsed(*p.eval, segments, occurrence < 0 ? -1 : i, *p.run, outcome.text);
      ++m_evaluations;
      m_outcomes.emplace(at, std::move(outcome));
    }
  }
}

// The lookup goes by the macro's address and by the row numbers of the last Evaluate, so after
// segments are inserted or the map is rebuilt, Evaluate has to run again. Null means there is no
// outcome for this pair.
const MacroOutcome* CMacroResults::Find(const CTallvexMacro& macro, int row) const {
  if (row < 0 || row >= static_cast<int>(m_rowOccurrence.size())) return nullptr;
  auto it = m_outcomes.find({&macro, m_rowOccurrence[static_cast<std::size_t>(row)]});
  return it == m_outcomes.end() ? nullptr : &it->second;
}

// Positions count from 1 here, and 0 leaves out that level and those below it: "PO1" with 3, 2, 0
// gives "PO10302".
std::string MacroElementName(const std::string& segmentName, int element, int component, int subComponent) {
  char buf[40];
  if (component <= 0)
    std::snprintf(buf, sizeof buf, "%02d", element);
  else if (subComponent <= 0)
    std::snprintf(buf, sizeof buf, "%02d%02d", element, component);
  else
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", element, component, subComponent);
  return segmentName + buf;
}

std::vector<MacroMark> FindMacroMarks(const CSegmentRows& rows, int row, const CTallvexMacroMap& map,
                                      const std::string& prefix, const CMacroResults* results) {
  std::vector<MacroMark> marks;
  const CEDISeg* seg = rows.GetSegment(row);
  const CEDIDictSeg* def = seg ? DefinitionOf(*seg) : nullptr;
  // Names and positions come from the definition, so a segment without one gets no marks.
  if (!def) return marks;
  std::string text;
  std::vector<ValueSpan> spans;
  rows.ComposeRow(row, text, &spans);
  const std::string tableKey = seg->GetTableKey();
  const std::string tag = def->GetId();
  for (const ValueSpan& span : spans) {
    // Only the first repeat can carry a mark, matching ReadValue, which reads repeat 0. The second
    // test limits the number of marks per row.
    if (span.repeat != 0 || marks.size() >= kMaxMacroMarks) continue;
    // Spans count elements from 1, the definition from 0.
    const CEDIDictElem* elem = def->GetElementDef(span.element - 1);
    if (!elem) continue;
    // A simple element is named by its position, a component by two more digits and a
    // sub-component (of a component that has them) by two more again.
    int component = 0, subComponent = 0;
    if (elem->GetComponentCount() > 1) {
      component = span.component + 1;
      if (elem->GetSubComponentCount(span.component) > 0) subComponent = span.subComponent + 1;
    } else if (span.component > 0) {
      // The definition knows a single component here, so a further one in the data has no name a
      // macro could use.
      continue;
    }
    const CTallvexMacro* macro = nullptr;
    std::string element;
    // The table key is tried before the tag, so a macro for the segment at one place of the
    // message wins over one for the tag in general.
    for (const std::string& name : {tableKey, tag}) {
      if (name.empty()) continue;
      element = MacroElementName(name, span.element, component, subComponent);
      macro = FindWithExpression(map, prefix + "::" + element);
      if (macro) break;
    }
    if (!macro) continue;
    MacroMark mark{span.start, span.length, false, macro->GetElement()};
    const MacroOutcome* outcome = results ? results->Find(*macro, row) : nullptr;
    if (outcome && outcome->status == kExprOk) {
      // Back to 0-based positions; a level that was left out turns from 0 into -1, which ReadValue
      // takes as not given.
      const NamePositions at{span.element - 1, component - 1, subComponent - 1};
      // This is a comparison of texts: a result "12" against a stored "12.0" is marked as failed.
      mark.failed = outcome->text != ReadValue(*seg, at);
    } else if (outcome && outcome->status == kExprTooComplex) {
      // Of the evaluations that fail, only those stopped as too complex set the mark to failed;
      // after another error the mark remains plain.
      mark.failed = true;
    }
    marks.push_back(std::move(mark));
  }
  return marks;
}

std::string MacroElementOfDescription(const std::string& description) {
  // "PO102 - Quantity" gives "PO102"; a description without the separator gives an empty name.
  const std::size_t cut = description.find(" - ");
  return cut == std::string::npos ? std::string() : description.substr(0, cut);
}

const CTallvexMacro* FindValueMacro(const CTallvexMacroMap& map, const std::string& prefix,
                                    const std::string& keyName, const std::string& description) {
  // The key name has precedence, as in FindMacroMarks; the element name from the description is
  // the fallback.
  if (const CTallvexMacro* macro = FindWithExpression(map, prefix + "::" + keyName)) return macro;
  return FindWithExpression(map, prefix + "::" + MacroElementOfDescription(description));
}

std::string MacroTooltipLine(const CTallvexMacro& macro, const MacroOutcome* outcome,
                             const std::string& storedValue) {
  std::string line = macro.GetElement() + "=" + macro.GetMacro();
  // The result is added only when it differs from the stored value: expression X with result 5
  // over a stored 4 reads "PO102=X=5".
  if (outcome && outcome->status == kExprOk && outcome->text != storedValue) line += "=" + outcome->text;
  if (outcome && outcome->status == kExprTooComplex) line += std::string("=") + tallvex_text::kTooManyStepsShort;
  return line;
}

// Writes to the first segment the element name fits and looks no further. Only when none fits, and
// `create` is set, is a new segment inserted. `ok` means the value is now in place, `changed` that
// something had to be altered for it.
MacroApply ApplyMacroResult(CEDITxn& txn, const std::string& element, const std::string& value, bool create,
                            const MacroEditHook* hook) {
  MacroApply out;
  int row = 0;
  for (CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext(), ++row) {
    const CEDIDictSeg* def = DefinitionOf(*seg);
    const std::string tag = def ? def->GetId() : "";
    std::string matched;
    if (StartsWith(element, tag))
      matched = tag;
    else if (StartsWith(element, seg->GetTableKey()))
      matched = seg->GetTableKey();
    if (matched.empty()) continue;
    const std::string rest = element.substr(matched.size());
    // An odd rest means the tag fits only by chance: "N101" begins with "N10", but the single "1"
    // left over is no position, so the search goes on to later segments.
    if (rest.size() % 2 != 0) continue;
    const NamePositions p = ReadPositions(rest);
    // The segment fits but its definition has no such position, so this ends with `ok` false and
    // creates nothing.
    if (!InsideDefinition(*seg, p)) return out;
    out.ok = true;
    out.row = row;
    if (ReadValue(*seg, p) != value) {
      // Called before the write, while the segment still holds its old value.
      if (hook && hook->changing) hook->changing(row, *seg);
      WriteValue(*seg, p, value);
      out.changed = true;
    }
    return out;
  }
  if (!create) return out;
  const CEDIDictTxn* def = DefinitionOf(txn);
  if (!def) return out;
  std::vector<CEDISeg*> segments;
  for (CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) segments.push_back(seg);
  // Goes backwards from the last segment, so the new one lands at the latest place that allows it.
  // The decrement inside the condition lets the unsigned index stop after 0.
  for (std::size_t at = segments.size(); at-- > 0;) {
    std::vector<int> candidates;
    txn.GetInsertableSegments(segments[at], candidates);
    for (int candidate : candidates) {
      // Only the tag is compared, so a name that begins with a table key, such as "B.PO1.PO10301",
      // does not fit the tag "PO1" here.
      const std::string tag = def->GetRowTag(candidate);
      if (!StartsWith(element, tag)) continue;
      CEDISeg* made = txn.CreateSegment(def->GetRowPath(candidate), &SegmentBinder());
      if (!made) continue;
      txn.InsertSegment(made, segments[at]);
      const NamePositions p = ReadPositions(element.substr(tag.size()));
      // A name without a position still leaves the new segment in place, just without a value.
      if (p.element >= 0) WriteValue(*made, p, value);
      // The insertion changed the number of segments, so the trailer is brought up to date before
      // the hook is told.
      UpdateTrailerCount(txn);
      out.ok = out.changed = true;
      out.created = made;
      // The new segment follows the one at index `at`, hence the row after it.
      out.row = static_cast<int>(at) + 1;
      if (hook && hook->created) hook->created(out.row);
      return out;
    }
  }
  return out;
}

// Joins up to three lines, with a line break only between those that exist. No errors give an
// empty text. A macro stopped as too complex is named twice, among the execution errors and among
// the stopped ones.
std::string MacroRunResult::Message() const {
  std::string text;
  if (!executeErrors.empty()) text = ErrorLine(tallvex_text::kErrorExecuting, executeErrors);
  if (!updateErrors.empty()) {
    if (!text.empty()) text += "\n";
    text += ErrorLine(tallvex_text::kErrorUpdating, updateErrors);
  }
  if (!stopped.empty()) {
    if (!text.empty()) text += "\n";
    text += StoppedLine(stopped);
  }
  return text;
}

MacroRunResult RunAllMacros(const CTallvexMacroMap& map, CEDITxn& txn, bool create,
                            const MacroEditHook* hook) {
  MacroRunResult run;
  run.ran = true;
  // Each result is written before the next macro is evaluated, so a later macro reads the values
  // set by earlier ones and the map's order matters.
  for (const auto& [name, macro] : map) {
    if (!macro || macro->GetMacro().empty()) continue;
    std::string result;
    const int status = EvaluateMacro(*macro, txn, result);
    if (status != kExprOk) {
      run.executeErrors.push_back(macro->GetElement());
      if (status == kExprTooComplex) run.stopped.push_back(macro->GetElement());
      // A failing macro writes nothing, and the others still run.
      continue;
    }
    const MacroApply applied = ApplyMacroResult(txn, macro->GetElement(), result, create, hook);
    if (!applied.ok) run.updateErrors.push_back(macro->GetElement());
    run.changed = run.changed || applied.changed;
  }
  return run;
}

MacroRunResult RunMacrosAfterEdit(const CTallvexMacroMap* map, CEDITxn& txn, const MacroEditHook* hook) {
  // Without a map, or with macros or their automatic update switched off, the result is a default
  // one and the transaction stays untouched.
  if (!map || !IsTallvexEnabled() || !IsTallvexUpdateOn()) return {};
  return RunAllMacros(*map, txn, IsTallvexCreateOn() != 0, hook);
}

// ---- the segment list's macro commands ---------------------------------------------------------

MacroValue DescribeMacroValue(const CSegmentRows& rows, int row, const ValueLocation& at) {
  MacroValue value;
  ValueDescription d;
  // Returns the default value when no element was hit or the rows cannot describe it. The range
  // test comes first, so DescribeValue never gets a negative element.
  if (at.element < 0 || !rows.DescribeValue(row, at.element, at.component, at.subComponent, at.repeat, d))
    return value;
  value.element = MacroElementOfDescription(d.description);
  value.keyName = d.keyName;
  value.elementNumber = at.element;
  const CEDISeg* seg = rows.GetSegment(row);
  // MacroMenuItems offers nothing for a control segment, whether or not a macro is found for the
  // value.
  value.controlSegment = seg && IsControlSegmentTag(rows.GetStandard(), seg->GetTag());
  return value;
}

// Tries the key name before the element name. A macro with an empty expression is returned too, so
// it can still be edited or removed.
CTallvexMacro* FindMacroOfValue(const CTallvexMacroMap* map, const std::string& prefix,
                                const MacroValue& value) {
  if (!map) return nullptr;
  for (const std::string* name : {&value.keyName, &value.element}) {
    auto it = map->find(prefix + "::" + *name);
    if (it != map->end() && it->second) return it->second;
  }
  return nullptr;
}

std::vector<MacroMenuItem> MacroMenuItems(const MacroValue& value, const CTallvexMacro* macro,
                                          bool updateOn) {
  using namespace tarn::ui;
  std::vector<MacroMenuItem> items;
  if (value.controlSegment) return items;
  if (macro) {
    // Execute is offered only while automatic update is off; with it on, RunMacrosAfterEdit does
    // that work after an edit.
    if (!updateOn) items.push_back({ID_EXECUTE_MACRO, viewtext::kMenuExecuteMacro});
    items.push_back({ID_ADD_EDIT_MACRO, viewtext::kMenuEditMacro});
    items.push_back({ID_REMOVE_MACRO, viewtext::kMenuRemoveMacro});
  } else if (value.elementNumber >= 1) {
    items.push_back({ID_ADD_EDIT_MACRO, viewtext::kMenuAddMacro});
  }
  return items;
}

// `found` tells a value without a macro from one whose macro failed. Only a failed evaluation sets
// `message`; a result that could not be written shows in `applied.ok`.
MacroExecuteResult ExecuteValueMacro(const CTallvexMacroMap* map, const std::string& prefix,
                                     const MacroValue& value, CEDITxn& txn, bool create,
                                     const MacroEditHook* hook) {
  MacroExecuteResult out;
  const CTallvexMacro* macro = FindMacroOfValue(map, prefix, value);
  if (!macro) return out;
  out.found = true;
  std::string result;
  const int status = EvaluateMacro(*macro, txn, result);
  if (status != kExprOk) {
    const std::string element = macro->GetElement();
    std::vector<char> buf(element.size() + 64);
    std::snprintf(buf.data(), buf.size(), tallvex_text::kErrorUpdatingOne, element.c_str());
    out.message = buf.data();
    if (status == kExprTooComplex) out.message += "\n" + StoppedLine({element});
    return out;
  }
  out.applied = ApplyMacroResult(txn, macro->GetElement(), result, create, hook);
  return out;
}

// Saves the store as soon as the macro is removed. When the value has no macro, it returns false
// and saves nothing.
bool RemoveValueMacro(CTallvexMacroStore& store, const CTallvexMacroMap* map, const std::string& prefix,
                      const MacroValue& value) {
  CTallvexMacro* macro = FindMacroOfValue(map, prefix, value);
  if (!macro) return false;
  store.RemoveMacro(macro);
  store.SaveCustomMacros();
  return true;
}

MacroManagerFilter ManagerFilterOf(const CEDITxn& txn) {
  // The partner keeps its own spelling here, whereas BuildTransactionMacroMap asks for it in upper
  // case.
  const MacroScope scope = GetMacroScope(txn, false);
  MacroManagerFilter filter;
  filter.standard = scope.standard;
  filter.document = scope.document;
  filter.version = scope.version;
  filter.partner = scope.partner;
  return filter;
}

MacroManagerRequest AddEditMacroRequest(const CTallvexMacroMap* map, const std::string& prefix,
                                        const MacroValue& value, const CEDITxn& txn) {
  MacroManagerRequest request;
  request.context = FindMacroOfValue(map, prefix, value);
  // An existing macro is opened with the filter made from the macro itself. Otherwise the request
  // asks for a new one, with the element filled in and the filter taken from the transaction.
  if (request.context) {
    request.filter = MacroFilterOf(*request.context);
    return request;
  }
  request.filter = ManagerFilterOf(txn);
  request.element = value.element;
  request.create = true;
  return request;
}

}  // namespace tarn
