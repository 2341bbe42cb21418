#pragma once
// The script-driven HTML renderer: loads the standard's rendering template into a script
// engine, exposes the output stream as "document" and calls the template's event procedures
// while it walks interchanges, groups, transactions, loops and segments, passing the
// automation objects of ole_edi.h. The template writes the page; the renderer writes only a
// footer per node, error texts and a plain listing of segments no procedure handles.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/script/variant.h"

class CEDIDictionaryManager;
class CEDIEnv;
class CEDIFile;
class CEDIGrp;
class CEDITxn;
class CEDISeg;

namespace tarn {

class CScriptEngine;
class IFormatStream;

// Template file names in the dictionary data folder, by standard.
inline constexpr char kX12Template[] = "ansibase5.vbs";
inline constexpr char kEdifactTemplate[] = "unbase5.vbs";
inline constexpr char kHL7Template[] = "hl7base5.vbs";
inline constexpr char kTradacomsTemplate[] = "trbase5.vbs";
inline constexpr char kStyleSheet[] = "tarnix.css";
// The template file of a standard: X12, EDIFACT, HL7, else TRADACOMS.
const char* TemplateFileName(int standard);

// Where the renderer's warning boxes go (never while rendering quietly or in a batch run). The window installs a
// handler; without one a warning is written to standard error.
using RenderWarningHandler = std::function<void(const std::string& text)>;
void SetRenderWarningHandler(RenderWarningHandler handler);
// Shows a warning unless `quiet` or the process-wide quiet flag is set.
void ShowRenderWarning(const std::string& text, bool quiet);

class CScriptRenderer {
 public:
  static constexpr std::size_t kMaxEngines = 8;

  // `dictionaries`: the manager (not owned; null: none) whose data folder the templates come
  // from and with which the templates' objects bind what they add.
  explicit CScriptRenderer(CEDIDictionaryManager* dictionaries);
  ~CScriptRenderer();
  CScriptRenderer(const CScriptRenderer&) = delete;
  CScriptRenderer& operator=(const CScriptRenderer&) = delete;

  // The folder the templates come from; empty (the default) is the dictionary data folder.
  void SetTemplateFolder(std::string folder) { templateFolder_ = std::move(folder); }
  std::string GetTemplateFolder() const;
  // Quiet: no warning box (the missing-definition warning of a transaction).
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  // The "expand all segments" setting handed to the templates' On_Begin_Form (0 unless set).
  void SetAutoExpand(int autoExpand) { autoExpand_ = autoExpand; }
  int GetAutoExpand() const { return autoExpand_; }
  bool IsQuiet() const { return quiet_; }
  CEDIDictionaryManager* GetDictionaryManager() const { return dictionaries_; }

  // Loads a template file into a new engine (nothing to do when one holds it already). False
  // when the file cannot be loaded: no engine is kept for it.
  bool LoadScript(const std::string& path);
  // Adds a visible named item to every loaded engine.
  void AddNamedItem(const std::string& name, std::shared_ptr<script::IScriptObject> object);
  // Calls the procedure in the engines from the last loaded to the first until one handles it.
  // True (handled) when a call succeeded, and when no engine is loaded at all.
  bool CallProcedure(std::string_view name, std::span<const script::Variant> args = {});
  std::size_t GetEngineCount() const { return engines_.size(); }

  // The fixed events; each connects every engine first.
  bool SetDisplay(const std::string& logo, const std::string& color);
  bool BeginForm(bool expand);
  bool PrintStyleSheet();
  bool PrintBody();
  bool PrintEnvelope(CEDIEnv& env);
  // On_Print_TA1 once for each TA1 record of the interchange, in order.
  void PrintTA1(CEDIEnv& env);
  bool PrintGroup(CEDIGrp& group);
  bool EndBody();
  bool EndForm();
  // The transaction walk: set, loop and segment events.
  void PrintTransaction(CEDITxn& txn, IFormatStream& stream, const std::string& dictionaryName);

 private:
  void ConnectAll();
  bool FixedEvent(const char* name, std::span<const script::Variant> args = {});

  std::vector<std::unique_ptr<CScriptEngine>> engines_;
  CEDIDictionaryManager* dictionaries_;
  std::string templateFolder_;
  bool quiet_ = false;
  int autoExpand_ = 0;
};

// The parties of a page, filled by the partner lookup for the caller.
struct PartnerDisplayFields {
  std::string senderId, senderQual, senderGroup;
  std::string receiverId, receiverQual, receiverGroup;
  int standard = 0;
};

// Renders one tree node ('E' interchange, 'G' group, 'T' transaction) into the page. The first
// node of a page (continuation false) loads the template, adds "document", looks up the
// partner display and opens the form; every node ends with the footer.
void RenderHtml(IFormatStream& stream, CScriptRenderer& renderer, char kind, CEDIEnv* env, CEDIGrp* group,
                CEDITxn* txn, PartnerDisplayFields& partner, bool continuation, bool quiet, bool expand);
// Closes the page: On_End_Body, then On_End_Form.
void FinishHtmlPage(IFormatStream& stream, CScriptRenderer& renderer);
// Every transaction of the file, interchange by interchange and group by group, rendered
// quietly as the transaction nodes of one page, and the page finished.
// `autoExpand` is the "expand all segments" setting handed to the templates.
void RenderEveryTransaction(CEDIDictionaryManager* dictionaries, IFormatStream& stream, const CEDIFile& file,
                            bool expand, int autoExpand);
// The forms stylesheet as a style element; empty when no stylesheet file is found.
std::string StyleBlockText(const CEDIDictionaryManager* dictionaries);

// The dictionary data folder the templates, the stylesheet and "tarnix.ini" come from: the
// manager's, else (null) the one the last started manager resolved.
std::string GetRenderDataFolder(const CEDIDictionaryManager* dictionaries);

// The loop path of a segment table key ("B.N1.N3" gives "N1"): the key without its first two
// characters and its last "."-separated part.
std::string LoopPathOfKey(std::string_view tableKey);

}  // namespace tarn
