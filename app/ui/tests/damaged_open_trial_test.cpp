// Files holding EDI that the parse cannot take whole, opened as the analyst opens them (Ctrl+O,
// the path typed into the chooser): a trailer of another standard inside an interchange, a CR LF
// in EDIFACT text, an ISA padded with no-break spaces or one byte short, a terminator that
// changes between interchanges. Each opens: what could be read in the tree, the Text view when
// no interchange could be taken, every finding of the parse in the Errors pane (the byte where
// reading stopped among them), and Ctrl+S writes back every byte read.
#include <string>
#include <vector>

#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/trial_fixture.h"
#include "app/ui/window_commands.h"
#include "app/veltra_doc.h"
#include "engine/edi_file.h"
#include "engine/tests/samples_util.h"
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

}  // namespace
}  // namespace tarn::ui::test
