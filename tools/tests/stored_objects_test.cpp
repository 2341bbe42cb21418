#include "tools/stored_objects.h"

#include <gtest/gtest.h>

#include <string>

#include "app/ui/tests/model_fixture.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"

namespace tarn {
namespace {

using ui::test::AddEnv;
using ui::test::AddGrp;
using ui::test::AddTxn;

// Bytes written as hexadecimal pairs, blanks ignored.
std::string Hex(const char* text) {
  std::string out;
  int high = -1;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ') continue;
    const int v = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (std::tolower(*p) - 'a' + 10);
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  return out;
}

std::string Written(void (*fill)(CStoredWriter&)) {
  CStoredWriter w;
  fill(w);
  return w.Bytes();
}

TEST(StoredStream, TextLengthPrefixes) {
  struct Case {
    size_t length;
    const char* prefix;
  };
  const Case cases[] = {
      {0, "00"},          {254, "fe"},         {255, "ff ff 00"},
      {300, "ff 2c 01"},  {0xFFFD, "ff fd ff"}, {0xFFFE, "ff ff ff fe ff 00 00"},
      {70000, "ff ff ff 70 11 01 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string value(c.length, 'x');
    CStoredWriter w;
    w.Text(value);
    const std::string prefix = Hex(c.prefix);
    EXPECT_EQ(w.Bytes(), prefix + value);
    CStoredReader r(w.Bytes());
    std::string back;
    ASSERT_TRUE(r.Text(back));
    EXPECT_EQ(back, value);
    EXPECT_EQ(r.Left(), 0u);
  }
}

TEST(StoredStream, CountEscape) {
  EXPECT_EQ(Written([](CStoredWriter& w) { w.Count(0xFFFE); }), Hex("fe ff"));
  EXPECT_EQ(Written([](CStoredWriter& w) { w.Count(0xFFFF); }), Hex("ff ff ff ff 00 00"));
  EXPECT_EQ(Written([](CStoredWriter& w) { w.Count(0x12345); }), Hex("ff ff 45 23 01 00"));
  // 70,000 empty texts: the escaped count, then one zero length byte each.
  const std::vector<std::string> many(70000);
  CStoredWriter w;
  w.Texts(many);
  ASSERT_EQ(w.Bytes().size(), 6u + 70000u);
  EXPECT_EQ(w.Bytes().substr(0, 6), Hex("ff ff 70 11 01 00"));
  CStoredReader r(w.Bytes());
  std::vector<std::string> back;
  ASSERT_TRUE(r.Texts(back));
  EXPECT_EQ(back.size(), 70000u);
}

// One transaction 850 with a segment N1 whose elements are "ST" and the two components A:B.
StoredObjects OneTransaction() {
  CStoredSeg seg;
  seg.tag = "N1";
  seg.elementCount = 2;
  seg.componentCounts = {1, 2};
  seg.binaryFlags = {0, 0};
  seg.values = {"ST", "A", "B"};
  CStoredTxn txn;
  txn.segments.push_back(seg);
  txn.properties = {"txn", "850"};
  StoredObjects objects;
  objects.kind = kStoredTransactions;
  objects.transactions.push_back(txn);
  return objects;
}

constexpr char kOneTransaction[] =
    "54 00 00 00"                       // kind 'T'
    "01 00"                             // one transaction
    "01"                                // standard X12
    "01 00"                             // one segment
    "02 4e 31"                          // tag N1
    "00"                                // no table key
    "02 00 00 00"                       // two elements
    "02 00 01 00 00 00 02 00 00 00"     // component counts 1 and 2
    "02 00 00 00 00 00 00 00 00 00"     // binary flags
    "03 00 02 53 54 01 41 01 42"        // values ST, A, B
    "02 00 03 74 78 6e 03 38 35 30";    // properties txn=850

TEST(StoredStream, GoldenTransaction) {
  EXPECT_EQ(WriteStoredObjects(OneTransaction()), Hex(kOneTransaction));
  StoredObjects back;
  ASSERT_TRUE(ReadStoredObjects(Hex(kOneTransaction), back));
  EXPECT_EQ(back.kind, kStoredTransactions);
  ASSERT_EQ(back.transactions.size(), 1u);
  EXPECT_EQ(WriteStoredObjects(back), Hex(kOneTransaction));
  EXPECT_EQ(PeekStoredKind(Hex(kOneTransaction)), 'T');
  // A clipboard block padded with zeros reads the same.
  EXPECT_TRUE(ReadStoredObjects(Hex(kOneTransaction) + std::string(20, '\0'), back));
}

TEST(StoredStream, GoldenInterchangeWithTa1) {
  CStoredEnv env;
  env.properties = {"control", "000000007"};
  env.ta1 = {"A", "000000001", "261213", "000", "1200"};
  StoredObjects objects;
  objects.kind = kStoredEnvelopes;
  objects.envelopes.push_back(env);
  const std::string expected = Hex(
      "45 00 00 00 01 00"                                   // kind 'E', one interchange
      "01 00 00"                                            // standard, no groups
      "02 00 07 63 6f 6e 74 72 6f 6c 09 30 30 30 30 30 30 30 30 37"  // control=000000007
      "05 00 01 41 09 30 30 30 30 30 30 30 30 31 06 32 36 31 32 31 33 03 30 30 30 04 31 32 30 30");
  EXPECT_EQ(WriteStoredObjects(objects), expected);
}

// A whole interchange copied from live objects: X12 with a group, two transactions with
// segments, and two TA1 records.
std::unique_ptr<CEDIFile> LiveInterchange() {
  auto file = std::make_unique<CEDIFile>();
  CEDIEnv* env = AddEnv(*file, EDIStandard::X12, "ZZ", "A", "01", "B", "000000001");
  CEDIGrp* grp = AddGrp(*env, "A", "B", "1");
  grp->SetProperty(EDIKey::kVersion, "004010");
  CEDITxn* t1 = AddTxn(*grp, "850", "0001");
  CEDISeg* beg = t1->AddSegment("BEG");
  beg->SetElement(0, "00");
  beg->SetElement(1, "SA");
  beg->SetElement(2, std::string(300, 'p'));
  CEDITxn* t2 = AddTxn(*grp, "810", "0002");
  t2->AddSegment("BIG")->SetElement(0, "20261213");
  auto ack1 = std::make_unique<CEDIInterchangeAck>();
  ack1->control = "000000005";
  ack1->date = "261213";
  ack1->time = "1200";
  ack1->ackCode = "A";
  ack1->noteCode = "000";
  env->AddInterchangeAck(std::move(ack1));
  auto ack2 = std::make_unique<CEDIInterchangeAck>();
  ack2->control = "000000006";
  ack2->ackCode = "R";
  ack2->noteCode = "022";
  env->AddInterchangeAck(std::move(ack2));
  return file;
}

TEST(StoredObjectsCopy, Ta1RoundTripAndLongValue) {
  auto file = LiveInterchange();
  StoredObjects objects;
  objects.kind = kStoredEnvelopes;
  objects.envelopes.emplace_back(file->GetFirstEnvelope(), true);
  const CStoredEnv& stored = objects.envelopes[0];
  // Ten texts for two records, in the stream's order: code, control, date, note, time.
  EXPECT_EQ(stored.ta1, (std::vector<std::string>{"A", "000000005", "261213", "000", "1200", "R",
                                                   "000000006", "", "022", ""}));
  const std::string bytes = WriteStoredObjects(objects);
  // The 300-character value is written behind its three-byte prefix.
  EXPECT_NE(bytes.find(Hex("ff 2c 01") + std::string(300, 'p')), std::string::npos);

  StoredObjects back;
  ASSERT_TRUE(ReadStoredObjects(bytes, back));
  EXPECT_EQ(WriteStoredObjects(back), bytes);
  CEDIFile target;
  CEDIEnv* env = back.envelopes[0].Rebuild(nullptr, target, true, true);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(target.GetEnvelopeCount(), 1);
  ASSERT_EQ(env->GetInterchangeAckCount(), 2);
  const CEDIInterchangeAck& a = env->GetInterchangeAck(0);
  EXPECT_EQ(a.control + "|" + a.date + "|" + a.time + "|" + a.ackCode + "|" + a.noteCode,
            "000000005|261213|1200|A|000");
  const CEDIInterchangeAck& b = env->GetInterchangeAck(1);
  EXPECT_EQ(b.control + "|" + b.date + "|" + b.time + "|" + b.ackCode + "|" + b.noteCode,
            "000000006|||R|022");
  EXPECT_EQ(env->GetProperty(EDIKey::kSenderId), "A");
  EXPECT_EQ(env->GetProperty(EDIKey::kControl), "000000001");
  ASSERT_EQ(env->GetGroupCount(), 1);
  const CEDIGrp* grp = env->GetFirstGroup();
  ASSERT_EQ(grp->GetTransactionCount(), 2);
  const CEDITxn* t1 = grp->GetFirstTransaction();
  EXPECT_EQ(t1->GetProperty(EDIKey::kTxn), "850");
  EXPECT_EQ(t1->GetProperty(EDIKey::kControl), "0001");
  ASSERT_NE(t1->GetFirstSegment(), nullptr);
  EXPECT_STREQ(t1->GetFirstSegment()->GetTag(), "BEG");
  EXPECT_EQ(t1->GetFirstSegment()->GetElement(1), "SA");
  EXPECT_EQ(t1->GetFirstSegment()->GetElement(2), std::string(300, 'p'));
  EXPECT_EQ(grp->GetLastTransaction()->GetFirstSegment()->GetElement(0), "20261213");
}

TEST(StoredObjectsCopy, TransactionRebuildFollowsTheTargetGroup) {
  auto source = LiveInterchange();
  CEDITxn* txn = source->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  // An element with three repeats is carried with all of them.
  CEDISeg* ref = txn->AddSegment("REF");
  ref->SetElementRepeat(0, 0, "one");
  ref->SetElementRepeat(0, 1, "two");
  ref->SetElementRepeat(0, 2, "three");
  txn->AddSegment("CTT");  // no elements at all
  txn->SetProperty(EDIKey::kRelease, "X");
  const CStoredTxn stored(txn);

  auto target = std::make_unique<CEDIFile>();
  CEDIEnv* x12 = AddEnv(*target, EDIStandard::X12, "ZZ", "Q", "ZZ", "R", "000000009");
  CEDIGrp* x12Group = AddGrp(*x12, "Q", "R", "5");
  x12Group->SetProperty(EDIKey::kVersion, "005010");
  CEDITxn* pasted = stored.Rebuild(nullptr, *x12Group, true);
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(x12Group->GetTransactionCount(), 1);
  EXPECT_EQ(pasted->GetProperty(EDIKey::kVersion), "005010");
  EXPECT_EQ(pasted->GetProperty(EDIKey::kRelease), "");
  EXPECT_EQ(pasted->GetProperty(EDIKey::kTxn), "850");
  ASSERT_EQ(pasted->GetSegmentCount(), 3);
  const CEDISeg* refBack = pasted->GetFirstSegment()->GetNext();
  EXPECT_EQ(refBack->GetRepeatCount(0), 3);
  EXPECT_EQ(refBack->GetElement(0, 2), "three");
  EXPECT_EQ(pasted->GetLastSegment()->GetElementCount(), 0);
  // The group has no dictionary: that is the group's finding, not one of the pasted message.
  EXPECT_EQ(pasted->Messages().GetErrorCount(), 0);
  EXPECT_EQ(pasted->GetDictionary(), x12Group->GetDictionary());

  // EDIFACT group: refused under the standard check; an EDIFACT copy takes the group's
  // version and release.
  CEDIEnv* edifact = AddEnv(*target, EDIStandard::EDIFACT, "", "S", "", "T", "7");
  CEDIGrp* efGroup = AddGrp(*edifact, "S", "T", "1");
  efGroup->SetProperty(EDIKey::kVersion, "D");
  efGroup->SetProperty(EDIKey::kRelease, "96A");
  EXPECT_EQ(stored.Rebuild(nullptr, *efGroup, true), nullptr);
  EXPECT_EQ(efGroup->GetTransactionCount(), 0);
  CStoredTxn efCopy = stored;
  efCopy.standard = EDIStandard::EDIFACT;
  CEDITxn* ef = efCopy.Rebuild(nullptr, *efGroup, true);
  ASSERT_NE(ef, nullptr);
  EXPECT_EQ(ef->GetProperty(EDIKey::kVersion) + ef->GetProperty(EDIKey::kRelease), "D96A");

  // HL7 and GEIS transactions are never rebuilt, not even without the check.
  for (int standard : {static_cast<int>(EDIStandard::HL7), 4}) {
    CStoredTxn other = stored;
    other.standard = static_cast<std::uint8_t>(standard);
    EXPECT_EQ(other.Rebuild(nullptr, *x12Group, false), nullptr) << standard;
  }
  EXPECT_EQ(x12Group->GetTransactionCount(), 1);

  // An empty set id comes back empty: the stored pair replaces the placeholder name.
  CStoredTxn unnamed = stored;
  for (size_t i = 0; i + 1 < unnamed.properties.size(); i += 2)
    if (unnamed.properties[i] == EDIKey::kTxn) unnamed.properties[i + 1].clear();
  CEDITxn* blank = unnamed.Rebuild(nullptr, *x12Group, true);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->GetProperty(EDIKey::kTxn), "");
}

TEST(StoredObjectsCopy, GroupRebuildChecksTheStandard) {
  auto source = LiveInterchange();
  const CStoredGrp stored(source->GetFirstEnvelope()->GetFirstGroup(), true);
  ASSERT_EQ(stored.transactions.size(), 2u);
  const CStoredGrp bare(source->GetFirstEnvelope()->GetFirstGroup(), false);
  EXPECT_TRUE(bare.transactions.empty());
  auto target = std::make_unique<CEDIFile>();
  CEDIEnv* edifact = AddEnv(*target, EDIStandard::EDIFACT, "", "S", "", "T", "7");
  EXPECT_EQ(stored.Rebuild(nullptr, *edifact, true, true), nullptr);
  EXPECT_EQ(edifact->GetGroupCount(), 0);
  CEDIEnv* x12 = AddEnv(*target, EDIStandard::X12, "ZZ", "Q", "ZZ", "R", "9");
  CEDIGrp* g = stored.Rebuild(nullptr, *x12, true, true);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetTransactionCount(), 2);
  EXPECT_EQ(g->GetProperty(EDIKey::kControl), "1");
  CEDIGrp* empty = stored.Rebuild(nullptr, *x12, false, true);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetTransactionCount(), 0);
  EXPECT_EQ(x12->GetGroupCount(), 2);
}

// The content as a stream without the segments' whole values gives it: first repeats only.
StoredObjects WithoutWholeValues(StoredObjects objects) {
  const auto inTxn = [](CStoredTxn& t) {
    for (CStoredSeg& s : t.segments) s.whole.clear();
  };
  const auto inGroup = [&](CStoredGrp& g) {
    for (CStoredTxn& t : g.transactions) inTxn(t);
  };
  for (CStoredEnv& e : objects.envelopes)
    for (CStoredGrp& g : e.groups) inGroup(g);
  for (CStoredGrp& g : objects.groups) inGroup(g);
  for (CStoredTxn& t : objects.transactions) inTxn(t);
  return objects;
}

StoredObjects WithoutSyntax(StoredObjects objects) {
  for (CStoredEnv& e : objects.envelopes) e.syntax.clear();
  return objects;
}

// A transaction whose segments hold element repeats, sub-components and a component's repeat,
// as the 856's REF*BM*999999-001 and an HL7-like composite do.
CEDITxn* TxnWithRepeats(CEDIFile& file) {
  CEDIEnv* env = AddEnv(file, EDIStandard::X12, "ZZ", "A", "ZZ", "B", "000000001");
  CEDIGrp* grp = AddGrp(*env, "A", "B", "1");
  grp->SetProperty(EDIKey::kVersion, "004010");
  CEDITxn* txn = AddTxn(*grp, "856", "0001");
  CEDISeg* ref = txn->AddSegment("REF");
  ref->SetElement(0, "BM");
  ref->SetElementRepeat(1, 0, "999999");
  ref->SetElementRepeat(1, 1, "001");
  CEDISeg* n4 = txn->AddSegment("N4");
  n4->SetValue(0, 0, 0, "CITY");
  n4->SetValue(0, 1, 0, "A");
  n4->SetValue(0, 1, 1, "sub");
  n4->SetComponentRepeat(0, 1, 1, "again");
  n4->SetElement(1, "GA");
  return txn;
}

std::string Packed(const CEDISeg& segment) {
  std::string scratch;
  return std::string(segment.GetBuffer(scratch));
}

// Copied through the stream, as the clipboard and a drag carry it: every repeat and
// sub-component of every segment comes back, and the first repeats alone still read the same.
TEST(StoredObjectsCopy, RepeatsAndSubComponentsSurviveTheStream) {
  CEDIFile source;
  const CEDITxn* txn = TxnWithRepeats(source);
  StoredObjects objects;
  objects.kind = kStoredTransactions;
  objects.transactions.emplace_back(txn);
  const std::string bytes = WriteStoredObjects(objects);
  StoredObjects back;
  ASSERT_TRUE(ReadStoredObjects(bytes, back));
  EXPECT_EQ(WriteStoredObjects(back), bytes);

  CEDIFile target;
  CEDIGrp* group = AddGrp(*AddEnv(target, EDIStandard::X12, "ZZ", "Q", "ZZ", "R", "000000009"), "Q", "R", "5");
  group->SetProperty(EDIKey::kVersion, "004010");
  const CEDITxn* pasted = back.transactions.at(0).Rebuild(nullptr, *group, true);
  ASSERT_NE(pasted, nullptr);
  ASSERT_EQ(pasted->GetSegmentCount(), txn->GetSegmentCount());
  for (const CEDISeg *a = txn->GetFirstSegment(), *b = pasted->GetFirstSegment(); a && b; a = a->GetNext(), b = b->GetNext())
    EXPECT_EQ(Packed(*b), Packed(*a)) << a->GetTag();
  EXPECT_EQ(pasted->GetFirstSegment()->GetElement(1, 1), "001");

  // Without the whole values (a stream as written before they were carried) the copy is the
  // first repeats.
  StoredObjects firstOnly;
  ASSERT_TRUE(ReadStoredObjects(WriteStoredObjects(WithoutWholeValues(objects)), firstOnly));
  const CEDITxn* plain = firstOnly.transactions.at(0).Rebuild(nullptr, *group, true);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetFirstSegment()->GetRepeatCount(1), 1);
  EXPECT_EQ(plain->GetFirstSegment()->GetElement(1), "999999");
}

// The whole values are refused when their word is wrong or they stop early; zeros after them
// (a padded clipboard block) are not damage.
TEST(StoredStream, DamagedWholeValuesAreRefused) {
  CEDIFile source;
  StoredObjects objects;
  objects.kind = kStoredTransactions;
  objects.transactions.emplace_back(TxnWithRepeats(source));
  const std::string bytes = WriteStoredObjects(objects);
  const std::size_t at = WriteStoredObjects(WithoutWholeValues(objects)).size();
  ASSERT_EQ(bytes.substr(at, 4), Hex("56 00 00 00"));
  StoredObjects back;
  std::string wrongWord = bytes;
  wrongWord[at] = 'W';
  EXPECT_FALSE(ReadStoredObjects(wrongWord, back));
  EXPECT_FALSE(ReadStoredObjects(bytes.substr(0, bytes.size() - 1), back));
  EXPECT_FALSE(ReadStoredObjects(bytes + "x", back));
  EXPECT_TRUE(ReadStoredObjects(bytes + std::string(8, '\0'), back));
  EXPECT_EQ(back.transactions.at(0).segments.at(0).whole, Packed(*source.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction()->GetFirstSegment()));
}

// An interchange carries its syntax through the stream: the copy has the delimiters, line end
// and UNA flag of its original; a stream without them (or the syntax section damaged) leaves
// the standard's defaults or is refused.
TEST(StoredObjectsCopy, InterchangeKeepsItsSyntax) {
  auto file = LiveInterchange();
  CEDIEnv* original = file->GetFirstEnvelope();
  CEDIDelimiters& d = original->Delimiters();
  d.terminator = '!';
  d.element = '|';
  d.component = ':';
  d.repetition = '^';
  d.release = 0;
  d.trailing = '\n';
  d.trailingCr = 1;
  original->SetHadUNA(true);
  StoredObjects objects;
  objects.kind = kStoredEnvelopes;
  objects.envelopes.emplace_back(original, true);
  const std::string bytes = WriteStoredObjects(objects);
  StoredObjects back;
  ASSERT_TRUE(ReadStoredObjects(bytes, back));
  EXPECT_EQ(WriteStoredObjects(back), bytes);
  CEDIFile target;
  const CEDIEnv* copy = back.envelopes.at(0).Rebuild(nullptr, target, true, true);
  ASSERT_NE(copy, nullptr);
  const CEDIDelimiters& c = copy->Delimiters();
  EXPECT_EQ(std::string({c.terminator, c.element, c.component, c.repetition, c.release, c.trailing}),
            std::string({'!', '|', ':', '^', '\0', '\n'}));
  EXPECT_EQ(c.LineEnd(), "\r\n");
  EXPECT_TRUE(copy->HadUNA());

  // Without the section: the standard's defaults, as any interchange rebuilt from properties.
  StoredObjects plain;
  ASSERT_TRUE(ReadStoredObjects(WriteStoredObjects(WithoutSyntax(objects)), plain));
  CEDIEnv fresh;
  fresh.SetStandard(EDIStandard::X12);
  const CEDIEnv* rebuilt = plain.envelopes.at(0).Rebuild(nullptr, target, true, true);
  EXPECT_EQ(rebuilt->Delimiters().terminator, fresh.Delimiters().terminator);
  EXPECT_FALSE(rebuilt->HadUNA());

  // A wrong word, or a section cut short, is damage.
  const std::size_t at = WriteStoredObjects(WithoutSyntax(objects)).size();
  ASSERT_EQ(bytes.substr(at, 4), Hex("44 00 00 00"));
  std::string wrong = bytes;
  wrong[at] = 'E';
  EXPECT_FALSE(ReadStoredObjects(wrong, back));
  EXPECT_FALSE(ReadStoredObjects(bytes.substr(0, bytes.size() - 1), back));
  EXPECT_TRUE(ReadStoredObjects(bytes + std::string(4, '\0'), back));
}

TEST(StoredStream, EveryTruncationIsRefused) {
  auto file = LiveInterchange();
  StoredObjects objects;
  objects.kind = kStoredEnvelopes;
  objects.envelopes.emplace_back(file->GetFirstEnvelope(), true);
  const std::string bytes = WriteStoredObjects(objects);
  ASSERT_GT(bytes.size(), 400u);
  // Cut where the segments' whole values begin, the stream is one without them; cut where the
  // interchanges' syntax begins, one without that.
  const std::size_t firstRepeatsEnd = WriteStoredObjects(WithoutSyntax(WithoutWholeValues(objects))).size();
  const std::size_t wholeValuesEnd = WriteStoredObjects(WithoutSyntax(objects)).size();
  ASSERT_LT(firstRepeatsEnd, wholeValuesEnd);
  ASSERT_LT(wholeValuesEnd, bytes.size());
  for (size_t n = 0; n < bytes.size(); ++n) {
    if (n == firstRepeatsEnd || n == wholeValuesEnd) continue;
    StoredObjects back;
    ASSERT_FALSE(ReadStoredObjects(std::string_view(bytes).substr(0, n), back)) << "cut at " << n;
    EXPECT_EQ(back.Size(), 0u);
  }
  StoredObjects whole;
  EXPECT_TRUE(ReadStoredObjects(bytes, whole));
}

TEST(StoredStream, DamagedStreamsAreRefused) {
  const std::string good = Hex(kOneTransaction);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"kind only", Hex("54 00 00 00")},
      {"unknown kind", Hex("58 00 00 00 00 00")},
      {"escaped count past the end", Hex("54 00 00 00 ff ff ff ff ff 7f")},
      {"count larger than the bytes", Hex("54 00 00 00 10 00 01 00 00")},
      {"text longer than the bytes", Hex("54 00 00 00 01 00 01 01 00 ff 2c 01 41 42")},
      {"wide-text marker", Hex("54 00 00 00 01 00 01 01 00 ff fe ff")},
      {"negative element count",
       Hex("54 00 00 00 01 00 01 01 00 02 4e 31 00 ff ff ff ff 00 00 00 00 00 00 00 00 00 00")},
      {"fewer counts than elements",
       Hex("54 00 00 00 01 00 01 01 00 02 4e 31 00 03 00 00 00 01 00 01 00 00 00 01 00 00 00 00 00 "
           "01 00 00 00 00")},
      {"more values than components",
       Hex("54 00 00 00 01 00 01 01 00 02 4e 31 00 01 00 00 00 01 00 01 00 00 00 01 00 00 00 00 00 "
           "02 00 01 41 01 42 00 00")},
      {"odd property array", Hex("54 00 00 00 01 00 01 00 00 01 00 03 74 78 6e")},
      {"TA1 texts not in fives", Hex("45 00 00 00 01 00 01 00 00 00 00 01 00 01 41")},
      {"bytes after the end", good + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoredObjects back;
    EXPECT_FALSE(ReadStoredObjects(c.bytes, back));
    EXPECT_EQ(back.Size(), 0u);
  }
}

}  // namespace
}  // namespace tarn
