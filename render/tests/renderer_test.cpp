// The script-driven renderer: the event protocol of the transaction walk, the fixed events of a
// page, the renderer's own texts, and the lifetime of the objects handed to scripts.
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "render/script_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/html_text.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "engine/edi_standard.h"
#include "engine/edi_keys.h"
#include "render/ole_edi.h"
#include "render/tests/render_fixture.h"

namespace tarn {
namespace {

using testing::DictionaryScope;
using testing::MemoryStream;
using testing::ReadText;
using testing::RenderFixture;
using testing::WriteTextFile;

// A template that writes the name of every procedure it is called with, one after another.
std::string RecordingTemplate(const std::vector<std::string>& procedures) {
  // Each generated Sub takes one argument, because the events recorded this way are called with
  // one, and ends its output with a comma so that SplitCalls can cut the calls apart.
  std::string code;
  for (const std::string& name : procedures)
    code += "Sub " + name + "(x)\r\n  document.write \"" + name + ",\"\r\nEnd Sub\r\n";
  return code;
}

// Every segment and loop event of the tags and loop names given, and the set's own two.
std::vector<std::string> AllEvents(const std::vector<std::string>& names, const std::string& set) {
  // Each name is used both as a segment tag and as a loop name, so it adds seven events; four
  // names and the set's two give 30 procedures.
  std::vector<std::string> events{"On_Begin_" + set, "On_End_" + set};
  for (const std::string& n : names) {
    for (const char* prefix : {"On_First_Loop_", "On_Last_Loop_", "On_Begin_", "On_End_", "On_First_", "On_Last_", "On_"})
      events.push_back(prefix + n);
  }
  // unique drops only neighbouring equals, hence the sort first. A name given twice would
  // otherwise define the same Sub twice in the template.
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());
  return events;
}

// Cuts recorded output at its commas, so "On_N1,On_End_N1," gives two calls; empty items are
// dropped.
std::vector<std::string> SplitCalls(const std::string& text) {
  std::vector<std::string> calls;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) calls.push_back(item);
  return calls;
}

// Errors the scripts report, collected for the test's lifetime.
class ScriptErrors {
 public:
  // The reporter is process-wide and the lambda holds this object's address, so an instance must
  // stay where it was constructed and only one can collect at a time.
  ScriptErrors() {
    SetScriptErrorReporter([this](const std::string& message, const ScriptErrorInfo&) { messages.push_back(message); });
  }
  // Clears the reporter instead of putting an earlier one back; left in place, it would write into
  // a destroyed vector.
  ~ScriptErrors() { SetScriptErrorReporter(nullptr); }
  std::vector<std::string> messages;
};

// Gives each test a renderer on the test dictionaries, a scratch folder for templates, a page in
// memory and a collector for script errors. Tests either call Load and then the renderer's Print
// methods, or put template files in the folder and go through RenderHtml, which picks the file by
// standard.
class Renderer : public ::testing::Test {
 protected:
  // A renderer with the template loaded from text and "document" bound to the page.
  void Load(const std::string& code) {
    // The script is loaded before "document" is bound, so a template passed here may use document
    // only inside procedures, not in its global code. A failed ASSERT leaves only this method; the
    // calling test goes on.
    WriteTextFile(dir_ / "t.vbs", code);
    ASSERT_TRUE(renderer_.LoadScript(dir_ / "t.vbs"));
    renderer_.AddNamedItem("document", page_.GetDispatch());
  }
  // The file's first transaction without its stored header and trailer segments.
  CEDITxn* BodyOnly(CEDIFile& file) {
    // The pointer returned belongs to the file, which must outlive it. The transaction needs a
    // segment besides its header, since the last segment is read after the first may have been
    // deleted.
    CEDITxn* txn = testing::FirstTxn(file);
    if (std::string(txn->GetFirstSegment()->GetTag()) == "ST") txn->DeleteSegment(txn->GetFirstSegment());
    if (std::string(txn->GetLastSegment()->GetTag()) == "SE") txn->DeleteSegment(txn->GetLastSegment());
    return txn;
  }

  // The order of these members matters. The renderer is constructed from the dictionary manager,
  // so dictionaries_ comes first; destruction runs backwards, so the error reporter is cleared and
  // the renderer goes before the page and the dictionaries.
  DictionaryScope dictionaries_;
  test::ScratchDir dir_{"tarnix-render"};
  MemoryStream page_;
  CScriptRenderer renderer_{dictionaries_.Manager()};
  ScriptErrors errors_;
};

// Checks the whole call sequence for a body of seven segments: BEG outside any loop, two N1 loops
// of N1 and N3, and two PO1 loops of one segment each.
TEST_F(Renderer, TransactionWalkCallsTheEventsInProtocolOrder) {
  auto file = dictionaries_.ParseText(ReadText(RenderFixture("po.x12.edi")));
  CEDITxn* txn = BodyOnly(*file);
  ASSERT_NE(DefinitionOf(*txn), nullptr);
  std::vector<std::string> keys;
  // Pins the shape of the input first, so that a changed data file or dictionary fails here and
  // not as a puzzling difference in the event list.
  for (CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) keys.push_back(LoopPathOfKey(s->GetTableKey()));
  ASSERT_EQ(keys, (std::vector<std::string>{"", "N1", "N1", "N1", "N1", "PO1", "PO1"}));

  // The template defines every event for these names, so one missing from the expected list was
  // not called, rather than called and ignored.
  Load(RecordingTemplate(AllEvents({"BEG", "N1", "N3", "PO1"}, "850")));
  renderer_.PrintTransaction(*txn, page_, "");
  // On_First and On_Last follow runs of neighbouring segments with the same tag, not loop passes.
  // An N3 parts the two N1 segments, so each gets both events; the two PO1 segments are adjacent,
  // so the first gets On_First_PO1 and the second On_Last_PO1. The loop still open when the set
  // ends gets On_End_PO1 but no On_Last_Loop_PO1.
  const std::vector<std::string> expected{
      "On_Begin_850",      "On_First_BEG",      "On_BEG",            "On_Last_BEG",    "On_First_Loop_N1",
      "On_Begin_N1",       "On_First_N1",       "On_N1",             "On_Last_N1",     "On_First_N3",
      "On_N3",             "On_Last_N3",        "On_End_N1",         "On_Begin_N1",    "On_First_N1",
      "On_N1",             "On_Last_N1",        "On_First_N3",       "On_N3",          "On_Last_N3",
      "On_End_N1",         "On_Last_Loop_N1",   "On_First_Loop_PO1", "On_Begin_PO1",   "On_First_PO1",
      "On_PO1",            "On_End_PO1",        "On_Begin_PO1",      "On_PO1",         "On_Last_PO1",
      "On_End_PO1",        "On_End_850"};
  ASSERT_EQ(expected.size(), 32u);
  EXPECT_EQ(SplitCalls(page_.Text()), expected);
  EXPECT_TRUE(errors_.messages.empty());
}

// A segment without a procedure is listed as its name in bold, then one line per element with the
// element's name and value.
TEST_F(Renderer, UnhandledSegmentGetsThePlainListingWithEscapedValues) {
  auto file = dictionaries_.ParseText(ReadText(RenderFixture("po.x12.edi")));
  CEDITxn* txn = BodyOnly(*file);
  // Only the N3 segments are handled; BEG, N1 and PO1 fall back to the plain listing.
  Load("Sub On_N3(seg)\r\n  document.write \"[N3]\"\r\nEnd Sub\r\n");
  renderer_.PrintTransaction(*txn, page_, "");
  const std::string text = page_.Text();
  // rfind with position 0 can match only at the start, so this tests that the page begins with the
  // BEG listing.
  EXPECT_EQ(text.rfind("<B>Beginning Segment for Purchase Order</B><BR>\n"
                       "Transaction Set Purpose Code: ", 0),
            0u)
      << text;
  // A value that would be markup is written as text.
  EXPECT_NE(text.find("Purchase Order Number: PO-7&lt;b&gt;&amp;co<BR>\n"), std::string::npos) << text;
  // An ID element shows its code's description.
  EXPECT_NE(text.find("<B>Name</B><BR>\nEntity Identifier Code: Ship To<BR>\n"), std::string::npos) << text;
  EXPECT_NE(text.find("&lt;Dock 4&gt;"), std::string::npos) << text;
  EXPECT_EQ(text.find("<Dock"), std::string::npos);
  // The handled N3 stands directly between the listing of one N1 and the heading of the next, so a
  // handled segment gets no listing of its own.
  EXPECT_NE(text.find("<BR>\n[N3]<B>Name</B>"), std::string::npos) << text;
}

// On_Default takes BEG, N3 and PO1, while N1 goes to its own procedure alone; with On_Default
// present nothing falls back to the plain listing.
TEST_F(Renderer, OnDefaultHandlesWhatNoTagProcedureDoes) {
  auto file = dictionaries_.ParseText(ReadText(RenderFixture("po.x12.edi")));
  CEDITxn* txn = BodyOnly(*file);
  Load("Sub On_Default(seg)\r\n  document.write seg.Type & \"|\" & seg.Data(1) & \";\"\r\nEnd Sub\r\n"
       "Sub On_N1(seg)\r\n  document.write \"N1!\"\r\nEnd Sub\r\n");
  // A web address inside a value arrives as a link, and the full stop after it stays outside the
  // link.
  renderer_.PrintTransaction(*txn, page_, "");
  // Values reach the template escaped.
  EXPECT_EQ(page_.Text(), "BEG|00;N1!N3|1 Main St, see <A HREF=\"http://www.example.com\">http://www.example.com</A>.;"
                          "N1!N3|2 Side St;PO1|1;PO1|2;");
}

// A transaction whose type has no definition is not walked at all: the error text takes the place
// of every event, even though the template has an On_Default.
TEST_F(Renderer, TransactionWithoutDefinitionWritesTheErrorText) {
  auto file = dictionaries_.ParseText(ReadText(RenderFixture("po.x12.edi")));
  CEDITxn* txn = testing::FirstTxn(*file);
  txn->SetType("X<9>");
  // The transaction was bound under its parsed type, so it is bound again after the type change;
  // the assertion below confirms that no definition is found for the new one.
  BindTransaction(dictionaries_.Manager(), *txn, 0);
  ASSERT_EQ(DefinitionOf(*txn), nullptr);
  Load(RecordingTemplate({"On_Begin_X", "On_Default"}) + "Sub On_End_X(t)\r\n document.write \"END\"\r\nEnd Sub\r\n");
  std::vector<std::string> warnings;
  // The handler refers to a local vector and is process-wide, so it is cleared below before the
  // vector goes out of scope.
  SetRenderWarningHandler([&](const std::string& text) { warnings.push_back(text); });
  renderer_.SetQuiet(false);
  renderer_.PrintTransaction(*txn, page_, "");
  SetRenderWarningHandler(nullptr);
  // Nothing follows the error text: neither On_Default nor On_End_X wrote to the page. The type is
  // escaped here, while the warning carries it raw because it is not HTML.
  EXPECT_EQ(page_.Text(),
            "<div class='error'>Transaction set 'X&lt;9&gt;' does not exist in dictionary ''. Transaction could not "
            "be rendered.</div>\n");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Transaction set 'X<9>' does not exist in dictionary ''. Transaction could not be rendered.");
}

TEST_F(Renderer, MissingTemplateTextInThePageAndNoBoxWhenQuiet) {
  auto file = dictionaries_.ParseText(ReadText(RenderFixture("po.x12.edi")));
  CEDIEnv* env = file->GetFirstEnvelope();
  // This folder is never created, so the template lookup fails; the angle brackets in its name
  // show that the path is escaped in the page.
  renderer_.SetTemplateFolder(dir_ / "empty<folder>");
  std::vector<std::string> warnings;
  SetRenderWarningHandler([&](const std::string& text) { warnings.push_back(text); });
  // The quiet pass comes first because the warnings add up over the loop: 0 after it, 1 after the
  // pass that is not quiet. The page text is the same in both.
  for (const bool quiet : {true, false}) {
    SCOPED_TRACE(quiet);
    MemoryStream page;
    PartnerDisplayFields partner;
    RenderHtml(page, renderer_, 'E', env, nullptr, nullptr, partner, false, quiet, false);
    const std::string path = dir_ / "empty<folder>/ansibase5.vbs";
    EXPECT_EQ(page.Text(), "Tarnwell is unable to render the html.\nFile not found " + EscapeHtml(path) + ".");
    EXPECT_EQ(warnings.size(), quiet ? 0u : 1u);
  }
  // A batch run (the process-wide quiet flag) shows no box either.
  SetQuietFlag(1);
  MemoryStream page;
  PartnerDisplayFields partner;
  // The quiet argument is false here, so only the process-wide flag can hold the warning back; the
  // count stays at 1 from the loop above.
  RenderHtml(page, renderer_, 'E', env, nullptr, nullptr, partner, false, false, false);
  // The flag outlives the test, so leaving it set would silence warnings in tests that run later
  // in the same process.
  SetQuietFlag(0);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_NE(page.Text().find("File not found"), std::string::npos);
  SetRenderWarningHandler(nullptr);
  // A template that could not be loaded leaves no engine behind, even after three attempts.
  EXPECT_EQ(renderer_.GetEngineCount(), 0u);
}

// The first argument is the stored setting, read as 0 when not set; the second is 1 when either
// the setting or the caller's expand flag is on. With setting 0 and expand true the template gets
// 0,1; with setting 1 and expand false it gets 1,1.
TEST_F(Renderer, BeginFormArgumentsFollowTheAutoExpandSetting) {
  auto file = dictionaries_.ParseText(ReadText(RenderFixture("po.x12.edi")));
  CEDIEnv* env = file->GetFirstEnvelope();
  WriteTextFile(dir_ / "ansibase5.vbs",
                "Sub On_Begin_Form(a, b)\r\n  document.write \"[\" & TypeName(a) & \" \" & a & \",\" & b & \"]\"\r\nEnd Sub\r\n");
  const struct {
    int setting;  // -1: not set
    bool expand;
    const char* expected;
  } cases[] = {
      {-1, false, "[Integer 0,0]"},
      {-1, true, "[Integer 0,1]"},
      {0, true, "[Integer 0,1]"},
      {1, false, "[Integer 1,1]"},
      {1, true, "[Integer 1,1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.setting) + (c.expand ? " expand" : ""));
    // A new renderer for each case keeps the setting and the loaded engine of one case out of the
    // next, which the cases with no setting depend on.
    CScriptRenderer renderer(dictionaries_.Manager());
    if (c.setting >= 0) renderer.SetAutoExpand(c.setting);
    renderer.SetTemplateFolder(dir_.Path());
    MemoryStream page;
    PartnerDisplayFields partner;
    RenderHtml(page, renderer, 'G', env, env->GetFirstGroup(), nullptr, partner, false, true, c.expand);
    const std::string text = page.Text();
    // Compares only what precedes the footer, which the renderer writes itself after the node.
    EXPECT_EQ(text.substr(0, text.find("<p class=\"footer\">")), c.expected);
  }
}

TEST_F(Renderer, NodeKindsCallTheirEventsAndTheFirstNodeOpensThePage) {
  auto file = dictionaries_.ParseText(ReadText(RenderFixture("po.x12.edi")));
  CEDIEnv* env = file->GetFirstEnvelope();
  // The fields are in the order of the arguments of On_Print_TA1: control number, date, time, then
  // the two codes. The template prints the first and the last two.
  env->AddInterchangeAck(std::make_unique<CEDIInterchangeAck>(CEDIInterchangeAck{"000000005", "261213", "1030", "A", "000"}));
  env->AddInterchangeAck(std::make_unique<CEDIInterchangeAck>(CEDIInterchangeAck{"000000006", "261214", "1130", "R", "022"}));
  WriteTextFile(dir_ / "ansibase5.vbs",
                "Sub On_Set_Display(logo, color)\r\n document.write \"display(\" & logo & \",\" & color & \");\"\r\nEnd Sub\r\n"
                "Sub On_Begin_Form(a, b)\r\n document.write \"form;\"\r\nEnd Sub\r\n"
                "Sub On_Print_StyleSheet()\r\n document.write \"style;\"\r\nEnd Sub\r\n"
                "Sub On_Print_Body()\r\n document.write \"body;\"\r\nEnd Sub\r\n"
                "Sub On_Print_Envelope(e)\r\n document.write \"env \" & e.Control & \";\"\r\nEnd Sub\r\n"
                "Sub On_Print_TA1(c, d, t, a, n)\r\n document.write \"ta1 \" & c & \" \" & a & \" \" & n & \";\"\r\nEnd Sub\r\n"
                "Sub On_Print_Group(g)\r\n document.write \"grp \" & g.Control & \";\"\r\nEnd Sub\r\n"
                "Sub On_Begin_850(t)\r\n document.write \"txn;\"\r\nEnd Sub\r\n"
                "Sub On_End_Body()\r\n document.write \"endbody;\"\r\nEnd Sub\r\n"
                "Sub On_End_Form()\r\n document.write \"endform;\"\r\nEnd Sub\r\n");
  renderer_.SetTemplateFolder(dir_.Path());
  PartnerDisplayFields partner;
  // The first false marks the node that opens the page, so display, form, style and body run
  // before the envelope and its two acknowledgements. The groups inside the envelope are not
  // printed by this call.
  RenderHtml(page_, renderer_, 'E', env, nullptr, nullptr, partner, false, true, false);
  // With that flag true the page is already open, so only the group event and a footer are added.
  RenderHtml(page_, renderer_, 'G', env, env->GetFirstGroup(), nullptr, partner, true, true, false);
  // The closing events run here, once for the page, and not after each node.
  FinishHtmlPage(page_, renderer_);
  std::string text = page_.Text();
  // The footers differ only in nothing; take them out to see the events.
  const std::string footer = text.substr(text.find("<p class=\"footer\">"), text.find("<br/><br/>\n") + 11 - text.find("<p class=\"footer\">"));
  // The footer was cut from the first match through the 11 characters of its closing "<br/><br/>"
  // and line feed. A second footer that differed in any character would stay in the text and fail
  // the comparison. The loop ends because "|" cannot contain the footer.
  for (std::size_t at; (at = text.find(footer)) != std::string::npos;) text.replace(at, footer.size(), "|");
  // The template has On_Begin_850, yet no "txn;" appears: an envelope node and a group node do not
  // walk their transactions. Partner fields left at their defaults give the color LightGrey.
  EXPECT_EQ(text, "display(,LightGrey);form;style;body;env 000000001;ta1 000000005 A 000;ta1 000000006 R 022;|"
                  "grp 1;|endbody;endform;");
  EXPECT_NE(footer.find("<br/><hr/><br/><br/>"), std::string::npos);
  EXPECT_TRUE(errors_.messages.empty());
}

// Template choice belongs to the page, not to the node: the first node loads one, and later nodes
// are printed by it whatever their standard.
TEST_F(Renderer, LaterNodesOfAnotherStandardUseTheFirstNodesTemplate) {
  auto x12 = dictionaries_.ParseText(ReadText(RenderFixture("po.x12.edi")));
  auto edifact = dictionaries_.ParseText("UNA:+.? 'UNB+UNOA:1+S+R+261213:1030+7'UNH+1+ORDERS:D:96A:UN'BGM+220+PO1+9'UNT+3+1'UNZ+1+7'");
  ASSERT_NE(edifact->GetFirstEnvelope(), nullptr);
  WriteTextFile(dir_ / "ansibase5.vbs", "Sub On_Print_Envelope(e)\r\n document.write \"x12:\" & e.Control & \";\"\r\nEnd Sub\r\n");
  WriteTextFile(dir_ / "unbase5.vbs", "Sub On_Print_Envelope(e)\r\n document.write \"un:\" & e.Control & \";\"\r\nEnd Sub\r\n");
  renderer_.SetTemplateFolder(dir_.Path());
  PartnerDisplayFields partner;
  RenderHtml(page_, renderer_, 'E', x12->GetFirstEnvelope(), nullptr, nullptr, partner, false, true, false);
  RenderHtml(page_, renderer_, 'E', edifact->GetFirstEnvelope(), nullptr, nullptr, partner, true, true, false);
  const std::string text = page_.Text();
  EXPECT_NE(text.find("x12:000000001;"), std::string::npos) << text;
  // The control number 7 is the EDIFACT envelope's, written by the X12 template. unbase5.vbs does
  // exist, so had it been loaded, "un:" would show up.
  EXPECT_NE(text.find("x12:7;"), std::string::npos) << text;
  EXPECT_EQ(text.find("un:"), std::string::npos);
  EXPECT_EQ(renderer_.GetEngineCount(), 1u);
}

// Objects given to an event work only while that event runs. A script that keeps one in a global
// variable gets an error on its next use instead of reaching an object that is gone.
TEST_F(Renderer, ObjectsKeptBeyondTheirEventRaiseAScriptError) {
  auto file = dictionaries_.ParseText(ReadText(RenderFixture("po.x12.edi")));
  CEDIEnv* env = file->GetFirstEnvelope();
  Load("Dim kept, keptSeg\r\n"
       "Sub On_Print_Envelope(e)\r\n  Set kept = e.Groups\r\n  document.write kept.Count & \";\"\r\nEnd Sub\r\n"
       "Sub On_Print_Group(g)\r\n  document.write \"before;\"\r\n  document.write kept.Count\r\n  document.write \"after;\"\r\nEnd Sub\r\n"
       "Sub On_BEG(s)\r\n  Set keptSeg = s\r\nEnd Sub\r\n"
       "Sub On_End_Body()\r\n  document.write keptSeg.Type\r\nEnd Sub\r\n");
  // Within the event the collection works and its count is written as "1;".
  renderer_.PrintEnvelope(*env);
  EXPECT_FALSE(renderer_.PrintGroup(*env->GetFirstGroup()));  // the run-time error: not handled
  // On_BEG keeps its segment without error; the failure comes only in EndBody, when keptSeg.Type
  // is read.
  renderer_.PrintTransaction(*testing::FirstTxn(*file), page_, "");
  renderer_.EndBody();
  // Only the first nine characters are compared, because the transaction printed afterwards adds
  // plain listings for the segments that have no procedure.
  EXPECT_EQ(page_.Text().substr(0, 9), "1;before;");
  EXPECT_EQ(page_.Text().find("after;"), std::string::npos);
  ASSERT_EQ(errors_.messages.size(), 2u);
  for (const std::string& m : errors_.messages) EXPECT_NE(m.find("Object required"), std::string::npos) << m;
}

// A name is looked up from the newest engine back to the oldest, and the first engine that defines
// it ends the search.
TEST_F(Renderer, CallsGoToTheLastLoadedEngineFirst) {
  WriteTextFile(dir_ / "a.vbs", "Sub Both()\r\n document.write \"a\"\r\nEnd Sub\r\nSub OnlyA()\r\n document.write \"A\"\r\nEnd Sub\r\n");
  WriteTextFile(dir_ / "b.vbs", "Sub Both()\r\n document.write \"b\"\r\nEnd Sub\r\n");
  EXPECT_TRUE(renderer_.CallProcedure("Anything"));  // no engine: handled
  ASSERT_TRUE(renderer_.LoadScript(dir_ / "a.vbs"));
  ASSERT_TRUE(renderer_.LoadScript(dir_ / "b.vbs"));
  // Loading the same path again succeeds without adding an engine and without moving a.vbs to the
  // front, which is why Both still writes "b" below.
  EXPECT_TRUE(renderer_.LoadScript(dir_ / "a.vbs"));  // already loaded
  EXPECT_FALSE(renderer_.LoadScript(dir_ / "missing.vbs"));
  EXPECT_EQ(renderer_.GetEngineCount(), 2u);
  // The item reaches both engines, as each of them writes to the page below.
  renderer_.AddNamedItem("document", page_.GetDispatch());
  EXPECT_TRUE(renderer_.CallProcedure("Both"));
  EXPECT_TRUE(renderer_.CallProcedure("OnlyA"));
  EXPECT_FALSE(renderer_.CallProcedure("Neither"));
  // The "b" comes from the newer engine alone; "A" comes from the older one, since b.vbs has no
  // OnlyA.
  EXPECT_EQ(page_.Text(), "bA");
}

// The loop path is the key without its first and last parts: "D.PO1.PID.PID" gives "PO1.PID", and
// "H.BEG" gives nothing because no part lies between the two.
TEST(RendererLoopPath, KeysGiveTheirLoopPath) {
  const struct {
    const char* key;
    const char* path;
  } cases[] = {
      {"B.N1.N3", "N1"}, {"H.BEG", ""}, {"D.PO1.PID.PID", "PO1.PID"}, {"", ""}, {"B", ""}, {"B.", ""}, {"2.N9.N9", "N9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(LoopPathOfKey(c.key), c.path);
  }
}

// TRADACOMS and GEIS share one template, so a change to trbase5.vbs affects both.
TEST(RendererTemplates, OneTemplateNamePerStandard) {
  EXPECT_STREQ(TemplateFileName(EDIStandard::X12), "ansibase5.vbs");
  EXPECT_STREQ(TemplateFileName(EDIStandard::EDIFACT), "unbase5.vbs");
  EXPECT_STREQ(TemplateFileName(EDIStandard::HL7), "hl7base5.vbs");
  EXPECT_STREQ(TemplateFileName(EDIStandard::TRADACOMS), "trbase5.vbs");
  EXPECT_STREQ(TemplateFileName(EDIStandard::GEIS), "trbase5.vbs");
}

}  // namespace
}  // namespace tarn
