// The automation objects the rendering scripts see: envelope, groups, transactions, segments.
#include "render/ole_edi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "render/tests/render_fixture.h"

namespace tarn {
namespace {

using script::Variant;
using testing::DictionaryScope;
using testing::ReadText;
using testing::RenderFixture;

Variant I(int v) { return Variant::Long(v); }
Variant S(const char* v) { return Variant::String(v); }

// Reads a property or calls a method: Write, Read, Find and Add are reached through GetProperty
// too. An unknown name is recorded as a failure and the untouched Variant is returned; an ASSERT
// could not be used in a function that returns a value.
Variant Get(IScriptObject& object, std::string_view name, const std::vector<Variant>& args = {}) {
  Variant out;
  EXPECT_TRUE(object.GetProperty(name, args, out)) << name;
  return out;
}
// Also insists on the type, so that a Null or a number cannot pass for an empty string.
std::string Str(IScriptObject& object, std::string_view name, const std::vector<Variant>& args = {}) {
  const Variant v = Get(object, name, args);
  EXPECT_EQ(v.type, script::VarType::String) << name;
  return v.s;
}
// The value comes before the arguments here, the other way round from PutProperty, so that the
// arguments can be left out.
void Put(IScriptObject& object, std::string_view name, const Variant& value, const std::vector<Variant>& args = {}) {
  EXPECT_TRUE(object.PutProperty(name, args, value)) << name;
}

// Holds one parsed purchase order and the objects over it. The script objects point into the model
// that file_ owns, and the lease they share decides whether they may still reach it. Members are
// destroyed from the last to the first, so the envelope object goes before the model, and the
// model before the dictionaries it was parsed with.
class OleObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dictionaries_.ParseText(ReadText(RenderFixture("po.x12.edi")));
    env_ = std::make_shared<COleEDIEnvelope>(file_->GetFirstEnvelope(), lease_);
  }
  std::shared_ptr<IScriptObject> Groups() { return Get(*env_, "Groups").obj; }
  // Takes the index as a script counts it, from 1. Each call makes its own transaction object and
  // so a new segment object over the same model segment, which SegmentChanges relies on. An index
  // without a segment gives a null pointer.
  std::shared_ptr<COleEDISegment> Segment(int index) {
    auto txn = std::make_shared<COleEDITransaction>(testing::FirstTxn(*file_), lease_);
    auto segments = Get(*txn, "Segments").obj;
    return std::dynamic_pointer_cast<COleEDISegment>(Get(*segments, "Item", {I(index)}).obj);
  }

  DictionaryScope dictionaries_;
  LeasePtr lease_ = std::make_shared<CScriptLease>(dictionaries_.Manager());
  std::unique_ptr<CEDIFile> file_;
  std::shared_ptr<COleEDIEnvelope> env_;
};

TEST_F(OleObjects, CollectionItemsByIndex) {
  auto groups = Groups();
  EXPECT_EQ(Get(*groups, "Count").type, script::VarType::Integer);
  EXPECT_EQ(Get(*groups, "Count").i, 1);
  const struct {
    const char* name;
    Variant index;
    bool found;
  } cases[] = {
      {"0", I(0), false},        {"1", I(1), true},          {"count plus one", I(2), false},
      {"negative", I(-1), false}, {"text 1", S("1"), true},   {"no number", S("abc"), false},
      {"null", Variant::Null(), false},
  };
  // A miss is a Null result, not an error: below 1, past the count, Null itself and text that is
  // no number end the same way. Text that reads as a number is converted, so "1" finds the first
  // group.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Variant item = Get(*groups, "Item", {c.index});
    EXPECT_EQ(item.type, c.found ? script::VarType::Object : script::VarType::Null);
    // The default member is Item.
    EXPECT_EQ(Get(*groups, "", {c.index}).type, item.type);
  }
  // Two reads give two objects over one group.
  const Variant a = Get(*groups, "Item", {I(1)});
  const Variant b = Get(*groups, "Item", {I(1)});
  // Object identity therefore says nothing about whether two objects stand for the same group;
  // only the model behind them does.
  EXPECT_NE(a.obj.get(), b.obj.get());
  EXPECT_EQ(Str(*a.obj, "Control"), Str(*b.obj, "Control"));

  auto txns = Get(*a.obj, "Transactions").obj;
  EXPECT_EQ(Get(*txns, "Count").i, 1);
  auto txn = Get(*txns, "Item", {I(1)}).obj;
  EXPECT_EQ(Str(*txn, "Type"), "850");
  EXPECT_EQ(Get(*txns, "Item", {I(2)}).type, script::VarType::Null);
  auto segments = Get(*txn, "Segments").obj;
  // The object must report the count of the model itself, whatever the fixture holds.
  EXPECT_EQ(Get(*segments, "Count").i, testing::FirstTxn(*file_)->GetSegmentCount());
  EXPECT_EQ(Get(*segments, "Item", {I(0)}).type, script::VarType::Null);
}

TEST_F(OleObjects, EnvelopeQualifierPairs) {
  // Text is split at the comma into qualifier and identifier. Without a comma the whole text is
  // the identifier and the qualifier becomes 01; empty text gives 00 and no identifier. "ZZ,"
  // keeps its qualifier with an empty identifier.
  const struct {
    const char* text;
    const char* qualifier;
    const char* id;
  } cases[] = {{"ZZ,ABC", "ZZ", "ABC"}, {"ABC", "01", "ABC"}, {"", "00", ""}, {"ZZ,", "ZZ", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Put(*env_, "Authorization", S(c.text));
    EXPECT_EQ(env_->GetEnv()->GetProperty("auth-qual"), c.qualifier);
    EXPECT_EQ(env_->GetEnv()->GetProperty("auth-id"), c.id);
    Put(*env_, "SecurityInformation", S(c.text));
    EXPECT_EQ(env_->GetEnv()->GetProperty("security-qual"), c.qualifier);
    // Reading joins the two parts again, so what comes back may be longer than what was put: "ABC"
    // reads as "01,ABC" and empty text as "00,".
    EXPECT_EQ(Str(*env_, "SecurityInformation"), std::string(c.qualifier) + "," + c.id);
  }
}

TEST_F(OleObjects, PartiesOfEnvelopeAndGroup) {
  CEDIEnv& env = *env_->GetEnv();
  Put(*env_, "Sender", S("zz,abc"));
  EXPECT_EQ(env.GetProperty("sender-qual"), "ZZ");
  EXPECT_EQ(env.GetProperty("sender-id"), "ABC");
  // Sender is stored in capitals, while the receiver's identifier is stored as given and
  // capitalised only when read. The model then holds "abc" though the script sees "ZZ,ABC".
  Put(*env_, "Receiver", S("zz,abc"));
  EXPECT_EQ(env.GetProperty("receiver-qual"), "ZZ");
  EXPECT_EQ(env.GetProperty("receiver-id"), "abc");
  EXPECT_EQ(Str(*env_, "Sender"), "ZZ,ABC");
  EXPECT_EQ(Str(*env_, "Receiver"), "ZZ,ABC");
  Put(*env_, "Sender", S("x"));  // no comma in the third place: qualifier stays
  EXPECT_EQ(env.GetProperty("sender-qual"), "ZZ");
  EXPECT_EQ(env.GetProperty("sender-id"), "X");

  auto group = Get(*Groups(), "Item", {I(1)}).obj;
  // A group has no qualifier to store, so the part up to the comma is dropped and "zz,grp" leaves
  // GRP.
  Put(*group, "Sender", S("zz,grp"));
  EXPECT_EQ(file_->GetFirstEnvelope()->GetFirstGroup()->GetProperty("sender"), "GRP");
  EXPECT_EQ(Str(*group, "Sender"), "GRP");

  // HL7: the identifier alone.
  CEDIEnv hl7;
  hl7.SetStandard(EDIStandard::HL7);
  hl7.SetProperty("sender-id", "app^fac");
  // The qualifier is set on purpose: for HL7 it must not show up in front of the identifier.
  hl7.SetProperty("sender-qual", "ZZ");
  auto object = std::make_shared<COleEDIEnvelope>(&hl7, nullptr);
  EXPECT_EQ(Str(*object, "Sender"), "APP^FAC");
}

TEST_F(OleObjects, StandardNames) {
  // The envelope and the group know different short names. "u" is taken by the envelope alone and
  // "x" by the group alone, while "x12" is taken by both and reads back as U from one and X from
  // the other. The mark ?keep means that the put changes nothing.
  const struct {
    const char* text;
    const char* envelope;  // Standard read back from an X12 interchange after the put
    const char* group;
  } cases[] = {
      {"x12", "U", "X"}, {"u", "U", "?keep"}, {"x", "?keep", "X"}, {"EDIFACT", "E", "E"}, {"e", "E", "E"},
      {"tradacoms", "T", "T"}, {"HL7", "H", "H"}, {"h", "H", "H"}, {"nonsense", "?keep", "?keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CEDIEnv env;
    // Envelope and group both start as TRADACOMS, so a text that is not recognised must read back
    // as T.
    env.SetStandard(EDIStandard::TRADACOMS);
    auto e = std::make_shared<COleEDIEnvelope>(&env, nullptr);
    Put(*e, "Standard", S(c.text));
    EXPECT_EQ(Str(*e, "Standard"), std::string(c.envelope) == "?keep" ? "T" : c.envelope);

    CEDIGrp group(nullptr, nullptr);
    group.SetStandard(EDIStandard::TRADACOMS);
    auto g = std::make_shared<COleEDIGroup>(&group, nullptr);
    Put(*g, "Standard", S(c.text));
    EXPECT_EQ(Str(*g, "Standard"), std::string(c.group) == "?keep" ? "T" : c.group);
  }
  // Agency and Standard share the key "standard".
  CEDIGrp group(nullptr, nullptr);
  auto g = std::make_shared<COleEDIGroup>(&group, nullptr);
  Put(*g, "Agency", S("T"));
  Put(*g, "Standard", S("EDIFACT"));
  // The later put wins because of the shared key. Agency answers with its own code for EDIFACT,
  // UN, where Standard would answer E.
  EXPECT_EQ(Str(*g, "Agency"), "UN");
}

TEST_F(OleObjects, FlagsOfTheEnvelope) {
  CEDIEnv& env = *env_->GetEnv();
  env.SetProperty("ack", "");
  // In this X12 interchange an empty flag counts as set; only the put below writes an explicit 1.
  EXPECT_TRUE(Get(*env_, "Acknowledgement").b);
  env.SetProperty("ack", "0");
  EXPECT_FALSE(Get(*env_, "Acknowledgement").b);
  Put(*env_, "Acknowledgement", Variant::Bool(true));
  EXPECT_EQ(env.GetProperty("ack"), "1");
  // For X12 the indicator is kept as a letter, P for False and T for True, not as 0 and 1.
  Put(*env_, "TestIndicator", Variant::Bool(false));
  EXPECT_EQ(env.GetProperty("test"), "P");
  EXPECT_FALSE(Get(*env_, "TestIndicator").b);
  Put(*env_, "TestIndicator", Variant::Bool(true));
  EXPECT_EQ(env.GetProperty("test"), "T");

  CEDIEnv edifact;
  edifact.SetStandard(EDIStandard::EDIFACT);
  edifact.SetProperty("test", "1");
  auto e = std::make_shared<COleEDIEnvelope>(&edifact, nullptr);
  Put(*e, "TestIndicator", Variant::Bool(false));  // leaves an existing indicator in place
  EXPECT_EQ(edifact.GetProperty("test"), "1");
  // A script that puts False on this EDIFACT envelope still reads True afterwards, since the
  // stored 1 was not touched.
  EXPECT_TRUE(Get(*e, "TestIndicator").b);
  Put(*e, "Bound", Variant::Bool(true));
  EXPECT_TRUE(Get(*e, "Bound").b);
}

// The acknowledgement flag by standard and "ack": an EDIFACT interchange without UNB09 asks for
// none (as its page must say); elsewhere an empty flag reads as asked.
TEST_F(OleObjects, AcknowledgementFlagByStandard) {
  const struct {
    int standard;
    const char* ack;
    bool asked;
  } cases[] = {
      {EDIStandard::EDIFACT, "", false}, {EDIStandard::EDIFACT, "0", false}, {EDIStandard::EDIFACT, "1", true},
      {EDIStandard::EDIFACT, "2", true}, {EDIStandard::X12, "", true},      {EDIStandard::X12, "0", false},
      {EDIStandard::X12, "1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.standard) + " ack '" + c.ack + "'");
    CEDIEnv env;
    env.SetStandard(c.standard);
    env.SetProperty("ack", c.ack);
    auto e = std::make_shared<COleEDIEnvelope>(&env, nullptr);
    // The flag is not compared with 1 alone: an EDIFACT value of 2 reads as asked as well. The
    // standard matters only for the empty value.
    EXPECT_EQ(Get(*e, "Acknowledgement").b, c.asked);
  }
}

TEST_F(OleObjects, DelimitersChangeWhatWriteProduces) {
  testing::MemoryFile none;
  test::ScratchDir dir("tarnix-ole");
  EXPECT_EQ(Str(*env_, "ElementDelimiter"), "*");
  // Only the first character counts, so "|x" sets the delimiter to a bar.
  Put(*env_, "ElementDelimiter", S("|x"));
  ASSERT_TRUE(Get(*env_, "Write", {Variant::String(dir / "out.edi")}).b);
  const std::string written = ReadText(dir / "out.edi");
  // A search from the end that may start only at place 0 succeeds just when the text begins with
  // the pattern. The BEG check after it shows that the body is written with the new delimiter too,
  // not the header alone.
  EXPECT_EQ(written.rfind("ISA|00|", 0), 0u) << written;
  EXPECT_NE(written.find("BEG|00|SA|"), std::string::npos);
  // Empty text has no first character and sets the delimiter to NUL.
  Put(*env_, "ElementDelimiter", S(""));
  EXPECT_EQ(env_->GetEnv()->Delimiters().element, '\0');
  // A path that cannot be written or read comes back to the script as False; no error is raised.
  EXPECT_FALSE(Get(*env_, "Write", {Variant::String(dir / "no/such/folder/out.edi")}).b);
  EXPECT_FALSE(Get(*env_, "Read", {Variant::String(dir / "missing.edi")}).b);
}

TEST_F(OleObjects, ReadParsesIntoANewEnvelope) {
  // This object starts without a model or a lease, so whatever the reads below find was put there
  // by Read. The ASSERT matters, because without a parsed file the group and transaction lookups
  // would have nothing to stand on.
  auto fresh = std::make_shared<COleEDIEnvelope>();
  ASSERT_TRUE(Get(*fresh, "Read", {Variant::String(RenderFixture("po.x12.edi"))}).b);
  EXPECT_EQ(Str(*fresh, "Control"), "000000001");
  EXPECT_EQ(Str(*fresh, "Sender"), "ZZ,SENDER");
  auto groups = Get(*fresh, "Groups").obj;
  ASSERT_EQ(Get(*groups, "Count").i, 1);
  auto txns = Get(*Get(*groups, "Item", {I(1)}).obj, "Transactions").obj;
  EXPECT_EQ(Str(*Get(*txns, "Item", {I(1)}).obj, "Type"), "850");
}

TEST_F(OleObjects, ValidateWritesTheAcknowledgement) {
  test::ScratchDir dir("tarnix-ole");
  EXPECT_FALSE(Get(*env_, "Validate", {Variant::String(dir / "no/such/ack.edi")}).b);
  // A failed Validate must not leave a folder behind: missing folders are not created on the way
  // to the file.
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
  ASSERT_TRUE(Get(*env_, "Validate", {Variant::String(dir / "ack.edi")}).b);
  // The X12 input is answered with a functional acknowledgement, transaction set 997.
  EXPECT_NE(ReadText(dir / "ack.edi").find("ST*997*"), std::string::npos);
}

TEST_F(OleObjects, EnumeratorsWalkTheirListsOnce) {
  CEDIFile file;
  auto env = std::make_unique<CEDIEnv>();
  for (const char* control : {"1", "2", "3"}) {
    auto group = std::make_unique<CEDIGrp>(nullptr, nullptr);
    group->SetProperty("control", control);
    // The envelope takes ownership of the group, so the enumerator below is valid only as long as
    // env lives.
    env->AddGroup(std::move(group));
  }
  CEnumGroups walk(env->GetFirstGroup(), nullptr);
  std::vector<Variant> out;
  // Fetch returns True only when it delivers the full number asked for. With three groups, asking
  // for 2 succeeds; asking for 5 then delivers the third group and returns False. The list is
  // refilled on each call, not extended, hence the size of 1 after the second one.
  EXPECT_TRUE(walk.Fetch(2, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(Str(*out[1].obj, "Control"), "2");
  EXPECT_FALSE(walk.Fetch(5, out));  // fills what is left
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Str(*out[0].obj, "Control"), "3");
  walk.Reset();
  // Skipping exactly to the end still succeeds. One step more fails, as does skipping 4 of 3
  // groups from the start.
  EXPECT_TRUE(walk.Skip(3));
  EXPECT_FALSE(walk.Skip(1));
  walk.Reset();
  EXPECT_FALSE(walk.Skip(4));

  // For Each in a script visits every group once, in list order.
  testing::ScriptRun run("Sub Walk(e)\r\n Dim g\r\n For Each g In e.Groups\r\n  document.write g.Control\r\n Next\r\nEnd Sub\r\n");
  auto object = std::make_shared<COleEDIEnvelope>(env.get(), nullptr);
  const Variant args[] = {Variant::Object(object)};
  // The engine obtains the enumerator from the collection itself here, so this covers the path of
  // a real page script. The three controls are written without a separator and give 123.
  ASSERT_TRUE(Succeeded(run.engine.CallProcedure("Walk", args))) << run.FirstError();
  EXPECT_EQ(run.Output(), "123");
}

TEST_F(OleObjects, AddJoinsOnlyObjectsNoListHolds) {
  auto groups = Groups();
  // A group object made without a model group brings its own, which Add hands over to the
  // envelope's list.
  auto fresh = std::make_shared<COleEDIGroup>();
  fresh->GetGroup()->SetProperty("control", "77");
  EXPECT_EQ(Get(*groups, "Add", {Variant::Object(fresh)}).type, script::VarType::Null);
  EXPECT_EQ(file_->GetFirstEnvelope()->GetGroupCount(), 2);
  EXPECT_EQ(file_->GetFirstEnvelope()->GetLastGroup()->GetProperty("control"), "77");
  // The same object again, or a group of the model: nothing happens.
  Get(*groups, "Add", {Variant::Object(fresh)});
  // Item 1 already belongs to the list. Taking it in again would put one group into the list
  // twice, so the count has to stay at 2.
  Get(*groups, "Add", {Get(*groups, "Item", {I(1)})});
  Get(*groups, "Add", {S("not an object")});
  EXPECT_EQ(file_->GetFirstEnvelope()->GetGroupCount(), 2);

  auto txns = Get(*Get(*groups, "Item", {I(1)}).obj, "Transactions").obj;
  auto txn = std::make_shared<COleEDITransaction>("810");
  // The same rule one level down: a new transaction joins the group's list, which held one before.
  // Add gives no result to the script, so Null here does not mean failure.
  EXPECT_EQ(Get(*txns, "Add", {Variant::Object(txn)}).type, script::VarType::Null);
  EXPECT_EQ(file_->GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount(), 2);
}

TEST_F(OleObjects, TransactionMembers) {
  auto txn = std::make_shared<COleEDITransaction>(testing::FirstTxn(*file_), lease_);
  EXPECT_EQ(Get(*txn, "MatchesParams", {S("")}).i, 1);
  EXPECT_EQ(Str(*txn, "Control"), "0001");
  // Find looks a segment up by its tag and gives an object over it, or Null when the transaction
  // has no such segment.
  auto found = Get(*txn, "Find", {S("N3")});
  ASSERT_EQ(found.type, script::VarType::Object);
  EXPECT_EQ(Str(*found.obj, "Data", {I(1)}), "1 Main St, see www.example.com.");
  EXPECT_EQ(Get(*txn, "Find", {S("ZZZ")}).type, script::VarType::Null);
  auto added = Get(*txn, "Add", {S("CTT")});
  ASSERT_EQ(added.type, script::VarType::Object);
  // Add takes a tag, not an object, unlike Add of the collections. It makes the segment, appends
  // it to the model and returns an object for filling it in.
  EXPECT_STREQ(testing::FirstTxn(*file_)->GetLastSegment()->GetTag(), "CTT");
  Put(*txn, "Type", S("855"));
  EXPECT_EQ(Str(*txn, "Type"), "855");
}

TEST_F(OleObjects, SegmentValuesAtEveryLevel) {
  auto seg = Segment(2);  // BEG*00*SA*PO-7<b>&co**20261213
  ASSERT_TRUE(seg);
  EXPECT_EQ(Str(*seg, "Type"), "BEG");
  EXPECT_EQ(Get(*seg, "Count").i, 5);
  EXPECT_EQ(Str(*seg, "Data", {I(2)}), "SA");
  EXPECT_EQ(Str(*seg, "", {I(2)}), "SA");
  // This element has neither repeats nor parts, so the first repeat and the first part of it are
  // the whole value. The three ways of reading must agree.
  EXPECT_EQ(Str(*seg, "RepeatData", {I(2), I(1)}), "SA");
  EXPECT_EQ(Str(*seg, "SubSubElementData", {I(2), I(1), I(1)}), "SA");
  // The segment has 5 elements, so these indexes lie before and behind them. The value is empty
  // and the counts of repeats and sub-elements are still 1, but the count one level deeper is 0. A
  // loop in a script may therefore run once over an element that is not there.
  for (int e : {0, -1, 6}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(Str(*seg, "Data", {I(e)}), "");
    EXPECT_EQ(Get(*seg, "SubElementCount", {I(e)}).i, 1);
    EXPECT_EQ(Get(*seg, "RepeatCount", {I(e)}).i, 1);
    EXPECT_EQ(Get(*seg, "SubSubElementCount", {I(e), I(1)}).i, 0);
  }
  EXPECT_EQ(Str(*seg, "Data", {I(3)}), "PO-7<b>&co");
  // Escaping is a setting of this object and acts when a value is read, so the same call now gives
  // HTML text.
  seg->SetEscape(true);
  EXPECT_EQ(Str(*seg, "Data", {I(3)}), "PO-7&lt;b&gt;&amp;co");
  EXPECT_EQ(Str(*seg, "SubSubElementData", {I(3), I(1), I(1)}), "PO-7&lt;b&gt;&amp;co");
  // Titles and codes come from the dictionary.
  EXPECT_EQ(Str(*seg, "Title"), "Beginning Segment for Purchase Order");
  EXPECT_EQ(Str(*seg, "ElementTitle", {I(3)}), "Purchase Order Number");
  EXPECT_EQ(Str(*seg, "ElementType", {I(1)}), "I");
  EXPECT_EQ(Str(*seg, "LongName"), testing::FirstTxn(*file_)->GetFirstSegment()->GetNext()->GetTableKey());
  auto n1 = Segment(3);
  // Code gives the dictionary's meaning for the value of the element, not the value itself.
  EXPECT_EQ(Str(*n1, "Code", {I(1)}), "Ship To");
  EXPECT_EQ(Str(*n1, "RepeatCode", {I(1), I(1)}), "Ship To");
}

TEST_F(OleObjects, SegmentChanges) {
  auto seg = Segment(4);  // N3*1 Main St...
  // The segment has one element, so the put goes to index 1 + 3 = 4. The segment grows to that
  // length, and the places between, 2 and 3, are filled with empty values.
  Put(*seg, "Data", S("X"), {I(Get(*seg, "Count").i + 3)});
  EXPECT_EQ(Get(*seg, "Count").i, 4);
  EXPECT_EQ(Str(*seg, "Data", {I(4)}), "X");
  EXPECT_EQ(Str(*seg, "Data", {I(2)}), "");
  // Index 0 is accepted without an error and has no effect; it must not make the segment longer.
  Put(*seg, "Data", S("ignored"), {I(0)});
  EXPECT_EQ(Get(*seg, "Count").i, 4);
  const std::string key = Str(*seg, "LongName");
  // LongName comes from the model's table key, and a put to it succeeds without changing anything.
  Put(*seg, "LongName", S("anything"));
  EXPECT_EQ(Str(*seg, "LongName"), key);
  Put(*seg, "Type", S("REF"));
  EXPECT_STREQ(seg->GetSegment()->GetTag(), "REF");
  // Two objects over one segment see each other's changes.
  auto again = Segment(4);
  EXPECT_NE(again.get(), seg.get());
  Put(*again, "Data", S("changed"), {I(1)});
  EXPECT_EQ(Str(*seg, "Data", {I(1)}), "changed");
}

TEST_F(OleObjects, UnknownSegmentTitles) {
  // A segment that stands alone has no dictionary to look in, so titles fall back to a text made
  // of tag and element number. The number has two digits, 3 giving ZZQ03, and a sub-element is
  // named by its element alone, as in ZZQ12. Codes and types have no such fallback and stay empty.
  CEDISeg seg("ZZQ");
  auto object = std::make_shared<COleEDISegment>(&seg, nullptr);
  EXPECT_EQ(Str(*object, "Title"), "[Unknown Segment 'ZZQ']");
  EXPECT_EQ(Str(*object, "ElementTitle", {I(3)}), "[Unknown (ZZQ03)]");
  EXPECT_EQ(Str(*object, "SubElementTitle", {I(12), I(1)}), "[Unknown (ZZQ12)]");
  EXPECT_EQ(Str(*object, "Code", {I(1)}), "");
  EXPECT_EQ(Str(*object, "ElementType", {I(1)}), "");
}

TEST_F(OleObjects, EscapedValuesWithLinks) {
  const struct {
    const char* text;
    const char* html;
  } cases[] = {
      {"a&b<c>d", "a&amp;b&lt;c&gt;d"},
      {"see www.example.com.", "see <A HREF=\"http://www.example.com\">http://www.example.com</A>."},
      {"xhttp://a.b/c?d=1&e=2 done", "x<A HREF=\"http://a.b/c?d=1&amp;e=2\">http://a.b/c?d=1&amp;e=2</A> done"},
      {"mailto:x@y.z", "<A HREF=\"mailto:x@y.z\">mailto:x@y.z</A>"},
      {"ftp://h/f\"x", "<A HREF=\"ftp://h/f\">ftp://h/f</A>\"x"},
      {"http:<script>", "<A HREF=\"http:\">http:</A>&lt;script&gt;"},
      {"hello world", "hello world"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeHtmlWithLinks(c.text), c.html);
  }
}

// An HL7 value reaches the page with its escape sequences decoded; the model keeps them.
TEST_F(OleObjects, Hl7ValuesShowTheirEscapeSequencesDecoded) {
  auto hl7 = dictionaries_.ParseText(
      "MSH|^~\\&|APP|FAC|RAPP|RFAC|202611141200||ADT^A01|M1|P|2.5\r"
      "PID|1||SMITH \\T\\ SONS~X\\S\\Y||DOE\\F\\^ANN\r");
  CEDISeg* pid = testing::FirstTxn(*hl7)->GetFirstSegment()->GetNext();
  ASSERT_STREQ(pid->GetTag(), "PID");
  auto seg = std::make_shared<COleEDISegment>(pid, nullptr);
  EXPECT_EQ(Str(*seg, "Data", {I(3)}), "SMITH & SONS");
  EXPECT_EQ(Str(*seg, "RepeatData", {I(3), I(2)}), "X^Y");
  EXPECT_EQ(Str(*seg, "SubElementData", {I(5), I(1)}), "DOE|");
  seg->SetEscape(true);
  EXPECT_EQ(Str(*seg, "Data", {I(3)}), "SMITH &amp; SONS");
  // The model counts elements from 0, so its element 2 is Data(3) of the script.
  EXPECT_EQ(pid->GetElement(2), "SMITH \\T\\ SONS");
}

TEST_F(OleObjects, EndedLeaseRaisesInsteadOfReachingTheModel) {
  auto segments = Get(*std::make_shared<COleEDITransaction>(testing::FirstTxn(*file_), lease_), "Segments").obj;
  auto groups = Groups();
  // The objects have to be fetched before this point, since they are what a script could still be
  // holding when its lease ends.
  lease_->Revoke();
  Variant out;
  for (IScriptObject* object : {static_cast<IScriptObject*>(env_.get()), groups.get(), segments.get()}) {
    try {
      // Reaching the next statement means that the read went through, which is the failure.
      // Without a check of the lease it would touch a model that may be gone.
      object->GetProperty("Count", {}, out);
      ADD_FAILURE() << "no error";
    } catch (const script::ScriptError& e) {
      EXPECT_EQ(e.number, script::kErrObjectRequired);
    }
  }
  // Enumerating is a separate way into the list and needs the same check.
  EXPECT_THROW(groups->Enumerate(), script::ScriptError);
}

// Collection counts above 32,767 are the true counts: a group of 52,731 transactions (a
// 100 MB purchase-order file) once showed -12,805.
TEST(OleCounts, LargeCollectionsCountInFull) {
  DictionaryScope dictionaries;
  LeasePtr lease = std::make_shared<CScriptLease>(dictionaries.Manager());
  // 32,767 is the largest count that fits a 16-bit Integer, and from 32,768 on the result has to
  // be a Long. Cut to 16 bits, 52,731 would read as 52,731 - 65,536 = -12,805.
  const struct {
    int transactions;
    script::VarType type;
  } cases[] = {{32767, script::VarType::Integer}, {32768, script::VarType::Long}, {52731, script::VarType::Long}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transactions);
    std::string text =
        "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000001*0*P*:~"
        "GS*PO*SENDER*RECEIVER*20261213*1030*1*X*004010~";
    for (int i = 1; i <= c.transactions; ++i) {
      const std::string control = std::to_string(1000000 + i);
      // Three segments, ST, BEG and SE, match the count in SE, and the control number is the same
      // in ST and SE. Counting up from 1000001 keeps the numbers distinct and seven digits long.
      text += "ST*850*" + control + "~BEG*00*SA*1**20261213~SE*3*" + control + "~";
    }
    text += "GE*" + std::to_string(c.transactions) + "*1~IEA*1*000000001~";
    const auto file = dictionaries.ParseText(text);
    // Makes sure that the parser saw every transaction, so a wrong number further down can only
    // come from the script objects.
    ASSERT_EQ(file->GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount(), c.transactions);
    auto env = std::make_shared<COleEDIEnvelope>(file->GetFirstEnvelope(), lease);
    auto groups = Get(*env, "Groups").obj;
    auto txns = Get(*Get(*groups, "Item", {I(1)}).obj, "Transactions").obj;
    const Variant count = Get(*txns, "Count");
    EXPECT_EQ(count.type, c.type);
    EXPECT_EQ(count.i, c.transactions);
  }
}

}  // namespace
}  // namespace tarn
