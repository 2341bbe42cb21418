#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_chunks.h"
#include "engine/edi_clock.h"
#include "engine/edi_definition.h"
#include "engine/edi_file.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn_util.h"
#include "txn_fixture.h"

namespace {

using V = std::vector<int>;

class TxnTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSyntax(env, EDIStandard::X12, '*', ':', '~'); }
  std::unique_ptr<CEDITxn> MakeTxn(std::string_view type, int standard = EDIStandard::X12) {
    auto txn = std::make_unique<CEDITxn>(type, nullptr, &env.Delimiters());
    txn->SetStandard(standard);
    return txn;
  }
  CEDIEnv env;
};

TEST_F(TxnTest, ConstructionDefaults) {
  EDIClock::Set(1234567890123);
  CEDITxn txn("850", nullptr, &env.Delimiters());
  EDIClock::Reset();
  EXPECT_EQ(txn.GetProperty(EDIKey::kTxn), "850");
  EXPECT_EQ(txn.GetProperty(EDIKey::kControl), "567890123");
  EXPECT_EQ(txn.GetProperty(EDIKey::kVersion), "D");
  EXPECT_EQ(txn.GetProperty(EDIKey::kRelease), "98B");
  EXPECT_EQ(txn.GetProperty(EDIKey::kStandard), "UN");
  EXPECT_EQ(txn.GetTrailerSegmentCount(), -1);
  txn.SetProperty(EDIKey::kTrailerCount, "7");
  EXPECT_EQ(txn.GetTrailerSegmentCount(), 7);
  EXPECT_EQ(txn.GetProperty(EDIKey::kTrailerCount), "7");
  // A count given empty reads as 0 (a trailer without its count), unlike one never given.
  txn.SetProperty(EDIKey::kTrailerCount, "");
  EXPECT_EQ(txn.GetTrailerSegmentCount(), 0);
  CEDITxn copy("NONAME", nullptr, &env.Delimiters());
  EXPECT_EQ(copy.GetTrailerSegmentCount(), -1);
  copy.CopyFrom(txn);
  EXPECT_EQ(copy.GetTrailerSegmentCount(), 0);
}

// A file of many small interchanges holds an interchange, a group and a transaction for each:
// they keep to these sizes (the model's small-object memory hands them out in steps of 8 bytes).
TEST_F(TxnTest, InterchangeGroupAndTransactionKeepTheirSize) {
  // The interchange holds its segment pool by value; what few pools have (the block index of a
  // large one, the bytes a window's values are read from) lies out of line.
  // The sizes of its first value chunk and of what is left of the current one in 16 and 32 bits,
  // big value requests out of line; its links to its blocks, records and first chunk are near ones.
  // The rare part and the byte chunks after the first are near links too.
  EXPECT_LE(sizeof(CEDISegPool), 40u);
  // The reader's state and the flags of what was read lie in the base's flags and the delimiter
  // record's spare bytes; the header as read shares one word with the rare part.
  // Each links to its next in the base's last four bytes and to its children by near links.
  // The base's dictionary is a far link whose number the objects of one dictionary share.
  // Its header as read or rare part comes from the small objects too: a near link with a mark.
  EXPECT_LE(sizeof(CEDIEnv), 128u);
  // The header as read is a far link shared by the alike groups that share the header.
  EXPECT_LE(sizeof(CEDIGrp), 56u);
  // The type, the trailer's count and the control number are numbers of the process's texts in
  // one word, the segment links near ones, the link to the next in the base's last four bytes.
  // The definition is a far link whose number the transactions of one kind share.
  EXPECT_LE(sizeof(CEDITxn), 72u);
  // An interchange and its group hold the control numbers that differ from their neighbour's
  // over its property array: one value in 48 bytes.
  EXPECT_LE(EDIProperties::OverlayBytes(1), 48u);
  EXPECT_LE(EDIProperties::OverlayBytes(2), 80u);
}

// The small-object memory hands each object exactly its size in steps of 8 bytes (no 16-byte
// rounding); each keeps its dictionary link after the move to four bytes.
TEST_F(TxnTest, ModelObjectsTakeTheirOwnSizeOfTheSmallObjectMemory) {
  struct Case {
    const char* what;
    std::size_t size;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"interchange", sizeof(CEDIEnv), 128},
      {"group", sizeof(CEDIGrp), 56},
      {"transaction", sizeof(CEDITxn), 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = EDIChunks::CurrentUsage().smallObjectsInUse;
    void* memory = CEDIParseObject::operator new(c.size);
    EXPECT_EQ(EDIChunks::CurrentUsage().smallObjectsInUse - before, c.bytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 8, 0u);
    CEDIParseObject::operator delete(memory, c.size);
    EXPECT_EQ(EDIChunks::CurrentUsage().smallObjectsInUse, before);
  }
  auto* dictionary = reinterpret_cast<CEDIDictionary*>(std::uintptr_t{0x7654320});  // only compared
  CEDIEnv env;
  auto group = std::make_unique<CEDIGrp>(dictionary, &env.Delimiters());
  auto txn = std::make_unique<CEDITxn>("850", dictionary, &env.Delimiters());
  EXPECT_EQ(group->GetDictionary(), dictionary);
  EXPECT_EQ(txn->GetDictionary(), dictionary);
  EXPECT_EQ(txn->GetDelimiters(), &env.Delimiters());
  env.SetDictionary(dictionary);
  EXPECT_EQ(env.GetDictionary(), dictionary);
  txn->SetDictionary(nullptr);
  EXPECT_EQ(txn->GetDictionary(), nullptr);
  EXPECT_EQ(group->GetDictionary(), dictionary);
}

// A big file holds millions of segment records: 16 bytes each (the definition and the row are one
// number of two bytes).
TEST_F(TxnTest, SegmentRecordKeepsItsSize) { EXPECT_LE(sizeof(CEDISeg), 16u); }

// Control numbers read, compare and write as set, whether held once for the process (short
// ones met before) or by each transaction (long ones, every one different), and a change from
// the transaction's own text keeps the trailer's number.
TEST_F(TxnTest, ControlNumbersReadAndWriteAsSetWhenAllDiffer) {
  std::vector<std::unique_ptr<CEDITxn>> txns;
  std::vector<std::string> controls;
  for (int i = 0; i < 3000; ++i) {
    controls.push_back(i % 3 == 0 ? "0001" : "CONTROL-NUMBER-" + std::to_string(100000 + i));
    auto txn = MakeTxn("850");
    AddSegments(*txn, "ST*850*0~BEG*00*SA*P1**20240101~SE*3*0~");
    txn->SetProperty(EDIKey::kControl, controls.back());
    txn->SetProperty(EDIKey::kTrailerControl, controls.back());
    txns.push_back(std::move(txn));
  }
  for (std::size_t i = 0; i < txns.size(); ++i) {
    const std::string& control = controls[i];
    ASSERT_EQ(txns[i]->GetProperty(EDIKey::kControl), control) << i;
    ASSERT_EQ(txns[i]->GetProperty(EDIKey::kTrailerControl), control) << i;
    ASSERT_EQ(WriteTxn(*txns[i]), "ST*850*" + control + "~BEG*00*SA*P1**20240101~SE*3*" + control + "~") << i;
  }
  CEDITxn& last = *txns.back();
  last.SetProperty(EDIKey::kControl, last.GetProperty(EDIKey::kControl).substr(8));
  EXPECT_EQ(last.GetProperty(EDIKey::kControl), controls.back().substr(8));
  EXPECT_EQ(last.GetProperty(EDIKey::kTrailerControl), controls.back());
  CEDITxn copy("NONAME", nullptr, &env.Delimiters());
  copy.CopyFrom(last);
  EXPECT_EQ(copy.GetProperty(EDIKey::kControl), controls.back().substr(8));
}

// The type, the trailer's count and the control number are held as numbers of the process's
// texts in one word while all are short, and out of line (each still the process's copy where it
// can be) once one is long or a rare value (a trailer control of its own, a message count) is
// held. Whichever way, each reads as set, also when set from another's text or its own; a copy
// made before keeps what it had, a copy made after reads alike, and rare values stay through
// every change of the texts.
TEST_F(TxnTest, TypeCountAndControlReadAsSetInAndOutOfLine) {
  const std::string longText(EDICommonText::kLongestText + 1, '7');
  const char* keys[3] = {EDIKey::kTxn, EDIKey::kTrailerCount, EDIKey::kControl};
  struct Step {
    int which;  // 0 type, 1 trailer count, 2 control; 3 a message count, 4 a trailer control
    std::string text;
  };
  const Step steps[] = {
      {0, "850"}, {1, "3"},  {2, "0001"}, {2, longText}, {2, "0002"}, {3, "5"},       {0, "810"},
      {4, "77"},  {1, ""},   {0, ""},     {1, longText + "1"}, {0, "856"}, {2, ""}, {3, ""}, {4, "0001"},
  };
  auto txn = MakeTxn("999");
  txn->SetProperty(EDIKey::kControl, "9");
  txn->SetProperty(EDIKey::kTrailerControl, "9");
  std::string expected[5] = {"999", "", "9", "", "9"};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.which) + "=" + step.text);
    CEDITxn before("NONAME", nullptr, &env.Delimiters());
    before.CopyFrom(*txn);
    const std::string was[5] = {expected[0], expected[1], expected[2], expected[3], expected[4]};
    if (step.which < 3) {
      txn->SetProperty(keys[step.which], step.text);
    } else {
      txn->SetProperty(step.which == 3 ? EDIKey::kMessageCount : EDIKey::kTrailerControl, step.text);
    }
    expected[step.which] = step.text;
    const auto check = [&](const CEDITxn& t, const std::string (&texts)[5]) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(t.GetProperty(keys[k]), texts[k]) << keys[k];
      EXPECT_EQ(t.GetProperty(EDIKey::kMessageCount), texts[3]);
      EXPECT_EQ(t.GetProperty(EDIKey::kTrailerControl), texts[4]);
    };
    check(*txn, expected);
    check(before, was);
    CEDITxn after("NONAME", nullptr, &env.Delimiters());
    after.CopyFrom(*txn);
    check(after, expected);
    // Set from its own texts: the control from the type, then the type from a part of itself.
    after.SetProperty(EDIKey::kControl, after.GetProperty(EDIKey::kTxn));
    EXPECT_EQ(after.GetProperty(EDIKey::kControl), expected[0]);
    after.SetProperty(EDIKey::kTxn, std::string_view(after.GetProperty(EDIKey::kTxn)).substr(expected[0].empty() ? 0 : 1));
    EXPECT_EQ(after.GetProperty(EDIKey::kTxn), expected[0].empty() ? "" : expected[0].substr(1));
    EXPECT_EQ(after.GetProperty(EDIKey::kMessageCount), expected[3]);
    check(*txn, expected);
  }
  // Short texts are the process's one copy, once the process's table holds them (in a shuffled
  // run of every test another test may have filled the table before "ORDERS" came to it; then the
  // transaction holds its own copy).
  auto other = MakeTxn("ORDERS");
  const bool held = EDICommonTextNumber("ORDERS") != kEDINotCommon;
  EXPECT_EQ(other->GetProperty(EDIKey::kTxn), "ORDERS");
  EXPECT_EQ(&other->GetProperty(EDIKey::kTxn) == &EDICommonText("ORDERS").Get(), held);
}

// The type and the trailer count read as set, short (one copy for the process) or long (held by
// the transaction), after a change, in a copy and as written.
TEST_F(TxnTest, TypeAndTrailerCountReadAsSetShortOrLong) {
  const std::string longType(EDICommonText::kLongestText + 5, 'T');
  const std::string longCount = "0000000000000000003";
  struct Case {
    std::string type, count;
  };
  for (const Case& c : {Case{"850", "3"}, Case{longType, longCount}, Case{"810", longCount}}) {
    SCOPED_TRACE(c.type + "/" + c.count);
    auto txn = MakeTxn("999");
    txn->SetProperty(EDIKey::kTxn, c.type);
    txn->SetProperty(EDIKey::kTrailerCount, c.count);
    EXPECT_EQ(txn->GetProperty(EDIKey::kTxn), c.type);
    EXPECT_EQ(txn->GetProperty(EDIKey::kTrailerCount), c.count);
    EXPECT_EQ(txn->GetTrailerSegmentCount(), 3);
    CEDITxn copy("NONAME", nullptr, &env.Delimiters());
    copy.CopyFrom(*txn);
    txn->SetProperty(EDIKey::kTxn, txn->GetProperty(EDIKey::kTxn).substr(1));  // from its own text
    EXPECT_EQ(txn->GetProperty(EDIKey::kTxn), c.type.substr(1));
    EXPECT_EQ(copy.GetProperty(EDIKey::kTxn), c.type);
    EXPECT_EQ(copy.GetProperty(EDIKey::kTrailerCount), c.count);
    EXPECT_EQ(WriteTxn(copy).substr(0, 3 + c.type.size()), "ST*" + c.type);
  }
}

TEST_F(TxnTest, TrailerControlKeepsItsValueWhenControlChanges) {
  struct Case {
    const char *name, *control, *trailerControl, *newControl, *messageCount;
  } cases[] = {
      {"equal", "0001", "0001", "0009", ""},
      {"different", "0001", "0002", "0009", ""},
      {"empty trailer", "0001", "", "0009", ""},
      {"both empty", "", "", "0009", "3"},
      {"control set to the same", "0001", "0001", "0001", "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto txn = MakeTxn("850");
    txn->SetProperty(EDIKey::kControl, c.control);
    txn->SetProperty(EDIKey::kTrailerControl, c.trailerControl);
    if (*c.messageCount) txn->SetProperty(EDIKey::kMessageCount, c.messageCount);
    EXPECT_EQ(txn->GetProperty(EDIKey::kTrailerControl), c.trailerControl);
    txn->SetProperty(EDIKey::kControl, c.newControl);
    EXPECT_EQ(txn->GetProperty(EDIKey::kControl), c.newControl);
    EXPECT_EQ(txn->GetProperty(EDIKey::kTrailerControl), c.trailerControl);
    EXPECT_EQ(txn->GetProperty(EDIKey::kMessageCount), c.messageCount);
    CEDITxn copy("X", nullptr, &env.Delimiters());
    copy.CopyFrom(*txn);
    EXPECT_EQ(copy.GetProperty(EDIKey::kTrailerControl), c.trailerControl);
    EXPECT_EQ(copy.GetProperty(EDIKey::kMessageCount), c.messageCount);
    copy.SetProperty(EDIKey::kTrailerControl, c.newControl);  // now equal to the control number
    copy.SetProperty(EDIKey::kControl, "77");
    EXPECT_EQ(copy.GetProperty(EDIKey::kTrailerControl), c.newControl);
  }
}

TEST_F(TxnTest, StandardDefaults) {
  struct Case {
    int standard;
    const char *version, *release, *standardKey;
  } cases[] = {{EDIStandard::X12, "003070", "98B", "U"},
               {EDIStandard::HL7, "2.5", "2.5", "HL7"},
               {EDIStandard::EDIFACT, "D", "98B", "UN"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard);
    CEDITxn txn("X", nullptr, &env.Delimiters());
    txn.SetStandard(EDIStandard::TRADACOMS);
    txn.SetStandard(c.standard);
    EXPECT_EQ(txn.GetProperty(EDIKey::kVersion), c.version);
    EXPECT_EQ(txn.GetProperty(EDIKey::kRelease), c.release);
    EXPECT_EQ(txn.GetProperty(EDIKey::kStandard), c.standardKey);
  }
}

TEST_F(TxnTest, ParseHeaderByStandard) {
  CEDISeg st("ST");
  ReadSegment(st, "850*0001*005010X222~", env.Delimiters());
  auto x12 = MakeTxn("");
  EXPECT_EQ(x12->ParseHeader(st), 1);
  EXPECT_EQ(x12->GetProperty(EDIKey::kTxn), "850");
  EXPECT_EQ(x12->GetProperty(EDIKey::kControl), "0001");
  EXPECT_EQ(x12->GetProperty(EDIKey::kIcRef), "005010X222");
  EXPECT_EQ(MessageCodes(x12->Messages()), V{});

  CEDISeg big("ST");
  ReadSegment(big, "850*0002*X*EXTRA~", env.Delimiters());
  auto extra = MakeTxn("");
  extra->ParseHeader(big);
  EXPECT_EQ(MessageCodes(extra->Messages()), V{403});
  EXPECT_EQ(extra->Messages().GetFirst()->GetText(), "too many elements in ST ");
  EXPECT_EQ(extra->GetProperty(EDIKey::kControl), "0002");

  CEDIEnv un;
  SetSyntax(un, EDIStandard::EDIFACT, '+', ':', '\'');
  CEDISeg unh("UNH");
  ReadSegment(unh, "M1+ORDERS:D:96A:UN:EAN008+REF+2:F'", un.Delimiters());
  CEDITxn edifact("", nullptr, &un.Delimiters());
  edifact.SetStandard(EDIStandard::EDIFACT);
  EXPECT_EQ(edifact.ParseHeader(unh), 1);
  EXPECT_EQ(edifact.GetProperty(EDIKey::kControl), "M1");
  EXPECT_EQ(edifact.GetProperty(EDIKey::kTxn), "ORDERS");
  EXPECT_EQ(edifact.GetProperty(EDIKey::kRelease), "96A");
  EXPECT_EQ(edifact.GetProperty("agencycode"), "EAN008");
  EXPECT_EQ(edifact.GetProperty("reference"), "REF");
  EXPECT_EQ(edifact.GetProperty("firstlast"), "F");

  CEDITxn geis("", nullptr, &env.Delimiters());
  geis.SetStandard(EDIStandard::GEIS);
  EXPECT_EQ(geis.ParseHeader(st), 0);
}

// What a transaction took from its header: its type and control number, every property and
// the codes of its messages.
std::string HeaderTaken(const CEDITxn& txn) {
  std::string out = "txn=" + txn.GetProperty(EDIKey::kTxn) + " control=" + txn.GetProperty(EDIKey::kControl);
  for (const auto& [key, value] : txn.GetPropertyMap()) out += " " + key + "=" + value;
  for (const CEDIParseMessage* m = txn.Messages().GetFirst(); m; m = m->GetNext())
    out += " #" + std::to_string(m->GetCode());
  return out;
}

// A header's values are read in one pass where the segment reads them from its text; a header
// kept two bytes a separator is read value by value. Both give every standard the same
// transaction: empty and missing components, repeats, sub-components, separators kept as data
// through the release character, more elements than the header names, no values at all.
TEST_F(TxnTest, HeaderReadInOnePassGivesWhatItsValuesRead) {
  struct Case {
    int standard;
    const char* tag;
    const char* text;
    const char* expected;  // the transaction read from the header as read
  };
  const Case cases[] = {
      {EDIStandard::EDIFACT, "UNH", "M1+ORDERS:D:96A:UN:EAN008+REF+2:F'",
       "txn=ORDERS control=M1 agencycode=EAN008 firstlast=F reference=REF release=96A sequence=2 standard=UN "
       "version=D"},
      {EDIStandard::EDIFACT, "UNH", "M2+INVOIC:D:01B:UN::EXT+++S1::2:UN+MIG'",
       "txn=INVOIC control=M2 agencycode= codelistdirectory=EXT mig=MIG reference= release=01B sequence= "
       "standard=UN subset-agency=UN subset-id=S1 subset-release=2 subset-version= version=D"},
      {EDIStandard::EDIFACT, "UNH", "M3+ORDERS'", "txn=ORDERS control=M3 release=98B standard=UN version=D"},
      {EDIStandard::EDIFACT, "UNH", "M4+ORDERS:D:96A*DESADV:E:97B:EAN+R*S'",
       "txn=ORDERS control=M4 agencycode=97B codelistdirectory=EAN reference=R*S release=96A*DESADV standard=E "
       "version=D"},
      {EDIStandard::EDIFACT, "UNH", "M?+5+ORD?:ERS:D:96A:UN+R+1:F+S:1+M:2+SC:3:4:5+EXTRA+MORE'",
       "txn=ORD:ERS control=M+5 firstlast=F mig=M mig-version=2 reference=R release=96A scenario=SC "
       "scenario-agency=5 scenario-release=4 scenario-version=3 sequence=1 standard=UN subset-id=S "
       "subset-version=1 version=D"},
      {EDIStandard::EDIFACT, "UNH", "'", "txn= control=567890123 release=98B standard=UN version=D"},
      {EDIStandard::X12, "ST", "850*0001*005010X222~",
       "txn=850 control=0001 ic-ref=005010X222 release=98B standard=UN version=D"},
      {EDIStandard::X12, "ST", "850*0002*X*EXTRA~",
       "txn=850 control=0002 ic-ref=X release=98B standard=UN version=D #403"},
      {EDIStandard::X12, "ST", "850:A*0003:B^C*IC:R~",
       "txn=850:A control=0003:B^C ic-ref=IC release=98B standard=UN version=D"},
      {EDIStandard::X12, "ST", "850*0004~", "txn=850 control=0004 release=98B standard=UN version=D"},
      {EDIStandard::X12, "ST", "850*0005*^IC~", "txn=850 control=0005 ic-ref= release=98B standard=UN version=D"},
      {EDIStandard::X12, "ST", "850*0006*IC^R:S~", "txn=850 control=0006 ic-ref=IC release=98B standard=UN version=D"},
      {EDIStandard::TRADACOMS, "MHD", "1+ORDHDR:9'", "txn=ORDHDR control=1 release=98B standard=UN version=9"},
      {EDIStandard::TRADACOMS, "MHD", "2+ORDERS'", "txn=ORDERS control=2 release=98B standard=UN version="},
      // The reader keeps the field separator as the first field of an MSH.
      {EDIStandard::HL7, "MSH", "^~\\&|E2|E3|E4|E5|E6|E7|E8|MSG1&SUB^C|E10|2.5.1&X^Y~R2|E12\r",
       "txn= control=MSG1&SUB release=2.5 standard=HL7 version=2.5.1&X"},
      {EDIStandard::HL7, "MSH", "^~\\&|E2|E3|E4|E5|E6|E7|E8|~MSG2^C|E10|~2.6\r",
       "txn= control=~MSG2 release=2.5 standard=HL7 version=~2.6"},
      {EDIStandard::HL7, "MSH", "^~\\&|E2|E3|E4|E5|E6|E7|E8|MSG3\r", "txn= control=MSG3 release=2.5 standard=HL7 version="},
  };
  EDIClock::Set(1234567890123);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CEDIEnv interchange;
    if (c.standard == EDIStandard::X12) {
      SetSyntax(interchange, c.standard, '*', ':', '~');
      interchange.Delimiters().repetition = '^';
      interchange.Delimiters().x12Repeats = 1;
    } else if (c.standard == EDIStandard::HL7) {
      SetSyntax(interchange, c.standard, '|', '^', '\r');
      interchange.Delimiters().repetition = '~';
      interchange.Delimiters().subComponent = '&';
    } else {
      SetSyntax(interchange, c.standard, '+', ':', '\'');
      interchange.Delimiters().release = '?';
      interchange.Delimiters().repetition = '*';
    }
    CEDIDelimiters& d = interchange.Delimiters();
    CEDISeg asRead(c.tag);
    asRead.SetParent(&interchange);  // an X12 interchange's repeats are read as such
    ReadSegment(asRead, c.text, d);
    if (asRead.GetElementCount() > 0) {
      ASSERT_TRUE(asRead.ValuesNarrow() || asRead.ValuesInInput());
    }
    CEDISeg wide(c.tag);
    wide.CopyFrom(asRead);
    wide.OwnValues();
    ASSERT_FALSE(wide.ValuesNarrow() || wide.ValuesInInput());

    CEDITxn fromRead("", nullptr, &d), fromWide("", nullptr, &d);
    fromRead.SetStandard(c.standard);
    fromWide.SetStandard(c.standard);
    EXPECT_EQ(fromRead.ParseHeader(asRead), 1);
    EXPECT_EQ(fromWide.ParseHeader(wide), 1);
    EXPECT_EQ(HeaderTaken(fromRead), c.expected);
    EXPECT_EQ(HeaderTaken(fromRead), HeaderTaken(fromWide));

    // A transaction made from the header takes the same; its control number comes from the
    // clock only when the header gives none.
    auto made = CEDITxn::FromHeader("", c.standard, asRead, &d);
    EXPECT_EQ(HeaderTaken(*made), c.expected);
    // An ST and a UNH name the transaction's type themselves.
    if (c.standard == EDIStandard::X12 || c.standard == EDIStandard::EDIFACT) {
      EXPECT_EQ(HeaderTaken(*CEDITxn::FromHeader(c.standard, asRead, &d)), c.expected);
    }
  }
  EDIClock::Reset();
}

// Headers read one after another: each transaction takes its own header's values whatever the
// headers before it held (the same values under other keys or split otherwise, an empty value,
// fewer or more values), and one whose properties changed before its header keeps them.
TEST_F(TxnTest, HeadersReadOneAfterAnotherTakeTheirOwnValues) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"1+ORDERS:D:96A:EAN'", "txn=ORDERS control=1 release=96A standard=EAN version=D"},
      {"2+ORDERS:D:96A+EAN'", "txn=ORDERS control=2 reference=EAN release=96A standard=UN version=D"},
      {"3+ORDERS:D:96AE:AN'", "txn=ORDERS control=3 release=96AE standard=AN version=D"},
      {"4+ORDERS:D::96A'", "txn=ORDERS control=4 release= standard=96A version=D"},
      {"5+ORDERS:D:96A'", "txn=ORDERS control=5 release=96A standard=UN version=D"},
      {"6+ORDERS:D:96A:EA'", "txn=ORDERS control=6 release=96A standard=EA version=D"},
      {"7+INVOIC:D:96A:EAN'", "txn=INVOIC control=7 release=96A standard=EAN version=D"},
      {"8+ORDERS:D:96A:EAN+R+1:F'",
       "txn=ORDERS control=8 firstlast=F reference=R release=96A sequence=1 standard=EAN version=D"},
      {"9+ORDERS:D:96A:EAN:X'", "txn=ORDERS control=9 agencycode=X release=96A standard=EAN version=D"},
      {"10+ORDERS'", "txn=ORDERS control=10 release=98B standard=UN version=D"},
  };
  CEDIEnv interchange;
  SetSyntax(interchange, EDIStandard::EDIFACT, '+', ':', '\'');
  CEDIDelimiters& d = interchange.Delimiters();
  std::vector<std::unique_ptr<CEDISeg>> headers;
  for (const Case& c : cases) {
    headers.push_back(std::make_unique<CEDISeg>("UNH"));
    headers.back()->SetParent(&interchange);
    ReadSegment(*headers.back(), c.text, d);
  }
  const std::size_t n = std::size(cases);
  // Forward, backward, then each header twice running and every header after every other.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < n; ++i) order.push_back(i);
  for (std::size_t i = n; i-- > 0;) order.push_back(i);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      order.push_back(i);
      order.push_back(i);
      order.push_back(j);
    }
  std::vector<std::unique_ptr<CEDITxn>> kept;
  for (const std::size_t i : order) {
    SCOPED_TRACE(cases[i].text);
    auto txn = CEDITxn::FromHeader(EDIStandard::EDIFACT, *headers[i], &d);
    ASSERT_TRUE(txn);
    EXPECT_EQ(HeaderTaken(*txn), cases[i].expected);
    kept.push_back(std::move(txn));
  }
  // Each transaction still reads its own values with the others alive.
  for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(HeaderTaken(*kept[k]), cases[order[k]].expected);

  // Properties changed before the header is read stay where the header sets nothing.
  CEDITxn changed("", nullptr, &d);
  changed.SetStandard(EDIStandard::EDIFACT);
  changed.SetProperty("reference", "X");
  EXPECT_EQ(changed.ParseHeader(*headers[0]), 1);
  EXPECT_EQ(HeaderTaken(changed), "txn=ORDERS control=1 reference=X release=96A standard=EAN version=D");
  EXPECT_EQ(HeaderTaken(*CEDITxn::FromHeader(EDIStandard::EDIFACT, *headers[0], &d)), cases[0].expected);
}

// A trailer's count and control number are read whole, with the delimiters of separators inside
// them given back, in either form the segment keeps its values.
TEST_F(TxnTest, TrailerValuesReadWhole) {
  struct Case {
    const char* text;
    const char* count;
    const char* control;
  };
  const Case cases[] = {
      {"12*0001~", "12", "0001"}, {"12:3*00:01*X~", "12:3", "00:01"}, {"*~", "", ""}, {"7~", "7", ""}, {"~", "", ""}};
  CEDIDelimiters& d = env.Delimiters();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CEDISeg asRead("SE");
    ReadSegment(asRead, c.text, d);
    CEDISeg wide("SE");
    wide.CopyFrom(asRead);
    wide.OwnValues();
    for (const CEDISeg* seg : {static_cast<const CEDISeg*>(&asRead), static_cast<const CEDISeg*>(&wide)}) {
      std::string count = "old", control = "old";
      EDITrailerValues(*seg, &d, count, control);
      EXPECT_EQ(count, c.count);
      EXPECT_EQ(control, c.control);
      EXPECT_EQ(count, seg->GetSimpleElement(0, &d));
      EXPECT_EQ(control, seg->GetSimpleElement(1, &d));
    }
  }
}

// Transactions read one after another share the property map of an alike header before them,
// not only of their neighbour; each still reads its own header's values, and a change to one
// transaction's properties leaves the others and the next file read as they were.
TEST_F(TxnTest, TransactionsOfAlikeHeadersShareTheirProperties) {
  const std::string text =
      "UNA:+.? 'UNB+UNOA:2+S+R+261213:1200+1'"
      "UNH+1+ORDERS:D:96A:UN'BGM+220'UNT+3+1'"
      "UNH+2+ORDERS:D:01B:UN:EAN008'BGM+220'UNT+3+2'"
      "UNH+3+ORDERS:D:96A:UN'BGM+220'UNT+3+3'"
      "UNH+4+ORDERS:D:01B:UN:EAN008'BGM+220'UNT+3+4'"
      "UNZ+4+1'";
  auto transactions = [&](CEDIFile& file) {
    CFileStream in;
    in.OpenMemory(text);
    EXPECT_EQ(file.Parse(in, -1), EDIParseResult::kParsed);
    std::vector<CEDITxn*> out;
    for (CEDIGrp* g = file.GetFirstEnvelope()->GetFirstGroup(); g; g = g->GetNext())
      for (CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) out.push_back(t);
    return out;
  };
  CEDIFile file;
  std::vector<CEDITxn*> txns = transactions(file);
  ASSERT_EQ(txns.size(), 4u);
  const char* releases[] = {"96A", "01B", "96A", "01B"};
  const char* agencies[] = {"", "EAN008", "", "EAN008"};
  for (std::size_t i = 0; i < txns.size(); ++i) {
    EXPECT_EQ(txns[i]->GetProperty(EDIKey::kControl), std::to_string(i + 1));
    EXPECT_EQ(txns[i]->GetProperty(EDIKey::kRelease), releases[i]);
    EXPECT_EQ(txns[i]->GetProperty("agencycode"), agencies[i]);
    EXPECT_EQ(txns[i]->GetProperty(EDIKey::kStandard), "UN");
  }
  EXPECT_TRUE(txns[0]->SharesPropertyArrayWith(*txns[2]));
  EXPECT_TRUE(txns[1]->SharesPropertyArrayWith(*txns[3]));
  EXPECT_FALSE(txns[0]->SharesPropertyArrayWith(*txns[1]));

  txns[0]->SetProperty(EDIKey::kRelease, "99A");
  txns[3]->SetProperty("agencycode", "X");
  EXPECT_EQ(txns[0]->GetProperty(EDIKey::kRelease), "99A");
  EXPECT_EQ(txns[2]->GetProperty(EDIKey::kRelease), "96A");
  EXPECT_EQ(txns[1]->GetProperty("agencycode"), "EAN008");
  EXPECT_EQ(txns[3]->GetProperty("agencycode"), "X");

  CEDIFile again;
  std::vector<CEDITxn*> next = transactions(again);
  ASSERT_EQ(next.size(), 4u);
  for (std::size_t i = 0; i < next.size(); ++i) {
    EXPECT_EQ(next[i]->GetProperty(EDIKey::kRelease), releases[i]);
    EXPECT_EQ(next[i]->GetProperty("agencycode"), agencies[i]);
  }
  EXPECT_TRUE(next[0]->SharesPropertyArrayWith(*txns[2]));
}

// A definition the tests bind segments to, counting the references they hold.
struct CountedDefinition : CEDIDefinition {};

// An interchange going away frees its pool's records whole: its transactions' segments let go of
// their definitions and findings with them. A transaction taken out of its group alone gives its
// segments back to the pool, which hands them out again.
TEST_F(TxnTest, SegmentsLetGoOfTheirPartsWhenTheirInterchangeOrTransactionGoes) {
  CountedDefinition definition;
  auto manager = TestDictionaryManager();
  CEDIDictionary* dictionary = manager->GetDictionary(EDIStandard::EDIFACT, "D96A");
  ASSERT_NE(dictionary, nullptr);
  auto interchange = std::make_unique<CEDIEnv>();
  SetSyntax(*interchange, EDIStandard::X12, '*', ':', '~');
  auto group = std::make_unique<CEDIGrp>(nullptr, &interchange->Delimiters());
  CEDIGrp* raw = group.get();
  interchange->AddGroup(std::move(group));
  std::vector<CEDITxn*> txns;
  for (int i = 0; i < 3; ++i) {
    auto txn = std::make_unique<CEDITxn>("850", nullptr, &interchange->Delimiters());
    txns.push_back(txn.get());
    raw->AddTransaction(std::move(txn), 0);
    txns.back()->SetDictionary(dictionary);  // a segment's definition goes back through it
    AddSegments(*txns.back(), "ST*850*1~BEG*00*SA~REF*IA*1~SE*4*1~");
    // Every other segment bound; findings on all of them.
    int n = 0;
    for (CEDISeg* seg = txns.back()->GetFirstSegment(); seg; seg = seg->GetNext()) {
      if (n++ % 2 == 0) {
        definition.AddRef();
        seg->SetDefinition(&definition);
      }
      seg->Messages().AddErrorF(301, "finding %d", i);
    }
  }
  ASSERT_EQ(definition.GetRefCount(), 6);

  std::vector<const CEDISeg*> released;
  for (CEDISeg* seg = txns[1]->GetFirstSegment(); seg; seg = seg->GetNext()) released.push_back(seg);
  raw->RemoveTransaction(txns[1]);
  EXPECT_EQ(definition.GetRefCount(), 4);
  CEDISeg* again = interchange->Delimiters().segPool->Allocate("N1");
  EXPECT_NE(std::find(released.begin(), released.end(), again), released.end());
  EXPECT_EQ(again->GetDefinition(), nullptr);
  EXPECT_EQ(again->GetErrorCount(), 0);
  interchange->Delimiters().segPool->Release(again);

  interchange.reset();
  EXPECT_EQ(definition.GetRefCount(), 0);
}

TEST_F(TxnTest, X12WriteComputesTrailerFromTheModel) {
  auto txn = MakeTxn("850");
  AddSegments(*txn, "ST*850*0001~BEG*00*SA~PO1*1~SE*9*0001~");
  txn->SetProperty(EDIKey::kControl, "0001");
  txn->SetProperty(EDIKey::kTrailerCount, "9");
  EXPECT_EQ(WriteTxn(*txn), "ST*850*0001~BEG*00*SA~PO1*1~SE*4*0001~");

  // "control" follows into the stored ST and into the written header and trailer.
  txn->SetProperty(EDIKey::kControl, "0777");
  EXPECT_EQ(txn->GetFirstSegment()->GetElement(1), "0777");
  EXPECT_EQ(WriteTxn(*txn), "ST*850*0777~BEG*00*SA~PO1*1~SE*4*0777~");

  txn->SetProperty(EDIKey::kIcRef, "IC9");
  env.Delimiters().trailing = '\n';
  EXPECT_EQ(WriteTxn(*txn), "ST*850*0777*IC9~\nBEG*00*SA~\nPO1*1~\nSE*4*0777~\n");
}

TEST_F(TxnTest, X12St03For5010X) {
  auto dict = LoadTestDictionary("ansi5010.dct");
  struct Case {
    const char *name, *type, *version, *icRef, *expectHeader;
  } cases[] = {
      // The test dictionary's ST03 is optional: no ST03 is made up.
      {"optional ST03", "850", "005010X222", "", "ST*850*1~"},
      {"ic-ref wins", "850", "005010X222", "REF7", "ST*850*1*REF7~"},
      {"not 5010X", "850", "004010", "", "ST*850*1~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDITxn txn(c.type, dict.get(), &env.Delimiters());
    txn.SetStandard(EDIStandard::X12);
    txn.SetProperty(EDIKey::kControl, "1");
    txn.SetProperty(EDIKey::kVersion, c.version);
    txn.SetProperty(EDIKey::kIcRef, c.icRef);
    std::string out = WriteTxn(txn);
    EXPECT_EQ(out.substr(0, out.find('~') + 1), c.expectHeader);
  }
}

TEST_F(TxnTest, EdifactWriteEscapesAndDropsTrailingEmpties) {
  CEDIEnv un;
  SetSyntax(un, EDIStandard::EDIFACT, '+', ':', '\'');
  CEDITxn txn("ORDERS", nullptr, &un.Delimiters());
  txn.SetStandard(EDIStandard::EDIFACT);
  txn.SetProperty(EDIKey::kControl, "M1");
  txn.SetProperty(EDIKey::kRelease, "96A");
  AddSegments(txn, "UNH+OLD+ORDERS:D:96A:UN'BGM+220+PO?+1'DTM+137:20240101:102'UNT+9+OLD'");
  EXPECT_EQ(WriteTxn(txn), "UNH+M1+ORDERS:D:96A:UN'BGM+220+PO?+1'DTM+137:20240101:102'UNT+4+M1'");
}

TEST_F(TxnTest, EdifactUNHKeepsTheFormItWasReadIn) {
  CEDIEnv un;
  SetSyntax(un, EDIStandard::EDIFACT, '+', ':', '\'');
  CEDITxn txn("NETACK", nullptr, &un.Delimiters());
  txn.SetStandard(EDIStandard::EDIFACT);
  AddSegments(txn, "UNH+1+NETACK:2:93'BGM+7'UNT+3+1'");
  txn.ParseHeader(*txn.GetFirstSegment());
  // Not read by the parser: written from the properties, the agency's default included.
  EXPECT_EQ(WriteTxn(txn), "UNH+1+NETACK:2:93:UN'BGM+7'UNT+3+1'");
  txn.NoteHeaderRead();
  // Read: no agency was read, none is added (the property still holds its default "UN").
  EXPECT_EQ(WriteTxn(txn), "UNH+1+NETACK:2:93'BGM+7'UNT+3+1'");
  // Changed values go in where they belong; what was read stays.
  txn.SetProperty(EDIKey::kVersion, "3");
  txn.SetProperty("reference", "REF");
  EXPECT_EQ(WriteTxn(txn), "UNH+1+NETACK:3:93+REF'BGM+7'UNT+3+1'");
}

TEST_F(TxnTest, TradacomsCountsMhdAndMtr) {
  CEDIEnv tr;
  SetSyntax(tr, EDIStandard::TRADACOMS, '+', ':', '\'');
  CEDITxn txn("ORDHDR", nullptr, &tr.Delimiters());
  txn.SetStandard(EDIStandard::TRADACOMS);
  AddSegments(txn, "MHD+7+ORDHDR:9'TYP+0430'SDT+123'MTR+99'");
  std::string out = WriteTxn(txn);
  EXPECT_NE(out.find("MHD=1+ORDHDR:9'"), std::string::npos) << out;
  EXPECT_NE(out.find("MTR=4'"), std::string::npos) << out;
}

TEST_F(TxnTest, SegmentListOperations) {
  auto txn = MakeTxn("850");
  AddSegments(*txn, "A1*1~B1*2~C1*3~");
  ASSERT_EQ(txn->GetSegmentCount(), 3);
  CEDISeg* b = txn->FindSegment("B1");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetParent(), txn.get());
  EXPECT_EQ(txn->FindSegment("ZZ"), nullptr);
  EXPECT_EQ(txn->FindSegment("A1", b), nullptr);

  // Deleting the first leaves a first segment without a previous one.
  EXPECT_EQ(txn->DeleteSegment(txn->GetFirstSegment()), 1);
  EXPECT_EQ(txn->GetSegmentCount(), 2);
  EXPECT_EQ(txn->GetFirstSegment(), b);
  EXPECT_EQ(b->GetPrev(), nullptr);

  // A chain inserted after a segment goes in whole; the last pointer follows.
  CEDISeg* x = txn->NewSegment("X1");
  CEDISeg* y = txn->NewSegment("Y1");
  x->SetNext(y);
  y->SetPrev(x);
  EXPECT_EQ(txn->InsertSegment(x, txn->GetLastSegment()), 1);
  EXPECT_EQ(txn->GetSegmentCount(), 4);
  EXPECT_EQ(txn->GetLastSegment(), y);
  // With null, only the one segment becomes first.
  CEDISeg* head = txn->NewSegment("H1");
  txn->InsertSegment(head, nullptr);
  EXPECT_EQ(txn->GetFirstSegment(), head);
  EXPECT_EQ(b->GetPrev(), head);
  EXPECT_EQ(txn->GetSegmentCount(), 5);

  std::string order;
  for (CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) order += std::string(s->GetTag()) + " ";
  EXPECT_EQ(order, "H1 B1 C1 X1 Y1 ");
  std::string back;
  for (CEDISeg* s = txn->GetLastSegment(); s; s = s->GetPrev()) back += std::string(s->GetTag()) + " ";
  EXPECT_EQ(back, "Y1 X1 C1 B1 H1 ");

  // Deleting the last and a middle one; a foreign segment is refused.
  EXPECT_EQ(txn->DeleteSegment(y), 1);
  EXPECT_EQ(txn->GetLastSegment(), x);
  EXPECT_EQ(x->GetNext(), nullptr);
  EXPECT_EQ(txn->DeleteSegment(b), 1);
  EXPECT_EQ(head->GetNext()->GetPrev(), head);
  CEDISeg foreign("ZZ");
  EXPECT_EQ(txn->DeleteSegment(&foreign), 0);
  EXPECT_EQ(txn->GetSegmentCount(), 3);
}

TEST_F(TxnTest, CreateSegmentByRowPath) {
  auto dict = LoadTestDictionary("ansi4010.dct");
  auto txn = std::make_unique<CEDITxn>("850", dict.get(), &env.Delimiters());
  txn->SetStandard(EDIStandard::X12);
  AddSegments(*txn, "ST*850*1~BEG*00*SA*P1**20240101~SE*3*1~");
  ASSERT_EQ(BindTransactionDefinitions(*txn, CEDIGrp::kDefinitionsOnly), 1);
  ASSERT_NE(DefinitionOf(*txn), nullptr);
  EXPECT_NE(DefinitionOf(*txn->FindSegment("BEG")), nullptr);
  const CEDIDictionaryBinder binder(nullptr);

  struct Case {
    const char* key;
    bool found;
    const char* tag;
    bool bound;
  } cases[] = {{"H.N1.N1", true, "N1", true},
               {"B.PO1.N1.N1", true, "N1", true},
               {"B.XX.N1", false, "", false},
               {"N1", true, "N1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    CEDISeg* seg = txn->CreateSegment(c.key, &binder);
    ASSERT_EQ(seg != nullptr, c.found);
    if (!seg) continue;
    EXPECT_STREQ(seg->GetTag(), c.tag);
    EXPECT_EQ(seg->GetParent(), txn.get());
    EXPECT_EQ(DefinitionOf(*seg) != nullptr, c.bound);
    if (c.bound) {
      EXPECT_EQ(DefinitionOf(*txn)->GetRowPath(seg->GetRowIndex()), c.key);
    }
    txn->ReleaseSegment(seg);
  }
  // Without a binder the segment made for a row is left unbound.
  CEDISeg* unbound = txn->CreateSegment("H.N1.N1");
  ASSERT_NE(unbound, nullptr);
  EXPECT_EQ(DefinitionOf(*unbound), nullptr);
  txn->ReleaseSegment(unbound);
  // AddSegment appends; a failed one leaves nothing behind.
  int before = txn->GetSegmentCount();
  EXPECT_EQ(txn->AddSegment("B.XX.N1"), nullptr);
  EXPECT_EQ(txn->GetSegmentCount(), before);
  CEDISeg* ctt = txn->AddSegment("T.CTT.CTT");
  ASSERT_NE(ctt, nullptr);
  EXPECT_EQ(txn->GetLastSegment(), ctt);
}

// AppendSegment links every record alike, whether it was carved right after the last one
// (linked in one step) or not: records across the pool's blocks, one apart from the last, a
// released one handed out again, one on the stack (far links) and the records after it, and
// records under a transaction far from them. The values stay as they were set.
TEST_F(TxnTest, AppendSegmentLinksEveryRecordAlike) {
  // The interchange and one transaction in the model's regions, as a parse makes them (the
  // small objects of a sanitizer build come from the heap), and one on the stack, far from the
  // pool's records.
  void* envRoom = EDIChunks::Allocate(sizeof(CEDIEnv));
  CEDIEnv* nearEnv = ::new (envRoom) CEDIEnv;
  SetSyntax(*nearEnv, EDIStandard::X12, '*', ':', '~');
  CEDISegPool& pool = nearEnv->SegmentPool();
  void* room = EDIChunks::Allocate(sizeof(CEDITxn));
  CEDITxn* near = ::new (room) CEDITxn("850", nullptr, &nearEnv->Delimiters());
  std::optional<CEDITxn> far;
  far.emplace("850", nullptr, &nearEnv->Delimiters());
  CEDISeg loose("LS");
  for (CEDITxn* txn : {near, &*far}) {
    SCOPED_TRACE(txn == near ? "near transaction" : "far transaction");
    std::vector<CEDISeg*> order;
    auto append = [&](CEDISeg* seg) {
      seg->SetElement(0, "value " + std::to_string(order.size()));
      txn->AppendSegment(seg);
      order.push_back(seg);
    };
    for (int i = 0; i < 30; ++i) append(pool.Allocate("N1", nearEnv));  // side by side, several blocks
    CEDISeg* skipped = pool.Allocate("N2", nearEnv);
    append(pool.Allocate("N3", nearEnv));  // one record apart from the last
    pool.Release(skipped);
    append(pool.Allocate("N4", nearEnv));  // the released record, before the last
    append(&loose);
    append(pool.Allocate("N5", nearEnv));
    append(pool.Allocate("N6", nearEnv));
    EXPECT_EQ(txn->GetSegmentCount(), static_cast<int>(order.size()));
    EXPECT_EQ(txn->GetFirstSegment(), order.front());
    EXPECT_EQ(txn->GetLastSegment(), order.back());
    std::size_t i = 0;
    for (CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext(), ++i) {
      ASSERT_LT(i, order.size());
      EXPECT_EQ(seg, order[i]) << i;
      EXPECT_EQ(seg->GetParent(), txn) << i;
      EXPECT_EQ(seg->GetPrev(), i ? order[i - 1] : nullptr) << i;
      EXPECT_EQ(seg->GetElement(0), "value " + std::to_string(i)) << i;
    }
    EXPECT_EQ(i, order.size());
    EXPECT_EQ(txn->DeleteSegment(&loose), 1);  // the stack's record leaves before the transaction
    EXPECT_EQ(txn->GetSegmentCount(), static_cast<int>(order.size()) - 1);
  }
  near->~CEDITxn();
  EDIChunks::Free(room, sizeof(CEDITxn));
  far.reset();  // its segments go back to the pool before the pool goes
  nearEnv->~CEDIEnv();
  EDIChunks::Free(envRoom, sizeof(CEDIEnv));
}

TEST_F(TxnTest, InsertSegmentByRowKeepsRowOrder) {
  auto dict = LoadTestDictionary("ansi4010.dct");
  CEDITxn txn("850", dict.get(), &env.Delimiters());
  txn.SetStandard(EDIStandard::X12);
  ASSERT_EQ(BindTransactionDefinitions(txn, CEDIGrp::kDefinitionsOnly), 1);
  txn.AppendSegment(txn.CreateSegment("H.ST"));
  txn.AppendSegment(txn.CreateSegment("H.BEG"));
  txn.AppendSegment(txn.CreateSegment("B.PO1.PO1"));
  txn.InsertSegmentByRow(txn.CreateSegment("H.N1.N1"), nullptr);
  txn.InsertSegmentByRow(txn.CreateSegment("H.CUR"), nullptr);
  std::string order;
  for (CEDISeg* s = txn.GetFirstSegment(); s; s = s->GetNext()) order += std::string(s->GetTag()) + " ";
  EXPECT_EQ(order, "ST BEG CUR N1 PO1 ");
  EXPECT_EQ(txn.GetSegmentCount(), 5);
}

TEST_F(TxnTest, StructureChecksWithASink) {
  auto dict = LoadTestDictionary("ansi4010.dct");
  struct Case {
    const char *name, *trailerCount, *trailerControl;
    bool bind;
    V codes;
  } cases[] = {
      {"clean", "4", "0001", true, {}},
      {"no trailer count", "", "", true, {}},
      {"count 5 for 4 segments", "5", "0001", true, {204}},
      {"control differs", "4", "0002", true, {203}},
      {"control differs only in case", "4", "ab", true, {}},
      {"no definition", "5", "0002", false, {206}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDITxn txn("850", dict.get(), &env.Delimiters());
    txn.SetStandard(EDIStandard::X12);
    AddSegments(txn, "ST*850*0001~BEG*00*SA*P1**20240101~PO1*1~SE*4*0001~");
    txn.SetProperty(EDIKey::kControl, std::string(c.name).find("case") != std::string::npos ? "AB" : "0001");
    if (*c.trailerCount) txn.SetProperty(EDIKey::kTrailerCount, c.trailerCount);
    txn.SetProperty(EDIKey::kTrailerControl, c.trailerControl);
    if (c.bind) {
      ASSERT_EQ(BindTransaction(nullptr, txn, 0), 1);
    }
    CEDIRecordingValidateContext sink;
    int result = ValidateStructure(txn, &sink, 0);
    // The header and trailer checks' own codes; the walk's findings in the segments come apart.
    EXPECT_EQ(ReportedCodes(sink, "T"), c.codes);
    if (!c.codes.empty()) {
      EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(sink.currentTransaction, nullptr);
  }
}

TEST_F(TxnTest, TheStructureCheckAnswersForTheBinding) {
  auto dict = LoadTestDictionary("ansi4010.dct");
  // Every definition is found, but BEG stands after PO1: the walk cannot place it.
  CEDITxn txn("850", dict.get(), &env.Delimiters());
  txn.SetStandard(EDIStandard::X12);
  AddSegments(txn, "ST*850*0001~PO1*1~BEG*00*SA*P1**20240101~SE*4*0001~");
  EXPECT_EQ(BindTransaction(nullptr, txn, CEDIGrp::kDefinitionsOnly), 1);  // not walked
  EXPECT_EQ(txn.GetErrorCount(), 0);
  EXPECT_EQ(BindTransaction(nullptr, txn, 0), 0);  // the walk's 0 is the binding's answer
  EXPECT_GT(txn.GetErrorCount(), 0);
}

// An EDIFACT message takes the dictionary of its own version and release from the manager it is
// bound with; without a manager it gets none and says which version was missing.
TEST_F(TxnTest, AnEdifactMessageTakesTheManagersDictionaryOfItsVersion) {
  auto manager = TestDictionaryManager();
  CEDIDictionary* d96a = manager->GetDictionary(EDIStandard::EDIFACT, "D96A");
  ASSERT_NE(d96a, nullptr);
  auto message = [&] {
    auto txn = std::make_unique<CEDITxn>("ORDERS", nullptr, &env.Delimiters());
    txn->SetStandard(EDIStandard::EDIFACT);
    txn->SetProperty(EDIKey::kVersion, "D");
    txn->SetProperty(EDIKey::kRelease, "96A");
    return txn;
  };
  auto bound = message();
  BindTransaction(manager.get(), *bound, CEDIGrp::kDefinitionsOnly);
  EXPECT_EQ(bound->GetDictionary(), d96a);
  EXPECT_EQ(bound->GetErrorCount(), 0);

  auto unmanaged = message();
  EXPECT_EQ(BindTransaction(nullptr, *unmanaged, 0), 0);
  EXPECT_EQ(unmanaged->GetDictionary(), nullptr);
  ASSERT_NE(unmanaged->Messages().GetFirst(), nullptr);
  EXPECT_EQ(unmanaged->Messages().GetFirst()->GetText(),
            "The version UN/EDIFACT 'D96A' is unsupported by this application.");
}

TEST_F(TxnTest, BindFailsWithoutDictionaryOrDefinition) {
  CEDITxn none("850", nullptr, &env.Delimiters());
  none.SetStandard(EDIStandard::X12);
  EXPECT_EQ(BindTransaction(nullptr, none, 0), 0);
  auto dict = LoadTestDictionary("ansi4010.dct");
  CEDITxn unknown("123", dict.get(), &env.Delimiters());
  unknown.SetStandard(EDIStandard::X12);
  EXPECT_EQ(BindTransaction(nullptr, unknown, 0), 0);
  EXPECT_EQ(DefinitionOf(unknown), nullptr);
}

TEST_F(TxnTest, CopyFromIsDeep) {
  auto dict = LoadTestDictionary("ansi4010.dct");
  CEDITxn src("850", dict.get(), &env.Delimiters());
  src.SetStandard(EDIStandard::X12);
  AddSegments(src, "ST*850*0001~BEG*00*SA~SE*3*0001~");
  src.SetProperty(EDIKey::kControl, "0001");
  src.SetProperty(EDIKey::kTrailerCount, "3");
  src.SetProperty(EDIKey::kIcRef, "R1");
  ASSERT_EQ(BindTransaction(nullptr, src, 0), 1);
  CEDITxn copy("NONAME", nullptr, &env.Delimiters());
  copy.CopyFrom(src);
  EXPECT_EQ(copy.GetProperty(EDIKey::kTxn), "850");
  EXPECT_EQ(copy.GetProperty(EDIKey::kIcRef), "R1");
  EXPECT_EQ(copy.GetTrailerSegmentCount(), 3);
  EXPECT_EQ(DefinitionOf(copy), DefinitionOf(src));
  EXPECT_EQ(copy.GetSegmentCount(), 3);
  ASSERT_NE(copy.GetFirstSegment(), src.GetFirstSegment());
  EXPECT_EQ(copy.GetFirstSegment()->GetParent(), &copy);
  EXPECT_EQ(copy.GetLastSegment()->GetPrev()->GetTag(), std::string("BEG"));
  copy.FindSegment("BEG")->SetElement(0, "99");
  EXPECT_EQ(src.FindSegment("BEG")->GetElement(0), "00");
  EXPECT_EQ(WriteTxn(copy), "ST*850*0001*R1~BEG*99*SA~SE*3*0001~");
}

}  // namespace
