#include "app/error_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/tests/model_fixture.h"

namespace tarn {
namespace {

using ui::test::AddGrp;
using ui::test::AddTxn;
using ui::test::MakeTwoInterchanges;

// Hands the report's lines on as lines alone: the rows keep every one whole.
struct WholeLines : IErrorReportSink {
  explicit WholeLines(CErrorRows& to) : rows(to) {}
  void AddLine(const ErrorLine& line) override { rows.AddLine(line); }
  CErrorRows& rows;
};

// Every row of `made` read as `whole` reads it, in the order given.
void ExpectSameRows(const CErrorRows& made, const CErrorRows& whole, const std::vector<int>& order) {
  ASSERT_EQ(made.Size(), whole.Size());
  for (int i : order) {
    EXPECT_EQ(made.Text(i), whole.Text(i)) << "row " << i;
    EXPECT_EQ(made.Depth(i), whole.Depth(i)) << "row " << i;
    EXPECT_EQ(made.Parent(i), whole.Parent(i)) << "row " << i;
    EXPECT_EQ(made.Image(i), whole.Image(i)) << "row " << i;
    EXPECT_EQ(made.Object(i), whole.Object(i)) << "row " << i;
    EXPECT_EQ(made.SegmentRow(i), whole.SegmentRow(i)) << "row " << i;
  }
}

// Each row as its depth in tabs, text and image.
std::string Outline(const CErrorRows& rows) {
  std::string out;
  for (int i = 0; i < rows.Size(); ++i)
    out += std::string(rows.Depth(i), '\t') + std::string(rows.Text(i)) + " [" +
           std::to_string(rows.Image(i)) + "]\n";
  return out;
}

TEST(ErrorRows, LinesGoUnderTheLastRowAtTheirDepth) {
  // The report's placement: depth 1 is the last top-level row, each further depth the last
  // child of the row above, stopping early when it has none.
  struct Step {
    int depth;
    const char* text;
  };
  const Step steps[] = {{0, "File"},     {0, "At envelope E"}, {1, "env message"},
                        {1, "At group G"}, {2, "At message T"}, {3, "In segment N1"},
                        {3, "seg message"}, {2, "At message U"}, {9, "deep asks for too much"},
                        {0, "At envelope F"}, {3, "below F"}};
  CErrorRows rows(nullptr);
  for (const Step& s : steps) {
    ErrorLine line;
    line.parentDepth = s.depth;
    line.text = s.text;
    rows.AddLine(line);
  }
  EXPECT_EQ(rows.ClipboardText(),
            "File\nAt envelope E\n\tenv message\n\tAt group G\n\t\tAt message T\n"
            "\t\t\tIn segment N1\n\t\t\tseg message\n\t\tAt message U\n\t\t\tdeep asks for too much\n"
            "At envelope F\n\tbelow F\n");
  EXPECT_EQ(rows.Parent(rows.Find("seg message")), rows.Find("At message T"));
  EXPECT_EQ(rows.LastAtDepth(0), CErrorRows::kNone);
  EXPECT_EQ(rows.LastAtDepth(1), rows.Find("At envelope F"));
  EXPECT_EQ(rows.LastAtDepth(5), rows.Find("below F"));
}

TEST(ErrorRows, RowsAddedUnderAnEarlierParentLeaveTheLastBranch) {
  CErrorRows rows(nullptr);
  const int a = rows.Add(CErrorRows::kNone, "A", 3);
  const int a1 = rows.Add(a, "A1", 4);
  const int b = rows.Add(CErrorRows::kNone, "B", 3);
  const int b1 = rows.Add(b, "B1", 4);
  rows.Add(a1, "under A1", 7);  // by hand, under a row off the last branch
  EXPECT_EQ(rows.LastAtDepth(2), b1);
  EXPECT_EQ(rows.Depth(rows.Find("under A1")), 2);
  rows.Add(b, "B2", 4);  // a later child of the last row ends the branch there
  EXPECT_EQ(rows.LastAtDepth(2), rows.Find("B2"));
  EXPECT_EQ(rows.LastAtDepth(3), rows.Find("B2"));
  // Out-of-range rows read as nothing.
  EXPECT_EQ(rows.Text(99), "");
  EXPECT_EQ(rows.Image(-1), -1);
  EXPECT_EQ(rows.Object(99), nullptr);
  EXPECT_EQ(rows.Link(0), nullptr);
  rows.Clear();
  EXPECT_TRUE(rows.Empty());
  EXPECT_EQ(rows.LastAtDepth(1), CErrorRows::kNone);
}

TEST(ErrorRows, ReportLinesLinkToTheirOwnObjectEvenWhenLabelsRepeat) {
  // Two transactions with one label (control numbers restart per interchange): each line
  // links to its own object, not to the first item with that label.
  auto file = MakeTwoInterchanges();
  CEDIEnv* first = file->GetFirstEnvelope();
  CEDIEnv* second = first->GetNext();
  CEDITxn* t1 = first->GetFirstGroup()->GetFirstTransaction();
  CEDITxn* t2 = second->GetFirstGroup()->GetFirstTransaction();
  t2->SetProperty("txn", t1->GetProperty("txn"));
  t2->SetProperty("control", t1->GetProperty("control"));
  // Segment messages link to their transaction (a transaction's own link to its group).
  t1->AddSegment("BEG")->Messages().AddErrorF(1, "first");
  t2->AddSegment("BEG")->Messages().AddErrorF(1, "second");
  CErrorRows rows(nullptr);
  CErrorReport report(rows, nullptr);
  report.Build(file.get());
  const int r1 = rows.Find("first");
  const int r2 = rows.Find("second");
  ASSERT_NE(r1, CErrorRows::kNone);
  ASSERT_NE(r2, CErrorRows::kNone);
  EXPECT_EQ(rows.Text(rows.Parent(r1)), "At message 850 Ctrl=0001");
  EXPECT_EQ(rows.Text(rows.Parent(r2)), "At message 850 Ctrl=0001");
  EXPECT_EQ(rows.Object(r1), t1);
  EXPECT_EQ(rows.Object(r2), t2);
  EXPECT_EQ(rows.Object(rows.Find("File")), nullptr);
}

// The Errors pane lets go of its rows before a model they are made from changes, and keeps
// them when another document's model changes.
TEST(ErrorRows, RowsTellWhichModelTheyAreMadeFrom) {
  auto file = MakeTwoInterchanges();
  auto other = MakeTwoInterchanges();
  CEDIEnv* second = file->GetFirstEnvelope()->GetNext();
  second->GetFirstGroup()->GetFirstTransaction()->AddSegment("BEG")->Messages().AddErrorF(1, "faulty");
  CErrorRows rows(nullptr);
  EXPECT_FALSE(rows.ReadsFrom(*file));
  CErrorReport report(rows, nullptr);
  report.Build(second);
  ASSERT_NE(rows.Find("faulty"), CErrorRows::kNone);
  EXPECT_TRUE(rows.ReadsFrom(*file));
  EXPECT_TRUE(rows.ReadsFrom(*second));
  EXPECT_FALSE(rows.ReadsFrom(*file->GetFirstEnvelope()));
  EXPECT_FALSE(rows.ReadsFrom(*other));
  rows.Clear();
  EXPECT_FALSE(rows.ReadsFrom(*file));
  // Rows added by hand are kept whole and read no model.
  rows.Add(CErrorRows::kNone, "by hand", 0, second);
  EXPECT_FALSE(rows.ReadsFrom(*file));
}

TEST(ErrorRows, SegmentLinesCarryTheSegmentsRow) {
  auto file = MakeTwoInterchanges();
  CEDITxn* txn = file->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  txn->AddSegment("BEG");
  txn->AddSegment("REF")->Messages().AddErrorF(2, "on row one");
  txn->AddSegment("N1");
  txn->AddSegment("N3")->Messages().AddFlaggedF(3, "on row three");
  CErrorRows rows(nullptr);
  CErrorReport report(rows, nullptr);
  report.Build(file.get());
  EXPECT_EQ(rows.SegmentRow(rows.Find("on row one")), 1);
  EXPECT_EQ(rows.SegmentRow(rows.Find("on row three")), 3);
  EXPECT_EQ(rows.Image(rows.Find("on row three")), kErrImgFlagged);
  EXPECT_EQ(rows.Object(rows.Find("In segment N3")), txn);
  EXPECT_NE(Outline(rows).find("\t\t\tIn segment N3 [6]\n\t\t\ton row three [8]\n"), std::string::npos)
      << Outline(rows);
}

// Findings stand below what they name and never below one another: an interchange's findings
// all below its line, a transaction's after its line below the group, and a segment's line
// below its transaction even after that transaction's own findings, with its findings after
// it. The rows made again from the model stand where the rows kept whole stand.
TEST(ErrorRows, FindingsStandBelowWhatTheyNameNeverBelowEachOther) {
  auto file = MakeTwoInterchanges();
  CEDIEnv* env = file->GetFirstEnvelope();
  CEDITxn* txn = env->GetFirstGroup()->GetFirstTransaction();
  env->Messages().AddFlaggedF(29, "envelope flagged");
  env->Messages().AddErrorF(8, "envelope count wrong");
  txn->Messages().AddErrorF(25, "transaction count wrong");
  txn->Messages().AddErrorF(26, "transaction control wrong");
  txn->AddSegment("BEG");
  CEDISeg* n1 = txn->AddSegment("N1");
  n1->Messages().AddErrorF(2, "N1 first");
  n1->Messages().AddErrorF(3, "N1 second");
  txn->AddSegment("N3")->Messages().AddErrorF(4, "N3 only");
  CErrorRows whole(nullptr);
  WholeLines lines(whole);
  CErrorReport(lines, nullptr, false).Build(file.get());
  CErrorRows made(nullptr);
  CErrorReport(made, nullptr, false).Build(file.get());
  for (const CErrorRows* rows : {&whole, &made}) {
    SCOPED_TRACE(rows == &whole ? "kept whole" : "made again");
    const auto parentOf = [rows](const char* text) {
      const int row = rows->Find(text);
      EXPECT_NE(row, CErrorRows::kNone) << text;
      return rows->Text(rows->Parent(row));
    };
    const std::string envLine = rows->Text(rows->Parent(rows->Find("At group A->B, Ctrl=1")));
    EXPECT_EQ(envLine.rfind("At envelope ", 0), 0u) << envLine;
    EXPECT_EQ(parentOf("envelope flagged"), envLine);
    EXPECT_EQ(parentOf("envelope count wrong"), envLine);
    EXPECT_EQ(parentOf("transaction count wrong"), "At group A->B, Ctrl=1");
    EXPECT_EQ(parentOf("transaction control wrong"), "At group A->B, Ctrl=1");
    EXPECT_EQ(parentOf("In segment N1"), "At message 850 Ctrl=0001");
    EXPECT_EQ(parentOf("N1 first"), "At message 850 Ctrl=0001");
    EXPECT_EQ(parentOf("N1 second"), "At message 850 Ctrl=0001");
    EXPECT_EQ(parentOf("In segment N3"), "At message 850 Ctrl=0001");
    EXPECT_EQ(parentOf("N3 only"), "At message 850 Ctrl=0001");
    // No finding has a line below it.
    for (int r = 0; r < rows->Size(); ++r) {
      const int parent = rows->Parent(r);
      if (parent == CErrorRows::kNone) continue;
      EXPECT_NE(rows->Image(parent), kErrImgError) << rows->Text(r) << " below " << rows->Text(parent);
      EXPECT_NE(rows->Image(parent), kErrImgFlagged) << rows->Text(r) << " below " << rows->Text(parent);
      EXPECT_EQ(rows->Depth(r), rows->Depth(parent) + 1) << rows->Text(r);
    }
  }
  EXPECT_EQ(made.ClipboardText(), whole.ClipboardText());
  EXPECT_NE(whole.ClipboardText().find("\t\tAt message 850 Ctrl=0001\n\t\ttransaction count wrong\n"
                                       "\t\ttransaction control wrong\n\t\t\tIn segment N1\n\t\t\tN1 first\n"
                                       "\t\t\tN1 second\n\t\t\tIn segment N3\n\t\t\tN3 only\n"),
            std::string::npos)
      << whole.ClipboardText();
}

// The report's rows are kept as parts and made again from the model when read: whatever object
// is listed, and in whatever order its rows are read, they read as the lines the report made.
TEST(ErrorRows, RowsMadeAgainFromTheModelReadAsTheReportListedThem) {
  auto file = MakeTwoInterchanges();
  CEDIEnv* env = file->GetFirstEnvelope();
  CEDIGrp* grp = env->GetFirstGroup();
  CEDITxn* txn = grp->GetFirstTransaction();
  file->Messages().AddErrorF(500, "Non EDI data in file");
  env->Messages().AddFlaggedF(23, "envelope flagged");
  grp->Messages().AddErrorF(24, "group count wrong");
  txn->Messages().AddErrorF(25, "transaction count wrong");
  txn->AddSegment("BEG")->Messages().AddErrorF(1, "BEG wrong");
  txn->AddSegment("REF");
  CEDISeg* n1 = txn->AddSegment("N1");
  n1->Messages().AddErrorF(2, "N1 first");
  n1->Messages().AddFlaggedF(3, "N1 second");
  txn->GetNext()->AddSegment("IT1")->Messages().AddErrorF(4, "IT1 in the 810");
  CEDIGrp* second = AddGrp(*env, "A", "B", "2");
  AddTxn(*second, "850", "0009")->AddSegment("PO1")->Messages().AddErrorF(5, "PO1 in the second group");
  env->GetNext()->GetFirstGroup()->GetFirstTransaction()->AddSegment("AK1")->Messages().AddErrorF(6, "AK1");
  // A group of many faulty transactions, every third one clean: they share parts.
  CEDIGrp* many = AddGrp(*env->GetNext(), "C", "D", "8");
  for (int i = 0; i < 60; ++i) {
    CEDITxn* t = AddTxn(*many, "850", std::to_string(1000 + i));
    t->AddSegment("BEG");
    if (i % 3 == 2) continue;
    t->AddSegment("PO1")->Messages().AddErrorF(7, "unit %d", i);
    if (i % 5 == 0) t->Messages().AddErrorF(8, "count %d", i);
  }
  for (const CEDIParseObject* top : std::vector<const CEDIParseObject*>{file.get(), env, grp, txn, many}) {
    SCOPED_TRACE(static_cast<int>(top->GetKind()));
    CErrorRows whole(nullptr);
    WholeLines lines(whole);
    CErrorReport(lines, nullptr, false).Build(top);
    CErrorRows made(nullptr);
    CErrorReport report(made, nullptr, false);
    ASSERT_TRUE(report.StartLines(top));
    // The pane reads the rows in view while the fill goes on: a part read before it was
    // complete is read complete afterwards.
    made.Text(made.Size() - 1);
    while (report.NextLines()) made.Text(made.Size() - 1);
    ASSERT_GT(whole.Size(), 2);
    // Nothing of the report is kept whole; a part takes 24 bytes.
    EXPECT_EQ(made.RowBytes(), 0u);
    EXPECT_EQ(made.TextBytes(), 0u);
    EXPECT_GT(made.PartBytes(), 0u);
    EXPECT_LE(made.PartBytes(), static_cast<std::size_t>(whole.Size()) * 24);
    // The 40 faulty transactions of the many take three parts, not forty.
    if (top == many) {
      EXPECT_EQ(made.PartBytes(), (1 + 3) * 24u);
    }
    std::vector<int> order;
    for (int i = whole.Size() - 1; i >= 0; --i) order.push_back(i);  // the last part first
    for (int i = 0; i < whole.Size(); i += 3) order.push_back(i);
    for (int i = 1; i < whole.Size(); i += 2) order.push_back(i);
    ExpectSameRows(made, whole, order);
    EXPECT_EQ(made.ClipboardText(), whole.ClipboardText());
    EXPECT_EQ(made.Find("N1 second"), whole.Find("N1 second"));
    EXPECT_EQ(made.LastAtDepth(3), whole.LastAtDepth(3));
    // Rows added by hand after the report's are kept whole and go where they would.
    for (CErrorRows* rows : {&made, &whole}) {
      ErrorLine line;
      line.parentDepth = 2;
      line.text = "by hand";
      rows->AddLine(line);
      rows->Add(rows->Find("N1 first"), "under a made row", kErrImgPlain);
    }
    ExpectSameRows(made, whole, order);
    EXPECT_EQ(made.ClipboardText(), whole.ClipboardText());
    EXPECT_EQ(made.Find("under a made row"), whole.Size() - 1);
  }
  // The model changed after it was listed (the views list it again): the rows read what the
  // model gives and nothing else.
  CErrorRows made(nullptr);
  CErrorReport(made, nullptr, false).Build(file.get());
  const int last = made.Size() - 1;
  n1->ClearMessages();
  const int n1Row = made.Find("In segment N1");
  EXPECT_EQ(n1Row, CErrorRows::kNone);
  EXPECT_NE(made.Text(last), "");
}

// A file whose transactions share a fault lists the same segment and message under each: the
// text is kept once, every row still reads its own text (alike texts of the same length that
// differ are not taken for each other), and a cleared pane starts afresh.
TEST(ErrorRows, ATextMetAgainIsKeptOnceAndEveryRowReadsItsOwn) {
  const std::string message = "Element PO103 (Unit or Basis for Measurement Code) has an invalid code value 'E'";
  std::string other = message;
  other[other.size() - 2] = 'F';
  CErrorRows rows(nullptr);
  std::vector<std::string> expected;
  std::string clipboard;
  std::size_t unique = 0;
  std::size_t repeated = 0;
  const auto add = [&](int depth, const std::string& text) {
    ErrorLine line;
    line.parentDepth = depth;
    line.text = text;
    rows.AddLine(line);
    expected.push_back(text);
    clipboard += std::string(static_cast<std::size_t>(rows.Depth(rows.Size() - 1)), '\t') + text + "\n";
  };
  add(0, "At envelope 000000001");
  for (int i = 0; i < 2000; ++i) {
    const std::string header = "At message 850 " + std::to_string(100000 + i);
    add(1, header);
    add(2, "In segment PO1*1");
    add(3, i % 7 == 3 ? other : message);
    add(3, "N1");
    unique += header.size();
    repeated += 16 + message.size();
  }
  ASSERT_EQ(rows.Size(), static_cast<int>(expected.size()));
  for (int i = 0; i < rows.Size(); ++i) ASSERT_EQ(rows.Text(i), expected[i]) << "row " << i;
  EXPECT_EQ(rows.ClipboardText(), clipboard);
  EXPECT_EQ(rows.Parent(rows.Size() - 1), rows.Size() - 3);
  // Without the sharing the texts would take unique + repeated bytes.
  EXPECT_LT(rows.TextBytes(), unique + repeated / 20);
  EXPECT_EQ(rows.RowBytes(), expected.size() * 32);

  rows.Clear();
  ErrorLine line;
  line.text = message;
  rows.AddLine(line);
  line.text = "In segment PO1*1";
  rows.AddLine(line);
  ASSERT_EQ(rows.Size(), 2);
  EXPECT_EQ(rows.Text(0), message);
  EXPECT_EQ(rows.Text(1), "In segment PO1*1");
  EXPECT_EQ(rows.TextBytes(), message.size() + 16);
}

}  // namespace
}  // namespace tarn
