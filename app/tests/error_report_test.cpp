/*
 * Runs CErrorReport over small models and checks its two outputs: the lines it hands to a sink and
 * the HTML that Build returns. MakeTwoInterchanges supplies the tree of interchanges, groups and
 * transactions, the tests hang messages on it, and Recorder keeps the lines for comparison as
 * text. With false as the third constructor argument there is no HTML: Build answers "1" or an
 * empty string, and StartLines with repeated NextLines calls gives the same lines in steps.
 */
#include "app/error_report.h"
#include "app/error_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/ui/tests/model_fixture.h"

namespace tarn {
namespace {

using ui::test::AddEnv;
using ui::test::AddGrp;
using ui::test::AddTxn;
using ui::test::MakeTwoInterchanges;

// Keeps a copy of each line in order of arrival, so a comparison of two dumps also checks the
// order. Dump leaves out the object pointer and the header field, which tests compare on their own
// where they matter.
struct Recorder : IErrorReportSink {
  void AddLine(const ErrorLine& line) override { lines.push_back(line); }
  // One line per entry: depth, text, image, and the link when there is one.
  std::string Dump() const {
    std::string out;
    for (const auto& l : lines) {
      // For example, "3 too long [7] -> 850 Ctrl=0001 #2" is a line at parent depth 3 with image
      // 7, linked to the transaction 850 at segment row 2.
      out += std::to_string(l.parentDepth) + " " + l.text + " [" + std::to_string(l.image) + "]";
      if (l.linked) out += " -> " + l.objectLabel + " #" + std::to_string(l.row);
      out += "\n";
    }
    return out;
  }
  std::vector<ErrorLine> lines;
};

// Nothing is checked for null on the way down, so the model must have a transaction in the first
// group of its first interchange.
CEDITxn* FirstTxn(CEDIFile& file) {
  return file.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ErrorReport, NothingToReport) {
  Recorder sink;
  CErrorReport report(sink, nullptr);
  EXPECT_EQ(report.Build(nullptr), "");
  auto file = MakeTwoInterchanges();
  EXPECT_EQ(report.Build(file.get()), "");
  // The top object's own messages are never listed.
  file->Messages().AddErrorF(501, "scanner");
  // The message sits on the file, above the interchange reported here, and nothing below that
  // interchange has a finding.
  EXPECT_EQ(report.Build(file->GetFirstEnvelope()), "");
  EXPECT_TRUE(sink.lines.empty());
}

// The file's own findings (shown in the summary when it opened) stand under its line, unlinked,
// ahead of its interchanges'.
TEST(ErrorReport, FileMessagesStandUnderTheFileLine) {
  Recorder sink;
  CErrorReport report(sink, nullptr);
  auto file = MakeTwoInterchanges();
  file->Messages().AddErrorF(500, "Non EDI data in file: 'note<LF>'");
  file->GetFirstEnvelope()->Messages().AddErrorF(23, "The envelope is not complete; missing a trailer.");
  const std::string html = report.Build(file.get());
  // The file's finding asks for depth 1, below "File". The interchange's finding asks for depth 3
  // although its own line is the last one above it; the rows place such a line under the deepest
  // row they have on the last branch.
  EXPECT_EQ(sink.Dump(),
            "0 File [6]\n"
            "1 Non EDI data in file: 'note<LF>' [7]\n"
            "0 At envelope ZZ/A->01/B, Ctrl=000000001 [3] -> ZZ/A->01/B, Ctrl=000000001 #0\n"
            "3 The envelope is not complete; missing a trailer. [7]\n");
  // The angle brackets of the message are escaped in the HTML, while the sink gets the text
  // unescaped.
  EXPECT_NE(html.find("&bull;&nbsp;Non EDI data in file: 'note&lt;LF&gt;'"), std::string::npos);
  // In the pane's rows the finding is a child of the file's line.
  CErrorRows rows(nullptr);
  // CErrorRows is a sink as well, so the report can fill the pane's rows directly.
  CErrorReport lines(rows, nullptr, false);
  EXPECT_EQ(lines.Build(file.get()), "1");
  ASSERT_GE(rows.Size(), 2);
  EXPECT_EQ(rows.Text(1), "Non EDI data in file: 'note<LF>'");
  EXPECT_EQ(rows.Parent(1), 0);
  EXPECT_EQ(rows.Object(1), nullptr);
}

// A flagged finding has image 8 where an error has 7, and an interchange with nothing worse below
// it shows image 0 instead of 3.
TEST(ErrorReport, FlaggedInterchangeMessage) {
  Recorder sink;
  CErrorReport report(sink, nullptr);
  auto file = MakeTwoInterchanges();
  file->GetFirstEnvelope()->Messages().AddFlaggedF(10, "soft");
  const std::string html = report.Build(file.get());
  EXPECT_EQ(sink.Dump(),
            "0 File [6]\n"
            "0 At envelope ZZ/A->01/B, Ctrl=000000001 [0] -> ZZ/A->01/B, Ctrl=000000001 #0\n"
            "3 soft [8]\n");
  // Searching backwards from position 0 can match only at the very start, so this checks how the
  // HTML begins.
  EXPECT_EQ(html.rfind("<table border=0 width=100%><TR><TD colspan=4><IMG border=0 "
                       "src=\"data:image/svg+xml;utf8,<svg ",
                       0),
            0u);
  EXPECT_NE(html.find("</svg>\" onclick=\"javascript:Toggle(2)\"/>&nbsp;<b>At envelope "
                      "ZZ/A-&gt;01/B, Ctrl=000000001:</b></TD></TR>"),
            std::string::npos);
  // The pictures travel inside the page: nothing it shows lies in another file.
  EXPECT_EQ(html.find("res://"), std::string::npos);
  EXPECT_EQ(html.find(".gif"), std::string::npos);
  EXPECT_NE(html.find("<TR><TD colspan=4>&nbsp;&nbsp;&nbsp;&bull;&nbsp;<font "
                      "color=\"grey\">soft</font></TD></TR>"),
            std::string::npos);
  EXPECT_EQ(html.substr(html.size() - 8), "</TABLE>");
  // Two numbers were used, and the interchange's heading above carries the last of them in
  // Toggle(2).
  EXPECT_EQ(report.Counter(), 2);
}

TEST(ErrorReport, SegmentMessagesCarryTheirRow) {
  Recorder sink;
  CErrorReport report(sink, nullptr);
  auto file = MakeTwoInterchanges();
  CEDITxn* txn = FirstTxn(*file);
  txn->AddSegment("BEG");
  txn->AddSegment("REF");
  CEDISeg* n1 = txn->AddSegment("N1");
  n1->Messages().AddErrorF(405, "too long");
  n1->Messages().AddErrorF(406, "bad code");
  txn->GetNext()->Messages().AddErrorF(201, "second <txn> & more");
  const std::string html = report.Build(file.get());
  // Segment rows count from 0: BEG is 0, REF 1 and N1 2, hence #2 on the segment's line and on
  // both findings. These link to their transaction, but the finding of the 810 itself links to the
  // group that holds it, and its depth of 2 puts it beside the 810's line, not below it.
  EXPECT_EQ(sink.Dump(),
            "0 File [6]\n"
            "0 At envelope ZZ/A->01/B, Ctrl=000000001 [3] -> ZZ/A->01/B, Ctrl=000000001 #0\n"
            "1 At group A->B, Ctrl=1 [4] -> A->B, Ctrl=1 #0\n"
            "2 At message 850 Ctrl=0001 [5] -> 850 Ctrl=0001 #0\n"
            "3 In segment N1 [6] -> 850 Ctrl=0001 #2\n"
            "3 too long [7] -> 850 Ctrl=0001 #2\n"
            "3 bad code [7] -> 850 Ctrl=0001 #2\n"
            "2 At message 810 Ctrl=0002 [5] -> 810 Ctrl=0002 #0\n"
            "2 second <txn> & more [7] -> A->B, Ctrl=1 #0\n");
  // The two transactions' parts are parted by one break; file text is written as text.
  EXPECT_EQ(Count(html, "<BR/>"), 1u);
  EXPECT_LT(html.find("850 Ctrl=0001"), html.find("<BR/>"));
  EXPECT_LT(html.find("<BR/>"), html.find("810 Ctrl=0002"));
  EXPECT_NE(html.find("second &lt;txn&gt; &amp; more"), std::string::npos);
  EXPECT_EQ(html.find("<txn>"), std::string::npos);
  EXPECT_NE(html.find("<b>In segment N1:</b>"), std::string::npos);
  EXPECT_NE(html.find("Toggle(5)"), std::string::npos);
  EXPECT_EQ(report.Counter(), 5);
  // The counter goes on across reports.
  sink.lines.clear();
  report.Build(file.get());
  // The second build takes the numbers 6 to 10, so the toggles of two reports shown in one page
  // would not clash.
  EXPECT_EQ(report.Counter(), 10);
}

// Builds one model twice, with and without HTML, and expects equal lines. The findings cover a
// segment's error and flagged message, a transaction's own and an interchange's own, since these
// differ in depth and link.
TEST(ErrorReport, TheLinesAloneAreTheLinesOfTheWholeReport) {
  auto file = MakeTwoInterchanges();
  CEDITxn* txn = FirstTxn(*file);
  txn->AddSegment("BEG");
  CEDISeg* n1 = txn->AddSegment("N1");
  n1->Messages().AddErrorF(405, "too long");
  n1->Messages().AddFlaggedF(406, "odd code");
  txn->GetNext()->Messages().AddErrorF(201, "owned by the group");
  txn->AddSegment("PO1")->Messages().AddErrorF(407, "after the group's");
  CEDIEnv* second = file->GetFirstEnvelope()->GetNext();
  second->Messages().AddErrorF(12, "owned by the file");
  second->GetFirstGroup()->GetFirstTransaction()->AddSegment("AK1")->Messages().AddErrorF(5, "last");
  Recorder whole;
  CErrorReport withHtml(whole, nullptr);
  const std::string html = withHtml.Build(file.get());
  ASSERT_FALSE(html.empty());
  Recorder alone;
  CErrorReport linesOnly(alone, nullptr, false);
  // The "1" says that there was something to list; it is not HTML.
  EXPECT_EQ(linesOnly.Build(file.get()), "1");
  EXPECT_EQ(alone.Dump(), whole.Dump());
  // The loop below indexes both lists by the size of one, so unequal sizes must end the test here.
  ASSERT_EQ(alone.lines.size(), whole.lines.size());
  for (size_t i = 0; i < alone.lines.size(); ++i) {
    EXPECT_EQ(alone.lines[i].object, whole.lines[i].object) << i;
    EXPECT_EQ(alone.lines[i].header, whole.lines[i].header) << i;
  }
  EXPECT_NE(whole.Dump().find("3 owned by the file [7]\n"), std::string::npos);  // no link left over
  // Nothing to report: no lines and an empty answer.
  auto clean = MakeTwoInterchanges();
  Recorder none;
  EXPECT_EQ(CErrorReport(none, nullptr, false).Build(clean.get()), "");
  EXPECT_TRUE(none.lines.empty());
}

// Each case makes the lines once with Build and once in steps, then compares them. A file goes by
// interchange, an interchange by group and a group by transaction, so the number of NextLines
// calls follows the number of children.
TEST(ErrorReport, LinesMadeAPartAtATimeAreTheLinesOfBuild) {
  auto file = MakeTwoInterchanges();
  CEDITxn* txn = FirstTxn(*file);
  txn->AddSegment("BEG");
  txn->AddSegment("N1")->Messages().AddErrorF(405, "too long");
  txn->GetNext()->Messages().AddErrorF(201, "owned by the group");
  CEDIEnv* second = file->GetFirstEnvelope()->GetNext();
  second->Messages().AddFlaggedF(12, "owned by the file");
  second->GetFirstGroup()->GetFirstTransaction()->AddSegment("AK1")->Messages().AddErrorF(5, "last");
  auto clean = MakeTwoInterchanges();
  struct Case {
    const char* name;
    const CEDIParseObject* object;
    int calls;  // NextLines calls until it answers false; 0: StartLines answers false
  } const cases[] = {
      {"file: an interchange a part", file.get(), 2},
      {"interchange: a group a part", file->GetFirstEnvelope(), 1},
      {"group: a transaction a part", file->GetFirstEnvelope()->GetFirstGroup(), 2},
      {"transaction: all at the start", txn, 1},
      {"interchange without findings below it", clean->GetFirstEnvelope(), 0},
      {"nothing", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder whole;
    CErrorReport(whole, nullptr, false).Build(c.object);
    Recorder parts;
    CErrorReport report(parts, nullptr, false);
    ASSERT_EQ(report.StartLines(c.object), c.calls > 0);
    int calls = 0;
    // The call that makes the last part already answers false. For the file the first call gives
    // true and the second false, which makes 2 calls; a case with 0 never enters the loop.
    for (bool more = c.calls > 0; more;) {
      more = report.NextLines();
      // With parts left, some lines are still to come.
      if (++calls == 1 && more) {
        EXPECT_LT(parts.lines.size(), whole.lines.size());
      }
    }
    EXPECT_EQ(calls, c.calls);
    // This also holds for the cases where StartLines answered false and no part was ever made.
    EXPECT_FALSE(report.NextLines());  // nothing after the end
    EXPECT_EQ(parts.Dump(), whole.Dump());
    ASSERT_EQ(parts.lines.size(), whole.lines.size());
    for (size_t i = 0; i < parts.lines.size(); ++i) EXPECT_EQ(parts.lines[i].object, whole.lines[i].object) << i;
  }
}

TEST(ErrorReport, PageWrapsTheBody) {
  // The third argument follows the body after a line break; when it is empty, the break is left
  // out too.
  const std::string page = CErrorReport::Page(nullptr, "BODY-TEXT", "");
  EXPECT_EQ(page.rfind("<HTML>", 0), 0u);
  // The headings of the report call Toggle from their onclick, so the page around them has to
  // define it.
  EXPECT_NE(page.find("<script language=\"javascript\">\nfunction Toggle(varID) {\n"),
            std::string::npos);
  EXPECT_NE(page.find("<BODY>BODY-TEXT</BODY></HTML>"), std::string::npos);
  EXPECT_NE(CErrorReport::Page(nullptr, "B", "V").find("<BODY>B<br/>V</BODY></HTML>"), std::string::npos);
}

}  // namespace
}  // namespace tarn
