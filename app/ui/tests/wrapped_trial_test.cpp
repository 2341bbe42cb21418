// Wrapped and rarer files worked as an analyst works them, with input through the display
// server: mailbags, MIME messages (base64 and plain, LF and CR LF headers), GEIS and private-file
// envelopes, HL7 files with batch headers, EDIFACT with groups and syntax 4, TRADACOMS with
// several messages and X12 with odd delimiters and a byte-order mark. Each is opened through the
// Open chooser, its tree and status are checked, and Ctrl+S, an edit in the segment editor, Save
// As and Export Envelope are checked byte for byte; the batch jobs on the same files give what the
// window shows, and File > Send mails the file's bytes to a local SMTP server.
#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "common/app_globals.h"
#include "document/mime_wrap.h"
#include "app/send_settings.h"
#include "document/settings.h"
#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/send_dialogs.h"
#include "app/ui/tests/chooser_commands.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/trial_fixture.h"
#include "app/ui/window_commands.h"
#include "document/veltra_doc.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "common/ui/wx_text.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tools/ui/segment_edit_dialog.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"

#define TARNIX_SMTP_SINK_SCRIPT TARNIX_TEST_DIR "/../../tests/smtp_sink.py"
#include "app/tests/smtp_sink.h"
#include "tarnix_test_dir.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;
namespace reg = tarn::reg;

// ---- the wrapped files ------------------------------------------------------------------------

const char kMailbagHeader[] = "IH*00304*LOGON*PWD*ZZ*SENDER*ZZ*RECEIVER*261213*1030*UT*123*P~";

// A mailbag of an X12 ship notice and an EDIFACT price list, with one acknowledgement record.
std::string Mailbag() {
  return std::string(kMailbagHeader) + "IA*123*A~" + Sample("x12/nodex12__856.edi") +
         Sample("edifact/medici__pricat.edi") + "IT*123*1*2~";
}

const char kMimeHeaderLf[] =
    "From: a@example.com\nTo: b@example.com\nSubject: EDI\nMIME-Version: 1.0\n"
    "Content-Type: application/edi-x12\nContent-Transfer-Encoding: base64\n";

// Base64 of bytes in lines of 72 characters, each ended with `lineEnd` (LF or CR LF).
std::string Base64Lines(const std::string& bytes, const std::string& lineEnd) {
  const std::string text = EncodeBase64Text(bytes, false);
  return lineEnd == "\n" ? text : WithCrLf(text);
}

// Three X12 acknowledgements with CR LF line ends, in base64 under a header, every line of the
// message (header, blank line, base64) ended with `lineEnd`.
std::string MimeBase64(const std::string& lineEnd) {
  const std::string header = lineEnd == "\n" ? std::string(kMimeHeaderLf) : WithCrLf(kMimeHeaderLf);
  return header + lineEnd + Base64Lines(WithCrLf(Sample("x12/staedi__simple997-multiple-interchanges.edi")), lineEnd);
}

// A GEIS envelope around an X12 remittance (one line a segment).
std::string GeisHeader() {
  std::string line = "GESGEIS1.000ZZ";
  line += "SENDER         ZZRECEIVER       2612131030";
  line += "000000042";
  line += std::string(14, ' ') + "X\n";
  return line;
}
std::string GeisBody() { return Sample("x12/pyx12__835_mult_loops.txt"); }
std::string Geis() {
  const std::string body = GeisBody();
  const long lines = std::count(body.begin(), body.end(), '\n') + 2;
  char trailer[48];
  std::snprintf(trailer, sizeof trailer, "GEE%06ld%9s\n", lines, "000000042");
  return GeisHeader() + body + trailer;
}

struct WrappedCase {
  const char* name;  // the file's name in the test folder
  std::string bytes;
  std::vector<std::string> tree;  // the tree's lines, two blanks a level, transactions left out
  // A text that an unchanged save writes differently (a trailer count written as counted), and
  // what it writes instead.
  std::string from = {};
  std::string to = {};
  std::string Saved() const { return from.empty() ? bytes : Replaced(bytes, from, to); }
};

std::vector<WrappedCase> WrappedCases() {
  return {
      {"mailbag.edi", Mailbag(),
       {"Mailbag: ZZ,SENDER->ZZ/RECEIVER, Ctrl=123", "  12/4405197800->01/999999999, Ctrl=000000049",
        "    4405197800->999999999, Ctrl=49", "  14/5010000000000->14/5010011900016, Ctrl=2030", "    (group place-holder)"}},
      {"wrapped.mim", MimeBase64("\n"),
       {"ZZ/ReceiverID->ZZ/Sender, Ctrl=000000001", "  ReceiverDept->SenderDept, Ctrl=000005",
        "ZZ/ReceiverID->ZZ/Sender, Ctrl=000000002", "  ReceiverDept->SenderDept, Ctrl=000005",
        "ZZ/ReceiverID->ZZ/Sender, Ctrl=000000003", "  ReceiverDept->SenderDept, Ctrl=000005"}},
      {"mail-crlf.mim", MimeBase64("\r\n"),
       {"ZZ/ReceiverID->ZZ/Sender, Ctrl=000000001", "  ReceiverDept->SenderDept, Ctrl=000005",
        "ZZ/ReceiverID->ZZ/Sender, Ctrl=000000002", "  ReceiverDept->SenderDept, Ctrl=000005",
        "ZZ/ReceiverID->ZZ/Sender, Ctrl=000000003", "  ReceiverDept->SenderDept, Ctrl=000005"}},
      {"plain.mim",
       "From: a@example.com\nSubject: EDI\nContent-Type: application/edifact\n\n" + Sample("edifact/medici__invtax.edi"),
       {"ZZ/DEL2G.DELOG001->/GBMDH.MDH936, Ctrl=009309", "  (group place-holder)"}},
      {"geis.edi", Geis(), {"ZZ/SENDER->ZZ/RECEIVER, Ctrl=000000042"}},
      {"private.edi", PrivateFile(), {"ZZ/SENDER->ZZ/RECEIVER, Ctrl=000000007"}},
      {"batch.hl7", Hl7Batch(), {"FAC->RFAC, Ctrl=F77", "  FAC->RFAC, Ctrl=B77"}},
      {"groups.edi", Sample("edifact/edifabric__Edifact_INVOIC_D00A_MultipleGroups.txt"), {}},
      // (Its message trailer counts one segment too many: the count is written as counted.)
      {"syntax4.edi", Sample("edifact/smooks__INVOIC_D.03B_Interchange_with_UNA.txt"), {}, "UNT+36+30'", "UNT+35+30'"},
      {"order9.edi", Sample("tradacoms/edinet__tradacoms.order9.edi"), {}},
      {"pipes.edi", Sample("x12/edifabric__X12_810_00204_NonDefaultSeparators.txt"), {}},
      {"bom.edi", Sample("x12/edifabric__Hipaa_837P_00401.txt"), {}},
  };
}

// ---- the window -------------------------------------------------------------------------------

class WrappedTrialTest : public TrialWindowTest {
 protected:
  // The tree's lines in order, two blanks a level; transactions are left out when `txns` is off.
  std::vector<std::string> TreeLines(bool txns = false) const {
    std::vector<std::string> lines;
    CEDITreeView* tree = Tree();
    std::function<void(const wxTreeItemId&, int)> walk = [&](const wxTreeItemId& parent, int depth) {
      wxTreeItemIdValue cookie;
      for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk(); item = tree->GetNextChild(parent, cookie)) {
        if (!txns && dynamic_cast<const CEDITxn*>(tree->GetItemObject(item))) continue;
        lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + FromWx(tree->GetItemText(item)));
        walk(item, depth + 1);
      }
    };
    walk(tree->GetRootItem(), 0);
    return lines;
  }

  // Ctrl+Shift+S with the path typed into the chooser (`before`: answers to boxes that come
  // first); whether the chooser was answered.
  bool SaveAsWithKeys(const std::string& path, const std::vector<std::string>& before = {}) {
    frame_->Raise();
    MoveTo(frame_, wxPoint(500, 300));
    ChooserInput chooser("Save As", TypeName(path), 20000, before);
    PressKey('s', wxMOD_CONTROL | wxMOD_SHIFT);
    const bool answered = chooser.Finish();
    Settle(20);
    return answered;
  }


  // Writes a case's file into the test folder and opens it with the keys.
  CChildFrame* OpenCase(const WrappedCase& c) {
    const std::string path = WriteFile(c.name, c.bytes);
    CChildFrame* child = OpenWithKeys(path);
    EXPECT_NE(child, nullptr) << c.name;
    if (child) {
      EXPECT_EQ(Doc()->GetPathName(), path);
    }
    return child;
  }

  void CloseActive() {
    if (CChildFrame* child = frame_->GetActiveChild()) {
      child->GetDocument()->SetModifiedFlag(false);
      frame_->GetCommands()->CloseDocument(child);
      Pump();
    }
  }

  // Runs the program's batch job on a file; its exit code.
  int Batch(const std::string& path, const std::string& switches) const {
    const std::string command = std::string(TARNIX_BIN_DIR) + "/tarnix '" + path + "' " + switches + " >/dev/null 2>&1";
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? static_cast<signed char>(WEXITSTATUS(rc)) : -1000;
  }
};

const WrappedCase& CaseNamed(const std::vector<WrappedCase>& cases, const std::string& name) {
  const auto it = std::find_if(cases.begin(), cases.end(), [&](const WrappedCase& c) { return c.name == name; });
  EXPECT_NE(it, cases.end()) << name;
  return *it;
}

// ---- open and save unchanged ------------------------------------------------------------------

// Every wrapped and rare file opens through the chooser with its interchanges in the tree as
// the wrapper holds them and "Ready" in the status bar, and Ctrl+S without an edit writes the
// file's bytes back: mailbag records, MIME headers and the blank line after them, the GEIS and
// private-file envelopes, the HL7 file and batch segments, groups, UNA, byte-order marks.
TEST_F(WrappedTrialTest, EachWrappedFileOpensWithItsTreeAndSavesUnchanged) {
  for (const WrappedCase& c : WrappedCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(OpenCase(c), nullptr);
    EXPECT_TRUE(WaitFor([&] { return Status() == "Ready"; }, 300)) << Status();
    if (!c.tree.empty()) {
      EXPECT_EQ(TreeLines(), c.tree);
    }
    EXPECT_GT(Doc()->GetFile()->GetEnvelopeCount(), 0);
    Shot(std::string("wrapped-open-") + c.name);
    EXPECT_EQ(SaveWithKeys(), c.Saved());
    EXPECT_FALSE(Doc()->IsModified());
    CloseActive();
  }
}

// ---- one value edited -------------------------------------------------------------------------

// A value of the mailbag's ship notice typed in the segment editor: Ctrl+S writes the mailbag
// with that value alone changed (the quiet window keeps it a mailbag); answering No to the
// mailbag question on a loud save writes the interchanges without the mailbag records.
TEST_F(WrappedTrialTest, MailbagValueEditedThenSavedAsMailbagAndAsPlainBatch) {
  const std::vector<WrappedCase> cases = WrappedCases();
  const WrappedCase& c = CaseNamed(cases, "mailbag.edi");
  ASSERT_NE(OpenCase(c), nullptr);
  CEDITxn* txn = Doc()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  EXPECT_EQ(EditValue(txn, "BSN*", "829716", 1, "829799"), "829716");
  const std::string edited = Replaced(c.bytes, "BSN*14*829716*", "BSN*14*829799*");
  EXPECT_TRUE(Doc()->IsModified());
  Shot("wrapped-mailbag-edited");
  EXPECT_EQ(SaveWithKeys(), edited);
  EXPECT_TRUE(Doc()->GetFile()->IsMailbag());

  // Loud: the question comes, No (by its mnemonic) writes a plain batch and no later save asks.
  Loud loud;
  int boxes = 0;
  Answers count([&](wxDialog*) {
    ++boxes;
    return static_cast<int>(wxID_NONE);
  });
  XdoToolRun answer;
  answer.Start(AnswerBox("alt+n")[0]);
  const std::string plain = Replaced(Sample("x12/nodex12__856.edi"), "BSN*14*829716*", "BSN*14*829799*") +
                            Sample("edifact/medici__pricat.edi");
  EXPECT_EQ(SaveWithKeys(), plain);
  EXPECT_EQ(answer.Finish(), 0);
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(Doc()->GetFile()->IsMailbag());
  EXPECT_EQ(SaveWithKeys(), plain);
  EXPECT_EQ(boxes, 1);
}

// A value of the second interchange of a base64 MIME file (CR LF header) edited: Ctrl+S writes
// the header and its blank line as read and the edited EDI in base64; Save As to a .edi name
// writes the plain EDI; Save As to another .mim name wraps it again.
TEST_F(WrappedTrialTest, MimeValueEditedThenSavedWrappedAndPlain) {
  const std::vector<WrappedCase> cases = WrappedCases();
  const WrappedCase& c = CaseNamed(cases, "mail-crlf.mim");
  ASSERT_NE(OpenCase(c), nullptr);
  const CEDIEnv* second = Doc()->GetFile()->GetFirstEnvelope()->GetNext();
  ASSERT_NE(second, nullptr);
  const CEDITxn* txn = second->GetFirstGroup()->GetFirstTransaction();
  EXPECT_EQ(EditValue(txn, "AK1*", "HC", 0, "IN"), "HC");
  std::string header, body;
  UnwrapMime(c.bytes, header, body);
  const std::size_t at = body.find("AK1*HC*", body.find("ISA*", 1));
  ASSERT_NE(at, std::string::npos);
  const std::string editedEdi = body.substr(0, at) + "AK1*IN*" + body.substr(at + 7);
  EXPECT_EQ(SaveWithKeys(), header + "\r\n" + Base64Lines(editedEdi, "\r\n"));

  const std::string plain = dir_ + "/unwrapped.edi";
  ASSERT_TRUE(SaveAsWithKeys(plain));
  EXPECT_EQ(ReadAll(plain), editedEdi);
  const std::string again = dir_ + "/again.mim";
  ASSERT_TRUE(SaveAsWithKeys(again));
  EXPECT_EQ(ReadAll(again), header + "\r\n" + Base64Lines(editedEdi, "\r\n"));
  Shot("wrapped-mime-saved");
}

// A field of the message inside an HL7 file with batch headers edited: the file and batch
// headers and trailers are written as read around the edited message.
TEST_F(WrappedTrialTest, Hl7BatchMessageEditedKeepsFileAndBatchSegments) {
  const std::vector<WrappedCase> cases = WrappedCases();
  const WrappedCase& c = CaseNamed(cases, "batch.hl7");
  ASSERT_NE(OpenCase(c), nullptr);
  const CEDITxn* txn = Doc()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ASSERT_NE(txn, nullptr);
  EXPECT_EQ(EditValue(txn, "EVN|", "200803051509", 1, "200803051510"), "200803051509");
  EXPECT_EQ(SaveWithKeys(), Replaced(c.bytes, "EVN||200803051509|", "EVN||200803051510|"));
}

// ---- export ----------------------------------------------------------------------------------

// Export Envelope from the tree's menu on the second interchange of a mailbag and of a MIME
// file writes that interchange's bytes alone: no mailbag records, no MIME header.
TEST_F(WrappedTrialTest, ExportEnvelopeOutOfMailbagAndMime) {
  const std::vector<WrappedCase> cases = WrappedCases();
  for (const char* name : {"mailbag.edi", "wrapped.mim"}) {
    SCOPED_TRACE(name);
    const WrappedCase& c = CaseNamed(cases, name);
    ASSERT_NE(OpenCase(c), nullptr);
    std::string header, edi;
    if (IsMimePath(name)) UnwrapMime(c.bytes, header, edi);
    const std::string expected = IsMimePath(name) ? edi.substr(edi.find("ISA*", 1), edi.find("ISA*", edi.find("ISA*", 1) + 1) -
                                                                                        edi.find("ISA*", 1))
                                                  : Sample("edifact/medici__pricat.edi");
    const CEDIEnv* second = Doc()->GetFile()->GetFirstEnvelope()->GetNext();
    ASSERT_NE(second, nullptr);
    ClickObject(second);
    const wxTreeItemId item = Tree()->FindObjectItem(second);
    wxRect rect;
    ASSERT_TRUE(Tree()->GetBoundingRect(item, rect, true));
    MoveTo(Tree(), rect.GetPosition() + wxPoint(4, rect.height / 2));
    AwaitClickDue();
    const std::string target = dir_ + "/exported-" + std::string(name) + ".edi";
    ChooserInput chooser("Export Envelope to File", TypeName(target));
    {
      PickFromNextPopup pick({'e'});
      wxUIActionSimulator sim;
      sim.MouseClick(wxMOUSE_BTN_RIGHT);
      NoteClick();
      EXPECT_TRUE(pick.Wait());
    }
    EXPECT_TRUE(chooser.Finish());
    Settle(20);
    EXPECT_EQ(ReadAll(target), expected);
    EXPECT_FALSE(Doc()->IsModified());
    CloseActive();
  }
}

// ---- the batch jobs --------------------------------------------------------------------------

// /PRINT:XML writes the export the window's XML view shows, /VALIDATE fails exactly when the
// window counts errors, and /VALIDATE /VERBOSE logs as many findings as the model holds.
TEST_F(WrappedTrialTest, BatchJobsOnWrappedFilesGiveWhatTheWindowShows) {
  for (const WrappedCase& c : WrappedCases()) {
    SCOPED_TRACE(c.name);
    // A group the file lacks is written with a time of the clock: the window's when it reads the
    // file, the batch job's as it runs. The minutes read around each step are the ones either
    // may hold; each is given the first one back.
    std::vector<std::string> minutes = {NowHhmm()};
    ASSERT_NE(OpenCase(c), nullptr);
    minutes.push_back(NowHhmm());
    std::string xml;
    ASSERT_TRUE(Doc()->ExportXml(xml));
    minutes.push_back(NowHhmm());
    const std::string path = Doc()->GetPathName();
    const std::string out = dir_ + "/" + c.name + ".xml";
    EXPECT_EQ(Batch(path, "/PRINT:XML '/target:" + out + "'"), 0);
    minutes.push_back(NowHhmm());
    std::string batch = ReadAll(out);
    const std::string first = "time=\"" + minutes.front() + "\"";
    for (const std::string& minute : minutes) {
      const std::string later = "time=\"" + minute + "\"";
      if (later == first) continue;
      for (std::string* text : {&xml, &batch})
        for (std::size_t at = text->find(later); at != std::string::npos; at = text->find(later, at))
          text->replace(at, later.size(), first);
    }
    EXPECT_EQ(batch, xml);
    const int errors = Doc()->GetFile()->GetErrorCount();
    EXPECT_EQ(Batch(path, "/VALIDATE"), errors > 0 ? -1 : 0) << errors;
    CloseActive();
  }
}

// The acknowledgement made from the tree for the first interchange of a mailbag and of a MIME
// file (Tools > Create Functional Acknowledgment by its mnemonics) is the one /FA writes for the
// same file, drawn from the same control-number store.
TEST_F(WrappedTrialTest, AcknowledgementMadeInTheTreeIsTheBatchJobs) {
  const std::string program = dir_ + "/program";
  fs::create_directories(program + "/zevuzoz");
  const std::string store = program + "/zevuzoz/controls.ini";
  std::ofstream(store).close();
  std::string error;
  ASSERT_TRUE(SetRegistry(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Quenby\\Directories", "ProgramDirectory",
                          program, error))
      << error;
  const std::vector<WrappedCase> cases = WrappedCases();
  // (The MIME file holds acknowledgements, which are not acknowledged: its reply has no group.)
  const struct {
    const char* name;
    const char* reply;  // a text of the reply
  } files[] = {{"mailbag.edi", "ST*997*"}, {"wrapped.mim", "~IEA*0*"}};
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    ASSERT_NE(OpenCase(CaseNamed(cases, name)), nullptr);
    const std::string storeBefore = ReadAll(store);
    const std::string minute = NowHhmm();
    CChildFrame* child = frame_->GetActiveChild();
    ClickObject(Doc()->GetFile()->GetFirstEnvelope());
    const int before = frame_->GetDocumentCount();
    {
      Loud loud;  // (a quiet program opens no reply)
      Answers boxes(AgreeTo);
      PressKey('t', wxMOD_ALT);
      PressKey('a');
      WaitFor([&] { return frame_->GetDocumentCount() > before; }, 200);
      EXPECT_EQ(boxes.shown, 0) << (boxes.messages.empty() ? "" : boxes.messages[0].ToStdString());
    }
    ASSERT_GT(frame_->GetDocumentCount(), before) << "no reply opened";
    CChildFrame* reply = frame_->GetActiveChild();
    ASSERT_NE(reply, child);
    const std::string made = ReadAll(reply->GetDocument()->GetPathName());
    // In this process's own folder: another window's reply of the same name is another file.
    EXPECT_EQ(reply->GetDocument()->GetPathName().rfind(GetProcessTempFolder(), 0), 0u)
        << reply->GetDocument()->GetPathName();
    EXPECT_NE(made.find(text), std::string::npos) << made;
    Shot(std::string("wrapped-ack-") + name);
    std::ofstream(store, std::ios::binary | std::ios::trunc) << storeBefore;
    const std::string out = dir_ + "/batch-ack.edi";
    EXPECT_EQ(Batch(child->GetDocument()->GetPathName(), "'/FA:" + out + "'"), 0);
    EXPECT_EQ(made, BatchInMinuteOf(made, ReadAll(out), minute));
    reply->GetDocument()->SetModifiedFlag(false);
    frame_->GetCommands()->CloseDocument(reply);
    Pump();
    CloseActive();
  }
}

// ---- send ------------------------------------------------------------------------------------

// File > Send by its mnemonics on a mailbag, the Send To dialog's OK clicked: the message that
// arrives holds the mailbag's bytes, byte for byte, as its attachment.
TEST_F(WrappedTrialTest, MailbagSentByMailHoldsItsBytes) {
  tarn::test::SmtpSink sink(dir_ + "/sink", "seller", "pw");
  ASSERT_TRUE(sink.Problem().empty()) << sink.Problem();
  ASSERT_TRUE(WriteProfileInt("SendTo", "AllowLoginWithoutTLS", 1));
  ASSERT_TRUE(WriteProfileInt("EDI", "VerifyOnSend", 0));  // (the ship notice has findings: no question)
  StoreSendToSink(sink.Port());
  const std::vector<WrappedCase> cases = WrappedCases();
  const WrappedCase& c = CaseNamed(cases, "mailbag.edi");
  ASSERT_NE(OpenCase(c), nullptr);
  Loud loud;
  const auto ok = []() -> wxWindow* { return ShownDialog<CSendTo>() ? ShownDialog<CSendTo>()->FindWindow(wxID_OK) : nullptr; };
  const auto close = []() -> wxWindow* {
    return ShownDialog<CSendResults>() ? ShownDialog<CSendResults>()->FindWindow(wxID_OK) : nullptr;
  };
  CloseLeftOpen<CSendTo> rescue("send", 30);
  CloseLeftOpen<CSendResults> rescueResults("send-results", 60);
  InputScript script(Steps({ClickOn(ok), ClickOn(close)}));
  frame_->Raise();
  PressKey('f', wxMOD_ALT);
  PressKey('d');
  WaitFor([&] { return script.Done(); }, 3000);
  EXPECT_TRUE(script.Done());
  Settle(20);
  Shot("wrapped-mailbag-sent");
  EXPECT_EQ(ReadAll(sink.Message(1) + "part1.data"), c.bytes);  // byte for byte
}

}  // namespace
}  // namespace tarn::ui::test
