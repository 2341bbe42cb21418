/*
 * Builds an HTML page by calling event procedures of a template script while walking interchanges,
 * groups and transactions. RenderHtml checks that the standard's template exists, loads it for the
 * first node of a page, exposes the output stream to it and opens the page; each node then fires
 * its own events and gets a footer. The renderer keeps the loaded engines between nodes, so the
 * same one must serve a whole page until FinishHtmlPage closes it. In a transaction, changes of
 * tag and loop path between neighbouring segments become first, last, begin and end events.
 * Objects passed to the script share a lease that is revoked when the node's events are over.
 */
#include "render/script_renderer.h"

#include <cstdio>
#include <fstream>
#include <mutex>

#include "common/html_text.h"
#include "common/quiet.h"
#include "common/settings_table.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_seg_checks.h"
#include "engine/edi_clock.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_hl7_escapes.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "render/format_stream.h"
#include "render/ole_edi.h"
#include "render/partner_display.h"
#include "render/render_texts.h"
#include "render/script_host.h"

namespace tarn {

using script::Variant;

namespace {

std::mutex& WarningMutex() {
  static std::mutex m;
  return m;
}
// Shared between threads, so it is read and replaced with WarningMutex held.
RenderWarningHandler& WarningHandler() {
  static RenderWarningHandler handler;
  return handler;
}

void WriteText(IFormatStream& stream, std::string_view text) { stream.Write(text.data(), text.size()); }

std::string FormatText(const char* format, const std::string& a, const std::string& b = {}) {
  // The first call only measures and the second writes, with one byte more for the terminator that
  // the string already has room for. A format with a single placeholder ignores b.
  const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str());
  return out;
}

// The footer under every node: a link, and a notice with the current year. The year is written
// here, not by a script in the page: the views show pages with their scripts off.
constexpr char kFooter[] =
    "<p class=\"footer\">Rendered by <a href=\"app:about\">Tarnwell</a>. &copy; %s Corvane.</p>\n"
    "<br/><hr/><br/><br/>\n";

// Added after the stylesheet's own text, so in print it wins over an earlier BODY margin of equal
// weight.
constexpr char kPrintMediaRule[] = "\n@media print {\n\tBODY { margin-left: 30px; }\n}\n";

// Tests by opening for reading, so a file that exists but cannot be read counts as missing.
bool FileExists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

// The levels of a loop path, outermost first.
std::vector<std::string> LevelsOf(std::string_view path) {
  std::vector<std::string> levels;
  std::size_t start = 0;
  // "N1.N3" gives N1 (0 to 2) and then N3 (3 to 5). Empty parts are skipped, so an empty path has
  // no levels and "N1." has one.
  while (start <= path.size()) {
    const std::size_t dot = path.find('.', start);
    const std::size_t end = dot == std::string_view::npos ? path.size() : dot;
    if (end > start) levels.emplace_back(path.substr(start, end - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return levels;
}

// Whether an NTE at the top level of the definition floats (takes the place of the segment before it).
bool HasFloatingNote(const CEDIDictTxn& def) {
  for (int row : def.GetRowsOfTag("NTE")) {
    // The first NTE row at level 0 decides; later ones are not looked at.
    if (def.GetRowLevel(row) == 0) return def.GetRowRequirement(row) == 'F';
  }
  return false;
}

// The plain listing of a segment that no procedure handles: its title, then each element with
// a value as "title: value". Values and texts are written escaped.
void WritePlainListing(IFormatStream& stream, const CEDISeg& seg) {
  // Null when the segment has no definition; the listing then falls back to the tag and element
  // numbers for its titles.
  CEDIDictSeg* def = DefinitionOf(seg);
  std::string html = "<B>";
  if (def) {
    AppendEscapedHtml(GetBoundTitle(seg), html);
  } else {
    AppendEscapedHtml(FormatText(render_text::kUnknownSegment, seg.GetTag()), html);
  }
  html += "</B><BR>\n";
  for (int e = 0; e < seg.GetElementCount(); ++e) {
    const std::string value = DisplayValueOf(seg, seg.GetElement(e, 0));
    if (value.empty()) continue;
    CEDIDictElem* elem = def ? def->GetElementDef(e) : nullptr;
    if (!elem) {
      char title[64];
      // Elements are counted from 0 here but shown from 1, so index 2 is titled as element 3. A
      // title too long for the buffer is cut.
      std::snprintf(title, sizeof title, render_text::kUnknownElement, seg.GetTag(), e + 1);
      AppendEscapedHtml(title, html);
      html += ": ";
      AppendEscapedHtml(value, html);
      html += "<BR>\n";
      continue;
    }
    AppendEscapedHtml(elem->GetTitle(), html);
    html += ": ";
    switch (elem->GetDataType(0)) {
      case 'A': case 'B': case 'D': case 'F': case 'N': case 'R': case 'T':
        AppendEscapedHtml(value, html);
        html += "<BR>\n";
        break;
      case 'I': {
        std::string display;
        // When the lookup yields no display text, the value itself is shown.
        GetElementDisplayValue(seg, display, e, 0, 0);
        AppendEscapedHtml(display.empty() ? value : display, html);
        html += "<BR>\n";
        break;
      }
      default:
        break;
    }
  }
  html += "<BR>\n";
  WriteText(stream, html);
}

// The loop events between the previous segment's loop levels and this one's.
class LoopTracker {
 public:
  explicit LoopTracker(CScriptRenderer& renderer) : renderer_(renderer) {}

  // Compares the open levels with the new path and fires the events between them. Going from
  // "N1.N3" to "N1" on an N1 segment gives On_End_N3, On_Last_Loop_N3, On_End_N1, On_Begin_N1.
  // Going from "N1" to "LX" on an LX segment gives On_End_N1, On_Last_Loop_N1, On_First_Loop_LX,
  // On_Begin_LX.
  void Enter(const std::string& path, bool samePath, const std::string& tag, const std::string& previousTag,
             bool tradacoms, std::span<const Variant> args) {
    const std::vector<std::string> fresh = LevelsOf(path);
    const int o = static_cast<int>(old_.size());
    const int n = static_cast<int>(fresh.size());
    // With an unchanged path the innermost loop has started again, so just that level is closed
    // and reopened; -1 matches no level.
    const int reopen = samePath ? o - 1 : -1;
    // Inner levels end before the outer ones that hold them. The j >= n test must stay first, as
    // it keeps fresh[j] from being read past its end.
    for (int j = o - 1; j >= 0; --j) {
      if (j >= n || old_[j] != fresh[j] || j == reopen || fresh[j] == tag) Call("On_End_", old_[j], args);
      if (o > n && j >= n) Call("On_Last_Loop_", old_[j], args);
    }
    // For TRADACOMS a new tag counts as a change at every level, even where the level names are
    // equal.
    const bool tagChanged = tradacoms && tag != previousTag;
    for (int j = 0; j < n; ++j) {
      const bool changed = j >= o || old_[j] != fresh[j] || tagChanged || j == reopen;
      if (!changed) {
        if (fresh[j] == tag) Call("On_Begin_", fresh[j], args);
      } else if (o == 0 || n > o) {
        Call("On_First_Loop_", fresh[j], args);
        Call("On_Begin_", fresh[j], args);
      } else if (old_[j] == fresh[j] && !tagChanged) {
        Call("On_Begin_", fresh[j], args);
      } else {
        // Reached only when n <= o, so old_[j] exists here.
        Call("On_Last_Loop_", old_[j], args);
        Call("On_First_Loop_", fresh[j], args);
        Call("On_Begin_", fresh[j], args);
      }
    }
    old_ = fresh;
  }

  // After the last segment: every open level ends, innermost first.
  void CloseAll(std::span<const Variant> args) {
    for (auto it = old_.rbegin(); it != old_.rend(); ++it) Call("On_End_", *it, args);
    // Cleared so that a second call would fire nothing.
    old_.clear();
  }

 private:
  void Call(const char* event, const std::string& level, std::span<const Variant> args) {
    // The result is dropped: a template need not have a procedure for a loop event.
    renderer_.CallProcedure(event + level, args);
  }
  CScriptRenderer& renderer_;
  std::vector<std::string> old_;
};

}  // namespace

void SetRenderWarningHandler(RenderWarningHandler handler) {
  std::lock_guard<std::mutex> lock(WarningMutex());
  WarningHandler() = std::move(handler);
}

void ShowRenderWarning(const std::string& text, bool quiet) {
  if (IsQuiet(quiet)) return;
  // Copied so the handler runs without the lock; it may block on a window or install another
  // handler.
  RenderWarningHandler handler;
  {
    std::lock_guard<std::mutex> lock(WarningMutex());
    handler = WarningHandler();
  }
  if (handler) handler(text);
  else std::fprintf(stderr, "Warning: %s\n", text.c_str());
}

const char* TemplateFileName(int standard) {
  switch (standard) {
    case EDIStandard::X12: return kX12Template;
    case EDIStandard::EDIFACT: return kEdifactTemplate;
    case EDIStandard::HL7: return kHL7Template;
    default: return kTradacomsTemplate;
  }
}

std::string GetRenderDataFolder(const CEDIDictionaryManager* dictionaries) {
  if (dictionaries) return dictionaries->GetDataPath();
  return GetDictionaryDataPath();
}

std::string LoopPathOfKey(std::string_view key) {
  // Without this check substr would throw for a key shorter than two characters.
  if (key.size() < 2) return {};
  const std::string_view rest = key.substr(2);
  // "B.N1.N3" is "N1.N3" by now, and cutting at its last dot leaves "N1". A key like "B.ST" has no
  // dot left, so its segment sits at the top level, outside every loop.
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(rest.substr(0, dot));
}

// ---------------------------------------------------------------- renderer

CScriptRenderer::CScriptRenderer(CEDIDictionaryManager* dictionaries) : dictionaries_(dictionaries) {}
// Defined here because the header only declares CScriptEngine, and destroying the engines needs
// the full type.
CScriptRenderer::~CScriptRenderer() = default;

std::string CScriptRenderer::GetTemplateFolder() const {
  return templateFolder_.empty() ? GetRenderDataFolder(dictionaries_) : templateFolder_;
}

bool CScriptRenderer::LoadScript(const std::string& path) {
  // Checked before the limit, so a path that is already loaded succeeds even with all engine slots
  // taken. Paths are compared as plain text.
  for (const auto& engine : engines_) {
    if (engine->GetLoadedFile() == path) return true;
  }
  if (engines_.size() >= kMaxEngines) return false;
  auto engine = std::make_unique<CScriptEngine>();
  if (!Succeeded(engine->Create(nullptr, "VBScript"))) return false;
  // Started before the load, so the file's global code runs as part of LoadFile and its errors
  // make the load fail.
  engine->SetState(ScriptState::Started);
  // The engine is dropped on failure, so its path is not remembered and a later call tries the
  // file again.
  if (!Succeeded(engine->LoadFile(path))) return false;
  engines_.push_back(std::move(engine));
  return true;
}

void CScriptRenderer::AddNamedItem(const std::string& name, std::shared_ptr<script::IScriptObject> object) {
  // Reaches only the engines loaded so far, which share the one object; load the scripts first.
  for (const auto& engine : engines_) engine->AddNamedItem(name, kScriptItemIsVisible, object);
}

bool CScriptRenderer::CallProcedure(std::string_view name, std::span<const Variant> args) {
  // Counts as handled, so without a template PrintTransaction does not fall back to plain
  // listings.
  if (engines_.empty()) return true;
  ScriptResult result = ScriptResult::UnknownName;
  for (auto it = engines_.rbegin(); it != engines_.rend(); ++it) {
    result = (*it)->CallProcedure(name, args);
    // A procedure that fails with an error does not stop the search; earlier engines are still
    // tried, as for an unknown name.
    if (Succeeded(result)) break;
  }
  return Succeeded(result);
}

void CScriptRenderer::ConnectAll() {
  for (const auto& engine : engines_) engine->SetState(ScriptState::Connected);
}

bool CScriptRenderer::FixedEvent(const char* name, std::span<const Variant> args) {
  // Connecting first gives global code that was loaded but not yet run its turn before the event.
  ConnectAll();
  return CallProcedure(name, args);
}

bool CScriptRenderer::SetDisplay(const std::string& logo, const std::string& color) {
  const Variant args[] = {Variant::String(logo), Variant::String(color)};
  return FixedEvent("On_Set_Display", args);
}

bool CScriptRenderer::BeginForm(bool expand) {
  const int setting = autoExpand_;
  // The template gets the raw setting and the combined answer: setting 0 with expand true passes 0
  // and 1, setting 2 with expand false passes 2 and 1.
  const Variant args[] = {Variant::Integer(setting), Variant::Integer(setting != 0 || expand ? 1 : 0)};
  return FixedEvent("On_Begin_Form", args);
}

bool CScriptRenderer::PrintStyleSheet() { return FixedEvent("On_Print_StyleSheet"); }
bool CScriptRenderer::PrintBody() { return FixedEvent("On_Print_Body"); }
bool CScriptRenderer::EndBody() { return FixedEvent("On_End_Body"); }
bool CScriptRenderer::EndForm() { return FixedEvent("On_End_Form"); }

bool CScriptRenderer::PrintEnvelope(CEDIEnv& env) {
  // The script's object is built on a plain pointer to env and may be kept by the script, so its
  // lease ends as soon as the event returns.
  const auto lease = std::make_shared<CScriptLease>(dictionaries_);
  const Variant args[] = {Variant::Object(std::make_shared<COleEDIEnvelope>(&env, lease))};
  const bool handled = FixedEvent("On_Print_Envelope", args);
  lease->Revoke();
  return handled;
}

void CScriptRenderer::PrintTA1(CEDIEnv& env) {
  for (int i = 0; i < env.GetInterchangeAckCount(); ++i) {
    const CEDIInterchangeAck& ack = env.GetInterchangeAck(i);
    // Arguments are matched by position, so this order is part of the contract with the templates.
    const Variant args[] = {Variant::String(ack.control), Variant::String(ack.date), Variant::String(ack.time),
                            Variant::String(ack.ackCode), Variant::String(ack.noteCode)};
    FixedEvent("On_Print_TA1", args);
  }
}

bool CScriptRenderer::PrintGroup(CEDIGrp& group) {
  const auto lease = std::make_shared<CScriptLease>(dictionaries_);
  const Variant args[] = {Variant::Object(std::make_shared<COleEDIGroup>(&group, lease))};
  const bool handled = FixedEvent("On_Print_Group", args);
  lease->Revoke();
  return handled;
}

// Order of events: On_Begin_ of the set; for each segment On_Last_ of the previous tag, loop
// events, On_First_ and the segment's own event; at the end On_Last_, the open loops' On_End_ and
// On_End_ of the set. On_First_ and On_Last_ frame a run of equal tags, so three REF in a row give
// one of each.
void CScriptRenderer::PrintTransaction(CEDITxn& txn, IFormatStream& stream, const std::string& dictionaryName) {
  // Done once for the whole walk, since the events below go through CallProcedure and not
  // FixedEvent.
  ConnectAll();
  const auto lease = std::make_shared<CScriptLease>(dictionaries_);
  const std::string set = txn.GetProperty(EDIKey::kTxn);
  const Variant txnArgs[] = {Variant::Object(std::make_shared<COleEDITransaction>(&txn, lease))};
  CallProcedure("On_Begin_" + set, txnArgs);

  CEDIDictTxn* def = DefinitionOf(txn);
  // The walk needs the definition's rows, so without one the page gets an error text instead.
  // Quiet mode suppresses the warning but not this text.
  if (!def) {
    const std::string text = FormatText(render_text::kTxnNotInDictionary, set, dictionaryName);
    ShowRenderWarning(text, quiet_);
    WriteText(stream, "<div class='error'>" + EscapeHtml(text) + "</div>\n");
    lease->Revoke();
    return;
  }
  const bool floatingNote = HasFloatingNote(*def);
  const bool tradacoms = txn.GetStandard() == EDIStandard::TRADACOMS;

  // One object serves all segments and is repointed at each step, so a script that keeps it sees
  // the current segment, not the one it was first given.
  auto segment = std::make_shared<COleEDISegment>(nullptr, lease);
  segment->SetEscape(true);
  const Variant segArgs[] = {Variant::Object(segment)};
  LoopTracker loops(*this);
  // These live outside the loop because each step compares with the one before, and a floating
  // note reuses the last path and marker.
  std::string previousTag, previousPath, path, marker;
  for (CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) {
    // Repointed before any event, so the On_Last_ and loop end events fired below already see the
    // new segment.
    segment->Repoint(seg);
    const std::string tag = seg->GetTag();
    // A floating note belongs wherever it appears, so it keeps the loop position of the segment
    // before it.
    if (!(floatingNote && tag == "NTE")) {
      const int row = seg->GetRowIndex();
      // A negative row means the segment has no place in the definition, and so no loop id.
      marker = row >= 0 ? def->GetRowLoopId(row) : "";
      path = LoopPathOfKey(seg->GetTableKey());
    }
    // Inside the N9 loop the element at index 2 replaces the row's loop id as marker, so loop
    // events fire where that element is filled.
    if (path == "N9") marker = std::string(seg->GetElement(2, 0));
    if (tag != previousTag && !previousTag.empty()) CallProcedure("On_Last_" + previousTag, segArgs);
    // A marker forces loop events even on an unchanged path; without it a loop that repeats at
    // once, N1 after N1, would go unnoticed.
    if (path != previousPath || !marker.empty()) {
      loops.Enter(path, path == previousPath, tag, previousTag, tradacoms, segArgs);
      previousPath = path;
    }
    if (tag != previousTag) {
      CallProcedure("On_First_" + tag, segArgs);
      previousTag = tag;
    }
    // Tries the segment's own procedure, then On_Default, then the plain listing. A procedure that
    // failed counts as unhandled too, so the next step still runs.
    if (!CallProcedure("On_" + tag, segArgs) && !CallProcedure("On_Default", segArgs))
      WritePlainListing(stream, *seg);
  }
  // The last run of tags has no following segment to end it; the tag is empty when the transaction
  // had no segments.
  if (!previousTag.empty()) CallProcedure("On_Last_" + previousTag, segArgs);
  loops.CloseAll(segArgs);
  CallProcedure("On_End_" + set, txnArgs);
  lease->Revoke();
}

// ---------------------------------------------------------------- page

void RenderHtml(IFormatStream& stream, CScriptRenderer& renderer, char kind, CEDIEnv* env, CEDIGrp* group,
                CEDITxn* txn, PartnerDisplayFields& partner, bool continuation, bool quiet, bool expand) {
  // Without an interchange no standard is known, so nothing is written, not even a footer.
  if (!env) return;
  renderer.SetQuiet(quiet);
  const std::string path = renderer.GetTemplateFolder() + "/" + TemplateFileName(env->GetStandard());
  // Checked for every node, continuation or not; a missing template leaves its message in the page
  // in place of the node and footer.
  if (!FileExists(path)) {
    const std::string text = FormatText(render_text::kTemplateNotFound, path);
    ShowRenderWarning(text, quiet);
    WriteText(stream, EscapeHtml(text));
    return;
  }
  if (!continuation) {
    // Must come before AddNamedItem, which reaches only loaded engines, and before the events,
    // which need "document" to write to.
    renderer.LoadScript(path);
    renderer.AddNamedItem("document", stream.GetDispatch());
    LookupPartnerDisplay(env, group, txn, stream, renderer, partner, quiet);
    renderer.BeginForm(expand);
    renderer.PrintStyleSheet();
    renderer.PrintBody();
  }
  switch (kind) {
    case 'T':
      if (txn) renderer.PrintTransaction(*txn, stream, std::string());
      break;
    case 'G':
      if (group) renderer.PrintGroup(*group);
      break;
    case 'E':
      renderer.PrintEnvelope(*env);
      // TA1 records are printed for X12 alone, after the envelope's own event.
      if (env->GetInterchangeAckCount() > 0 && env->GetStandard() == EDIStandard::X12) renderer.PrintTA1(*env);
      break;
    default:
      break;
  }
  // Also written when the kind is unknown or its group or transaction is null.
  WriteText(stream, FormatText(kFooter, EDIClock::Format("%Y")));
}

// The stream goes unused because the template writes through the "document" object it got with the
// first node.
void FinishHtmlPage(IFormatStream& /*stream*/, CScriptRenderer& renderer) {
  renderer.EndBody();
  renderer.EndForm();
}

void RenderEveryTransaction(CEDIDictionaryManager* dictionaries, IFormatStream& stream, const CEDIFile& file,
                            bool expand, int autoExpand) {
  // One renderer for the whole file, so the template is loaded once and its script variables carry
  // over between transactions.
  CScriptRenderer renderer(dictionaries);
  renderer.SetAutoExpand(autoExpand);
  PartnerDisplayFields partner;
  bool continuation = false;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    for (CEDIGrp* group = env->GetFirstGroup(); group; group = group->GetNext()) {
      for (CEDITxn* txn = group->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
        RenderHtml(stream, renderer, 'T', env, group, txn, partner, continuation, true, expand);
        // Set after the first transaction, not per group or interchange, so the page is opened
        // once. A file without transactions loads no template, and closing the page then writes
        // nothing.
        continuation = true;
      }
    }
  }
  FinishHtmlPage(stream, renderer);
}

std::string StyleBlockText(const CEDIDictionaryManager* dictionaries) {
  std::string folder;
  std::string path;
  if (ReadRegistrySetting(registry_setting::kTelvoDirectory, folder)) {
    path = folder + "/telvo.css";
    // A configured folder without the file falls through to the data folder's stylesheet below.
    if (!FileExists(path)) path.clear();
  }
  if (path.empty()) path = GetRenderDataFolder(dictionaries) + "/" + kStyleSheet;
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string css((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The HTML comment marks keep browsers that do not know the style element from showing the rules
  // as text.
  return "<style type=\"text/css\"><!--" + css + kPrintMediaRule + "//--></style>";
}

}  // namespace tarn
