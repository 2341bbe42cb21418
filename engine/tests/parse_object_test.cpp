#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/edi_delimiters.h"
#include "engine/edi_keys.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_standard.h"

namespace {

// A parse object with no children: counts are its own list.
class CTestObject : public CEDIParseObject {
 public:
  explicit CTestObject(CEDIDelimiters* d = nullptr) : CEDIParseObject(CEDINodeKind::Group, nullptr, d) {}
  void ClearMessages() override { m_messages.Clear(); }
  int GetErrorCount() const override { return m_messages.GetErrorCount(); }
  int GetFlaggedCount() const override { return m_messages.GetFlaggedCount(); }
};

std::unique_ptr<CEDIParseMessage> Msg(int code, const char* text, int position = -1) {
  return std::make_unique<CEDIParseMessage>(code, text, position);
}

TEST(MessageList, DuplicatesAreDroppedAcrossBothKinds) {
  CEDIMessageList list(CEDINodeKind::Transaction);
  EXPECT_TRUE(list.AddError(Msg(203, "A")));
  EXPECT_FALSE(list.AddError(Msg(203, "A")));  // only message, same again
  EXPECT_EQ(list.GetErrorCount(), 1);
  EXPECT_TRUE(list.AddError(Msg(203, "A", 4)));  // another position is kept
  EXPECT_EQ(list.GetErrorCount(), 2);
  EXPECT_FALSE(list.AddFlagged(Msg(203, "A")));  // flagged duplicate of an error
  EXPECT_EQ(list.GetErrorCount(), 2);
  EXPECT_EQ(list.GetFlaggedCount(), 0);
  EXPECT_TRUE(list.AddFlagged(Msg(27, "B")));
  EXPECT_TRUE(list.AddError(Msg(204, "A")));  // another code is kept
  EXPECT_EQ(list.GetErrorCount(), 3);
  EXPECT_EQ(list.GetFlaggedCount(), 1);

  // Order of addition, with the flagged mark on the flagged one only.
  std::vector<std::pair<int, bool>> seen;
  for (CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext()) seen.emplace_back(m->GetCode(), m->IsFlagged());
  std::vector<std::pair<int, bool>> expected{{203, false}, {203, false}, {27, true}, {204, false}};
  EXPECT_EQ(seen, expected);

  list.Clear();
  EXPECT_EQ(list.GetFirst(), nullptr);
  EXPECT_EQ(list.GetErrorCount(), 0);
  EXPECT_EQ(list.GetFlaggedCount(), 0);
  EXPECT_EQ(list.GetKind(), CEDINodeKind::Transaction);
}

// A long list keeps the duplicate rule and the order of addition, before and after it grows
// past the length where appends stop walking it; a cleared list starts over.
TEST(MessageList, LongListsKeepTheDuplicateRuleAndTheOrder) {
  CEDIMessageList list(CEDINodeKind::File);
  constexpr int kCount = 5000;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < kCount; ++i) {
      const std::string text = "Skipping damaged segment 'X" + std::to_string(i % 100) + "'";
      ASSERT_TRUE(i % 7 ? list.AddError(Msg(500, text.c_str(), i))
                        : list.AddFlagged(Msg(500, text.c_str(), i)));
    }
    const struct {
      int code;
      int position;
      bool dropped;
    } cases[] = {
        {500, 0, true},          {500, 9, true},          {500, 20, true},
        {500, kCount / 2, true}, {500, kCount - 1, true}, {501, kCount - 1, false},  // another code
        {500, kCount, false},                                                        // another position
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.position);
      const std::string text = "Skipping damaged segment 'X" + std::to_string(c.position % 100) + "'";
      EXPECT_EQ(list.AddError(Msg(c.code, text.c_str(), c.position)), !c.dropped);
      EXPECT_FALSE(list.AddError(Msg(c.code, text.c_str(), c.position)));  // now in the list either way
    }
    const int flagged = (kCount + 6) / 7;
    EXPECT_EQ(list.GetFlaggedCount(), flagged);
    EXPECT_EQ(list.GetErrorCount(), kCount - flagged + 2);
    int expected = 0;
    const CEDIParseMessage* m = list.GetFirst();
    for (; m && expected < kCount; m = m->GetNext(), ++expected) ASSERT_EQ(m->GetPosition(), expected);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetCode(), 501);
    ASSERT_NE(m->GetNext(), nullptr);
    EXPECT_EQ(m->GetNext()->GetPosition(), kCount);
    EXPECT_EQ(m->GetNext()->GetNext(), nullptr);
    list.Clear();
    EXPECT_EQ(list.GetFirst(), nullptr);
  }
}

// Around the length where a list gets its index: the first message and the order read the same,
// a duplicate is still dropped, and a list let go with its messages (cleared or not) frees them
// all (the sanitizer build finds any left).
TEST(MessageList, ListsAroundTheIndexedLengthReadTheSame) {
  for (int count : {1, 15, 16, 17, 40}) {
    for (bool clear : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (clear ? " cleared" : " let go"));
      auto list = std::make_unique<CEDIMessageList>(CEDINodeKind::Group);
      for (int i = 0; i < count; ++i) ASSERT_TRUE(list->AddError(Msg(220 + i % 3, "G", i)));
      EXPECT_FALSE(list->AddError(Msg(220, "G", 0)));
      EXPECT_EQ(list->GetErrorCount(), count);
      int position = 0;
      for (const CEDIParseMessage* m = list->GetFirst(); m; m = m->GetNext(), ++position) {
        ASSERT_EQ(m->GetPosition(), position);
        ASSERT_EQ(m->GetCode(), 220 + position % 3);
      }
      EXPECT_EQ(position, count);
      if (clear) {
        list->Clear();
        EXPECT_EQ(list->GetFirst(), nullptr);
        EXPECT_TRUE(list->AddFlagged(Msg(220, "G", 0)));  // the list starts over
        EXPECT_EQ(list->GetFirst()->GetPosition(), 0);
        EXPECT_EQ(list->GetFlaggedCount(), 1);
      }
    }
  }
}

// The counts of errors and flagged messages are read from the messages a short list holds and
// from the index of a long one: they agree with a tally of what was added at every length around
// the index's, for a list on the stack (its head a far link), on the heap and inside an object
// carved from the model's memory; the far links go with the lists.
TEST(MessageList, CountsByKindAgreeWithWhatWasAddedAtEveryLength) {
  const std::size_t farBefore = EDINearLinks::FarCount();
  for (int where = 0; where < 3; ++where) {
    SCOPED_TRACE(where == 0 ? "stack" : where == 1 ? "heap" : "model");
    CEDIMessageList onStack(CEDINodeKind::Segment);
    auto onHeap = std::make_unique<CEDIMessageList>(CEDINodeKind::Segment);
    auto object = std::make_unique<CTestObject>();
    CEDIMessageList& list = where == 0 ? onStack : where == 1 ? *onHeap : object->Messages();
    for (int round = 0; round < 2; ++round) {
      int errors = 0;
      int flagged = 0;
      for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        const bool flag = i % 3 == 1 || (round == 1 && i < 20);
        ASSERT_TRUE(flag ? list.AddFlagged(Msg(300 + i, "C", i)) : list.AddError(Msg(300 + i, "C", i)));
        ++(flag ? flagged : errors);
        // The same message again, of either kind, changes neither count.
        EXPECT_FALSE(list.AddError(Msg(300 + i, "C", i)));
        EXPECT_FALSE(list.AddFlagged(Msg(300 + i, "C", i)));
        ASSERT_EQ(list.GetErrorCount(), errors);
        ASSERT_EQ(list.GetFlaggedCount(), flagged);
      }
      if (where == 2) {
        EXPECT_EQ(object->GetErrorCount(), errors);
        EXPECT_EQ(object->GetFlaggedCount(), flagged);
      }
      list.Clear();
      EXPECT_EQ(list.GetFirst(), nullptr);
      EXPECT_EQ(list.GetErrorCount(), 0);
      EXPECT_EQ(list.GetFlaggedCount(), 0);
      EXPECT_EQ(list.GetKind(), where == 2 ? CEDINodeKind::Group : CEDINodeKind::Segment);
    }
    // A list let go while it holds an index and messages.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(list.AddError(Msg(400, "D", i)));
    EXPECT_EQ(list.GetErrorCount(), 20);
  }
  EXPECT_EQ(EDINearLinks::FarCount(), farBefore);
}

TEST(MessageList, FormattedTextsAndLongTexts) {
  auto m = CEDIParseMessage::FormatAt(406, 3, "Invalid %s '%d'", "number", 12);
  EXPECT_EQ(m->GetText(), "Invalid number '12'");
  EXPECT_EQ(m->GetPosition(), 3);
  EXPECT_EQ(m->GetCode(), 406);
  std::string longText(5000, 'x');
  auto big = CEDIParseMessage::Format(500, "%s", longText.c_str());
  EXPECT_EQ(big->GetText(), longText);  // kept whole
}

TEST(MessageList, RepeatedTextsAreHeldOnceAndReadAsGiven) {
  // A finding every transaction repeats is one text for the process, on any thread.
  auto a = Msg(201, "required segment missing 'PO1'");
  auto b = Msg(202, "required segment missing 'PO1'", 7);
  std::unique_ptr<CEDIParseMessage> fromWorker;
  std::thread([&fromWorker] { fromWorker = Msg(203, "required segment missing 'PO1'"); }).join();
  EXPECT_EQ(&a->GetText(), &b->GetText());
  EXPECT_EQ(&a->GetText(), &fromWorker->GetText());
  EXPECT_EQ(b->GetText(), "required segment missing 'PO1'");
  EXPECT_EQ(b->GetCode(), 202);
  EXPECT_EQ(b->GetPosition(), 7);
  // A long text is the message's own.
  const std::string longText(300, 'y');
  auto c = Msg(204, longText.c_str());
  auto d = Msg(204, longText.c_str());
  EXPECT_NE(&c->GetText(), &d->GetText());
  EXPECT_EQ(d->GetText(), longText);
  // Past the table's room texts are kept by the messages: every one reads its own text.
  std::vector<std::unique_ptr<CEDIParseMessage>> many;
  for (int k = 0; k < 20000; ++k) many.push_back(Msg(400, ("value " + std::to_string(k) + " not in list").c_str()));
  for (int k = 0; k < 20000; ++k) ASSERT_EQ(many[k]->GetText(), "value " + std::to_string(k) + " not in list");
  // Lists compare and drop duplicates by text whatever holds it.
  CEDIMessageList list(CEDINodeKind::Transaction);
  EXPECT_TRUE(list.AddError(Msg(400, "value 19999 not in list")));
  EXPECT_FALSE(list.AddError(Msg(400, "value 19999 not in list")));
  EXPECT_TRUE(list.AddError(Msg(204, longText.c_str())));
  EXPECT_FALSE(list.AddError(Msg(204, longText.c_str())));
  EXPECT_EQ(list.GetErrorCount(), 2);
}

// A message is 16 bytes: its text a number into the process's shared texts or into the table of
// texts messages hold of their own, its mark beside the number. Every part reads as given,
// whichever table holds the text, after the mark changes and after other messages come and go.
TEST(MessageList, MessagesReadAsMadeWhereverTheirTextIsHeld) {
  EXPECT_EQ(sizeof(CEDIParseMessage), 16u);
  struct Case {
    int code;
    std::string text;
    int position;
    bool shared;  // while the table has room
  };
  const std::vector<Case> cases = {
      {201, "required segment missing 'PO1'", -1, true},
      {0, "", 0, true},                                      // the empty text is shared too
      {-7, std::string("nul\0inside", 10), 12, true},        // a text is bytes
      {2147483647, std::string(200, 'a'), 2147483647, true},  // the longest shared text
      {-2147483647 - 1, std::string(201, 'b'), -1, false},    // one longer is the message's own
      {500, std::string(5000, 'c'), 99, false},
  };
  std::vector<std::unique_ptr<CEDIParseMessage>> made;
  for (const Case& c : cases) made.push_back(std::make_unique<CEDIParseMessage>(c.code, c.text, c.position));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    CEDIParseMessage& m = *made[i];
    // A long text is always the message's own; a short one is shared while the table has room
    // (earlier tests may have filled it), and then a second message reads the same copy.
    if (!cases[i].shared) {
      EXPECT_FALSE(m.IsTextShared());
    }
    CEDIParseMessage again(cases[i].code, cases[i].text);
    EXPECT_EQ(again.IsTextShared(), m.IsTextShared());
    EXPECT_EQ(&again.GetText() == &m.GetText(), m.IsTextShared());
    for (bool flagged : {true, false, true}) {
      m.SetFlagged(flagged);
      EXPECT_EQ(m.IsFlagged(), flagged);
      EXPECT_EQ(m.GetText(), cases[i].text);
      EXPECT_EQ(m.GetCode(), cases[i].code);
      EXPECT_EQ(m.GetPosition(), cases[i].position);
    }
  }
  // Own texts let go are handed out again: the messages still held keep theirs.
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<CEDIParseMessage>> passing;
    for (int k = 0; k < 50; ++k)
      passing.push_back(std::make_unique<CEDIParseMessage>(k, std::string(300, static_cast<char>('d' + round)) +
                                                                  std::to_string(k)));
    for (int k = 0; k < 50; k += 2) passing[k].reset();
    for (int k = 1; k < 50; k += 2)
      ASSERT_EQ(passing[k]->GetText(), std::string(300, static_cast<char>('d' + round)) + std::to_string(k));
    EXPECT_EQ(made[4]->GetText(), std::string(201, 'b'));
    EXPECT_EQ(made[5]->GetText(), std::string(5000, 'c'));
  }
  // A list takes the messages made on two threads and lets all of them go with itself (the
  // sanitizer build finds one left behind).
  auto list = std::make_unique<CEDIMessageList>(CEDINodeKind::Interchange);
  std::vector<std::unique_ptr<CEDIParseMessage>> fromWorker;
  std::thread([&fromWorker] {
    for (int k = 0; k < 40; ++k) fromWorker.push_back(Msg(300 + k, (std::string(250, 'w') + std::to_string(k)).c_str()));
  }).join();
  for (int k = 0; k < 40; ++k) {
    ASSERT_TRUE(list->AddError(std::move(fromWorker[k])));
    ASSERT_TRUE(list->AddFlagged(Msg(100 + k, ("near " + std::to_string(k)).c_str(), k)));
  }
  int at = 0;
  for (const CEDIParseMessage* m = list->GetFirst(); m; m = m->GetNext(), ++at) {
    const int k = at / 2;
    if (at % 2 == 0) {
      EXPECT_EQ(m->GetText(), std::string(250, 'w') + std::to_string(k));
      EXPECT_FALSE(m->IsFlagged());
    } else {
      EXPECT_EQ(m->GetText(), "near " + std::to_string(k));
      EXPECT_EQ(m->GetPosition(), k);
      EXPECT_TRUE(m->IsFlagged());
    }
  }
  EXPECT_EQ(at, 80);
  EXPECT_EQ(list->GetErrorCount(), 40);
  EXPECT_EQ(list->GetFlaggedCount(), 40);
  list.reset();
}

// A segment's findings read as added whether its list links the process's copy of alike
// findings or holds its own.
struct Finding {
  int code;
  std::string text;
  int position;
  bool flagged;
};

std::vector<Finding> ReadBack(const CEDIMessageList& list) {
  std::vector<Finding> read;
  for (const CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext())
    read.push_back({m->GetCode(), m->GetText(), m->GetPosition(), m->IsFlagged()});
  return read;
}

bool operator==(const Finding& a, const Finding& b) {
  return a.code == b.code && a.text == b.text && a.position == b.position && a.flagged == b.flagged;
}

void AddAll(CEDIMessageList& list, const std::vector<Finding>& findings) {
  for (const Finding& f : findings) {
    auto m = std::make_unique<CEDIParseMessage>(f.code, f.text, f.position);
    f.flagged ? list.AddFlagged(std::move(m)) : list.AddError(std::move(m));
  }
}

TEST(MessageList, AlikeSegmentFindingsShareOneCopyThatNoListChanges) {
  // Two findings every segment repeats (texts the process holds once, whichever test met them
  // first: one of them fills the table of shared texts).
  const std::vector<Finding> unit = {{401, "required segment missing 'PO1'", 3, false},
                                     {407, "value 0 not in list", 3, false}};
  std::vector<std::unique_ptr<CEDIMessageList>> segments;
  for (int i = 0; i < 3; ++i) {
    segments.push_back(std::make_unique<CEDIMessageList>(CEDINodeKind::Segment));
    AddAll(*segments.back(), unit);
  }
  for (const auto& list : segments) {
    EXPECT_TRUE(ReadBack(*list) == unit);
    EXPECT_EQ(list->GetErrorCount(), 2);
    EXPECT_EQ(list->GetFlaggedCount(), 0);
    ASSERT_TRUE(list->GetFirst()->IsShared());
    EXPECT_EQ(list->GetFirst(), segments[0]->GetFirst());
  }
  // An equal finding is still dropped, and the list keeps linking the shared copy.
  EXPECT_FALSE(segments[1]->AddError(Msg(407, "value 0 not in list", 3)));
  EXPECT_EQ(segments[1]->GetFirst(), segments[0]->GetFirst());
  // A list that changes takes copies of its own: the others read as before.
  ASSERT_TRUE(segments[1]->AddFlagged(Msg(409, "Invalid code 'X'", 4)));
  std::vector<Finding> more = unit;
  more.push_back({409, "Invalid code 'X'", 4, true});
  EXPECT_TRUE(ReadBack(*segments[1]) == more);
  EXPECT_EQ(segments[1]->GetErrorCount(), 2);
  EXPECT_EQ(segments[1]->GetFlaggedCount(), 1);
  EXPECT_NE(segments[1]->GetFirst(), segments[0]->GetFirst());
  segments[2]->Clear();
  EXPECT_EQ(segments[2]->GetFirst(), nullptr);
  EXPECT_EQ(segments[2]->GetErrorCount(), 0);
  segments[0].reset();
  AddAll(*segments[2], unit);
  EXPECT_TRUE(ReadBack(*segments[2]) == unit);
  EXPECT_TRUE(segments[2]->GetFirst()->IsShared());
  EXPECT_TRUE(ReadBack(*segments[1]) == more);
  // The same texts as flagged messages, or in another order, are other lists.
  CEDIMessageList flagged(CEDINodeKind::Segment);
  std::vector<Finding> asFlagged = unit;
  for (Finding& f : asFlagged) f.flagged = true;
  AddAll(flagged, asFlagged);
  EXPECT_TRUE(ReadBack(flagged) == asFlagged);
  EXPECT_EQ(flagged.GetFlaggedCount(), 2);
  EXPECT_NE(flagged.GetFirst(), segments[2]->GetFirst());
  CEDIMessageList reversed(CEDINodeKind::Segment);
  AddAll(reversed, {unit[1], unit[0]});
  EXPECT_TRUE(ReadBack(reversed) == (std::vector<Finding>{unit[1], unit[0]}));
  EXPECT_NE(reversed.GetFirst(), segments[2]->GetFirst());
}

TEST(MessageList, FindingsOfTheirOwnOrOfOtherObjectsAreNotShared) {
  const std::vector<Finding> unit = {{401, "required segment missing 'PO1'", 3, false}};
  // Other objects' lists keep their messages.
  for (CEDINodeKind kind : {CEDINodeKind::Transaction, CEDINodeKind::Group, CEDINodeKind::Interchange}) {
    CEDIMessageList a(kind), b(kind);
    AddAll(a, unit);
    AddAll(b, unit);
    EXPECT_FALSE(a.GetFirst()->IsShared());
    EXPECT_NE(a.GetFirst(), b.GetFirst());
    EXPECT_TRUE(ReadBack(a) == unit);
  }
  // A long text is the message's own, and a list of many findings is the segment's own.
  const std::vector<Finding> own = {{401, std::string(300, 'x'), 2, false}};
  CEDIMessageList withOwn(CEDINodeKind::Segment);
  AddAll(withOwn, own);
  EXPECT_FALSE(withOwn.GetFirst()->IsShared());
  EXPECT_TRUE(ReadBack(withOwn) == own);
  CEDIMessageList many(CEDINodeKind::Segment);
  std::vector<Finding> five;
  for (int i = 0; i < 5; ++i) five.push_back({400 + i, "element too short", i, i % 2 == 1});
  AddAll(many, five);
  EXPECT_FALSE(many.GetFirst()->IsShared());
  EXPECT_TRUE(ReadBack(many) == five);
  EXPECT_EQ(many.GetErrorCount(), 3);
  EXPECT_EQ(many.GetFlaggedCount(), 2);
  // Past the index's length the list reads as added, its first findings copied from the shared.
  std::vector<Finding> longer;
  for (int i = 0; i < 20; ++i) longer.push_back({300 + i, "Invalid code", i, false});
  CEDIMessageList indexed(CEDINodeKind::Segment);
  AddAll(indexed, longer);
  EXPECT_TRUE(ReadBack(indexed) == longer);
  EXPECT_EQ(indexed.GetErrorCount(), 20);
}

TEST(MessageList, AlikeSegmentFindingsMadeOnManyThreadsReadTheSame) {
  const std::vector<Finding> unit = {{401, "required segment missing 'PO1'", 3, false},
                                     {407, "value 0 not in list", 3, true}};
  constexpr int kThreads = 4;
  constexpr int kLists = 500;
  std::vector<std::vector<std::unique_ptr<CEDIMessageList>>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, &unit, t] {
      for (int i = 0; i < kLists; ++i) {
        made[t].push_back(std::make_unique<CEDIMessageList>(CEDINodeKind::Segment));
        AddAll(*made[t].back(), unit);
        if (i % 3 == 0) made[t].back()->AddError(Msg(402, "element too long", i));
      }
    });
  for (std::thread& t : threads) t.join();
  const CEDIParseMessage* shared = made[0][1]->GetFirst();
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kLists; ++i) {
      std::vector<Finding> expected = unit;
      if (i % 3 == 0) expected.push_back({402, "element too long", i, false});
      ASSERT_TRUE(ReadBack(*made[t][i]) == expected) << t << " " << i;
      if (i % 3 != 0) {
        ASSERT_EQ(made[t][i]->GetFirst(), shared);
      }
    }
}

TEST(ParseObject, PropertiesReadEmptyWhenAbsent) {
  CTestObject obj;
  EXPECT_EQ(obj.GetProperty("control"), "");
  obj.SetProperty("control", "0001");
  obj.SetProperty("control", "0002");
  EXPECT_EQ(obj.GetProperty("control"), "0002");
  EXPECT_EQ(obj.GetStandard(), EDIStandard::X12);
  EXPECT_EQ(obj.GetKind(), CEDINodeKind::Group);
  EXPECT_EQ(obj.IsVisible(), 0);
  obj.SetProperty(EDIKey::kVisible, "True");
  EXPECT_EQ(obj.IsVisible(), 0);
  obj.SetProperty(EDIKey::kVisible, "true");
  EXPECT_EQ(obj.IsVisible(), 1);
}

// Properties are kept in key order (byte order, as the dumps print them) whatever order they
// are set in, also past the size the small-object memory serves; equal maps compare equal
// however they were built, and a long or empty value is held like any other.
TEST(ParseObject, PropertiesKeepKeyOrderWhateverTheOrderSet) {
  CTestObject a, b;
  std::vector<std::pair<std::string, std::string>> expected;
  for (int i = 0; i < 40; ++i) {
    const std::string key = (i % 2 ? "k" : "K") + std::to_string(100 + i);
    expected.emplace_back(key, i == 7 ? std::string(300, 'x') : i == 8 ? "" : "v" + std::to_string(i));
  }
  std::sort(expected.begin(), expected.end());
  for (int i = 0; i < 40; ++i) a.SetProperty(expected[(i * 17) % 40].first, expected[(i * 17) % 40].second);
  for (int i = 40; i-- > 0;) b.SetProperty(expected[i].first, expected[i].second);
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& [key, value] : a.GetPropertyMap()) seen.emplace_back(key, value);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(a.GetPropertyMap().size(), 40u);
  for (const auto& [key, value] : expected) EXPECT_EQ(a.GetProperty(key), value) << key;
  EXPECT_EQ(a.GetProperty("k1000"), "");  // between held keys
  EXPECT_EQ(a.GetPropertyMap().size(), 40u);
  ASSERT_TRUE(b.SharePropertiesWith(a));
  b.SetProperty(expected[0].first, "changed");
  EXPECT_EQ(b.GetProperty(expected[0].first), "changed");
  EXPECT_EQ(a.GetProperty(expected[0].first), expected[0].second);
  EXPECT_FALSE(b.SharePropertiesWith(a));
  b.SetProperty(expected[0].first, expected[0].second);
  EXPECT_TRUE(b.SharePropertiesWith(a));
}

TEST(ParseObject, SharedPropertiesCopyOnChange) {
  CTestObject a, b, c;
  for (CTestObject* o : {&a, &b}) {
    o->SetProperty("version", "004010");
    o->SetProperty("release", "");
  }
  c.SetProperty("version", "005010");
  EXPECT_FALSE(c.SharePropertiesWith(a));  // other values: nothing shared
  EXPECT_NE(&c.GetPropertyMap(), &a.GetPropertyMap());
  ASSERT_TRUE(b.SharePropertiesWith(a));
  EXPECT_EQ(&b.GetPropertyMap(), &a.GetPropertyMap());
  const std::string& held = a.GetProperty("version");
  b.SetProperty("version", "004010");  // the same value: still shared
  EXPECT_EQ(&b.GetPropertyMap(), &a.GetPropertyMap());
  b.SetProperty("version", "003070");  // b gets a map of its own; a keeps its value
  EXPECT_NE(&b.GetPropertyMap(), &a.GetPropertyMap());
  EXPECT_EQ(held, "004010");
  EXPECT_EQ(a.GetProperty("version"), "004010");
  EXPECT_EQ(b.GetProperty("version"), "003070");
  EXPECT_EQ(b.GetProperty("release"), "");
  EXPECT_EQ(b.GetPropertyMap().size(), 2u);  // the empty value is held as a key
  b.SetProperty("extra", b.GetProperty("version"));  // a value read from the same map
  EXPECT_EQ(b.GetProperty("extra"), "003070");
  {
    CTestObject d;
    d.SetProperty("version", "004010");
    d.SetProperty("release", "");
    ASSERT_TRUE(d.SharePropertiesWith(a));
  }  // the last but one holder goes: the map stays with a
  EXPECT_EQ(a.GetProperty("version"), "004010");
}

// Six keys; `changed` lists the keys whose values differ from the model's.
void FillSix(CTestObject& o, std::initializer_list<const char*> changed) {
  for (const char* key : {"a", "b", "c", "d", "e", "f"}) {
    bool differs = false;
    for (const char* c : changed) differs |= std::string(c) == key;
    o.SetProperty(key, differs ? std::string("own-") + key : std::string("v-") + key);
  }
}

std::vector<std::pair<std::string, std::string>> Listed(const CEDIParseObject& o) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [key, value] : o.GetPropertyMap()) out.emplace_back(key, value);
  return out;
}

// Values stored together (a header's fields) read as the same values set one by one: keys held
// take the new value, new keys go to their places in key order, before, between and after the
// held ones; a map shared with another object or read over an alike one's array is left to that
// object; a batch longer than a merge takes goes key by key.
TEST(ParseObject, PropertiesSetTogetherReadAsSetOneByOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> held;  // set one by one first
    std::vector<std::string> batch;                          // keys stored together
    const char* holder;  // "": own map; "shared": shared with another; "alike": over another's array
  };
  const std::vector<std::pair<std::string, std::string>> header = {
      {"control", "1"}, {"date", "261213"}, {"standard", "U"}, {"version", "00401"}};
  auto withMore = [&](std::initializer_list<std::pair<std::string, std::string>> more) {
    auto out = header;
    out.insert(out.end(), more);
    return out;
  };
  const auto five = withMore({{"test", "P"}});
  const auto seven = withMore({{"test", "P"}, {"time", "1200"}, {"auth-id", "A"}});
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) many.push_back("m" + std::to_string(100 + i));
  const Case cases[] = {
      {"empty map", {}, {"ack", "control", "date"}, ""},
      {"every key held", header, {"control", "date", "standard", "version"}, ""},
      {"new keys around held ones", header, {"X12RepeatSupport", "auth-id", "sender-id", "test", "zz"}, ""},
      {"held and new mixed", header, {"ack", "control", "receiver-id", "version", "visible"}, ""},
      {"shared map", header, {"ack", "control", "date"}, "shared"},
      {"shared map, values unchanged", header, {"control", "date"}, "shared"},
      {"over an alike array", header, {"control", "test"}, "alike"},
      {"more than a merge takes", header, many, ""},
      // Five keys set one by one leave room for six, seven for nine: merged where they stand.
      {"room for a key before the held ones", five, {"ack"}, ""},
      {"room for a key between held ones", five, {"control", "receiver-id"}, ""},
      {"room for keys at both ends", seven, {"X12RepeatSupport", "date", "zz"}, ""},
      {"room for keys before and between held ones", seven, {"ack", "sender"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestObject together, oneByOne, other;
    for (CTestObject* o : {&together, &oneByOne, &other})
      for (const auto& [key, value] : c.held) o->SetProperty(key, value);
    std::vector<std::string> keys = c.batch;
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> values;
    for (const std::string& key : keys) values.push_back(std::string(c.holder) == "shared" && key == "date" ? "261213" : "new-" + key);
    if (std::string(c.holder) == "shared") {
      ASSERT_TRUE(together.SharePropertiesWith(other));
    } else if (std::string(c.holder) == "alike") {
      other.SetProperty("control", "2");
      ASSERT_TRUE(together.SharePropertiesAlike(other));
    }
    const auto otherBefore = Listed(other);
    std::vector<EDIKeyValue> sorted;
    for (std::size_t i = 0; i < keys.size(); ++i)  // every other key with its interned copy
      sorted.push_back({keys[i], values[i], i % 2 ? EDIInternedKey(keys[i]) : nullptr});
    together.SetMapProperties(sorted.data(), sorted.size());
    for (std::size_t i = 0; i < keys.size(); ++i) oneByOne.SetProperty(keys[i], values[i]);
    EXPECT_EQ(Listed(together), Listed(oneByOne));
    for (const auto& [key, value] : Listed(oneByOne)) EXPECT_EQ(together.GetProperty(key), value) << key;
    EXPECT_EQ(Listed(other), otherBefore);
  }
}

// A table's keys come in the order of their texts (bytes as unsigned, a text before the longer
// ones it begins), with their values from the table's places.
TEST(ParseObject, SortedKeysTakeTheirValuesByPlace) {
  static constexpr const char* kKeys[] = {"time", "X12RepeatSupport", "test", "te", "\xe9t\xe9", "ack"};
  const EDISortedKeys<std::size(kKeys)> keys([](std::size_t i) { return kKeys[i]; });
  const auto sorted = keys.With([](std::size_t i) { return std::string_view(kKeys[i]).substr(0, 1); });
  std::vector<std::string> order;
  for (const EDIKeyValue& kv : sorted) {
    order.emplace_back(kv.key);
    EXPECT_EQ(kv.value, kv.key.substr(0, 1));
    EXPECT_EQ(kv.interned, EDIInternedKey(kv.key));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"X12RepeatSupport", "ack", "te", "test", "time", "\xe9t\xe9"}));
}

// An object reads an alike neighbour's array when few values differ; what it reads stays the same.
TEST(ParseObject, AlikePropertiesShareWhenFewValuesDiffer) {
  struct Case {
    std::initializer_list<const char*> changed;
    bool extraKey;
    bool shares;
  };
  const Case cases[] = {
      {{}, false, true},           // equal: the array itself
      {{"c"}, false, true},        // one own value
      {{"a", "f"}, false, false},  // more than a quarter of six keys
      {{"b"}, true, false},        // another key set
  };
  for (const Case& c : cases) {
    CTestObject model, o;
    FillSix(model, {});
    FillSix(o, c.changed);
    if (c.extraKey) o.SetProperty("g", "v-g");
    const auto before = Listed(o);
    EXPECT_EQ(o.SharePropertiesAlike(model), c.shares);
    EXPECT_EQ(o.SharesPropertyArrayWith(model), c.shares);
    EXPECT_EQ(Listed(o), before);
    for (const auto& [key, value] : before) EXPECT_EQ(o.GetProperty(key), value) << key;
    EXPECT_EQ(Listed(model)[2].second, "v-c");  // the model reads its own values
  }
}

// Changes through an overlay: its own keys stay its own, any other change gives the object an
// array of its own; values read from the object itself may be stored back; copies keep values.
TEST(ParseObject, AlikePropertiesCopyOnChange) {
  CTestObject model, o;
  FillSix(model, {});
  for (int i = 0; i < 16; ++i) model.SetProperty("k" + std::to_string(100 + i), "x");
  FillSix(o, {"c"});
  for (int i = 0; i < 16; ++i) o.SetProperty("k" + std::to_string(100 + i), i == 3 ? "y" : "x");
  ASSERT_TRUE(o.SharePropertiesAlike(model));  // two own values of 22
  o.SetProperty("c", "again");                 // an own key: the array stays shared
  EXPECT_TRUE(o.SharesPropertyArrayWith(model));
  EXPECT_EQ(o.GetProperty("c"), "again");
  EXPECT_EQ(model.GetProperty("c"), "v-c");
  o.SetProperty("a", "v-a");  // the value held: nothing changes
  EXPECT_TRUE(o.SharesPropertyArrayWith(model));
  o.SetProperty("c", o.GetProperty("k103"));  // a value of the object's own text
  EXPECT_EQ(o.GetProperty("c"), "y");

  CTestObject twin;
  for (const auto& [key, value] : o.GetPropertyMap()) twin.SetProperty(key, value);
  EXPECT_TRUE(twin.SharePropertiesWith(o));  // equal to the overlay's reading: takes a copy of it
  EXPECT_EQ(Listed(twin), Listed(o));

  o.SetProperty("b", o.GetProperty("c"));  // another key, from an own value: an array of its own
  EXPECT_FALSE(o.SharesPropertyArrayWith(model));
  EXPECT_EQ(o.GetProperty("b"), "y");
  EXPECT_EQ(o.GetProperty("c"), "y");
  EXPECT_EQ(o.GetProperty("k103"), "y");
  EXPECT_EQ(model.GetProperty("b"), "v-b");
  EXPECT_EQ(model.GetProperty("k103"), "x");
  EXPECT_EQ(twin.GetProperty("b"), "v-b");  // the copy keeps what it read
  EXPECT_EQ(twin.GetProperty("c"), "y");
  twin.SetProperty("c", "twin");
  EXPECT_EQ(o.GetProperty("c"), "y");
}

// An overlay names its own keys by their places in the shared array (one byte each): a value that
// differs at the first place or at the last one an overlay can name reads as its own, also
// through a change and in iteration; a difference further on keeps an array of its own.
TEST(ParseObject, AlikeOwnKeysReadAtTheirPlaces) {
  struct Case {
    std::vector<int> places;  // the keys whose values differ from the model's
    bool shares;
  };
  const Case cases[] = {
      {{0}, true}, {{255}, true}, {{0, 1, 254, 255}, true}, {{256}, false}, {{3, 299}, false},
  };
  auto key = [](int i) {
    char text[8];
    std::snprintf(text, sizeof text, "k%03d", i);
    return std::string(text);
  };
  CTestObject model;
  for (int i = 0; i < 300; ++i) model.SetProperty(key(i), "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.places));
    CTestObject o;
    for (int i = 0; i < 300; ++i) o.SetProperty(key(i), "x");
    for (int place : c.places) o.SetProperty(key(place), "own" + std::to_string(place));
    const auto before = Listed(o);
    EXPECT_EQ(o.SharePropertiesAlike(model), c.shares);
    EXPECT_EQ(Listed(o), before);
    for (const auto& [k, value] : before) EXPECT_EQ(o.GetProperty(k), value) << k;
    o.SetProperty(key(c.places.back()), "changed");
    EXPECT_EQ(o.SharesPropertyArrayWith(model), c.shares);
    EXPECT_EQ(o.GetProperty(key(c.places.back())), "changed");
    EXPECT_EQ(o.GetProperty(key(c.places.front())),
              c.places.size() > 1 ? "own" + std::to_string(c.places.front()) : "changed");
    EXPECT_EQ(model.GetProperty(key(c.places.back())), "x");
    for (const auto& [k, value] : o.GetPropertyMap()) EXPECT_EQ(o.GetProperty(k), value) << k;
  }
}

// Own values that are equal (an interchange's control number and its trailer's) are held once
// by the overlay: each key still reads, changes and copies as its own.
TEST(ParseObject, AlikeOwnValuesThatAreEqualStaySeparateKeys) {
  struct Change {
    const char* key;
    const char* value;
    const char* c;  // what "c", "e" and "k" read afterwards
    const char* e;
    const char* k;
  };
  const Change changes[] = {
      {"c", "other", "other", "same", "same"},    // one of three keys with one value
      {"e", "other", "other", "other", "same"},   // now two with one value and one with another
      {"k", "other", "other", "other", "other"},  // three again with one value
      {"e", "v-e", "other", "v-e", "other"},      // the model's value, still an own key
      {"c", "", "", "v-e", "other"},
  };
  CTestObject model, o;
  FillSix(model, {});
  for (int i = 0; i < 8; ++i) model.SetProperty("k" + std::to_string(i), "x");
  model.SetProperty("k", "x");
  FillSix(o, {});
  for (int i = 0; i < 8; ++i) o.SetProperty("k" + std::to_string(i), "x");
  for (const char* key : {"c", "e", "k"}) o.SetProperty(key, "same");
  ASSERT_TRUE(o.SharePropertiesAlike(model));  // three own keys of 15, one text
  for (const Change& c : changes) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    o.SetProperty(c.key, c.value);
    EXPECT_TRUE(o.SharesPropertyArrayWith(model));
    EXPECT_EQ(o.GetProperty("c"), c.c);
    EXPECT_EQ(o.GetProperty("e"), c.e);
    EXPECT_EQ(o.GetProperty("k"), c.k);
    EXPECT_EQ(o.GetProperty("k3"), "x");
    EXPECT_EQ(model.GetProperty("c"), "v-c");
    EXPECT_EQ(model.GetProperty("k"), "x");
    // Every key iterates with the value it reads; a copy reads the same and keeps it.
    for (const auto& [key, value] : o.GetPropertyMap()) EXPECT_EQ(o.GetProperty(key), value) << key;
    CTestObject copy;
    for (const auto& [key, value] : o.GetPropertyMap()) copy.SetProperty(key, value);
    ASSERT_TRUE(copy.SharePropertiesWith(o));
    EXPECT_EQ(Listed(copy), Listed(o));
    copy.SetProperty("k", "copy");
    EXPECT_EQ(o.GetProperty("k"), c.k);
  }
}

// The six keys, a control number and its trailer's, as an interchange or a group holds them.
void FillControlled(CTestObject& o, const char* control, const char* trailerControl) {
  FillSix(o, {});
  o.SetProperty(EDIKey::kControl, control);
  o.SetProperty(EDIKey::kTrailerControl, trailerControl);
}

// An object whose own values over an alike array are its control number alone, or it and its
// trailer's alike, all digits (one to nine of them), keeps the number packed: it reads as its
// digits without a text being made for it, and as before once a reader asks for the text
// itself, iterates, changes it or takes a copy.
TEST(ParseObject, ControlNumbersOverAnAlikeArrayKeptPacked) {
  struct Case {
    const char* control;
    const char* trailerControl;
    bool packed;
  };
  const Case cases[] = {
      {"0", "0", true},
      {"9", "9", true},
      {"00", "00", true},
      {"10", "10", true},
      {"000000002", "000000002", true},
      {"099999999", "099999999", true},
      {"999999999", "999999999", true},
      {"42", "1", true},  // the trailer's as the model's: the control number alone is own
      {"0000000001", "0000000001", false},  // ten digits
      {"12A", "12A", false},
      {"", "", false},
      {" 12", " 12", false},
      {"-1", "-1", false},
      {"7", "8", false},  // two own values
      {"1", "8", false},  // the trailer's alone is own
  };
  // Made as the parse makes them: in the model's memory, near one another.
  auto madeModel = std::make_unique<CTestObject>();
  CTestObject& model = *madeModel;
  FillControlled(model, "1", "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control) + "/" + c.trailerControl);
    auto made = std::make_unique<CTestObject>();
    CTestObject& o = *made;
    FillControlled(o, c.control, c.trailerControl);
    const auto before = Listed(o);
    ASSERT_TRUE(o.SharePropertiesAlike(model));
    EXPECT_TRUE(o.SharesPropertyArrayWith(model));
    EXPECT_EQ(o.IsControlPacked(), c.packed);
    // Read as text: the digits, ended by a NUL, and every other key as held.
    const EDIPropertyText control = o.GetPropertyText(EDIKey::kControl);
    EXPECT_EQ(control.View(), c.control);
    EXPECT_EQ(std::string(control.c_str()), c.control);
    const EDIPropertyText copied = control;  // a copy carries its own digits
    EXPECT_EQ(copied.View(), c.control);
    EXPECT_EQ(o.GetPropertyText(EDIKey::kTrailerControl).View(), c.trailerControl);
    EXPECT_EQ(o.GetPropertyText("c").View(), "v-c");
    EXPECT_TRUE(o.GetPropertyText("missing").empty());
    EXPECT_EQ(o.IsControlPacked(), c.packed);  // reading the text made none
    EXPECT_EQ(o.GetProperty("d"), "v-d");      // nor did reading another key
    EXPECT_EQ(o.IsControlPacked(), c.packed);
    // By reference: the text is made and stays.
    const std::string& held = o.GetProperty(EDIKey::kControl);
    EXPECT_EQ(held, c.control);
    EXPECT_FALSE(o.IsControlPacked());
    EXPECT_EQ(&o.GetProperty(EDIKey::kControl), &held);
    EXPECT_EQ(o.GetProperty(EDIKey::kTrailerControl), c.trailerControl);
    EXPECT_EQ(Listed(o), before);
    EXPECT_TRUE(o.SharesPropertyArrayWith(model));
    EXPECT_EQ(model.GetProperty(EDIKey::kControl), "1");
    EXPECT_EQ(model.GetProperty(EDIKey::kTrailerControl), "1");
  }
}

// What packed objects do besides being read: an iteration lists the digits; a change to the
// control number keeps the array shared, a change to another key gives an array of its own;
// an object outlives the neighbour whose array it reads.
TEST(ParseObject, PackedControlNumbersIterateChangeAndOutliveTheirModel) {
  auto model = std::make_unique<CTestObject>();
  FillControlled(*model, "000000001", "000000001");
  auto madeIterated = std::make_unique<CTestObject>(), madeChanged = std::make_unique<CTestObject>(),
       madeOther = std::make_unique<CTestObject>(), madeOutliving = std::make_unique<CTestObject>();
  CTestObject &iterated = *madeIterated, &changed = *madeChanged, &other = *madeOther, &outliving = *madeOutliving;
  for (CTestObject* o : {&iterated, &changed, &other, &outliving}) {
    FillControlled(*o, "000000077", "000000077");
    ASSERT_TRUE(o->SharePropertiesAlike(*model));
    ASSERT_TRUE(o->IsControlPacked());
  }
  std::vector<std::pair<std::string, std::string>> expected;
  for (const char* key : {"a", "b", "c", "d", "e", "f"}) expected.emplace_back(key, std::string("v-") + key);
  expected.emplace_back(EDIKey::kControl, "000000077");
  expected.emplace_back(EDIKey::kTrailerControl, "000000077");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listed(iterated), expected);

  changed.SetProperty(EDIKey::kControl, "123");
  EXPECT_TRUE(changed.SharesPropertyArrayWith(*model));
  EXPECT_EQ(changed.GetProperty(EDIKey::kControl), "123");
  EXPECT_EQ(changed.GetProperty(EDIKey::kTrailerControl), "000000077");
  EXPECT_EQ(model->GetProperty(EDIKey::kControl), "000000001");

  other.SetProperty("b", "new");
  EXPECT_FALSE(other.SharesPropertyArrayWith(*model));
  EXPECT_EQ(other.GetProperty("b"), "new");
  EXPECT_EQ(other.GetProperty(EDIKey::kControl), "000000077");
  EXPECT_EQ(model->GetProperty("b"), "v-b");

  model.reset();  // the packed object holds the array it reads
  EXPECT_TRUE(outliving.IsControlPacked());
  EXPECT_EQ(outliving.GetProperty("e"), "v-e");
  EXPECT_EQ(outliving.GetPropertyText(EDIKey::kControl).View(), "000000077");
  EXPECT_EQ(outliving.GetProperty(EDIKey::kTrailerControl), "000000077");
}

// Properties in the model's memory, as an object holds them.
struct HeldProperties {
  static void* operator new(std::size_t size) { return EDIChunks::AllocateSmall(size); }
  static void operator delete(void* object, std::size_t size) { EDIChunks::FreeSmall(object, size); }
  EDIProperties p;
};

// Properties that take another's packed form read what it reads, also once the other is gone:
// packed as well where the array is near, as an overlay where it is not (properties on the stack).
TEST(ParseObject, PackedControlNumbersShareAsRead) {
  auto madeModel = std::make_unique<HeldProperties>();
  auto madePacked = std::make_unique<HeldProperties>();
  auto madeCopy = std::make_unique<HeldProperties>();
  EDIProperties& model = madeModel->p;
  EDIProperties* packed = &madePacked->p;
  for (EDIProperties* p : {&model, packed}) {
    for (const char* key : {"a", "b", "c", "d", "e", "f"}) p->Set(key, key);
    p->Set(EDIKey::kControl, p == &model ? "5" : "6");
    p->Set(EDIKey::kTrailerControl, p == &model ? "5" : "6");
  }
  ASSERT_TRUE(packed->ShareAlike(model));
  ASSERT_TRUE(packed->IsControlPacked());
  EDIProperties& copy = madeCopy->p;
  EDIProperties onStack;
  for (EDIProperties* p : {&copy, &onStack}) {
    p->Set("z", "gone");
    p->Share(*packed);
    EXPECT_TRUE(p->SharesArrayWith(model));
  }
  EXPECT_TRUE(copy.IsControlPacked());
  madePacked.reset();
  for (EDIProperties* p : {&copy, &onStack}) {
    EXPECT_EQ(p->GetText(EDIKey::kControl).View(), "6");
    EXPECT_EQ(p->Get(EDIKey::kTrailerControl), "6");
    EXPECT_EQ(p->Find("z"), nullptr);
    EXPECT_EQ(p->Get("c"), "c");
    EXPECT_EQ(p->Get(EDIKey::kControl), "6");
  }
  EXPECT_EQ(model.Get(EDIKey::kControl), "5");
}

// Readers on several threads asking for a packed number's text at once get one text.
TEST(ParseObject, PackedControlNumberMadeIntoOneTextForReadersOnManyThreads) {
  for (int round = 0; round < 20; ++round) {
    auto madeModel = std::make_unique<CTestObject>(), made = std::make_unique<CTestObject>();
    CTestObject &model = *madeModel, &o = *made;
    FillControlled(model, "1", "1");
    FillControlled(o, "31", "31");
    ASSERT_TRUE(o.SharePropertiesAlike(model));
    ASSERT_TRUE(o.IsControlPacked());
    std::vector<const std::string*> seen(6, nullptr);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i)
      readers.emplace_back([&o, &seen, i] {
        seen[i] = i % 2 ? &o.GetProperty(EDIKey::kControl) : &o.GetProperty(EDIKey::kTrailerControl);
      });
    for (std::thread& t : readers) t.join();
    EXPECT_FALSE(o.IsControlPacked());
    for (const std::string* text : seen) {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(*text, "31");
    }
    EXPECT_EQ(seen[0], &o.GetProperty(EDIKey::kTrailerControl));
    EXPECT_EQ(seen[1], &o.GetProperty(EDIKey::kControl));
  }
}

// Common texts: short ones are the process's one copy, longer ones and those met once the table
// is full are held by the holder; every one reads back as stored, also when stored from itself.
// The table is the process's and only grows: in a run of every test, others may have filled it
// before this one starts (then no text new to it is common, and a text is one copy only when the
// table held it already).
TEST(ParseObject, CommonTextsReadAsStored) {
  const bool room = EDICommonTextNumber("~room?") != kEDINotCommon;
  struct Case {
    std::string text;
    bool common;
  };
  const Case cases[] = {
      {"850", true},
      {"", false},  // empty: nothing held
      {std::string(EDICommonText::kLongestText, '9'), true},
      {std::string(EDICommonText::kLongestText + 1, '9'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const bool known = !c.text.empty() && EDICommonTextNumber(c.text) != kEDINotCommon;
    EDICommonText t(c.text);
    EXPECT_EQ(t.Get(), c.text);
    EXPECT_EQ(t.IsCommon(), c.common && (room || known));
    EDICommonText copy(t);
    const std::string_view own = t.Get();
    t.Set(own.substr(own.empty() ? 0 : 1));  // a view of its own text
    EXPECT_EQ(t.Get(), c.text.empty() ? "" : c.text.substr(1));
    EXPECT_EQ(copy.Get(), c.text);
    copy = t;
    EXPECT_EQ(copy.Get(), t.Get());
  }
  const bool ordersHeld = EDICommonTextNumber("ORDERS") != kEDINotCommon;
  EXPECT_TRUE(ordersHeld || !room);
  EDICommonText a("ORDERS"), b("ORDERS");
  EXPECT_EQ(&a.Get() == &b.Get(), ordersHeld);  // one copy when the table holds it
  // More distinct texts than the table takes: the later ones are held by their holders.
  std::vector<EDICommonText> many;
  const std::size_t count = EDICommonText::kMostTexts + 100;
  for (std::size_t i = 0; i < count; ++i) many.emplace_back("n" + std::to_string(i));
  for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(many[i].Get(), "n" + std::to_string(i));
  EXPECT_FALSE(many.back().IsCommon());
  EXPECT_EQ(many.front().IsCommon(), room);
  EXPECT_TRUE(EDICommonTextNumber("850") != kEDINotCommon || !room);
  // texts already held still are
  EXPECT_EQ(EDICommonText("850").IsCommon(), EDICommonTextNumber("850") != kEDINotCommon);
  EXPECT_TRUE(EDICommonText("ORDERS").IsCommon() || !ordersHeld);
}

// A common text's number reads back the process's one copy of the text (the one EDICommonText
// holds); the empty text is 0, a long text has none, and a text new to a full table has none.
TEST(ParseObject, CommonTextNumbersReadBackTheirTexts) {
  EXPECT_EQ(EDICommonTextNumber(""), 0u);
  EXPECT_EQ(EDICommonTextOf(0), "");
  EXPECT_EQ(EDICommonTextNumber(std::string(EDICommonText::kLongestText + 1, '7')), kEDINotCommon);
  const std::string longest(EDICommonText::kLongestText, '8');
  for (const char* text : {"850", "ORDERS", "0001", longest.c_str()}) {
    SCOPED_TRACE(text);
    const std::uint32_t number = EDICommonTextNumber(text);
    if (number == kEDINotCommon) {  // new to a table another test filled: held by its holder alike
      EXPECT_FALSE(EDICommonText(text).IsCommon());
      continue;
    }
    EXPECT_GT(number, 0u);
    EXPECT_LE(number, EDICommonText::kMostTexts);
    EXPECT_EQ(EDICommonTextNumber(std::string(text)), number);  // the same text, the same number
    EXPECT_EQ(EDICommonTextOf(number), text);
    EXPECT_EQ(&EDICommonTextOf(number), &EDICommonText(text).Get());
  }
  const std::uint32_t a = EDICommonTextNumber("850"), b = EDICommonTextNumber("810");
  if (a != kEDINotCommon && b != kEDINotCommon) {
    EXPECT_NE(a, b);
  }
}

TEST(ParseObject, DelimiterKeysWriteTheRecordOnly) {
  struct Case {
    const char* key;
    const char* value;
    char CEDIDelimiters::*field;
    char expected;
  };
  const Case cases[] = {
      {"elementdelimiter", "2A", &CEDIDelimiters::element, '*'},
      {"elementdelimiter", "+", &CEDIDelimiters::element, '+'},
      {"segmentdelimiter", "0x1d", &CEDIDelimiters::terminator, 0x1D},
      {"segmentdelimiter", "1D", &CEDIDelimiters::terminator, 0x1D},
      {"subelementdelimiter", " 3e", &CEDIDelimiters::component, '>'},
      {"repeatdelimiter", "^", &CEDIDelimiters::repetition, '^'},
      {"releasedelimiter", "3F", &CEDIDelimiters::release, '?'},
      {"decimaldelimiter", ",", &CEDIDelimiters::decimal, ','},
      {"decimaldelimiter", "12C", &CEDIDelimiters::decimal, ','},  // low byte
      {"elementdelimiter", "", &CEDIDelimiters::element, 0},
      {"elementdelimiter", "zz", &CEDIDelimiters::element, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    CEDIDelimiters d;
    CTestObject obj(&d);
    obj.SetProperty(c.key, c.value);
    EXPECT_EQ(d.*c.field, c.expected);
    EXPECT_EQ(obj.GetProperty(c.key), "");  // write-only
  }
  CTestObject noRecord;  // a file object has no record: nothing happens
  noRecord.SetProperty("segmentdelimiter", "~");
  EXPECT_EQ(noRecord.GetProperty("segmentdelimiter"), "");
}

// An object keeps its delimiter record as a near link: it reads back the record it was given
// wherever the record and the object lie (the stack, the heap, the model's memory), through a
// change of record and back to none, and the far links go with the objects.
TEST(ParseObject, DelimiterRecordReadsAsSetWhereverItLies) {
  const std::size_t farBefore = EDINearLinks::FarCount();
  {
    CEDIDelimiters onStack;
    auto onHeap = std::make_unique<CEDIDelimiters>();
    void* carved = EDIChunks::AllocateSmall(sizeof(CEDIDelimiters), alignof(CEDIDelimiters));
    auto* inModel = new (carved) CEDIDelimiters();
    CEDIDelimiters* records[] = {&onStack, onHeap.get(), inModel};
    CTestObject stackObject;
    auto modelObject = std::make_unique<CTestObject>();
    CTestObject* objects[] = {&stackObject, modelObject.get()};
    char mark = 'a';
    for (CTestObject* obj : objects) {
      EXPECT_EQ(obj->GetDelimiters(), nullptr);
      for (CEDIDelimiters* record : records) {
        obj->SetDelimiters(record);
        ASSERT_EQ(obj->GetDelimiters(), record);
        // Written through the link: the record given, not another.
        const std::string value(1, mark);
        obj->SetProperty("elementdelimiter", value);
        EXPECT_EQ(record->element, mark);
        ++mark;
      }
      obj->SetDelimiters(nullptr);
      EXPECT_EQ(obj->GetDelimiters(), nullptr);
      obj->SetProperty("elementdelimiter", "!");  // no record: nothing is written
      for (CEDIDelimiters* record : records) EXPECT_NE(record->element, '!');
      obj->SetDelimiters(records[0]);  // destroyed holding a record
    }
    // An object made with a record reads it from the start.
    CTestObject madeWith(onHeap.get());
    EXPECT_EQ(madeWith.GetDelimiters(), onHeap.get());
    modelObject.reset();
    inModel->~CEDIDelimiters();
    EDIChunks::FreeSmall(carved, sizeof(CEDIDelimiters), alignof(CEDIDelimiters));
  }
  EXPECT_EQ(EDINearLinks::FarCount(), farBefore);
}

TEST(ParseObject, UseDictionaryReportsMissingVersion) {
  CTestObject x12;
  EXPECT_EQ(x12.UseDictionary(nullptr, "004010"), 0);
  ASSERT_NE(x12.Messages().GetFirst(), nullptr);
  EXPECT_EQ(x12.Messages().GetFirst()->GetCode(), 2);
  EXPECT_EQ(x12.Messages().GetFirst()->GetText(), "The version ANSI X12 '004010' is unsupported by this application.");

  CTestObject geis;
  geis.SetStandard(EDIStandard::GEIS);
  EXPECT_EQ(geis.UseDictionary(nullptr, "1"), 0);
  EXPECT_EQ(geis.Messages().GetFirst()->GetText(),
            "The version [Unknown Standard] '1' is unsupported by this application.");

  // A dictionary found is held without a message.
  auto* fake = reinterpret_cast<CEDIDictionary*>(&geis);
  CTestObject edifact;
  edifact.SetStandard(EDIStandard::EDIFACT);
  EXPECT_EQ(edifact.UseDictionary(fake, "D96A"), 1);
  EXPECT_EQ(edifact.GetDictionary(), fake);
  EXPECT_EQ(edifact.GetErrorCount(), 0);
  EXPECT_EQ(edifact.UseDictionary(nullptr, "D01B"), 0);  // replaced, also with null
  EXPECT_EQ(edifact.GetDictionary(), nullptr);
  EXPECT_EQ(edifact.Messages().GetFirst()->GetText(),
            "The version UN/EDIFACT 'D01B' is unsupported by this application.");
}

TEST(ParseObject, ParseDelimiterValue) {
  EXPECT_EQ(ParseDelimiterValue("~"), '~');
  EXPECT_EQ(ParseDelimiterValue("7E"), '~');
  EXPECT_EQ(ParseDelimiterValue("0x7e"), '~');
  EXPECT_EQ(ParseDelimiterValue("1"), '1');  // one character stands for itself
}

}  // namespace
