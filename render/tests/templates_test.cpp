// The program's own templates: every node kind of a file of each standard renders without a
// script error into a page an HTML checker accepts, with the header tables and their links.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tarnix_paths.h"
#include "engine/edi_clock.h"
#include "engine/edi_env.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/tests/samples_util.h"
#include "render/script_renderer.h"
#include "render/tests/render_fixture.h"
#include "tarnix_build_dirs.h"

namespace tarn {
namespace {

using testing::DictionaryScope;
using testing::MemoryStream;
using testing::ReadText;

std::string AppFixture(const char* name) { return std::string(TARNIX_SOURCE_DIR) + "/app/tests/data/" + name; }

// The page of a transaction of the file's first group, as the HTML view shows it.
std::string TransactionPage(const DictionaryScope& dictionaries, CEDIFile& file, CEDITxn* txn) {
  CScriptRenderer renderer(dictionaries.Manager());
  MemoryStream page;
  PartnerDisplayFields partner;
  RenderHtml(page, renderer, 'T', file.GetFirstEnvelope(), file.GetFirstEnvelope()->GetFirstGroup(), txn, partner, false,
             true, false);
  FinishHtmlPage(page, renderer);
  return page.Text();
}

// One 850 whose segment after BEG is `body` (its terminator included).
std::string One850(const std::string& body) {
  return "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*000000001*0*P*>~\n"
         "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~\nST*850*0001~\nBEG*00*SA*PO1**20261213~\n" +
         body + "SE*4*0001~\nGE*1*1~\nIEA*1*000000001~\n";
}

// The printed page of a transaction holding one segment of many elements (16,000 of them, and
// 20,000 lines of text without a terminator read as one segment) lists every element, and
// reading them walks the segment's values a few times, not once an element (some 16,000 *
// 16,000 / 2 elements stepped over for each reader of the page).
TEST(Templates, APageOfASegmentOfManyElementsWalksItsValuesAFewTimes) {
  DictionaryScope dictionaries;
  std::string wide = "REF";
  for (int e = 0; e < 16000; ++e) wide += "*E" + std::to_string(e);
  std::string lines;
  for (int n = 1; n <= 20000; ++n) lines += "MSG*LINE " + std::to_string(n) + " TXT\n";
  const struct {
    const char* name;
    std::string text;
    int elements;
    const char* last;
  } cases[] = {{"16,000 elements", One850(wide + "~\n"), 16000, ">E15999<"},
               {"20,000 lines", One850(lines + "~\n"), 20001, "LINE 20000 TXT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = dictionaries.ParseText(c.text);
    MemoryStream page;
    const std::uint64_t before = CEDISeg::ElementsWalked();
    RenderEveryTransaction(dictionaries.Manager(), page, *file, true, 0);
    const std::uint64_t walked = CEDISeg::ElementsWalked() - before;
    EXPECT_LE(walked, std::uint64_t{4} * static_cast<std::uint64_t>(c.elements) + 1000);
    const std::string html = page.Text();
    EXPECT_NE(html.find(c.last), std::string::npos);
  }
}

TEST(Templates, EveryNodeKindOfEachStandard) {
  DictionaryScope dictionaries;
  std::vector<std::string> errors;
  SetScriptErrorReporter([&](const std::string& message, const ScriptErrorInfo&) { errors.push_back(message); });
  test::ScratchDir dir("tarnix-templates");
  const struct {
    const char* file;
    const char* heading;
  } cases[] = {
      {"good.x12.edi", "<h2>Interchange 000000101</h2>"},
      {"order.edifact.edi", "<h2>Interchange 1</h2>"},
      {"admit.hl7", "<h2>File "},
      {"order.tradacoms.edi", "<h2>Transmission "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    errors.clear();
    auto file = dictionaries.ParseText(ReadText(AppFixture(c.file)));
    CEDIEnv* env = file->GetFirstEnvelope();
    ASSERT_NE(env, nullptr);
    CEDIGrp* group = env->GetFirstGroup();
    ASSERT_NE(group, nullptr);
    CEDITxn* txn = group->GetFirstTransaction();
    CScriptRenderer renderer(dictionaries.Manager());
    MemoryStream page;
    PartnerDisplayFields partner;
    RenderHtml(page, renderer, 'E', env, nullptr, nullptr, partner, false, true, false);
    RenderHtml(page, renderer, 'G', env, group, nullptr, partner, true, true, false);
    RenderHtml(page, renderer, 'T', env, group, txn, partner, true, true, false);
    FinishHtmlPage(page, renderer);
    const std::string html = page.Text();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_NE(html.find(c.heading), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"app:env-control\">"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"app:env-grp:id=1\">"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"app:grp-trans:id=1\">"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"app:grp-control\">"), std::string::npos);
    EXPECT_NE(html.find("charset=iso-8859-1"), std::string::npos);
    EXPECT_EQ(html.find("class='error'"), std::string::npos);
    testing::WriteTextFile(dir / "page.html", html);
    EXPECT_EQ(testing::HtmlCheckerComplaints(dir / "page.html"), "");
  }
  SetScriptErrorReporter(nullptr);
}

// The clock pinned at 2031-06-15 12:00 UTC while it lives.
struct PinnedClock {
  PinnedClock() { EDIClock::Set(1939291200); }
  ~PinnedClock() { EDIClock::Reset(); }
};

// An EDIFACT interchange without UNG: the group's page says it is a place-holder and leaves the
// header values the clock made empty (no "Group ORDERS 0001" as if read).
TEST(Templates, EdifactGroupPlaceHolderShowsWhatTheFileHolds) {
  DictionaryScope dictionaries(std::string(TARNIX_BUILD_DICTIONARY_DIR) + "/../share/tarnix/dictionaries");
  std::vector<std::string> errors;
  SetScriptErrorReporter([&](const std::string& message, const ScriptErrorInfo&) { errors.push_back(message); });
  PinnedClock pinned;
  auto file = dictionaries.ParseText(ReadText(AppFixture("order.edifact.edi")));
  CEDIEnv* env = file->GetFirstEnvelope();
  ASSERT_NE(env, nullptr);
  CEDIGrp* group = env->GetFirstGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetProperty(EDIKey::kVisible), "false");
  const std::vector<std::string> invented = {"Group ORDERS", "310615", "1200"};
  const struct {
    char kind;
    CEDIGrp* group;
    std::vector<std::string> shown;
  } nodes[] = {
      {'G', group,
       {"<h2>Group (place-holder)</h2>", "<a href=\"app:grp-control\">Control Reference</a></th><td></td>",
        "<a href=\"app:grp-date\">Date</a></th><td></td>", "<a href=\"app:grp-trans:id=1\">"}},
  };
  for (const auto& node : nodes) {
    SCOPED_TRACE(node.kind);
    errors.clear();
    CScriptRenderer renderer(dictionaries.Manager());
    MemoryStream page;
    PartnerDisplayFields partner;
    RenderHtml(page, renderer, node.kind, env, node.group, nullptr, partner, false, true, false);
    FinishHtmlPage(page, renderer);
    const std::string html = page.Text();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    for (const std::string& t : node.shown) EXPECT_NE(html.find(t), std::string::npos) << t << " in\n" << html;
    for (const std::string& t : invented) EXPECT_EQ(html.find(t), std::string::npos) << t << " in\n" << html;
  }
  SetScriptErrorReporter(nullptr);
}

// Bare HL7 messages have neither a file nor a batch header: the pages of their place-holder items
// show what the file holds (the messages' version) and leave the header values empty, never the
// values a new interchange and batch take from the clock; every footer carries the year.
TEST(Templates, PlaceHolderPagesShowWhatTheFileHolds) {
  DictionaryScope dictionaries(std::string(TARNIX_BUILD_DICTIONARY_DIR) + "/../share/tarnix/dictionaries");
  std::vector<std::string> errors;
  SetScriptErrorReporter([&](const std::string& message, const ScriptErrorInfo&) { errors.push_back(message); });
  PinnedClock pinned;
  auto file = dictionaries.ParseText(samples::ReadBytes(samples::Dir() / "hl7/hapi__adt_a03.txt"));
  CEDIEnv* env = file->GetFirstEnvelope();
  ASSERT_NE(env, nullptr);
  CEDIGrp* group = env->GetFirstGroup();
  ASSERT_NE(group, nullptr);
  CEDITxn* txn = group->GetFirstTransaction();
  ASSERT_NE(txn, nullptr);
  ASSERT_EQ(env->GetProperty(EDIKey::kVisible), "false");
  ASSERT_EQ(group->GetProperty(EDIKey::kVisible), "false");
  // The values the clock gave the place-holders.
  const std::vector<std::string> invented = {env->GetProperty(EDIKey::kControl), group->GetProperty(EDIKey::kControl),
                                             "20310615", "310615"};
  for (const std::string& v : invented) ASSERT_FALSE(v.empty());

  const struct {
    char kind;
    CEDIGrp* group;
    CEDITxn* txn;
    std::vector<std::string> shown;
  } nodes[] = {
      {'E', nullptr, nullptr,
       {"<h2>File (place-holder)</h2>", "<a href=\"app:env-control\">Control Id</a></th><td></td>",
        "<a href=\"app:env-date\">Date</a></th><td></td>", "<a href=\"app:env-version\">Version</a></th><td>2.5</td>",
        "<a href=\"app:env-grp:id=1\">"}},
      {'G', group, nullptr,
       {"<h2>Batch (place-holder)</h2>", "<a href=\"app:grp-control\">Control Id</a></th><td></td>",
        "<a href=\"app:grp-version\">Version</a></th><td>2.5</td>", "<a href=\"app:grp-trans:id=1\">"}},
      {'T', group, txn, {"IRIS", "AMB_R", "263206", "200803051508"}},
  };
  for (const auto& node : nodes) {
    SCOPED_TRACE(node.kind);
    errors.clear();
    CScriptRenderer renderer(dictionaries.Manager());
    MemoryStream page;
    PartnerDisplayFields partner;
    RenderHtml(page, renderer, node.kind, env, node.group, node.txn, partner, false, true, false);
    FinishHtmlPage(page, renderer);
    const std::string html = page.Text();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    for (const std::string& t : node.shown) EXPECT_NE(html.find(t), std::string::npos) << t << " in\n" << html;
    for (const std::string& t : invented) EXPECT_EQ(html.find(t), std::string::npos) << t << " in\n" << html;
    EXPECT_NE(html.find("&copy; 2031 Corvane."), std::string::npos) << html;
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
  }
  SetScriptErrorReporter(nullptr);
}

// With the dictionaries the program ships, an X12 set's page names the set by its title.
TEST(Templates, ShippedDictionariesNameTheTransactionSet) {
  DictionaryScope dictionaries(std::string(TARNIX_BUILD_DICTIONARY_DIR) + "/../share/tarnix/dictionaries");
  auto file = dictionaries.ParseText(ReadText(AppFixture("good.x12.edi")));
  CEDITxn* txn = testing::FirstTxn(*file);
  ASSERT_NE(txn, nullptr);
  const std::string html = TransactionPage(dictionaries, *file, txn);
  EXPECT_NE(html.find("Transaction Set Purchase Order (850) 0001"), std::string::npos) << html;
}

// A guide's segment reads the name of its own usage: each NM1, HL, N3 and DTP of an 837 is
// captioned by the loop it stands in, not by the first usage of its tag.
TEST(Templates, GuideSegmentsAreCaptionedByTheirLoop) {
  DictionaryScope dictionaries(std::string(TARNIX_BUILD_DICTIONARY_DIR) + "/../share/tarnix/dictionaries");
  auto file = dictionaries.ParseText(ReadText(testing::RenderFixture("837p-loops.edi")));
  CEDITxn* txn = testing::FirstTxn(*file);
  ASSERT_NE(txn, nullptr);
  const std::string html = TransactionPage(dictionaries, *file, txn);
  // Each caption with the first value of its segment, in the order the segments stand.
  const struct {
    const char* loop;
    const char* caption;
    const char* value;
  } cases[] = {
      {"1000A NM1", "Submitter Name", "BILLING SERVICE"},
      {"1000B NM1", "Receiver Name", "CLEARING HOUSE"},
      {"2000A HL", "Billing Provider Hierarchical Level", "20"},
      {"2010AA NM1", "Billing Provider Name", "CLINIC 14"},
      {"2010AA N3", "Billing Provider Address", "1 HEALTH WAY"},
      {"2000B HL", "Subscriber Hierarchical Level", "22"},
      {"2010BA NM1", "Subscriber Name", "DOE"},
      {"2010BA N3", "Subscriber Address", "12 ELM STREET"},
      {"2010BB NM1", "Payer Name", "INSURER"},
      {"2400 DTP*472", "Date - Service Date", "20261201"},
  };
  std::size_t at = 0;
  for (const auto& c : cases) {
    const std::string caption = std::string("</span> ") + c.caption + "</caption>";
    const std::size_t found = html.find(caption, at);
    ASSERT_NE(found, std::string::npos) << c.loop << ": no \"" << c.caption << "\" after offset " << at << "\n" << html;
    const std::size_t next = html.find("<caption>", found + caption.size());
    EXPECT_NE(html.substr(found, next - found).find(c.value), std::string::npos)
        << c.loop << ": \"" << c.caption << "\" captions another segment\n" << html;
    at = found + caption.size();
  }
  // The first usage's names stay with the first usage only.
  const std::string first = "</span> Submitter Name</caption>";
  EXPECT_EQ(html.find(first, html.find(first) + 1), std::string::npos) << html;
  EXPECT_EQ(html.find("Onset of Current Illness"), std::string::npos) << html;
}

// A TRADACOMS message's heading names the message by its title and type, as an X12 set's does;
// a message type the templates know no title of shows its type alone.
TEST(Templates, TradacomsMessagesAreNamedByTheirTitles) {
  DictionaryScope dictionaries(std::string(TARNIX_BUILD_DICTIONARY_DIR) + "/../share/tarnix/dictionaries");
  const std::string order = ReadText(std::string(TARNIX_SOURCE_DIR) + "/engine/tests/roundtrip/tradacoms-order.edi");
  std::string unknown = order;
  unknown.replace(unknown.find("ORDTLR"), 6, "XXXTLR");
  const struct {
    std::string text;
    std::vector<std::string> headings;
  } cases[] = {
      {order,
       {"<h2>Message Order File Header (ORDHDR) 1</h2>", "<h2>Message Order (ORDERS) 2</h2>",
        "<h2>Message Order File Trailer (ORDTLR) 3</h2>"}},
      {unknown, {"<h2>Message Order (ORDERS) 2</h2>", "<h2>Message XXXTLR 3</h2>"}},
  };
  for (const auto& c : cases) {
    auto file = dictionaries.ParseText(c.text);
    CEDITxn* txn = testing::FirstTxn(*file);
    ASSERT_NE(txn, nullptr);
    const std::string html = TransactionPage(dictionaries, *file, txn);
    for (const std::string& heading : c.headings) EXPECT_NE(html.find(heading), std::string::npos) << heading << "\n" << html;
  }
}

// The purchase order's page with one finding on its BEG segment, and how many segments it shows.
struct OrderPage {
  std::string html;
  int segments = 0;
};

OrderPage PageWithAFindingOnBeg() {
  DictionaryScope dictionaries;
  auto file = dictionaries.ParseText(ReadText(AppFixture("good.x12.edi")));
  CEDITxn* txn = testing::FirstTxn(*file);
  CEDISeg* beg = txn->GetFirstSegment()->GetNext();
  beg->Messages().AddErrorF(323, "Element <BEG03> is too long");
  OrderPage shown{TransactionPage(dictionaries, *file, txn)};
  for (CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) ++shown.segments;
  return shown;
}

TEST(Templates, FindingsAreMarked) {
  const std::string html = PageWithAFindingOnBeg().html;
  EXPECT_NE(html.find("<table class=\"seg error\"><caption><span class=\"tag\">BEG</span>"), std::string::npos);
  EXPECT_NE(html.find("<ul class=\"error\"><li>Element &lt;BEG03&gt; is too long</li></ul>"), std::string::npos);
  EXPECT_EQ(html.find("<table class=\"seg error\"><caption><span class=\"tag\">ST</span>"), std::string::npos);
}

// How often a text stands in a page.
int CountOf(const std::string& html, const std::string& what) {
  int n = 0;
  for (auto at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
  return n;
}

// Each segment stands in a box of its own holding its table and its findings, and nothing else:
// as many boxes as segment tables, a box with findings marked so, and the box closed after the
// findings' list. The boxes are laid out on the screen only when scrolled to, never in print.
TEST(Templates, EachSegmentStandsInOneBoxWithItsFindings) {
  const OrderPage shown = PageWithAFindingOnBeg();
  const std::string& html = shown.html;
  const int segments = shown.segments;
  const auto count = [&html](const std::string& what) { return CountOf(html, what); };
  ASSERT_GT(segments, 2);
  EXPECT_EQ(count("<table class=\"seg"), segments);
  EXPECT_EQ(count("<div class=\"segment"), segments);
  EXPECT_EQ(count("<div class=\"segment\"><table class=\"seg\"><caption>") +
                count("<div class=\"segment loop\" style=\"margin-left: "),
            segments - 1);
  EXPECT_EQ(count("<div class=\"segment with-errors\"><table class=\"seg error\"><caption><span class=\"tag\">BEG</span>"), 1);
  EXPECT_NE(html.find("</table><ul class=\"error\"><li>Element &lt;BEG03&gt; is too long</li></ul>\n</div>"),
            std::string::npos)
      << html;
  // Laid out when scrolled to on the screen only; the spacing between segments stays the table's.
  EXPECT_NE(html.find("@media screen { div.segment { content-visibility: auto;"), std::string::npos);
  EXPECT_NE(html.find("div.segment table.seg { margin: 0; }"), std::string::npos);
}

// The page of the purchase order of the given lines (a PO1 and a PID each, in their loops), bound
// to the shipped dictionaries, and its number of segments.
OrderPage LongOrderPage(int lines) {
  DictionaryScope dictionaries(std::string(TARNIX_BUILD_DICTIONARY_DIR) + "/../share/tarnix/dictionaries");
  std::string text =
      "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*000000001*0*P*>~\n"
      "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~\n"
      "ST*850*0001~\nBEG*00*SA*PO0000001**20261213~\nREF*DP*001~\nDTM*002*20261220~\nN1*ST*ACME STORE 1*92*00001~\n";
  for (int i = 0; i < lines; ++i) {
    char line[160];
    std::snprintf(line, sizeof line, "PO1*%d*%d*EA*%d.00**UP*%012d*VN*ITEM%05d~\nPID*F****WIDGET MODEL %d, BLUE~\n", i + 1,
                  i % 90 + 1, i % 400 + 1, i, i, i);
    text += line;
  }
  const int segments = 2 * lines + 7;
  text += "CTT*" + std::to_string(lines) + "~\nSE*" + std::to_string(segments) + "*0001~\nGE*1*1~\nIEA*1*000000001~\n";
  auto file = dictionaries.ParseText(text);
  CEDITxn* txn = testing::FirstTxn(*file);
  return OrderPage{TransactionPage(dictionaries, *file, txn), segments};
}

// Each box with what it holds: from "<div class=\"segment" to its "</div>" (a box holds no other).
std::vector<std::string> SegmentBoxes(const std::string& html) {
  std::vector<std::string> boxes;
  const std::string start = "<div class=\"segment";
  const std::string end = "</div>";
  for (auto at = html.find(start); at != std::string::npos; at = html.find(start, at + 1)) {
    const auto close = html.find(end, at);
    if (close == std::string::npos) break;
    boxes.push_back(html.substr(at, close + end.size() - at));
  }
  return boxes;
}

// A segment in a loop is one box, indented by its depth and drawn with the loop's line: no box
// around the box.
TEST(Templates, ALoopSegmentIsOneBoxIndentedByItsDepth) {
  const OrderPage shown = LongOrderPage(3);
  const std::string& html = shown.html;
  EXPECT_EQ(CountOf(html, "<div class=\"loop\""), 0) << html;
  EXPECT_EQ(CountOf(html, "<div class=\"segment loop\" style=\"margin-left: 18px\"><table class=\"seg\"><caption><span "
                          "class=\"tag\">PO1</span>"),
            3)
      << html;
  EXPECT_EQ(CountOf(html, "<div class=\"segment loop\" style=\"margin-left: 36px\"><table class=\"seg\"><caption><span "
                          "class=\"tag\">PID</span>"),
            3)
      << html;
  EXPECT_NE(html.find("<div class=\"segment\"><table class=\"seg\"><caption><span class=\"tag\">BEG</span>"),
            std::string::npos);
  EXPECT_NE(html.find("div.loop { border-left: 2px solid #D0D0E8; padding-left: 8px; }"), std::string::npos);
}

// A segment's box stands on one line of the page, its rows without text between them (the browser
// would keep a text node for each line break); a value row's cells take their look from their
// column in the one stylesheet, not from a class on each.
TEST(Templates, ASegmentsBoxStandsOnOneLineWithBareCells) {
  const OrderPage shown = LongOrderPage(2);
  const std::string& html = shown.html;
  EXPECT_NE(html.find("\n<div class=\"segment loop\" style=\"margin-left: 18px\"><table class=\"seg\"><caption><span "
                      "class=\"tag\">PO1</span> Baseline Item Data</caption>"
                      "<tr><td>PO101</td><td>Assigned Identification</td><td>1</td><td></td></tr>"
                      "<tr><td>PO102</td><td>Quantity Ordered</td><td>1</td><td></td></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr><td>ST01</td><td>Transaction Set Identifier Code</td><td>850</td><td>Purchase Order</td></tr>"
                      "<tr><td>ST02</td>"),
            std::string::npos)
      << html;
  for (const std::string& box : SegmentBoxes(html)) {
    EXPECT_EQ(box.find('\n'), std::string::npos) << box;
    EXPECT_EQ(html.compare(html.find(box) + box.size(), 1, "\n"), 0) << box;
  }
  EXPECT_EQ(html.find("<td class="), std::string::npos) << html;
  EXPECT_NE(html.find("table.seg td:nth-child(1) { width: 5em; font-family: monospace; }"), std::string::npos);
  EXPECT_NE(html.find("table.seg td:nth-child(4) { color: #404080; }"), std::string::npos);
}

// Start tags in a piece of a page.
int ElementsIn(const std::string& html) {
  int tags = 0;
  for (std::size_t i = 0; i + 1 < html.size(); ++i)
    if (html[i] == '<' && std::isalpha(static_cast<unsigned char>(html[i + 1]))) ++tags;
  return tags;
}

// The web view styles every element of a long page before it shows it whole, so the page of a
// thousand segments stays as small as it is: a box holds its table, caption and tag and five
// elements a row, nothing more, and nothing stands around the boxes; the bytes a segment takes
// stay under their present count.
TEST(Templates, ALongOrdersPageKeepsItsElementsAndBytesPerSegment) {
  constexpr int kLines = 500;
  const OrderPage shown = LongOrderPage(kLines);
  const std::vector<std::string> boxes = SegmentBoxes(shown.html);
  ASSERT_EQ(static_cast<int>(boxes.size()), shown.segments);
  for (const std::string& box : boxes) EXPECT_EQ(ElementsIn(box), 4 + 5 * CountOf(box, "<tr>")) << box;
  // The 850's PO1 of eight values, its PID of two.
  EXPECT_EQ(CountOf(boxes[5], "<tr>"), 8) << boxes[5];
  EXPECT_EQ(CountOf(boxes[6], "<tr>"), 2) << boxes[6];
  // The transaction's part of the page: its heading and its boxes.
  const auto from = shown.html.find("<div class=\"txn\">");
  const auto to = shown.html.find("<p class=\"footer\">");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const std::string part = shown.html.substr(from, to - from);
  EXPECT_LE(ElementsIn(part), 29 * shown.segments);
  EXPECT_LE(part.size(), 538u * shown.segments);
}

}  // namespace
}  // namespace tarn
