// Interchanges read from one file that differ only in a few values (their control numbers)
// read one property array, each with its own values of those keys. Nothing a caller can read or
// write may tell: every key reads and iterates as before, an edit stays with its object, and a
// saved file has the bytes it would have had without the sharing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_headers.h"
#include "engine/edi_keys.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "write_util.h"

namespace {

// A small X12 interchange of one 850, numbered as a batch of many small files is.
std::string Interchange(int number, const char* sender = "SENDERID       ") {
  char text[512];
  std::snprintf(text, sizeof text,
                "ISA*00*          *00*          *ZZ*%s*ZZ*RECEIVERID     *261213*1200*U*00401*%09d*0*P*>~\n"
                "GS*PO*SENDER*RECEIVER*20261213*1200*%d*X*004010~\n"
                "ST*850*0001~\nBEG*00*SA*PO1**20261213~\nSE*3*0001~\n"
                "GE*1*%d~\nIEA*1*%09d~\n",
                sender, number, number, number, number);
  return text;
}

std::string Three() { return Interchange(1) + Interchange(2) + Interchange(3); }

void Parse(CEDIFile& file, const std::string& bytes) {
  CFileStream in;
  in.OpenMemory(bytes);
  ASSERT_EQ(file.Parse(in, -1), EDIParseResult::kParsed);
}

CEDIEnv* Nth(const CEDIFile& file, int index) {
  CEDIEnv* env = file.GetFirstEnvelope();
  while (env && index-- > 0) env = env->GetNext();
  return env;
}

// The interchange ('E'), its first group ('G') or that group's first transaction ('T').
CEDIParseObject& Level(CEDIEnv& env, char level) {
  if (level == 'E') return env;
  if (level == 'G') return *env.GetFirstGroup();
  return *env.GetFirstGroup()->GetFirstTransaction();
}

using Listing = std::vector<std::pair<std::string, std::string>>;

// Every key and value as an iteration gives them, each checked against a lookup of its key.
Listing List(const CEDIParseObject& object) {
  Listing out;
  for (const auto& [key, value] : object.GetPropertyMap()) {
    EXPECT_EQ(object.GetProperty(key), value) << key;
    out.emplace_back(key, value);
  }
  EXPECT_EQ(out.size(), object.GetPropertyMap().size());
  return out;
}

// The listings of every level of every interchange of a file.
std::vector<Listing> ListAll(const CEDIFile& file) {
  std::vector<Listing> out;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (char level : {'E', 'G', 'T'}) out.push_back(List(Level(*env, level)));
  return out;
}

TEST(AlikeProperties, NeighboursReadOneArrayWithTheirOwnControlNumbers) {
  CEDIFile file;
  Parse(file, Three());
  ASSERT_EQ(file.GetEnvelopeCount(), 3);
  CEDIEnv& first = *Nth(file, 0);
  for (int i : {1, 2}) {
    CEDIEnv& env = *Nth(file, i);
    for (char level : {'E', 'G', 'T'})
      EXPECT_TRUE(Level(env, level).SharesPropertyArrayWith(Level(first, level))) << i << level;
    // The same keys in the same order; only the control numbers differ.
    for (char level : {'E', 'G', 'T'}) {
      const Listing mine = List(Level(env, level)), theirs = List(Level(first, level));
      ASSERT_EQ(mine.size(), theirs.size()) << level;
      for (std::size_t k = 0; k < mine.size(); ++k) {
        EXPECT_EQ(mine[k].first, theirs[k].first);
        const bool control = mine[k].first == EDIKey::kControl || mine[k].first == EDIKey::kTrailerControl;
        if (level != 'T' && control)
          EXPECT_NE(mine[k].second, theirs[k].second) << level << mine[k].first;
        else
          EXPECT_EQ(mine[k].second, theirs[k].second) << level << mine[k].first;
      }
    }
  }
  EXPECT_EQ(Nth(file, 1)->GetProperty(EDIKey::kControl), "000000002");
  EXPECT_EQ(Nth(file, 2)->GetFirstGroup()->GetProperty(EDIKey::kControl), "3");
  EXPECT_EQ(Nth(file, 2)->GetFirstGroup()->GetProperty(EDIKey::kTrailerControl), "3");
  EXPECT_EQ(WrittenText(file), Three());
}

// A file of alike small interchanges keeps the control numbers of every interchange and group
// after the first packed beside the link to the first one's array: read as text they stay so, and
// the file writes its own bytes.
TEST(AlikeProperties, ControlNumbersOfAlikeInterchangesStayPackedWhenReadAsText) {
  std::string bytes;
  for (int i : {1, 2, 10, 99, 100000, 999999999}) bytes += Interchange(i);
  CEDIFile file;
  Parse(file, bytes);
  ASSERT_EQ(file.GetEnvelopeCount(), 6);
  const char* controls[] = {"000000001", "000000002", "000000010", "000000099", "000100000", "999999999"};
  const char* groups[] = {"1", "2", "10", "99", "100000", "999999999"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    CEDIEnv& env = *Nth(file, i);
    CEDIGrp& group = *env.GetFirstGroup();
    EXPECT_EQ(env.IsControlPacked(), i > 0);
    EXPECT_EQ(group.IsControlPacked(), i > 0);
    EXPECT_FALSE(group.GetFirstTransaction()->IsControlPacked());
    EXPECT_EQ(env.GetPropertyText(EDIKey::kControl).View(), controls[i]);
    EXPECT_EQ(env.GetPropertyText(EDIKey::kTrailerControl).View(), controls[i]);
    EXPECT_EQ(group.GetPropertyText(EDIKey::kControl).View(), groups[i]);
    EXPECT_EQ(group.GetPropertyText(EDIKey::kTrailerControl).View(), groups[i]);
    EXPECT_EQ(group.GetFirstTransaction()->GetPropertyText(EDIKey::kControl).View(), "0001");
    EXPECT_EQ(env.GetPropertyText(EDIKey::kSenderId).data(), env.GetProperty(EDIKey::kSenderId).data());
    EXPECT_EQ(env.IsControlPacked(), i > 0);
    EXPECT_EQ(group.IsControlPacked(), i > 0);
  }
  EXPECT_EQ(WrittenText(file), bytes);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Nth(file, i)->GetProperty(EDIKey::kControl), controls[i]);
}

// A file whose interchanges are read one file each shares nothing: what it writes after an
// edit is what the shared model must write after the same edit.
std::string WrittenUnshared(char level, const char* key, const char* value) {
  std::string out;
  for (int i = 1; i <= 3; ++i) {
    CEDIFile one;
    Parse(one, Interchange(i));
    if (i == 2) Level(*one.GetFirstEnvelope(), level).SetProperty(key, value);
    out += WrittenText(one);
  }
  return out;
}

TEST(AlikeProperties, AnEditStaysWithItsObject) {
  struct Case {
    char level;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {'E', EDIKey::kControl, "000000099"},  // a value of its own
      {'E', EDIKey::kControl, "000000001"},  // its own value made equal to the array's
      {'E', EDIKey::kTrailerControl, "000000007"},
      {'E', EDIKey::kSenderId, "OTHERSENDER"},  // a shared value: an array of its own
      {'E', EDIKey::kTest, "T"},
      {'E', "a-key-nobody-set", "x"},  // a new key
      {'G', EDIKey::kControl, "77"},
      {'G', EDIKey::kVersion, "005010"},
      {'G', EDIKey::kSender, "ELSEWHERE"},
      {'T', EDIKey::kVersion, "003070"},
      {'T', EDIKey::kControl, "0042"},  // the transaction's own field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.level) + " " + c.key + "=" + c.value);
    CEDIFile file;
    Parse(file, Three());
    std::vector<Listing> before = ListAll(file);
    CEDIParseObject& edited = Level(*Nth(file, 1), c.level);
    edited.SetProperty(c.key, c.value);
    EXPECT_EQ(edited.GetProperty(c.key), c.value);
    const std::vector<Listing> after = ListAll(file);
    ASSERT_EQ(after.size(), before.size());
    const std::size_t editedAt = 3 + (c.level == 'E' ? 0 : c.level == 'G' ? 1 : 2);
    for (std::size_t i = 0; i < after.size(); ++i)
      if (i != editedAt) {
        EXPECT_EQ(after[i], before[i]) << "listing " << i << " changed";
      }
    // The edited object lists the key once, in key order, with the new value; nothing else moved.
    Listing expected = before[editedAt];
    bool found = false;
    for (auto& [key, value] : expected)
      if (key == c.key) value = c.value, found = true;
    if (!found && !(c.level == 'T' && std::string(c.key) == EDIKey::kControl)) {
      expected.emplace_back(c.key, c.value);
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(after[editedAt], expected);
    EXPECT_EQ(WrittenText(file), WrittenUnshared(c.level, c.key, c.value));
  }
}

TEST(AlikeProperties, CopyPasteAndDeleteKeepEveryValue) {
  CEDIFile file;
  Parse(file, Three());
  const std::vector<Listing> before = ListAll(file);
  // Copy the second interchange and paste it after the third.
  auto copy = std::make_unique<CEDIEnv>();
  copy->CopyFrom(*Nth(file, 1));
  CEDIEnv* pasted = copy.get();
  ASSERT_EQ(Nth(file, 2)->InsertAfter(copy), 1);
  EXPECT_EQ(file.GetEnvelopeCount(), 4);
  for (char level : {'E', 'G', 'T'})
    EXPECT_EQ(List(Level(*pasted, level)), List(Level(*Nth(file, 1), level)));
  pasted->SetProperty(EDIKey::kControl, "000000004");
  pasted->GetFirstGroup()->SetProperty(EDIKey::kControl, "4");
  EXPECT_EQ(Nth(file, 1)->GetProperty(EDIKey::kControl), "000000002");
  EXPECT_EQ(Nth(file, 1)->GetFirstGroup()->GetProperty(EDIKey::kControl), "2");
  // Delete the first interchange, whose arrays the others read: they keep every value.
  ASSERT_EQ(file.RemoveEnvelope(Nth(file, 0)), 1);
  std::vector<Listing> left = ListAll(file);
  left.resize(6);
  EXPECT_EQ(left, std::vector<Listing>(before.begin() + 3, before.end()));
  EXPECT_EQ(WrittenText(file), Interchange(2) + Interchange(3) + Interchange(4));
  // Delete the rest one by one, the pasted copy last.
  ASSERT_EQ(file.RemoveEnvelope(Nth(file, 0)), 1);
  ASSERT_EQ(file.RemoveEnvelope(Nth(file, 0)), 1);
  EXPECT_EQ(Nth(file, 0)->GetProperty(EDIKey::kSenderId), "SENDERID");
  EXPECT_EQ(WrittenText(file), Interchange(4));
}

// Group headers as read may be shared by alike groups: each group still writes its own header,
// also after any change, exactly as it would from a model read one interchange at a time.
TEST(AlikeProperties, GroupHeadersWriteAsTheirOwnAfterEveryChange) {
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string old1 = replaced(Interchange(1), "*X*004010", "*X*003070");
  const std::string old2 = replaced(Interchange(2), "*X*004010", "*X*003070");
  const std::pair<std::string, std::string> variants[] = {
      {Interchange(1), Interchange(2)},  // the control number only
      {Interchange(1),
       replaced(replaced(Interchange(2), "*1200*2*X", "*1200*0002*X"), "GE*1*2", "GE*1*0002")},
      {Interchange(1), replaced(Interchange(2), "*1200*2*X", "*1300*2*X")},        // another time as well
      {Interchange(1), replaced(Interchange(2), "GS*PO*SENDER", "GS*PO*sender")},  // a value in another case
      {Interchange(1), replaced(Interchange(2), "*X*004010~", "*X*004010*~")},     // an empty element more
      // Another date: a change of version to an old one must leave the date as read.
      {Interchange(1), replaced(Interchange(2), "20261213*1200*2", "20261214*1200*2")},
      // An old version writes a changed date in six digits: the eight read stay as read.
      {old1, replaced(old2, "20261213*1200*2", "20261214*1200*2")},
      // A control number holding the component separator: set whole, it is split again.
      {Interchange(1), replaced(replaced(Interchange(2), "*1200*2*X", "*1200*2>5*X"), "GE*1*2", "GE*1*2>5")},
      {replaced(replaced(Interchange(1), "*1200*1*X", "*1200*1>5*X"), "GE*1*1", "GE*1*1>5"), Interchange(2)},
      // The same control number in both, the segments apart in an empty element.
      {Interchange(1),
       replaced(replaced(Interchange(2), "*1200*2*X*004010~", "*1200*1*X*004010*~"), "GE*1*2", "GE*1*1")},
      // Apart in the element before the control number and in the control number.
      {Interchange(1), replaced(Interchange(2), "*1200*2*X", "*120*2*X")},
  };
  struct Edit {
    int group;  // of the first or the second interchange
    const char* key;
    const char* value;
  };
  const Edit edits[] = {
      {1, nullptr, nullptr},           {1, EDIKey::kVersion, "003070"}, {1, EDIKey::kDate, "20270102"},
      {1, EDIKey::kControl, "1"},      {1, EDIKey::kSender, "sender"},  {0, EDIKey::kControl, "2"},
      {0, EDIKey::kVersion, "003070"},
  };
  for (const auto& [first, second] : variants) {
    for (const Edit& e : edits) {
      SCOPED_TRACE(second.substr(107, 50) + (e.key ? std::string(" ") + e.key + "=" + e.value : ""));
      CEDIFile shared;
      Parse(shared, first + second);
      std::string expected;
      for (int i = 0; i < 2; ++i) {
        CEDIFile one;
        Parse(one, i == 0 ? first : second);
        if (e.key && i == e.group) one.GetFirstEnvelope()->GetFirstGroup()->SetProperty(e.key, e.value);
        expected += WrittenText(one);
      }
      if (e.key) Nth(shared, e.group)->GetFirstGroup()->SetProperty(e.key, e.value);
      EXPECT_EQ(WrittenText(shared), expected);
    }
  }
}

// Two groups share one header as read only when their GS segments differ in the control number
// alone (in whatever form it was read): a GS apart in any other element keeps its own, and every
// file writes the bytes it was read from.
TEST(AlikeProperties, GroupHeadersApartInOneElementKeepTheirOwn) {
  auto withGS = [](int number, const std::string& gs) {
    std::string text = Interchange(number);
    const std::size_t at = text.find("GS*");
    text.replace(at, text.find('~', at) - at, gs);
    return text;
  };
  const std::string control2 = "GS*PO*SENDER*RECEIVER*20261213*1200*2*X*004010";
  struct Case {
    std::string gs;  // the second interchange's GS (its GE numbered 2)
    bool shares;
  };
  const Case cases[] = {
      {control2, true},  // the control number alone
      {"GS*IN*SENDER*RECEIVER*20261213*1200*2*X*004010", false},
      {"GS*PO*SENDER2*RECEIVER*20261213*1200*2*X*004010", false},
      {"GS*PO*sender*RECEIVER*20261213*1200*2*X*004010", false},
      {"GS*PO*SENDER*RECEIVER2*20261213*1200*2*X*004010", false},
      {"GS*PO*SENDER*RECEIVER*20261214*1200*2*X*004010", false},
      {"GS*PO*SENDER*RECEIVER*20261213*1201*2*X*004010", false},
      {"GS*PO*SENDER*RECEIVER*20261213*1200*2*T*004010", false},
      {"GS*PO*SENDER*RECEIVER*20261213*1200*2*X*005010", false},
      {"GS*PO*SENDER*RECEIVER*20261213*1200*2*X*004010*", false},  // an empty element more
      {"GS*PO*SENDER*RECEIVER*20261213*1200*02*X*004010", true},   // a number with a leading zero
      {"GS*PO*SENDER*RECEIVER*20261213*1200*2>5*X*004010", true},  // a separator in the number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gs);
    std::string second = withGS(2, c.gs);
    if (c.gs.find("*02*") != std::string::npos) second.replace(second.find("GE*1*2"), 6, "GE*1*02");
    if (c.gs.find("*2>5*") != std::string::npos) second.replace(second.find("GE*1*2"), 6, "GE*1*2>5");
    const std::string bytes = Interchange(1) + second;
    CEDIFile file;
    Parse(file, bytes);
    ASSERT_EQ(file.GetEnvelopeCount(), 2);
    EXPECT_EQ(Nth(file, 1)->GetFirstGroup()->SharesHeaderAsReadWith(*Nth(file, 0)->GetFirstGroup()),
              c.shares);
    EXPECT_EQ(WrittenText(file), bytes);
  }
}

// The ISA's field as its bytes give it: trailing blanks dropped.
std::string FieldOf(const std::string& interchange, const EDIFixedField& field) {
  std::string value = interchange.substr(static_cast<std::size_t>(field.start), static_cast<std::size_t>(field.width));
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// An interchange whose ISA reads as the one before it but for the control number takes that
// one's array as its header is read, before it builds one of its own. Each ISA field, the
// component separator and each trailer value changed alone in the second of two interchanges:
// the second reads every key as it would alone, each ISA field as its bytes, a changed value as
// its own, and an edit of either interchange leaves the other as it was.
TEST(AlikeProperties, InterchangeHeadersApartInOneElementReadAsTheirOwn) {
  const std::string first = Interchange(1);
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string name;
    std::string second;
    const char* changedKey;  // the ISA field changed, or null
    bool packed;             // the second keeps its control number packed over the first's array
  };
  std::vector<Case> cases = {
      {"the control numbers alone", Interchange(2), nullptr, true},
      // (a delimiter, not a property: the two still differ in their control numbers alone)
      {"the component separator", replaced(Interchange(2), "*P*>~", "*P*^~"), nullptr, true},
      {"the trailer's count", replaced(Interchange(2), "IEA*1*", "IEA*2*"), nullptr, false},
      {"the trailer's control number", replaced(Interchange(2), "IEA*1*000000002", "IEA*1*000000009"), nullptr,
       false},
      {"no trailer control number", replaced(Interchange(2), "IEA*1*000000002", "IEA*1"), nullptr, false},
      {"no trailer", replaced(Interchange(2), "IEA*1*000000002~\n", ""), nullptr, false},
  };
  for (const EDIFixedField& field : ISAHeaderFields()) {
    std::string second = Interchange(2);
    second[static_cast<std::size_t>(field.start)] = 'Q';  // no field of these starts with Q
    cases.push_back({std::string("ISA field ") + field.key, second, field.key, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFileStream in;
    const std::string bytes = first + c.second;
    in.OpenMemory(bytes);
    CEDIFile both;
    both.Parse(in, -1);
    ASSERT_EQ(both.GetEnvelopeCount(), 2);
    CEDIFile alone;
    CFileStream inAlone;
    inAlone.OpenMemory(c.second);
    alone.Parse(inAlone, -1);
    ASSERT_EQ(alone.GetEnvelopeCount(), 1);
    CEDIEnv& a = *Nth(both, 0);
    CEDIEnv& b = *Nth(both, 1);
    EXPECT_TRUE(b.SharesPropertyArrayWith(a));  // each differs in a few values only
    EXPECT_EQ(b.IsControlPacked(), c.packed);   // asked before a reader unpacks it
    for (char level : {'E', 'G', 'T'})
      EXPECT_EQ(List(Level(b, level)), List(Level(*alone.GetFirstEnvelope(), level))) << level;
    EXPECT_EQ(b.GetErrorCount(), alone.GetFirstEnvelope()->GetErrorCount());
    EXPECT_EQ(b.GetFlaggedCount(), alone.GetFirstEnvelope()->GetFlaggedCount());
    for (const EDIFixedField& field : ISAHeaderFields()) {
      EXPECT_EQ(b.GetProperty(field.key), FieldOf(c.second, field)) << field.key;
      EXPECT_EQ(a.GetProperty(field.key), FieldOf(first, field)) << field.key;
      if (c.changedKey && std::string_view(field.key) == c.changedKey) {
        EXPECT_NE(b.GetProperty(field.key), a.GetProperty(field.key));
      }
    }
    CEDIFile firstAlone;
    Parse(firstAlone, first);
    EXPECT_EQ(WrittenText(both), WrittenText(firstAlone) + WrittenText(alone));
    // Edits of either stay with it.
    const Listing firstBefore = List(a);
    const char* edited = c.changedKey && std::string_view(c.changedKey) != EDIKey::kControl ? c.changedKey
                                                                                           : EDIKey::kSenderId;
    b.SetProperty(EDIKey::kControl, "000000077");
    b.SetProperty(edited, "EDITED");
    EXPECT_EQ(List(a), firstBefore);
    EXPECT_EQ(b.GetProperty(edited), "EDITED");
    EXPECT_EQ(b.GetProperty(EDIKey::kControl), "000000077");
    const Listing secondBefore = List(b);
    a.SetProperty(EDIKey::kReceiverId, "ELSEWHERE");
    a.SetProperty(EDIKey::kTrailerCount, "5");
    EXPECT_EQ(List(b), secondBefore);
    EXPECT_EQ(a.GetProperty(EDIKey::kReceiverId), "ELSEWHERE");
  }
}

// The group header as read that alike groups share stays alive while any group reads it, in
// whatever order the groups go: the last one still writes its header as read (a sender in lower
// case, which a header written from the properties would put in upper case).
TEST(AlikeProperties, SharedGroupHeaderOutlivesTheGroupsThatMadeIt) {
  auto lower = [](std::string text) {
    text.replace(text.find("GS*PO*SENDER"), 12, "GS*PO*sender");
    return text;
  };
  const int orders[][3] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 1, 0}};  // which one goes, of those left
  for (const auto& order : orders) {
    SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]));
    CEDIFile file;
    Parse(file,
          lower(Interchange(1)) + lower(Interchange(2)) + lower(Interchange(3)) + lower(Interchange(4)));
    std::vector<int> left = {1, 2, 3, 4};
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(file.RemoveEnvelope(Nth(file, order[k])), 1);
      left.erase(left.begin() + order[k]);
      std::string expected;
      for (int n : left) expected += lower(Interchange(n));
      EXPECT_EQ(WrittenText(file), expected) << k;
    }
    // The last group changes a value as its own: written into its header as read.
    CEDIGrp& group = *Nth(file, 0)->GetFirstGroup();
    group.SetProperty(EDIKey::kControl, "77");
    EXPECT_NE(WrittenText(file).find("GS*PO*sender*RECEIVER*20261213*1200*77*X*004010~"), std::string::npos);
  }
}

TEST(AlikeProperties, InterchangesThatDifferMoreKeepTheirOwnArrays) {
  struct Case {
    const char* name;
    std::string second;
  };
  std::string manyChanged = Interchange(2, "OTHERSENDER    ");
  for (const char* from : {"261213*1200", "20261213*1200", "*P*>", "*PO*"}) {
    const std::string to = std::string(from) == "261213*1200"     ? "261214*1300"
                           : std::string(from) == "20261213*1200" ? "20261214*1300"
                           : std::string(from) == "*P*>"          ? "*T*>"
                                                                  : "*IN*";
    manyChanged.replace(manyChanged.find(from), std::string(from).size(), to);
  }
  const Case cases[] = {
      {"six values of the interchange differ", manyChanged},
      {"another standard",
       "UNA:+.? '\nUNB+UNOA:2+SENDER:ZZ+RECEIVER:ZZ+261213:1200+2'\n"
       "UNH+1+ORDERS:D:96A:UN'\nBGM+220+PO1+9'\nUNT+3+1'\nUNZ+1+2'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIFile file;
    Parse(file, Interchange(1) + c.second);
    ASSERT_EQ(file.GetEnvelopeCount(), 2);
    EXPECT_FALSE(Nth(file, 1)->SharesPropertyArrayWith(*Nth(file, 0)));
    EXPECT_EQ(WrittenText(file), Interchange(1) + c.second);
  }
}

// An interchange of `lines` PO1 lines; records its pool needs grow with them.
std::string WithLines(int number, int lines) {
  std::string text = Interchange(number);
  std::string body;
  for (int k = 1; k <= lines; ++k)
    body += "PO1*" + std::to_string(k) + "*1*EA*9.5**VP*ITEM" + std::to_string(k) + "~\n";
  text.replace(text.find("SE*3*"), 5, body + "SE*" + std::to_string(3 + lines) + "*");
  return text;
}

// Each interchange's first record block is made to the records its neighbour needed: alike
// interchanges leave no unused records behind, and one that needs more grows its pool as usual.
TEST(AlikeProperties, FirstRecordBlockHoldsWhatTheNeighbourNeeded) {
  const std::string bytes =
      WithLines(1, 5) + WithLines(2, 5) + WithLines(3, 5) + WithLines(4, 40) + WithLines(5, 1);
  CEDIFile file;
  Parse(file, bytes);
  ASSERT_EQ(file.GetEnvelopeCount(), 5);
  const int needed = Nth(file, 0)->SegmentPool().RecordCapacity();
  EXPECT_GT(needed, 4);  // more than the usual first block: the first interchange took two
  EXPECT_EQ(Nth(file, 0)->SegmentPool().BlockSizes().size(), 2u);
  for (int i : {1, 2}) EXPECT_EQ(Nth(file, i)->SegmentPool().BlockSizes(), std::vector<int>{needed}) << i;
  const std::vector<int> grown = Nth(file, 3)->SegmentPool().BlockSizes();
  ASSERT_GE(grown.size(), 2u);
  EXPECT_EQ(grown.back(), needed);
  EXPECT_EQ(Nth(file, 3)->GetFirstGroup()->GetFirstTransaction()->GetSegmentCount(), 43);
  EXPECT_EQ(WrittenText(file), bytes);
  // Segments added later take released records, then a new block; every value stays.
  CEDITxn& txn = *Nth(file, 1)->GetFirstGroup()->GetFirstTransaction();
  for (int k = 0; k < needed; ++k) {
    CEDISeg* added = txn.AddSegment("CTT");
    ASSERT_NE(added, nullptr);
    added->SetElement(0, std::to_string(k));
  }
  EXPECT_EQ(Nth(file, 1)->SegmentPool().BlockSizes().size(), 2u);
  std::string expected = bytes;
  const std::string second = WithLines(2, 5);
  std::string edited = second;
  std::string added;
  for (int k = 0; k < needed; ++k) added += "CTT*" + std::to_string(k) + "~\n";
  edited.replace(edited.find("SE*8*"), 5, added + "SE*" + std::to_string(8 + needed) + "*");
  expected.replace(expected.find(second), second.size(), edited);
  EXPECT_EQ(WrittenText(file), expected);
}

}  // namespace

namespace {

// The same edits of the second interchange's transaction, in any model.
void EditSecondTransaction(CEDIFile& file) {
  CEDITxn& txn = *Nth(file, 1)->GetFirstGroup()->GetFirstTransaction();
  txn.SetProperty(EDIKey::kTxn, "855");
  txn.SetProperty(EDIKey::kTrailerCount, "4");
  CEDISeg* ref = txn.CreateSegment("REF");
  ref->SetElement(0, "PO");
  ref->SetElement(1, "ONLY-HERE");
  ASSERT_EQ(txn.InsertSegment(ref, txn.GetFirstBodySegment()), 1);
  CEDISeg* beg = txn.FindSegment("BEG");
  ASSERT_NE(beg, nullptr);
  beg->SetElement(2, "CHANGED");
}

}  // namespace

// Alike interchanges read their transactions' type and trailer count as the process's common
// texts and their header values over one array: a transaction's type, its segments (inserted,
// changed) and a header element of one interchange change that one alone, in the model and in
// the saved bytes, which are those of a model read one interchange at a time.
TEST(AlikeProperties, TransactionAndHeaderEditsStayWithTheirInterchange) {
  CEDIFile file;
  Parse(file, Three());
  const std::vector<Listing> before = ListAll(file);
  EditSecondTransaction(file);
  Nth(file, 1)->SetProperty(EDIKey::kReceiverId, "ELSEWHERE");
  std::string unshared;
  for (int i = 1; i <= 3; ++i) {
    CEDIFile one;
    Parse(one, Interchange(i));
    if (i == 2) {
      CEDIFile two;
      Parse(two, Interchange(1) + Interchange(2));
      EditSecondTransaction(two);
      two.GetLastEnvelope()->SetProperty(EDIKey::kReceiverId, "ELSEWHERE");
      ASSERT_EQ(two.RemoveEnvelope(Nth(two, 0)), 1);
      unshared += WrittenText(two);
      continue;
    }
    unshared += WrittenText(one);
  }
  EXPECT_EQ(WrittenText(file), unshared);
  EXPECT_NE(unshared.find("ST*855*0001~\nBEG*00*SA*CHANGED**20261213~\nREF*PO*ONLY-HERE~\nSE*4*0001~"), std::string::npos) << unshared;
  EXPECT_NE(unshared.find("*ZZ*ELSEWHERE      *"), std::string::npos) << unshared;
  const std::vector<Listing> after = ListAll(file);
  for (std::size_t i : {0, 1, 2, 6, 7, 8}) EXPECT_EQ(after[i], before[i]) << "listing " << i;
  for (int i : {0, 2}) {
    const CEDITxn& other = *Nth(file, i)->GetFirstGroup()->GetFirstTransaction();
    EXPECT_EQ(other.GetProperty(EDIKey::kTxn), "850");
    EXPECT_EQ(other.GetProperty(EDIKey::kTrailerCount), "3");
    EXPECT_EQ(other.GetSegmentCount(), 3);
    EXPECT_EQ(std::string(other.FindSegment("BEG")->GetSimpleElement(2, nullptr)), "PO1");
  }
  EXPECT_EQ(Nth(file, 1)->GetFirstGroup()->GetFirstTransaction()->GetTrailerSegmentCount(), 4);
}

// A neighbour read after an alike interchange holds the values it would hold read alone, in
// every header and trailer field, however far it differs from the one before it; it writes its
// own bytes, and an edit to its headers after the parse leaves the one before it as it was.
TEST(AlikeProperties, NeighbourReadsAsItWouldAlone) {
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  auto everyElementSeparator = [](std::string text, char to) {
    std::replace(text.begin(), text.end(), '*', to);
    return text;
  };
  struct Case {
    const char* name;
    std::string second;
    // What the second holds: its group's sender, its group's and its own trailer control numbers.
    const char* sender;
    const char* groupTrailerControl;
    const char* trailerControl;
  };
  const Case cases[] = {
      {"the control numbers alone", Interchange(2), "SENDER", "2", "000000002"},
      {"one interchange header field", Interchange(2, "OTHERSENDER    "), "SENDER", "2", "000000002"},
      {"one group header field", replaced(Interchange(2), "GS*PO*SENDER", "GS*PO*SENDER2"), "SENDER2", "2",
       "000000002"},
      {"another component separator", replaced(Interchange(2), "*P*>~", "*P*^~"), "SENDER", "2", "000000002"},
      {"another element separator", everyElementSeparator(Interchange(2), '|'), "SENDER", "2", "000000002"},
      {"a group header value holding the component separator",
       replaced(Interchange(2), "GS*PO*SENDER", "GS*PO*SEN>DER"), "SEN>DER", "2", "000000002"},
      {"another component separator, the group value holding the old one",
       replaced(replaced(Interchange(2), "*P*>~", "*P*^~"), "GS*PO*SENDER", "GS*PO*SEN>DER"), "SEN>DER", "2",
       "000000002"},
      {"trailers' control numbers holding the component separator",
       replaced(replaced(Interchange(2), "GE*1*2", "GE*1*2>5"), "IEA*1*000000002", "IEA*1*00000>002"), "SENDER",
       "2>5", "00000>002"},
      {"a group header missing a value", replaced(Interchange(2), "GS*PO*SENDER", "GS*PO*"), "", "2", "000000002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes[] = {Interchange(1), c.second};
    CEDIFile both;
    Parse(both, bytes[0] + bytes[1]);
    ASSERT_EQ(both.GetEnvelopeCount(), 2);
    std::vector<Listing> firstBefore;
    std::string writtenAlone[2];
    for (int i = 0; i < 2; ++i) {
      CEDIFile alone;
      Parse(alone, bytes[i]);
      writtenAlone[i] = WrittenText(alone);
      CEDIEnv& read = *Nth(both, i);
      for (char level : {'E', 'G', 'T'})
        EXPECT_EQ(List(Level(read, level)), List(Level(*alone.GetFirstEnvelope(), level))) << i << level;
      EXPECT_EQ(read.GetErrorCount(), alone.GetFirstEnvelope()->GetErrorCount()) << i;
      if (i == 0)
        for (char level : {'E', 'G', 'T'}) firstBefore.push_back(List(Level(read, level)));
    }
    const CEDIEnv& read = *Nth(both, 1);
    EXPECT_EQ(read.GetFirstGroup()->GetProperty(EDIKey::kSender), c.sender);
    EXPECT_EQ(read.GetFirstGroup()->GetProperty(EDIKey::kTrailerControl), c.groupTrailerControl);
    EXPECT_EQ(read.GetProperty(EDIKey::kTrailerControl), c.trailerControl);
    EXPECT_EQ(read.GetProperty(EDIKey::kTrailerCount), "1");
    // (The writer makes a trailer whose control number differs from the header's agree with it.)
    EXPECT_EQ(WrittenText(both), writtenAlone[0] + writtenAlone[1]);
    // The second's headers edited: the first reads and writes as before.
    CEDIEnv& second = *Nth(both, 1);
    second.SetProperty(EDIKey::kSenderId, "EDITEDID");
    second.GetFirstGroup()->SetProperty(EDIKey::kSender, "EDITED");
    second.GetFirstGroup()->SetProperty(EDIKey::kControl, "9");
    std::vector<Listing> firstAfter;
    for (char level : {'E', 'G', 'T'}) firstAfter.push_back(List(Level(*Nth(both, 0), level)));
    EXPECT_EQ(firstAfter, firstBefore);
    const std::string written = WrittenText(both);
    EXPECT_EQ(written.substr(0, writtenAlone[0].size()), writtenAlone[0]);
    EXPECT_EQ(writtenAlone[0], bytes[0]);
    EXPECT_NE(written.find("EDITED"), std::string::npos);
    EXPECT_EQ(second.GetFirstGroup()->GetProperty(EDIKey::kSender), "EDITED");
  }
}

// An EDIFACT interchange writes its header as read (the sender's lower case kept) also after it
// took what few interchanges hold (bytes before it, a TA1-like record), which hold the header
// then; a copy writes the header from its properties.
TEST(AlikeProperties, HeaderAsReadOutlivesTheRarePart) {
  const std::string unb = "UNB+UNOA:1+sender:zz+RECEIVER:ZZ+261213:1200+7'";
  const std::string body = "UNH+1+ORDERS:D:96A:UN'BGM+220+PO1'UNT+3+1'UNZ+1+7'";
  CEDIFile file;
  Parse(file, unb + body);
  CEDIEnv& env = *file.GetFirstEnvelope();
  const std::string written = WrittenText(file);
  EXPECT_EQ(written.substr(0, unb.size()), unb);
  env.SetTextBefore("x");
  env.SetTextBefore("");
  env.AddInterchangeAck(std::make_unique<CEDIInterchangeAck>(CEDIInterchangeAck{"7", "", "", "A", "000"}));
  EXPECT_EQ(env.GetInterchangeAckCount(), 1);
  EXPECT_EQ(WrittenText(file), written);
  CEDIFile copied;
  auto owned = std::make_unique<CEDIEnv>();
  owned->CopyFrom(env);
  copied.AddEnvelope(std::move(owned));
  EXPECT_EQ(WrittenText(copied).substr(0, unb.size()), "UNB+UNOA:1+SENDER:ZZ+RECEIVER:ZZ+261213:1200+7'");
}
