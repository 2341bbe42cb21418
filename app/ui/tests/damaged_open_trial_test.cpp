// Files holding EDI that the parse cannot take whole, opened as the analyst opens them (Ctrl+O,
// the path typed into the chooser): a trailer of another standard inside an interchange, a CR LF
// in EDIFACT text, an ISA padded with no-break spaces or one byte short, a terminator that
// changes between interchanges. Each opens: what could be read in the tree, the Text view when
// no interchange could be taken, every finding of the parse in the Errors pane (the byte where
// reading stopped among them), and Ctrl+S writes back every byte read.
#include <algorithm>
#include <string>
#include <vector>

#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/trial_fixture.h"
#include "app/ui/window_commands.h"
#include "common/ui/wx_text.h"
#include "document/edi_nodes.h"
#include "document/veltra_doc.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/text_view.h"

namespace tarn::ui::test {
namespace {

class DamagedOpenTrialTest : public TrialWindowTest {};

std::string SampleBytes(const char* relative) { return samples::ReadBytes(samples::Dir() / relative); }

std::string ReplacedOnce(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct DamagedOpenCase {
  const char* name;
  std::string bytes;
  int envelopes;       // interchanges in the tree
  const char* listed;  // a finding the Errors pane lists
};

std::vector<DamagedOpenCase> Cases() {
  const std::string order = SampleBytes("x12/nodex12__856.edi");
  const std::string invoice = SampleBytes("edifact/edifabric__Edifact_INVOIC_D00A_DefaultUNA.txt");
  const std::string grouped = SampleBytes("edifact/edifabric__Edifact_INVOIC_D00A_Group.txt");
  std::string nbsp = order;
  const std::size_t isaEnd = nbsp.find('~');
  std::string padded;
  for (const char c : nbsp.substr(0, isaEnd)) padded += c == ' ' ? std::string("\xC2\xA0") : std::string(1, c);
  nbsp.replace(0, isaEnd, padded);
  std::string lineEnded = grouped;  // segments ended by the line end alone
  for (std::size_t at = 0; (at = lineEnded.find("'\n", at)) != std::string::npos;) lineEnded.erase(at, 1);
  std::string quoteEnded;  // segments ended by ' alone
  for (const char c : grouped)
    if (c != '\n') quoteEnded += c;
  return {
      {"stray-unz.edi", ReplacedOnce(order, "\nHL*1**S~", "\nUNZ*1*000000049~\nHL*1**S~"), 1,
       "An UN/EDIFACT UNZ segment was found inside the ANSI X12 interchange."},
      {"stray-iea.edi", ReplacedOnce(invoice, "\nDTM+137", "\nIEA+1+000000131'\nDTM+137"), 1,
       "An ANSI X12 IEA segment was found inside the EDIFACT interchange."},
      {"ftx-crlf.edi", ReplacedOnce(invoice, "Free text Free text", "Free text\r\nFree text"), 1,
       "Carraige return found in data"},
      {"nbsp-isa.edi", nbsp, 0, "at or near ISA04 (security-id)"},
      {"short-isa06.edi", ReplacedOnce(order, "*4405197800     *", "*4405197800    *"), 0,
       "at or near ISA06 (sender-id)"},
      {"terminator-change.edi", lineEnded + quoteEnded, 2, "Linefeed found in data"},
  };
}

TEST_F(DamagedOpenTrialTest, EveryFileHoldingAnEnvelopeOpensWithWhatWasRead) {
  ASSERT_TRUE(std::filesystem::is_directory(samples::Dir())) << "no samples folder " << samples::Dir();
  for (const DamagedOpenCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(c.name, c.bytes);
    MessageBoxesAnswered boxes;
    CChildFrame* child = OpenWithKeys(path);
    ASSERT_NE(child, nullptr) << "the file did not open";
    for (const std::string& box : boxes.Texts()) {
      EXPECT_EQ(box.find("No EDI envelopes"), std::string::npos) << box;
    }
    EXPECT_TRUE(WaitFor([&] { return Status() == "Ready"; }, 500)) << Status();
    CEDIFile* file = Doc()->GetFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetEnvelopeCount(), c.envelopes);

    CEDIParseErrors* pane = frame_->GetErrorsPane();
    pane->FinishFill();
    const std::string listed = pane->GetClipboardText();
    EXPECT_NE(listed.find(c.listed), std::string::npos) << listed;
    if (!file->GetUnreadTail().empty()) {
      EXPECT_NE(listed.find("Reading stopped at byte " + std::to_string(file->GetUnreadTailOffset())),
                std::string::npos)
          << listed;
    }
    if (c.envelopes == 0) {
      // Nothing could be taken: the Text view shows the file as it is.
      EXPECT_EQ(Doc()->GetViewMode(), kViewText);
      auto* text = dynamic_cast<CTextView*>(child->GetSecondView());
      ASSERT_NE(text, nullptr) << "no Text view";
      EXPECT_EQ(text->GetTextBytes().substr(0, 20), c.bytes.substr(0, 20));
    }
    Shot(std::string("damaged-open-") + c.name);
    const std::string saved = SaveWithKeys();
    EXPECT_EQ(saved.size(), c.bytes.size());
    EXPECT_TRUE(saved == c.bytes) << "saved " << saved.size() << " bytes of " << c.bytes.size();
    Doc()->SetModifiedFlag(false);
    frame_->GetCommands()->CloseDocument(frame_->GetActiveChild());
    Settle(10);
  }
}

// Whether `object` or anything below it holds an error (its own list, its segments', its
// children's), read from the model alone.
bool ErrorsAtOrBelow(const CEDIParseObject& object) {
  if (object.Messages().GetErrorCount() > 0) return true;
  switch (object.GetKind()) {
    case CEDINodeKind::Interchange:
      for (const CEDIGrp* grp = static_cast<const CEDIEnv&>(object).GetFirstGroup(); grp; grp = grp->GetNext())
        if (ErrorsAtOrBelow(*grp)) return true;
      return false;
    case CEDINodeKind::Group:
      for (const CEDITxn* txn = static_cast<const CEDIGrp&>(object).GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn))
        if (ErrorsAtOrBelow(*txn)) return true;
      return false;
    case CEDINodeKind::Transaction:
      for (const CEDISeg* seg = static_cast<const CEDITxn&>(object).GetFirstSegment(); seg; seg = seg->GetNext())
        if (seg->Messages().GetErrorCount() > 0) return true;
      return false;
    default: return false;
  }
}

// Four enrolments of one group opened with Ctrl+O, the second's trailer counting one segment
// short (a finding of the parse) and the third holding a code no list has (a finding of
// binding, which comes after the tree is shown): once the window says "Ready", the tree marks
// each interchange, group and transaction that holds a finding or has one below it, and no
// other.
TEST_F(DamagedOpenTrialTest, TheTreeMarksWhatHoldsAFindingOnceBindingEnds) {
  std::string bytes = ReplacedOnce(SampleBytes("x12/pyx12__multiple_st_loops.txt"), "SE*20*0002", "SE*19*0002");
  const std::size_t third = bytes.find("ST*834*0003");
  ASSERT_NE(third, std::string::npos);
  bytes = bytes.substr(0, third) + ReplacedOnce(bytes.substr(third), "DMG*D8*19670330*M**O", "DMG*D8*19670330*Q**O");
  MessageBoxesAnswered boxes;
  ASSERT_NE(OpenWithKeys(WriteFile("enrolments.edi", bytes)), nullptr) << "the file did not open";
  ASSERT_TRUE(WaitFor([&] { return Status() == "Ready" && !Doc()->IsBinding(); }, 500)) << Status();
  CEDITreeView* tree = Tree();
  // The images are refreshed in turns once binding is done: the third enrolment's comes last.
  const CEDIGrp* group = Doc()->GetFile()->GetFirstEnvelope()->GetFirstGroup();
  const CEDITxn* thirdTxn = CEDIGrp::NextOf(CEDIGrp::NextOf(group->GetFirstTransaction()));
  ASSERT_NE(thirdTxn, nullptr);
  EXPECT_TRUE(WaitFor([&] {
    return tree->GetItemImage(tree->FindObjectItem(thirdTxn)) == kNodeImageTransaction + kNodeImageErrorOffset;
  }, 500));
  std::string marks;  // the transactions' marks in order
  int items = 0;
  for (wxTreeItemId item = tree->GetNextItemInOrder(tree->GetRootItem()); item.IsOk();
       item = tree->GetNextItemInOrder(item)) {
    const CEDIParseObject* object = tree->GetItemObject(item);
    if (!object || object->GetKind() == CEDINodeKind::Segment) continue;
    ++items;
    const bool errors = ErrorsAtOrBelow(*object);
    int image = kNodeImageEnvelope;
    if (object->GetKind() == CEDINodeKind::Group) image = kNodeImageGroup;
    if (object->GetKind() == CEDINodeKind::Transaction) {
      image = kNodeImageTransaction;
      marks += errors ? '!' : '.';
    }
    EXPECT_EQ(tree->GetItemImage(item), errors ? image + kNodeImageErrorOffset : image)
        << FromWx(tree->GetItemText(item));
  }
  EXPECT_EQ(items, 6);  // the interchange, its group, four enrolments
  EXPECT_EQ(marks, ".!!.");
  EXPECT_EQ(tree->GetItemImage(tree->FindObjectItem(Doc()->GetFile()->GetFirstEnvelope())),
            kNodeImageEnvelope + kNodeImageErrorOffset);
  Shot("tree-marks-enrolments");
}

// An ISA padded with no-break spaces (UTF-8, as an editor writes them): the Errors pane shows
// the file's text it quotes as the Text view does, each no-break space as one character and not
// as the two Latin-1 characters of its bytes ("Â "), also where the quote begins inside one;
// with one lone 0xA0 byte among them (no UTF-8) the rest still shows so, and that byte as one
// character.
TEST_F(DamagedOpenTrialTest, ErrorsPaneShowsTheQuotedTextAsTheTextViewDoes) {
  const std::string order = SampleBytes("x12/nodex12__856.edi");
  const std::size_t isaEnd = order.find('~');
  ASSERT_NE(isaEnd, std::string::npos);
  std::string padded;
  for (const char c : order.substr(0, isaEnd)) padded += c == ' ' ? std::string("\xC2\xA0") : std::string(1, c);
  std::string nbsp = order;
  nbsp.replace(0, isaEnd, padded);
  std::string mixed = nbsp;
  mixed.replace(mixed.find("\xC2\xA0"), 2, "\xA0");
  for (const auto& [name, bytes] : {std::pair{"nbsp-utf8.edi", nbsp}, std::pair{"nbsp-lone-byte.edi", mixed}}) {
    SCOPED_TRACE(name);
    MessageBoxesAnswered boxes;
    ASSERT_NE(OpenWithKeys(WriteFile(name, bytes)), nullptr) << "the file did not open";
    CEDIParseErrors* pane = frame_->GetErrorsPane();
    pane->FinishFill();
    const CErrorRows& rows = pane->GetRows();
    int quoting = 0;
    for (int row = 0; row < rows.Size(); ++row) {
      const std::string text = rows.Text(row);
      if (text.find('\xA0') == std::string::npos) continue;
      ++quoting;
      const wxTreeItemId item = pane->FindItemText(text);
      ASSERT_TRUE(item.IsOk()) << text;
      const std::wstring shown = pane->GetShownText(item).ToStdWstring();
      EXPECT_EQ(shown.find(L"\u00C2\u00A0"), std::wstring::npos) << text;
      // Every no-break space of the file, whole or cut by the quote, is one character.
      EXPECT_EQ(std::count(shown.begin(), shown.end(), L'\u00A0'), std::count(text.begin(), text.end(), '\xA0'))
          << text;
      // The ASCII text around them reads as it is.
      std::wstring ascii, asciiShown;
      for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x80) ascii += static_cast<wchar_t>(c);
      for (const wchar_t c : shown)
        if (c < 0x80) asciiShown += c;
      EXPECT_EQ(asciiShown, ascii);
    }
    EXPECT_GT(quoting, 0) << "no line quotes the padded header: " << pane->GetClipboardText();
    Shot(std::string("errors-pane-") + name);
    Doc()->SetModifiedFlag(false);
    frame_->GetCommands()->CloseDocument(frame_->GetActiveChild());
    Settle(10);
  }
}

// A line's head as the Errors pane draws it: valid UTF-8 shows as such, a character the limit
// would cut is left out whole, and each byte outside a UTF-8 character shows as one character.
TEST(ErrorsPaneTextTest, HeadOfALineShowsWholeCharacters) {
  struct Case {
    std::string bytes;
    std::size_t limit;
    wxString shown;
  };
  const Case cases[] = {
      {"ISA*00*", 100, "ISA*00*"},
      {"ab\xC2\xA0" "cd", 100, wxString::FromUTF8("ab\xC2\xA0" "cd")},
      {"ab\xC2\xA0" "cd", 3, "ab"},                                       // cut inside the no-break space
      {"ab\xC2\xA0" "cd", 4, wxString::FromUTF8("ab\xC2\xA0")},          // cut right after it
      {"a\xE2\x82\xAC" "b", 3, "a"},                                      // inside a three-byte euro sign
      {"a\xE2\x82\xAC" "b", 2, "a"},
      {"ab\xA0" "cd", 100, wxString::From8BitData("ab\xA0" "cd")},       // a lone byte: byte for byte
      {"ab\xA0\xA0" "cd", 3, wxString::From8BitData("ab\xA0")},
      // A character cut in two among whole ones: the whole ones as UTF-8, each byte of the cut
      // one as its own character.
      {"\xA0\xC2\xA0" "x\xC2", 100, wxString(L"\u00A0\u00A0x\u00C2")},
      {"\xE9t\xC3\xA9", 100, wxString(L"\u00E9t\u00E9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes) + " cut at " + std::to_string(c.limit));
    EXPECT_EQ(MessageHeadToWx(c.bytes, c.limit), c.shown);
  }
}

}  // namespace
}  // namespace tarn::ui::test
