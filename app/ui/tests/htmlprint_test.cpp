// The print program htmlprint and the print job that uses it, on the virtual display: a page
// and a text file printed into PDF files whose text pdftotext reads back.
#include <fstream>
#include <iterator>
#include <string>

#include "app/ui/tests/gui_fixture.h"
#include "common/control_logic.h"
#include "document/print_tool.h"
#include "tarnix_test_dir.h"

namespace tarn::ui::test {
namespace {

class HtmlPrintTest : public GuiTest {
 protected:
  // The text of a PDF file as pdftotext reads it.
  std::string PdfText(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    std::string error;
    EXPECT_EQ(RunProgramAndWait({"pdftotext", pdf, txt}, &error), 0) << error;
    return ReadAll(txt);
  }
  const std::string program_ = std::string(TARNIX_BIN_DIR) + "/" + kHtmlPrintProgramName;
};

TEST_F(HtmlPrintTest, PrintsAPageAndATextFileIntoPdf) {
  const std::string page = WriteFile("page.html",
                                     "<html><body><h1>Purchase order PO-4471</h1>"
                                     "<p>Ship to &amp; bill</p><script>document.write('')</script></body></html>");
  const std::string pdf = dir_ + "/page.pdf";
  std::string error;
  ASSERT_EQ(RunProgramAndWait({program_, "-hidewindow", "-marginleft", "25", "-marginright", "25", "-pdf", pdf, page},
                              &error),
            0)
      << error;
  EXPECT_EQ(ReadAll(pdf).rfind("%PDF", 0), 0u);
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Purchase order PO-4471"), std::string::npos) << text;
  EXPECT_NE(text.find("Ship to & bill"), std::string::npos) << text;

  // A ".txt" file prints as text: markup characters stay characters, bytes above 127 Latin-1.
  const std::string plain = WriteFile("view.txt", "ISA*00*<b>~\nGS*PO*CAF\xc9~\n");
  const std::string textPdf = dir_ + "/text.pdf";
  ASSERT_EQ(RunProgramAndWait({program_, "-hidewindow", "-pdf", textPdf, plain}, &error), 0) << error;
  const std::string printed = PdfText(textPdf);
  EXPECT_NE(printed.find("ISA*00*<b>~"), std::string::npos) << printed;
  EXPECT_NE(printed.find("GS*PO*CAF\xc3\x89~"), std::string::npos) << printed;

  // A file that opens with a UTF-8 byte-order mark (the Text view of such a file) prints its
  // text from the first segment, without "ï»¿" before it.
  const std::string marked = WriteFile("marked.txt", "\xEF\xBB\xBFISA*00*~\n");
  const std::string markedPdf = dir_ + "/marked.pdf";
  ASSERT_EQ(RunProgramAndWait({program_, "-hidewindow", "-pdf", markedPdf, marked}, &error), 0) << error;
  const std::string markedText = PdfText(markedPdf);
  EXPECT_NE(markedText.find("ISA*00*~"), std::string::npos) << markedText;
  EXPECT_EQ(markedText.find("\xc3\xaf\xc2\xbb\xc2\xbf"), std::string::npos) << markedText;
}

TEST_F(HtmlPrintTest, FailuresEndWithTwo) {
  std::string error;
  EXPECT_EQ(RunProgramAndWait({program_, "-hidewindow", "-pdf", dir_ + "/x.pdf", dir_ + "/missing.html"}, &error), 2);
  EXPECT_EQ(RunProgramAndWait({program_, "-hidewindow"}, &error), 2);
  EXPECT_EQ(RunProgramAndWait({program_, "-bogus", WriteFile("a.txt", "x")}, &error), 2);
}

TEST_F(HtmlPrintTest, PrintHtmlJobWritesAPdfTarget) {
  const std::string input = std::string(TARNIX_TEST_DIR) + "/../../tests/data/good.x12.edi";
  const std::string pdf = dir_ + "/job.pdf";
  std::string error;
  // The program's own folders go to the test's folder.
  const int rc = RunProgramAndWait({"env", "XDG_DATA_HOME=" + dir_ + "/data", "XDG_STATE_HOME=" + dir_ + "/state",
                                    "XDG_CONFIG_HOME=" + dir_ + "/config", std::string(TARNIX_BIN_DIR) + "/tarnix",
                                    input, "/PRINT:HTML", "/target:" + pdf},
                                   &error);
  ASSERT_EQ(rc, 0) << error;
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("PO-4471"), std::string::npos) << text;

  // A relative target is a file in the current folder, as for the other outputs.
  const int relative = RunProgramAndWait({"env", "-C", dir_, "XDG_DATA_HOME=" + dir_ + "/data",
                                          "XDG_STATE_HOME=" + dir_ + "/state", "XDG_CONFIG_HOME=" + dir_ + "/config",
                                          std::string(TARNIX_BIN_DIR) + "/tarnix", input, "/PRINT:HTML",
                                          "/target:relative.pdf"},
                                         &error);
  ASSERT_EQ(relative, 0) << error;
  EXPECT_NE(PdfText(dir_ + "/relative.pdf").find("PO-4471"), std::string::npos);
}

}  // namespace
}  // namespace tarn::ui::test
