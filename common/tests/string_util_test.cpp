/*
 * Checks the text helpers, string pool, unique string list, value restorer and clipboard functions
 * against fixed inputs and exact results. The table-driven tests put the running case in
 * SCOPED_TRACE, so a failure tells which row broke. The pool, list and clipboard tests are
 * sequences on one object instead: each step relies on what the steps before it left there, so
 * their order matters. The clipboard functions run against an in-memory board, either passed as an
 * argument or installed for one block through ScopedOverride.
 */
#include "common/string_util.h"
#include "common/utf8_text.h"
#include "common/scoped_override.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

TEST(StringUtil, CharacterAndNumberTests) {
  for (char c : {'a', 'Z', '7'}) EXPECT_TRUE(IsAlphaNumericChar(c)) << c;
  // The byte 0xE9 is negative where char is signed. It must be refused although Latin-1 has a
  // letter there.
  for (char c : {'.', '+', ' ', '\xE9'}) EXPECT_FALSE(IsAlphaNumericChar(c)) << c;

  struct Case {
    const char* text;
    bool integer;
    bool number;
  };
  // Each row holds the answer of both predicates. A sign needs digits behind it, and spaces on
  // either side make both fail. A number may begin with its point (".5") but not end with it
  // ("1."), an exponent needs a digit, and "g" is taken as an exponent mark too.
  const Case cases[] = {
      {"-12", true, true},   {"007", true, true},    {"+5", true, true},
      {"", false, false},    {"+", false, false},    {"1.0", false, true},
      {" 1", false, false},  {"1 ", false, false},   {"12a", false, false},
      {"1.5e-3", false, true}, {"2E10", false, true}, {"1.", false, false},
      {"1e", false, false},  {"-0.25g+2", false, true}, {".5", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsIntegerString(c.text), c.integer);
    EXPECT_EQ(IsNumberString(c.text), c.number);
  }
  EXPECT_TRUE(IsIdentifier("abc12"));
  EXPECT_FALSE(IsIdentifier("1abc"));
  // The underscore is refused, so this accepts less than a C++ identifier.
  EXPECT_FALSE(IsIdentifier("a_b"));
  EXPECT_FALSE(IsIdentifier(""));
  EXPECT_EQ(Utf8CharCount("a\xC3\xA9\xE2\x82\xAC"), 3u);  // a, e-acute, euro sign
}

TEST(StringUtil, Utf8WholeLengthLeavesOutACharacterCutShort) {
  // `whole` is the length in bytes up to the last complete character. In "a\xE2\x82" the lead byte
  // announces three bytes and only two are there, so the length falls back from 3 to 1. Bytes that
  // cannot start a character are counted as they are, which keeps Latin-1 text from being
  // shortened.
  const struct {
    std::string_view text;
    std::size_t whole;
  } cases[] = {
      {"", 0},
      {"ab", 2},
      {"a\xC2\xA0", 3},              // a whole no-break space
      {"a\xC2", 1},                   // its lead byte alone
      {"a\xE2\x82", 1},               // two bytes of a euro sign
      {"a\xE2\x82\xAC", 4},           // the whole euro sign
      {"a\xF0\x9F\x98", 1},           // three bytes of a four-byte character
      {"a\xA0", 2},                   // a byte that leads nothing (Latin-1) stays
      {"a\xC0", 2},                   // nor does a lead UTF-8 never uses
      {"\xA0\xA0\xA0\xA0", 4},        // continuation bytes with no lead
  };
  for (const auto& c : cases) {
    // PrintToString shows unprintable bytes as escapes, which keeps the cut sequences readable in
    // a failure message.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(Utf8WholeLength(c.text), c.whole);
  }
}

TEST(StringUtil, FindFirstCharNotIn) {
  // The first three characters are in the set, so the answer is index 3. A result of -1 means that
  // no character lies outside the set, which holds for the empty text too.
  EXPECT_EQ(FindFirstCharNotIn(".AB1", ".ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 3);
  EXPECT_EQ(FindFirstCharNotIn("ABC", "ABC"), -1);
  EXPECT_EQ(FindFirstCharNotIn("", "ABC"), -1);
  EXPECT_EQ(FindFirstCharNotIn("xA", "A"), 0);
}

TEST(StringUtil, HexDigitsAndPercentEscapes) {
  // The bound stays below 127: with a signed char, a condition of c <= 127 could never turn false.
  for (char c = 0; c < 127; ++c) {
    SCOPED_TRACE(static_cast<int>(c));
    const int want = c >= '0' && c <= '9'   ? c - '0'
                     : c >= 'a' && c <= 'f' ? c - 'a' + 10
                     : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                            : -1;
    EXPECT_EQ(HexDigitValue(c), want);
  }
  // 0xC1 is 'A' (0x41) with the top bit set. A lookup that used only the low seven bits would
  // answer 10 here.
  EXPECT_EQ(HexDigitValue('\xC1'), -1);
  // A percent sign without two hexadecimal digits behind it is copied and the scan goes on at the
  // very next byte. In "%%41" the first sign therefore stays and the second still starts an
  // escape, giving "%A". The row with "%00" needs an explicit length, since a view made from the
  // literal alone would end at the zero byte.
  const struct {
    std::string_view text;
    std::string_view decoded;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a%20b", "a b"},
      {"%41%6a%4A", "AjJ"},
      {"%2", "%2"},           // too short at the end
      {"x%4", "x%4"},
      {"%41", "A"},           // the last three bytes
      {"%G1%1G%%41", "%G1%1G%A"},  // not hexadecimal: the "%" stays
      {"%00%FF", std::string_view("\0\xFF", 2)},
      {"/tmp/a%23b%3Fc.htm", "/tmp/a#b?c.htm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PercentDecoded(c.text), c.decoded);
  }
}

TEST(StringUtil, ReplaceBetween) {
  // Only the first close behind the open is replaced; the second ")" stays.
  std::string t = "a(b)c)";
  EXPECT_TRUE(ReplaceBetween(t, "(", "[", ")", "]"));
  EXPECT_EQ(t, "a[b]c)");
  std::string none = ")x(";
  EXPECT_FALSE(ReplaceBetween(none, "(", "[", ")", "]"));  // no close behind the open
  // A failed call leaves the text untouched, so the open mark may be replaced only after a close
  // has been found behind it.
  EXPECT_EQ(none, ")x(");
  EXPECT_FALSE(ReplaceBetween(none, "{", "[", ")", "]"));
}

TEST(StringUtil, WikiMarkup) {
  struct Case {
    const char* in;
    const char* html;
    const char* plain;
  };
  // Line breaks beside a list or table are absorbed by it in HTML, while elsewhere one break gives
  // <BR> and two give <P>. Plain text keeps the breaks, turns the table bars into tabs and drops
  // only the brackets of a link, so its target and caption both remain. Spaces at the outer ends
  // go in both forms.
  const Case cases[] = {
      {"'''bold''' and ''it''", "<B>bold</B> and <I>it</I>", "bold and it"},
      {"Intro\n\n* one\n* two\n\nEnd", "Intro<BR><UL><LI> one</LI><LI> two</LI></UL>End",
       "Intro\n\n* one\n* two\n\nEnd"},
      {"See:\n|a|b\n|c|d\n\nx", "See<TABLE><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD><TD>d</TD></TR></TABLE>x",
       "See:\n\ta\tb\n\tc\td\n\nx"},
      {"go [[Top|top]] now", "go <A href='#Top'>top</A> now", "go Top|top now"},
      {"a\n\tindented\nb", "a<DIV style='margin-left: 25px;'>indented</DIV><BR>b", "a\n\tindented\nb"},
      {"one\n\ntwo\nthree", "one<P>two<BR>three", "one\n\ntwo\nthree"},
      {"  padded  ", "padded", "padded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Both converters rewrite their argument in place, so each gets a fresh copy of the input.
    std::string html = c.in;
    WikiToHtml(html);
    EXPECT_EQ(html, c.html);
    std::string plain = c.in;
    WikiToPlainText(plain);
    EXPECT_EQ(plain, c.plain);
  }
}

TEST(StringPool, AddsWalksAndRefusesBeyondItsLimit) {
  COurStringList pool;
  EXPECT_EQ(pool.First(), nullptr);
  // Next has to accept the null cursor that First returns for an empty pool.
  const char* cursor = pool.First();
  EXPECT_EQ(pool.Next(cursor), nullptr);

  const char* a = pool.Add("alpha");
  pool.Add("");
  pool.Add("gamma");
  EXPECT_STREQ(a, "alpha");
  EXPECT_EQ(pool.Count(), 3u);
  // Each text takes its length plus a terminator, so the empty one still uses a byte: 6 + 1 + 6 =
  // 13.
  EXPECT_EQ(pool.SizeInUse(), 6u + 1u + 6u);

  std::vector<std::string> seen;
  // The loop tests the cursor, not the returned text. Next hands out the text at the cursor and
  // then moves on, so the cursor is already null when the last text is returned.
  for (const char* c = pool.First(); c;) seen.push_back(pool.Next(c));
  EXPECT_EQ(seen, (std::vector<std::string>{"alpha", "", "gamma"}));

  const char* last = pool.GetAt(2);
  cursor = last;
  EXPECT_STREQ(pool.Next(cursor), "gamma");  // the last text, then no cursor
  EXPECT_EQ(cursor, nullptr);

  cursor = last;
  EXPECT_STREQ(pool.Prev(cursor), "gamma");
  EXPECT_STREQ(pool.Prev(cursor), "");
  EXPECT_STREQ(pool.Prev(cursor), "alpha");
  EXPECT_EQ(cursor, nullptr);

  const char outside[] = "x";
  // A pointer from outside the pool yields nothing and clears the cursor, which ends a walk loop
  // that was started with it.
  cursor = outside;
  EXPECT_EQ(pool.Next(cursor), nullptr);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_FALSE(pool.Contains(outside));
  EXPECT_EQ(pool.GetAt(3), nullptr);

  pool.Clear();
  EXPECT_EQ(pool.First(), nullptr);
  EXPECT_EQ(pool.Capacity(), COurStringList::kInitialBytes);  // the buffer is kept
  // Clear has to reset the count as well: if the three earlier texts still counted, the last calls
  // of this loop would be refused.
  for (std::size_t i = 0; i < COurStringList::kMaxTexts; ++i) ASSERT_NE(pool.Add("t"), nullptr);
  EXPECT_EQ(pool.Add("one too many"), nullptr);
  EXPECT_EQ(pool.Count(), COurStringList::kMaxTexts);
}

TEST(StringPool, GrowthKeepsEveryText) {
  COurStringList pool;
  std::vector<std::string> added;
  for (int i = 0; i < 3000; ++i) {
    added.push_back("line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), '*'));
    pool.Add(added.back());
  }
  EXPECT_GT(pool.Capacity(), COurStringList::kInitialBytes);
  std::vector<std::string> seen;
  for (const char* c = pool.First(); c;) seen.push_back(pool.Next(c));
  EXPECT_EQ(seen, added);

  COurStringList big;  // a first text larger than the initial buffer
  std::string huge(COurStringList::kInitialBytes + 5, 'h');
  EXPECT_EQ(big.Add(huge), huge);
  // The std::string on one side makes this compare characters; two char pointers would be compared
  // by address.
  EXPECT_EQ(big.Add("next"), std::string("next"));
  EXPECT_EQ(big.GetAt(0), huge);
}

TEST(StringUtil, ValuePairsAndRestorer) {
  CStringIntPair p("menu");
  EXPECT_EQ(p.number, 0);
  CIntStringPair q{7, "seven"};
  CIntStringPair copy = q;
  EXPECT_EQ(copy.text, "seven");
  double d = 1.5;
  {
    // The restorer sets d to 2.5 and puts 1.5 back when the block ends, so the last check has to
    // stand behind the brace.
    CValueRestorer<double> r(d, 2.5);
    EXPECT_EQ(d, 2.5);
  }
  EXPECT_EQ(d, 1.5);
}

// A clipboard in memory that can refuse to open or to store.
class FakeClipboard : public IClipboard {
 public:
  bool canOpen = true;
  bool canStore = true;
  bool open = false;
  bool hasText = false;
  std::string text;
  int opens = 0;

  bool Open() override {
    // Opening fails while the board is still open, so a function that forgets to close it also
    // makes the next call fail.
    if (!canOpen || open) return false;
    open = true;
    ++opens;
    return true;
  }
  void Close() override { open = false; }
  void Empty() override {
    hasText = false;
    text.clear();
  }
  bool SetText(std::string_view t) override {
    if (!canStore) return false;
    text = t;
    hasText = true;
    return true;
  }
  bool HasText() override { return hasText; }
  std::string GetText() override { return text; }
};

TEST(Clipboard, CopyAndPasteThroughTheInterface) {
  FakeClipboard board;
  EXPECT_TRUE(CopyTextToClipboard("ISA*00", &board));
  EXPECT_FALSE(board.open);
  std::string out;
  EXPECT_TRUE(PasteTextFromClipboard(out, &board));
  EXPECT_EQ(out, "ISA*00");
  EXPECT_FALSE(board.open);

  EXPECT_TRUE(CopyTextToClipboard("", &board));  // empties and succeeds
  // An empty text leaves the board without any text, not with an empty one, which is why the paste
  // below finds nothing.
  EXPECT_FALSE(board.hasText);
  out = "kept";
  EXPECT_FALSE(PasteTextFromClipboard(out, &board));
  EXPECT_EQ(out, "kept");
  EXPECT_FALSE(board.open);

  board.canStore = false;
  EXPECT_FALSE(CopyTextToClipboard("x", &board));
  // The board must be closed on the failure path too, after Open succeeded and SetText did not.
  EXPECT_FALSE(board.open);
  board.canOpen = false;
  EXPECT_FALSE(CopyTextToClipboard("x", &board));
  EXPECT_FALSE(PasteTextFromClipboard(out, &board));

  EXPECT_FALSE(CopyTextToClipboard("x", nullptr));
  {
    ScopedOverride none(GetClipboard, SetClipboard, nullptr);
    EXPECT_FALSE(CopyTextToClipboard("x"));  // no window layer yet
  }
  FakeClipboard installed;
  {
    ScopedOverride clipboard(GetClipboard, SetClipboard, &installed);
    EXPECT_TRUE(CopyTextToClipboard("y"));
    EXPECT_EQ(installed.text, "y");
  }
  // The earlier board is back once the block ends. This matters because `installed` is a local
  // object whose address must not outlive it.
  EXPECT_NE(GetClipboard(), &installed);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

TEST(StringUtil, Tokens) {
  struct Case {
    const char* text;
    std::size_t n;
    const char* token;
    std::size_t start;
  };
  // Tokens count from 0 and each character of "*:" separates. Neighbouring separators enclose an
  // empty token: in "a**c" token 1 is empty and starts at 2. A token past the end is empty as
  // well, so only a start of npos tells the two apart.
  const Case cases[] = {
      {"ISA*00*ZZ", 0, "ISA", 0},      {"ISA*00*ZZ", 2, "ZZ", 7},
      {"a**c", 1, "", 2},              {"a**c", 2, "c", 3},
      {"a*b", 2, "", std::string_view::npos}, {"a*b:c", 2, "c", 4},
      {"", 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
    // A start value that no case expects shows that GetToken writes the offset even when it is 0.
    std::size_t start = 12345;
    EXPECT_EQ(GetToken(c.text, c.n, "*:", &start), c.token);
    EXPECT_EQ(start, c.start);
  }
  // Commas inside double quotes, single quotes or parentheses do not split, and the quotes stay in
  // the part.
  EXPECT_EQ(SplitOutsideQuotes("a,\"b,c\",f(x,y),'d,e'", ','),
            (std::vector<std::string>{"a", "\"b,c\"", "f(x,y)", "'d,e'"}));
  EXPECT_EQ(SplitOutsideQuotes("", ','), std::vector<std::string>{""});
  EXPECT_EQ(SplitOutsideQuotes("a,", ','), (std::vector<std::string>{"a", ""}));
}

TEST(StringUtil, CodePages) {
  struct Case {
    const char* name;
    std::string bytes;
    CodePage cp;
    std::string utf8;
  };
  // Each row is checked in both directions. Byte 0x80 is the euro sign in Windows-1252 but U+0080
  // in Latin-1. The unused byte 0x81 passes through as U+0081, so it comes back unchanged.
  const Case cases[] = {
      {"ascii", "ISA*00", CodePage::Latin1, "ISA*00"},
      {"e acute", "\xE9", CodePage::Latin1, "\xC3\xA9"},
      {"euro in 1252", "\x80", CodePage::Windows1252, "\xE2\x82\xAC"},
      {"0x80 in Latin-1", "\x80", CodePage::Latin1, "\xC2\x80"},
      {"unused 1252 byte", "\x81", CodePage::Windows1252, "\xC2\x81"},
      {"y diaeresis", "\xFF", CodePage::Windows1252, "\xC3\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.cp), c.utf8);
    EXPECT_EQ(Utf8ToCodePage(c.utf8, c.cp), c.bytes);
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // The text begins with a zero byte, so both conversions must go by length and not stop at a
  // terminator.
  EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(all, CodePage::Latin1), CodePage::Latin1), all);
  EXPECT_EQ(Utf8ToCodePage("\xE2\x82\xAC", CodePage::Latin1), "?");     // no euro in Latin-1
  EXPECT_EQ(Utf8ToCodePage("a\xC3", CodePage::Latin1, '#'), "a#");     // cut sequence
  // The replacement stands for a character, not a byte: four bytes give one "?".
  EXPECT_EQ(Utf8ToCodePage("\xF0\x9F\x98\x80", CodePage::Windows1252), "?");
}

TEST(StringUtil, UniqueStringList) {
  CUniqueStringList list;
  auto b = list.AddTail("b");
  list.AddHead("a");
  EXPECT_EQ(list.AddTail("a"), list.Find("a"));  // present: not added again
  auto c = list.InsertAfter(b, "c");
  // Unlike AddTail, which returns the position of the text already present, InsertBefore answers a
  // duplicate with End().
  EXPECT_EQ(list.InsertBefore(b, "c"), list.End());
  list.InsertBefore(c, "bb");
  EXPECT_EQ(list.Texts(), (std::list<std::string>{"a", "b", "bb", "c"}));
  EXPECT_EQ(list.FindFrom("c", b), c);
  EXPECT_EQ(list.FindFrom("a", b), list.End());

  // Renaming to a text held at another position is refused, as it would put a duplicate in the
  // list.
  EXPECT_FALSE(list.SetAt(b, "c"));
  EXPECT_TRUE(list.SetAt(b, "B"));
  EXPECT_EQ(*b, "B");  // the position stays valid
  EXPECT_EQ(list.Find("b"), list.End());
  EXPECT_EQ(list.Find("B"), b);

  // The copy needs a lookup of its own that points into its own list; otherwise the removals below
  // would reach into `list`.
  CUniqueStringList copy = list;
  copy.RemoveHead();
  copy.RemoveTail();
  copy.RemoveAt(copy.Find("B"));
  EXPECT_EQ(copy.Texts(), std::list<std::string>{"bb"});
  EXPECT_EQ(copy.Find("a"), copy.End());
  EXPECT_EQ(list.Count(), 4u);
  // Texts already present are skipped: "bb" keeps its place in front and the other three follow in
  // their order.
  copy.Append(list);
  EXPECT_EQ(copy.Texts(), (std::list<std::string>{"bb", "a", "B", "c"}));
  copy = list;
  EXPECT_EQ(copy.Texts(), list.Texts());
  EXPECT_NE(copy.Find("c"), copy.End());
  copy.RemoveAll();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(copy.Find("c"), copy.End());
}

}  // namespace
}  // namespace tarn
