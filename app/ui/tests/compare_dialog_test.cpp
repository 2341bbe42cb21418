/*
 * Builds the file-compare dialog on a bare frame and checks it from its starting choices to the
 * finished report. One test reads back what the two path boxes offer. The other writes two files
 * that differ in one character, transfers the typed path out of the controls, runs the comparison,
 * and reads the HTML from the path handed to the callback.
 */
#include <cstdlib>

#include <wx/combobox.h>
#include <wx/frame.h>

#include "app/ui/tests/gui_fixture.h"
#include "tools/ui/compare_dialog.h"

namespace tarn::ui::test {
namespace {

class CompareDialogTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The comparison test expects its report below this directory, so the variable is set before a
    // dialog exists; the 1 replaces a value already in the environment.
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    frame_ = new wxFrame(nullptr, wxID_ANY, "compare", wxDefaultPosition, wxSize(600, 400));
    frame_->Show();
  }
  void TearDown() override {
    frame_->Destroy();
    GuiTest::TearDown();
  }
  static std::vector<std::string> Items(wxComboBox* box) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < box->GetCount(); ++i) items.push_back(box->GetString(i).utf8_string());
    return items;
  }
  wxFrame* frame_ = nullptr;
};

TEST_F(CompareDialogTest, ListsOpenAndRecentFilesAndStartsFromTheDocument) {
  CDlgFileDiff dlg(frame_, {"/d/a.edi", "/d/a.edi"}, {"/d/r.edi", "/d/a.edi"}, "/d/a.edi", nullptr);
  // Open files come first and keep their repeats; a recent file that is already open is left out,
  // so only /d/r.edi is added.
  const std::vector<std::string> expected{"/d/a.edi", "/d/a.edi", "/d/r.edi"};
  EXPECT_EQ(Items(dlg.GetLeftBox()), expected);
  EXPECT_EQ(Items(dlg.GetRightBox()), expected);
  EXPECT_EQ(dlg.GetLeftBox()->GetValue(), "/d/a.edi");
  EXPECT_EQ(dlg.GetRightBox()->GetValue(), "");

  CDlgFileDiff empty(frame_, {}, {}, "", nullptr);
  EXPECT_EQ(empty.GetLeftBox()->GetCount(), 0u);
  EXPECT_EQ(empty.GetLeftBox()->GetValue(), "");
}

TEST_F(CompareDialogTest, ComparesAndShowsTheReport) {
  // The angle brackets and ampersand, in the file name as well as the text, show whether the
  // report escapes both.
  const std::string left = WriteFile("left <1>.edi", "UNB+A'UNH+1+ORDERS:D:96A:UN'FTX+AAA+a<b&c'UNZ+1'");
  const std::string right = WriteFile("right.edi", "UNB+A'UNH+1+ORDERS:D:96A:UN'FTX+AAA+a<b&d'UNZ+1'");
  std::string shown;
  CDlgFileDiff dlg(frame_, {left}, {}, left, [&](const std::string& path) { shown = path; });
  dlg.GetRightBox()->SetValue(wxString::FromUTF8(right));
  dlg.Show();
  Pump();
  // TARNIX_SHOT_DIR set: a picture of the screen with the dialog, for a person to look at.
  if (const char* shots = std::getenv("TARNIX_SHOT_DIR")) {
    const std::string command = "import -window root '" + std::string(shots) + "/compare-dialog.png'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  ASSERT_TRUE(dlg.TransferDataFromWindow());  // what OK does before the caller compares
  EXPECT_EQ(dlg.GetRightPath(), right);
  ASSERT_TRUE(dlg.RunCompare());
  EXPECT_EQ(shown, dir_ + "/tarnwell/diff.html");
  std::ifstream in(shown, std::ios::binary);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find("<b>1 difference</font>"), std::string::npos);
  EXPECT_NE(html.find("<code>left &lt;1&gt;.edi"), std::string::npos);
  // The lines share FTX+AAA+a<b& and then have c against d, so the highlight must enclose c alone
  // and leave the closing apostrophe outside.
  EXPECT_NE(html.find("FTX+AAA+a&lt;b&amp;<font style='background:blue;color:white;'>c</font>'"), std::string::npos);
}

}  // namespace
}  // namespace tarn::ui::test
