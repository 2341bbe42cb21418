/*
 * Tests the comparison of two files from bytes to HTML report. CFilePartition splits a file into
 * lines according to its content and extension, CDiffEngine pairs two partitions into padded sides
 * of equal length with a status for each line, and BuildHtml turns those sides into the report.
 * The helpers Lines, Read, Rows and Report enter this chain at different points, so most tests
 * need no files on disk. CompareFiles runs the whole chain on paths, either as a plain call or as
 * a job with progress and a cancel flag.
 */
#include "tools/file_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/tests/scratch.h"
#include "tarnix_test_dir.h"

namespace fs = std::filesystem;
using namespace tarn;

namespace {

// Binary mode keeps CR LF as it is on platforms that would translate it. A file that cannot be
// opened reads as an empty string, so a missing golden file shows up as a plain mismatch.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares with a file of tools/tests/golden; TARNIX_UPDATE_GOLDEN=1 rewrites it instead.
void ExpectGolden(const std::string& actual, const char* name) {
  const fs::path path = fs::path(TARNIX_TEST_DIR) / "golden" / name;
  // The variable's presence is what counts, so even the value 0 rewrites the file. The temporary
  // stream is closed at the end of the statement, so the check below reads the finished file and
  // passes after a rewrite.
  if (std::getenv("TARNIX_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
  EXPECT_EQ(actual, ReadAll(path)) << "golden file " << path;
}

// Adds lines directly and so bypasses the splitting done by LoadBytes; a terminator inside a line
// has no effect here.
CFilePartition Lines(std::initializer_list<const char*> lines, const char* name = "f") {
  CFilePartition p;
  p.SetPath(std::string("/data/") + name, name);
  for (const char* line : lines) p.AddLine(line);
  return p;
}

// Touches no file: the path is passed because its extension helps decide how the bytes are split,
// and its last part becomes the display name.
CFilePartition Read(std::string_view bytes, const std::string& path = "/data/in.txt") {
  CFilePartition p;
  p.SetPath(path, FileDisplayName(path));
  p.LoadBytes(bytes, path);
  return p;
}

std::vector<std::string> Texts(const CFilePartition& p) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < p.GetCount(); ++i) out.emplace_back(p.GetLineText(i));
  return out;
}

// The rows of a comparison as "left|status|right|status", status N, C, A or D.
std::vector<std::string> Rows(const CFilePartition& a, const CFilePartition& b) {
  CFilePartition l, r;
  CDiffEngine().Compare(a, b, l, r);
  EXPECT_EQ(l.GetCount(), r.GetCount());
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < l.GetCount(); ++i) {
    // The status is used as an index into the four letters, so LineStatus must keep the values 0
    // to 3 in the order unchanged, changed, added, deleted. A new or reordered status needs a
    // change here.
    rows.push_back(std::string(l.GetLineText(i)) + "|" + "NCAD"[static_cast<int>(l.GetLineStatus(i))] + "|" + std::string(r.GetLineText(i)) +
                   "|" + "NCAD"[static_cast<int>(r.GetLineStatus(i))]);
  }
  return rows;
}

std::string Report(const CFilePartition& a, const CFilePartition& b) {
  CFilePartition l, r;
  CDiffEngine engine;
  engine.Compare(a, b, l, r);
  std::string html;
  // The report is built from the padded sides l and r that Compare filled, not from the original
  // partitions.
  engine.BuildHtml(html, l, r);
  return html;
}

}  // namespace

TEST(FileCompareTest, PairsLinesGreedily) {
  struct Case {
    const char* name;
    std::vector<const char*> left, right;
    std::vector<std::string> rows;
  };
  // In "moved first line", q matches the second left line, so p is deleted, q pairs, r and x form
  // a changed pair and p is added at the end. Pairs never cross: in "deleted before match", y
  // stands on both sides but on opposite sides of the matched a, so it is deleted once and added
  // once. The padding opposite a deleted or added line is empty and has status N.
  const Case cases[] = {
      {"identical", {"a", "b"}, {"a", "b"}, {"a|N|a|N", "b|N|b|N"}},
      {"moved first line", {"p", "q", "r"}, {"q", "x", "p"}, {"p|D||N", "q|N|q|N", "r|C|x|C", "|N|p|A"}},
      {"inserted between equal", {"a", "c"}, {"a", "b", "c"}, {"a|N|a|N", "|N|b|A", "c|N|c|N"}},
      {"left empty", {}, {"a", "b", "c"}, {"|N|a|A", "|N|b|A", "|N|c|A"}},
      {"right shorter", {"a", "b", "c"}, {"a"}, {"a|N|a|N", "b|D||N", "c|D||N"}},
      {"deleted before match", {"x", "y", "a"}, {"a", "y"}, {"x|D||N", "y|D||N", "a|N|a|N", "|N|y|A"}},
  };
  for (const auto& c : cases) {
    CFilePartition a, b;
    // The lines are added one by one because Lines takes an initializer_list, which cannot be made
    // from a vector.
    for (const char* s : c.left) a.AddLine(s);
    for (const char* s : c.right) b.AddLine(s);
    EXPECT_EQ(Rows(a, b), c.rows) << c.name;
  }
}

TEST(FileCompareTest, CountsChangedPairOnce) {
  CFilePartition l, r;
  CDiffEngine().Compare(Lines({"p", "q", "r"}), Lines({"q", "x", "p"}), l, r);
  // The sides carry four marks: p deleted and r changed on the left, x changed and p added on the
  // right. The changed pair counts once, which gives three.
  EXPECT_EQ(CDiffEngine::CountDifferences(l, r), 3);
  EXPECT_NE(Report(Lines({"p", "q", "r"}), Lines({"q", "x", "p"})).find("<b>3 differences</font>"), std::string::npos);
  // One difference takes the singular word, so the text before the closing tag is part of the
  // check.
  EXPECT_NE(Report(Lines({"a", "b"}), Lines({"a", "c"})).find("<b>1 difference</font>"), std::string::npos);
}

TEST(FileCompareTest, GoldenReports) {
  // The golden files pin the report byte for byte. The second pair is a complete interchange in
  // which just the REF value differs, 12345 against 12399.
  ExpectGolden(Report(Lines({"p", "q", "r"}, "left.txt"), Lines({"q", "x", "p"}, "right.txt")), "compare-pqr.html");
  ExpectGolden(Report(Read("ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *"
                           "260101*1200*U*00401*000000001*0*P*>~\nREF*IA*12345~\n",
                           "/data/a.edi"),
                      Read("ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *"
                           "260101*1200*U*00401*000000001*0*P*>~\nREF*IA*12399~\n",
                           "/data/b.edi")),
               "compare-ref.html");
}

TEST(FileCompareTest, IdenticalAndEmptyFiles) {
  const std::string same = Report(Lines({"ISA~", "GS~"}), Lines({"ISA~", "GS~"}));
  EXPECT_NE(same.find("Files are identical."), std::string::npos);
  // Rows without a difference carry no class attribute, so its absence shows that nothing was
  // marked.
  EXPECT_EQ(same.find("class="), std::string::npos);
  EXPECT_NE(same.find("<tr><td width=0% align=right valign=top><b>2</b>&nbsp;</td><td width=50%>GS~</td>"),
            std::string::npos);

  // Default partitions have neither lines nor a name. The report must still say that the files are
  // identical, and it leaves out the table.
  const std::string empty = Report(CFilePartition(), CFilePartition());
  EXPECT_NE(empty.find("Files are identical."), std::string::npos);
  EXPECT_NE(empty.find("<br>empty files"), std::string::npos);
  EXPECT_EQ(empty.find("maintable"), std::string::npos);
}

TEST(FileCompareTest, HighlightsTheChangedMiddle) {
  auto cells = FormatChangedCells("REF*IA*12345~", "REF*IA*12399~", true, true);
  // The common prefix ends after 123 and the common suffix is the terminator, so 45 and 99 are
  // what remains to highlight.
  EXPECT_EQ(cells.first, "REF*IA*123<font style='background:blue;color:white;'>45</font>~");
  EXPECT_EQ(cells.second, "REF*IA*123<font style='background:blue;color:white;'>99</font>~");
  // Prefix and suffix overlapping: every byte still shows once.
  cells = FormatChangedCells("aba", "abXba", true, true);
  // The texts share the prefix ab and the suffix ba. After the prefix the left side has one byte
  // left, so its suffix shrinks to a and its highlight is empty. The right side still has X
  // between prefix and suffix.
  EXPECT_EQ(cells.first, "ab<font style='background:blue;color:white;'></font>a");
  EXPECT_EQ(cells.second, "ab<font style='background:blue;color:white;'>X</font>ba");
  // The cut never splits an entity.
  cells = FormatChangedCells("N1*A&B~", "N1*A&C~", true, true);
  // The ampersand is the last byte of the common prefix, so its escaped form has to stand complete
  // in front of the highlight.
  EXPECT_EQ(cells.first, "N1*A&amp;<font style='background:blue;color:white;'>B</font>~");
}

TEST(FileCompareTest, EscapesValuesAndNames) {
  EXPECT_EQ(FormatCellText(""), "&nbsp;");
  // Leading white space is made visible: four hard spaces for each of the two tabs and one for the
  // blank, nine in all. White space after the first other character stays as it is, as the next
  // check shows.
  EXPECT_EQ(FormatCellText("\t\t <b>"), "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&lt;b&gt;");
  EXPECT_EQ(FormatCellText("a b\tc"), "a b\tc");
  const std::string html =
      Report(Lines({"FTX+AAA+<script>&'", "same'"}, "<img src=x>.edi"), Lines({"FTX+AAA+<script>&'", "other'"}, "a&b.edi"));
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_NE(html.find("FTX+AAA+&lt;script&gt;&amp;'"), std::string::npos);
  EXPECT_NE(html.find("<code>&lt;img src=x&gt;.edi"), std::string::npos);
  EXPECT_NE(html.find("<code>a&amp;b.edi"), std::string::npos);
}

TEST(FileCompareTest, ReadsPiecesByEnvelope) {
  // A complete ISA segment of 106 characters, padded to its fixed widths. Its last character tells
  // the reader which terminator to split at, so keep the blanks when editing it.
  const std::string isa =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *260101*1200*U*00401*000000001*0*P*>~";
  struct Case {
    const char* name;
    std::string bytes;
    std::string path;
    std::vector<std::string> lines;
  };
  // Content decides first. A full ISA or a UNA names the delimiters, and a bare UNB uses the
  // defaults. A release character is dropped and the character after it is kept as data, so the
  // apostrophe in A?'B does not split. The extension can override this: .EDI splits an HL7 message
  // at apostrophes and keeps its backslash, and .tse reads UNB data as text lines. Line breaks
  // inside segments vanish, but one after the last terminator remains as a piece of its own.
  const Case cases[] = {
      {"x12 split at its terminator across line breaks", isa + "GS*PO\n*X~ST~", "/d/a.x12", {isa, "GS*PO*X~", "ST~"}},
      {"x12 first line short: text lines", "ISA*00~\nGS*PO~\n", "/d/a.x12", {"ISA*00~", "GS*PO~"}},
      {"una release and terminator", "UNA:+.? 'UNB+A?'B'UNH+1'", "/d/a.txt", {"UNA:+. '", "UNB+A'B'", "UNH+1'"}},
      {"unb default delimiters", "UNB+X'\r\nUNZ+1'", "/d/a.txt", {"UNB+X'", "UNZ+1'"}},
      {"hl7 named .edi splits at apostrophes", "MSH|^~\\&|A'B\nPID'", "/d/msg.EDI", {"MSH|^~\\&|A'", "BPID'"}},
      {"hl7 by line feed", "MSH|^~\\&|A\r\nPID|1\n", "/d/msg.hl7", {"MSH|^~&|A\n", "PID|1\n"}},
      {"line break after last terminator", "UNB+X'\n", "/d/a.txt", {"UNB+X'", "\n"}},
      {"plain text with CR LF", "one\r\ntwo\nthree", "/d/a.txt", {"one", "two", "three"}},
      {".tse reads text lines", "UNB+X'UNZ'\n", "/d/a.tse", {"UNB+X'UNZ'"}},
      {"xml-like", "<a><b>x</b>\n<c/></a>", "/d/a.xml", {"<a>", "<b>x</b>", "<c/>", "</a>"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Texts(Read(c.bytes, c.path)), c.lines) << c.name;
}

TEST(FileCompareTest, SortsVariableLinesInTagFiles) {
  const auto p = Read("<x>\n<variable b>\n<variable A>\n<y>\n<variable d>\n<variable c>", "/d/a.dtm");
  // Sorting stays within a run of neighbouring variable lines. The line y ends the first run, so c
  // and d change places behind it and do not move up to A and b.
  EXPECT_EQ(Texts(p), (std::vector<std::string>{"<x>", "<variable A>", "<variable b>", "<y>", "<variable c>",
                                                "<variable d>"}));
}

TEST(FileCompareTest, LineLimitCutsAndKeepsTheCutOffLine) {
  std::string bytes;
  for (int i = 0; i < 12; ++i) bytes += "SEG" + std::to_string(i) + "'";
  CFilePartition p;
  p.SetLineLimit(10);
  p.LoadBytes(bytes, "/d/a.edi");
  // The uncut input also gives 12 lines, so the count alone proves nothing; the last text shows
  // that SEG11 was replaced by the notice.
  ASSERT_EQ(p.GetCount(), 12u);  // 11 pieces, then the cut-off line
  EXPECT_EQ(p.GetLineText(10), "SEG10'");
  EXPECT_EQ(p.GetLineText(11), "*** File too long, cut off here ***");
  // Without a limit every piece takes part.
  EXPECT_EQ(Read(bytes, "/d/a.edi").GetCount(), 12u);
}

TEST(FileCompareTest, FindsOnlyEqualTextsOfEqualHash) {
  // Lines of equal hash but different text must not match: 3*'a'+'e' == 3*'b'+'b'.
  CFilePartition c, d;
  c.AddLine("ae");
  d.AddLine("x");
  d.AddLine("bb");  // 3*98+98 == 3*97+101
  // Guards the test itself: both texts hash to 392. If the hash function changes and they no
  // longer collide, the check below would pass without testing the text comparison.
  ASSERT_EQ(LineHash("ae"), LineHash("bb"));
  std::size_t start = 0;
  EXPECT_FALSE(c.FindLine(0, d, start));
  d.AddLine("ae");
  EXPECT_TRUE(c.FindLine(0, d, start));
  // On success start receives the index of the match, here 2, behind the colliding line at index
  // 1.
  EXPECT_EQ(start, 2u);
  start = 3;
  EXPECT_FALSE(c.FindLine(0, d, start));
  // A search starting behind the last line fails and leaves start untouched.
  EXPECT_EQ(start, 3u);
}

TEST(FileCompareTest, LineHashTakesBytesAsSigned) {
  EXPECT_EQ(LineHash(""), 0);
  EXPECT_EQ(LineHash("A"), 65);
  EXPECT_EQ(LineHash("AB"), 3 * 65 + 66);
  // The byte FF has to count as -1 even on platforms where plain char is unsigned, so the hash
  // does not depend on the platform. For two bytes the first is weighted by three, hence 261 for
  // AB.
  EXPECT_EQ(LineHash("\xff"), -1);
}

TEST(FileCompareTest, ComparesFilesAndWritesTheReport) {
  tarn::test::ScratchDir dir;
  // The stream is a temporary, so the file is written and closed before the next statement reads
  // it.
  std::ofstream(dir / "left.edi", std::ios::binary) << "UNB+A'UNH+1'UNZ+1'";
  std::ofstream(dir / "right.edi", std::ios::binary) << "UNB+A'UNH+2'UNZ+1'";
  std::string error;
  ASSERT_TRUE(CompareFiles(dir / "left.edi", dir / "right.edi", dir / "diff.html", error)) << error;
  const std::string html = ReadAll(dir / "diff.html");
  EXPECT_NE(html.find("<b>1 difference</font>"), std::string::npos);
  EXPECT_NE(html.find("<code>left.edi"), std::string::npos);
  EXPECT_NE(html.find("<code>right.edi"), std::string::npos);

  // An unreadable file compares as one without lines.
  ASSERT_TRUE(CompareFiles(dir / "missing.edi", "", dir / "diff.html", error));
  EXPECT_NE(ReadAll(dir / "diff.html").find("<br>empty files"), std::string::npos);

  // A report that cannot be written is a failure with the path.
  EXPECT_FALSE(CompareFiles(dir / "left.edi", dir / "right.edi", dir / "no/such/diff.html", error));
  EXPECT_NE(error.find("error : cannot create " + (dir / "no/such/diff.html")), std::string::npos);
}

// Two files of many lines, every seventh line of the right one changed.
void WriteLongPair(const fs::path& left, const fs::path& right, int lines) {
  std::ofstream l(left, std::ios::binary), r(right, std::ios::binary);
  l << "UNB+A'";
  r << "UNB+A'";
  for (int n = 0; n < lines; ++n) {
    l << "LIN+" << n << "++ITEM" << n << ":IN'";
    r << "LIN+" << n << "++ITEM" << (n % 7 == 3 ? n + 1 : n) << ":IN'";
  }
}

// The names in a folder.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting makes two listings of the same folder comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// Run as a job to its end, the comparison writes the report the plain call writes, its
// progress rising to 100.
TEST(FileCompareTest, AJobWritesTheSameReportWithItsProgress) {
  tarn::test::ScratchDir dir;
  // With 30000 lines the job has enough work to report progress in many steps, which the checks on
  // seen rely on.
  WriteLongPair(dir / "left.edi", dir / "right.edi", 30000);
  std::string error;
  ASSERT_TRUE(CompareFiles(dir / "left.edi", dir / "right.edi", dir / "plain.html", error)) << error;
  std::vector<int> seen;
  const std::atomic<bool> cancel{false};
  EXPECT_EQ(CompareFiles(dir / "left.edi", dir / "right.edi", dir / "diff.html", error,
                         [&seen](int percent) { seen.push_back(percent); }, cancel),
            CompareOutcome::kWritten);
  EXPECT_EQ(ReadAll(dir / "diff.html"), ReadAll(dir / "plain.html"));
  ASSERT_GT(seen.size(), 10u);
  // Progress may repeat a value but must not fall back when the job passes from one step to the
  // next.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
}

// Cancelled in each of its steps (reading, pairing, building, writing), the comparison stops
// there: the earlier report stays as it was and no other file is left.
TEST(FileCompareTest, ACancelledJobLeavesTheEarlierReport) {
  tarn::test::ScratchDir dir;
  WriteLongPair(dir / "left.edi", dir / "right.edi", 30000);
  std::ofstream(dir / "diff.html", std::ios::binary) << "earlier report";
  // Taken after the earlier report was written, so the listing includes diff.html and a temporary
  // file left by a cancelled job would show as an extra name.
  const std::vector<std::string> before = Names(dir.Path());
  for (int stopAt : {0, 25, 45, 70, 90}) {
    SCOPED_TRACE(stopAt);
    std::atomic<bool> cancel{false};
    int last = -1;
    std::string error;
    EXPECT_EQ(CompareFiles(dir / "left.edi", dir / "right.edi", dir / "diff.html", error,
                           [&](int percent) {
                             last = percent;
                             // The flag is set from inside the progress callback, which makes the
                             // moment repeatable: at the first report that reaches stopAt.
                             if (percent >= stopAt) cancel = true;
                           },
                           cancel),
              CompareOutcome::kCancelled);
    // Allows for the reports that arrive before the flag is noticed. Cancelled at 25, for
    // instance, the last value seen must stay below 45.
    EXPECT_LT(last, stopAt + 20);  // it stopped in the step where it was told
    EXPECT_EQ(ReadAll(dir / "diff.html"), "earlier report");
    EXPECT_EQ(Names(dir.Path()), before);
  }
}

TEST(FileCompareTest, LoadFileReportsWhatFailed) {
  CFilePartition p;
  EXPECT_FALSE(p.LoadFile("", "x"));
  EXPECT_EQ(p.GetError(), "error : empty input filename\r\n");
  EXPECT_FALSE(p.LoadFile("/nonexistent/in.edi", "in.edi"));
  // The same partition is used twice, so this also shows that a new error replaces the earlier
  // text and is not appended to it.
  EXPECT_EQ(p.GetError(), "error : cannot open /nonexistent/in.edi\r\n");
  EXPECT_EQ(p.GetCount(), 0u);
  EXPECT_EQ(FileDisplayName("/data/in.edi"), "in.edi");
  EXPECT_EQ(FileDisplayName("in.edi"), "in.edi");
}

TEST(FileCompareTest, ListsOpenThenRecentFiles) {
  // Open files come first and keep their repeats, so /a.edi stands twice. A recent file is left
  // out when it is already open, as /b.edi is. Names are compared with case, which keeps /c.edi
  // and /C.edi apart.
  EXPECT_EQ(CompareFileChoices({"/a.edi", "/b.edi", "/a.edi"}, {"/c.edi", "/b.edi", "/C.edi"}),
            (std::vector<std::string>{"/a.edi", "/b.edi", "/a.edi", "/c.edi", "/C.edi"}));
  EXPECT_TRUE(CompareFileChoices({}, {}).empty());
}

TEST(FileCompareTest, ReportGoesToThePrivateTemporaryFolder) {
  tarn::test::ScratchDir dir;
  tarn::test::ScopedEnv env("XDG_RUNTIME_DIR", dir.Path());
  const std::string path = CompareReportPath();
  EXPECT_EQ(path, dir.Path() + "/tarnwell/diff.html");
  // Asking for the path also creates the folder, open to its owner alone. The mask drops bits
  // outside the ordinary read, write and execute permissions.
  EXPECT_EQ(fs::status(dir.Path() + "/tarnwell").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(FileCompareTest, RepeatedLinesDoNotPairAcrossTheFile) {
  // Every transaction repeats the same N4 and PID lines; one changed, one deleted and one
  // added line must give three differences, not a cascade against far copies.
  std::vector<std::string> a;
  // Five lines for each transaction, so transaction t starts at index 5t: ST, N4, PID, PO1, SE.
  // The N4 line is the same in all fifty, and a PID line recurs every five transactions.
  for (int t = 0; t < 50; ++t) {
    a.push_back("ST*850*" + std::to_string(t) + "~");
    a.push_back("N4*SPRINGFIELD*IL~");
    a.push_back("PID*F****WIDGET " + std::to_string(t % 5) + "~");
    a.push_back("PO1*" + std::to_string(t) + "~");
    a.push_back("SE*4*" + std::to_string(t) + "~");
  }
  std::vector<std::string> b = a;
  // Index 12 is 5 * 2 + 2, the PID of transaction 2.
  b[12] = "PID*F****WIDGET 2X~";           // changed (a repeated line)
  b.erase(b.begin() + 31);                 // deleted: the N4 of transaction 6
  b.insert(b.begin() + 70, "NTE*INSERTED~");  // added
  CFilePartition pa, pb, l, r;
  for (const auto& s : a) pa.AddLine(s);
  for (const auto& s : b) pb.AddLine(s);
  CDiffEngine().Compare(pa, pb, l, r);
  EXPECT_EQ(CDiffEngine::CountDifferences(l, r), 3);
  // The added line is the one row without a left line, hence 251. It comes after rows 12 and 31,
  // so those still carry the same numbers as the left file's lines.
  EXPECT_EQ(l.GetCount(), a.size() + 1);
  EXPECT_EQ(l.GetLineStatus(12), LineStatus::Changed);
  EXPECT_EQ(l.GetLineStatus(31), LineStatus::Deleted);
}
