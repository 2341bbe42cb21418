/*
 * Checks the helpers behind the document commands: control numbers, pasted text, file names,
 * dialog filters and chooser folders. Most are plain calls compared with expected text, but
 * renumbering runs on a parsed fixture, from the envelope down to the transaction and back into
 * the raw bytes. DialogFolders is the one helper here that carries state between calls, so the
 * order of calls in its test matters. The same-file check works on real files in a scratch folder.
 */
#include "document/doc_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/tests/doc_test_util.h"
#include "document/doc_texts.h"
#include "document/veltra_doc.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "tarnix_test_dir.h"

namespace tarn {
namespace {

// (built in place: GCC -O1 sees a false bound in a sum of temporaries for some folders' lengths)
std::string Fixture(const char* name) {
  std::string path(TARNIX_TEST_DIR);
  path += "/data/";
  path += name;
  return path;
}

TEST(ControlNumberTest, IncrementKeepsTheWidthAsAMinimum) {
  CEDIFile holder;
  struct Case {
    const char* before;
    int step;
    const char* after;
    // The number the call returns, without the padding kept in the property.
    long number;
  } cases[] = {
      {"000000905", 1, "000000906", 906}, {"0009", 1, "0010", 10}, {"9", 1, "10", 10},
      {"99", 1, "100", 100},              {"", 1, "1", 1},         {"", 5, "5", 5},
  };
  // The old length is the least width: "0009" gives "0010", while "99" grows to "100". Empty text
  // counts as zero with no width, so a step of 5 gives "5".
  for (const auto& c : cases) {
    holder.SetProperty("control", c.before);
    EXPECT_EQ(IncrementControlNumber(&holder, c.step), c.number) << c.before;
    EXPECT_EQ(holder.GetProperty("control"), c.after) << c.before;
  }
  EXPECT_EQ(IncrementControlNumber(nullptr, 1), -1);
  holder.SetProperty("control", "0042");
  // The width comes from the value being replaced: over "0042", 7 is written as "0007"; over empty
  // text, 77 gets no padding.
  SetControlNumber(&holder, 7);
  EXPECT_EQ(holder.GetProperty("control"), "0007");
  holder.SetProperty("control", "");
  SetControlNumber(&holder, 77);
  EXPECT_EQ(holder.GetProperty("control"), "77");
  SetControlNumber(nullptr, 1);  // nothing to write to
}

TEST(ControlNumberTest, IncrementAllRenumbersTheDocument) {
  CVeltraDoc doc(nullptr);
  ASSERT_TRUE(doc.OpenFile(Fixture("good.x12.edi"), true, true));
  ASSERT_FALSE(doc.IsModified());
  std::vector<int> kinds;
  // The store knows the next group number only.
  IncrementAllControlNumbers(doc, 1, [&](int kind, const std::string& qual,
                                         const std::string& id) -> std::string {
    kinds.push_back(kind);
    EXPECT_EQ(qual, "ZZ");
    EXPECT_EQ(id, "RECEIVERDEMO");
    // An answer is written as given, so the group gets "555" without padding. Empty text means no
    // stored number, and the current one is stepped instead.
    return kind == 1 ? "555" : "";
  });
  // The lookup is asked once per level, outermost first: envelope, group, transaction.
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2}));
  CEDIEnv* env = doc.GetFile()->GetFirstEnvelope();
  EXPECT_EQ(env->GetProperty("control"), "000000102");
  EXPECT_EQ(env->GetFirstGroup()->GetProperty("control"), "555");
  EXPECT_EQ(env->GetFirstGroup()->GetFirstTransaction()->GetProperty("control"), "0002");
  EXPECT_TRUE(doc.IsModified());
  // The byte copy is rebuilt from the model.
  EXPECT_NE(doc.GetRawData().find("ISA*00*"), std::string::npos);
  EXPECT_NE(doc.GetRawData().find("*000000102*0*T*"), std::string::npos);
  EXPECT_NE(doc.GetRawData().find("ST*850*0002~"), std::string::npos);
  // The trailer must repeat the number of its header, so the new envelope number has to show up in
  // both ISA and IEA.
  EXPECT_NE(doc.GetRawData().find("IEA*1*000000102~"), std::string::npos);
}

TEST(PasteFileTest, TextModeLinesAndNames) {
  // Every LF gains a CR, even one that already follows a CR.
  EXPECT_EQ(PasteFileText("ISA*00~\nGS*PO~\n"), "ISA*00~\r\nGS*PO~\r\n");
  EXPECT_EQ(PasteFileText("a\r\nb"), "a\r\r\nb");  // as a text-mode write does
  EXPECT_EQ(PasteFileText(""), "");
  EXPECT_EQ(PasteFilePath("/tmp/x/", 2), "/tmp/x/EDI Document2.edi");
  EXPECT_EQ(UntitledTitle(1), "EDI Document1");
}

TEST(FileDialogTest, FiltersForTheToolkit) {
  // The space between patterns goes, "*.*" becomes "*" so that names without a dot match too, and
  // the closing bars are dropped. Labels keep their "(*.*)".
  EXPECT_EQ(DialogFilter("EDI Documents (*.edi;*.hl7)|*.edi; *.hl7|All Files (*.*)|*.*||"),
            "EDI Documents (*.edi;*.hl7)|*.edi;*.hl7|All Files (*.*)|*");
  EXPECT_EQ(DialogFilter("EDI Files (*.edi)|*.edi;|HL7 Files (*.hl7)|*.hl7|MIME Files "
                         "(*.mim)|*.mim|All files|*.*||"),
            "EDI Files (*.edi)|*.edi|HL7 Files (*.hl7)|*.hl7|MIME Files (*.mim)|*.mim|All "
            "files|*");
}

TEST(FileDialogTest, OpenFilterFollowsTheActiveDocument) {
  struct Case {
    const char* path;
    // The last case has both endings and gives 2: ".hl7" counts anywhere after the first character
    // and wins over ".mim".
    int index;
  } cases[] = {{"/data/admit.hl7", 2},   {"/data/wrapped.mim", 3}, {"/data/order.edi", 0},
               {"", 0},                  {".hl7", 0},  // only after the first character
               {"/x.hl7.mim", 2}};
  for (const auto& c : cases) EXPECT_EQ(OpenFilterIndex(c.path), c.index) << c.path;
  // The filter shown at first takes the .txt files EDI often comes in; the others keep their
  // places after it.
  const std::string filter = DialogFilter(doctext::kOpenFilter);
  // Cuts at the second bar, which leaves the first filter's label and patterns: "A|*.a|B|*.b"
  // would give "A|*.a".
  const std::string first = filter.substr(0, filter.find('|', filter.find('|') + 1));
  for (const char* pattern : {"*.edi", "*.txt", "*.hl7", "*.mim", "*.x12"})
    EXPECT_NE(first.find(pattern), std::string::npos) << pattern;
  EXPECT_NE(filter.find("|HL7 Files (*.hl7)|*.hl7|MIME Files (*.mim)|*.mim|All files|*"), std::string::npos) << filter;
}

// The first chooser of a run starts in the settings' start folder, Save As of a saved document
// in its folder, every other one where the last chooser was answered.
TEST(FileDialogTest, ChoosersStartWhereTheUserWorks) {
  DialogFolders folders("/start");
  EXPECT_EQ(folders.Next(), "/start");
  EXPECT_EQ(folders.Next(), "") << "the start folder is for the first chooser only";
  folders.Chosen("/data/in/order.edi");
  EXPECT_EQ(folders.Next(), "/data/in");
  EXPECT_EQ(folders.Next(), "/data/in") << "a cancelled chooser changes nothing";
  // A document's own folder serves this one call and is not remembered, as the next line shows.
  EXPECT_EQ(folders.Next("/archive/2026/old.x12"), "/archive/2026");
  EXPECT_EQ(folders.Next(""), "/data/in") << "a document never saved: where the last chooser was";
  folders.Chosen("/out/copy.edi");
  EXPECT_EQ(folders.Next(), "/out");

  DialogFolders saveFirst("/start");
  EXPECT_EQ(saveFirst.Next("/docs/a.edi"), "/start") << "the first chooser of a run, Save As too";
  EXPECT_EQ(saveFirst.Next("/docs/a.edi"), "/docs");
  // Only Chosen records a folder. The start folder is used up and nothing was chosen, so no folder
  // is left to offer.
  EXPECT_EQ(saveFirst.Next(), "");
  DialogFolders none;
  EXPECT_EQ(none.Next(), "");
}

TEST(FileDialogTest, SameFileThroughAnotherName) {
  testing::ScratchDir dir;
  const std::string a = dir.File("a.edi");
  testing::WriteFileBytes(a, "x");
  ASSERT_EQ(::symlink(a.c_str(), dir.File("link.edi").c_str()), 0);
  EXPECT_TRUE(IsSameFile(a, dir.path() + "/./a.edi"));
  EXPECT_TRUE(IsSameFile(a, dir.File("link.edi")));
  testing::WriteFileBytes(dir.File("b.edi"), "x");
  // Equal contents are not enough: the two files hold the same byte but are separate files. A
  // missing file or an empty path also compares as different.
  EXPECT_FALSE(IsSameFile(a, dir.File("b.edi")));
  EXPECT_FALSE(IsSameFile(a, dir.File("missing.edi")));
  EXPECT_FALSE(IsSameFile("", a));
}

}  // namespace
}  // namespace tarn
