// The XML view chosen from the menu as a user does it: a file large enough for its export to
// run behind the progress dialog, stopped with Cancel (a click or Esc), and a small file's
// finished page. All input goes through the display server; each test checks the view, the
// document and the page files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "common/app_globals.h"
#include "common/ui/job_progress_dialog.h"
#include "document/doc_engine.h"
#include "views/ui/xml_view.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;

// `count` X12 850 interchanges of `lines` item lines each.
std::string PurchaseOrders(int count, int lines) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) {
    char control[16];
    std::snprintf(control, sizeof control, "%09d", n);
    bytes += "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*" +
             std::string(control) + "*0*P*>~\n";
    bytes += "GS*PO*SENDER*RECEIVER*20261213*1200*" + std::to_string(n) + "*X*004010~\n";
    bytes += "ST*850*0001~\nBEG*00*SA*PO" + std::to_string(1000 + n) + "**20261213~\n";
    for (int line = 1; line <= lines; ++line) {
      bytes += "PO1*" + std::to_string(line) + "*2*EA*12.50**VN*ITEM" + std::to_string(n * 1000 + line) + "~\n";
      bytes += "PID*F****WIDGET MODEL " + std::to_string(line) + "~\n";
    }
    bytes += "CTT*" + std::to_string(lines) + "~\n";
    bytes += "SE*" + std::to_string(2 * lines + 4) + "*0001~\nGE*1*" + std::to_string(n) + "~\nIEA*1*" +
             std::string(control) + "~\n";
  }
  return bytes;
}

// Recorded page files (the XML view's) that are still on disk.
std::vector<std::string> AllPagesOnDisk() {
  std::vector<std::string> pages;
  for (const std::string& file : GetAppGlobals().GetTempFiles())
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".htm") == 0 && fs::exists(file)) pages.push_back(file);
  return pages;
}

class XmlViewTrialTest : public DocumentWindowTest {
 protected:
  // The pages on disk this test made (earlier tests' windows may still hold theirs).
  std::vector<std::string> PagesOnDisk() const {
    std::vector<std::string> pages;
    for (const std::string& page : AllPagesOnDisk())
      if (std::find(earlier_.begin(), earlier_.end(), page) == earlier_.end()) pages.push_back(page);
    return pages;
  }
  std::vector<std::string> earlier_ = AllPagesOnDisk();

  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame();
  }
  CChildFrame* Child() { return frame_->GetActiveChild(); }
  CVeltraDoc* Doc() { return Child()->GetDocument(); }

  // View > Data (XML) from the menu bar's keys.
  void ChooseXmlView() {
    frame_->Raise();
    Pump();
    PressKey('v', wxMOD_ALT);
    PressKey('m');
  }

  // Chooses the XML view by the keys; the view (null when it did not come) once its page has
  // loaded and holds `awaited`, its text in `text`.
  CXMLView* ShowXmlPage(const std::string& awaited, std::string& text) {
    ChooseXmlView();
    EXPECT_TRUE(WaitFor([this] { return Doc()->GetViewMode() == kViewXml; }));
    auto* view = dynamic_cast<CXMLView*>(Child()->GetSecondView());
    if (!view) return nullptr;
    WaitFor(
        [&] {
          if (view->IsLoading()) return false;
          text = view->GetPageText();
          return text.find(awaited) != std::string::npos;
        },
        1500);
    return view;
  }
};

// A 2.4 MB file's XML view shows the progress dialog; Cancel, clicked or given with Esc, stops
// the export: the window goes to the Text view without a failure message, no page file is left
// and the document is as it was.
TEST_F(XmlViewTrialTest, CancelledExportGoesToTheTextViewAndLeavesNothing) {
  Loud loud;
  const std::string original = PurchaseOrders(40, 900);
  ASSERT_GT(original.size(), 2000000u);
  ASSERT_TRUE(frame_->OpenDocumentFile(WriteFile("orders.x12", original)));
  Pump();
  ASSERT_EQ(Doc()->WriteModel(), original);
  for (const bool click : {true, false}) {
    SCOPED_TRACE(click ? "click" : "Esc");
    ASSERT_NE(Doc()->GetViewMode(), kViewXml);
    Answers seen([](wxDialog*) { return int(wxID_NONE); });
    bool shown = false;
    std::vector<InputScript::Step> steps = {Until([] { return ProgressCancel() && ProgressCancel()->IsShownOnScreen(); }),
                                            Do([&shown] {
                                              shown = true;
                                              Shot("xml-view-progress");
                                            })};
    for (auto& step : click ? ClickOn(ProgressCancel) : KeyPress(WXK_ESCAPE)) steps.push_back(std::move(step));
    InputScript script(std::move(steps));
    ChooseXmlView();
    WaitFor([&] { return script.Done() && !ShownDialog<CJobProgressDialog>() && Doc()->GetViewMode() == kViewText; },
            1500);
    Pump();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(Doc()->GetViewMode(), kViewText);
    EXPECT_EQ(dynamic_cast<CXMLView*>(Child()->GetSecondView()), nullptr);
    // Neither the failure box nor any other.
    EXPECT_EQ(seen.messages, std::vector<wxString>{});
    EXPECT_EQ(PagesOnDisk(), std::vector<std::string>{});
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Doc()->WriteModel(), original);
    Shot("xml-view-cancelled");
  }
}

// A small file's XML view, chosen from the menu, shows the whole export as its page: every
// interchange's control number and the segments' values, in the page file the view records.
TEST_F(XmlViewTrialTest, SmallFileShowsItsWholeExport) {
  Loud loud;
  Answers seen([](wxDialog*) { return int(wxID_NONE); });
  ASSERT_NE(OpenFile("orders.x12.edi", Fixture("orders.x12.edi")), nullptr);
  std::string text;
  CXMLView* view = ShowXmlPage("PO124", text);
  ASSERT_NE(view, nullptr);
  Shot("xml-view-small");
  for (const char* expected : {"<Interchange", "000000101", "000000102", "PO123", "PO124", "</Interchange>"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  EXPECT_EQ(seen.shown, 0);
  EXPECT_EQ(PagesOnDisk(), std::vector<std::string>{view->GetShownFile()});
  EXPECT_FALSE(Doc()->IsModified());
}


// A tag as the page writes it: one space before each attribute, none before the closing bracket
// (values as they are).
std::string TagAsShown(const std::string& tag) {
  std::string shown;
  bool quoted = false;
  for (const char c : tag) {
    if (c == '"') quoted = !quoted;
    const bool blank = !quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    if (blank) {
      if (!shown.empty() && shown.back() != ' ') shown += ' ';
      continue;
    }
    if (!quoted && (c == '>' || c == '/') && !shown.empty() && shown.back() == ' ') shown.pop_back();
    shown += c;
  }
  return shown;
}

// The export's markup (start, end and empty tags) and its text runs, in order, as a reader of
// the page sees them: references given as their characters, blank runs between tags left out.
std::vector<std::string> ExportParts(const std::string& xml) {
  auto decoded = [](std::string text) {
    static const std::pair<const char*, const char*> refs[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [ref, c] : refs)
      for (std::size_t p = 0; (p = text.find(ref, p)) != std::string::npos; p += std::strlen(c))
        text.replace(p, std::strlen(ref), c);
    return text;
  };
  std::vector<std::string> parts;
  for (std::size_t p = 0; p < xml.size();) {
    if (xml[p] == '<') {
      const std::size_t end = xml.find('>', p);
      if (end == std::string::npos) break;
      if (xml[p + 1] != '?' && xml[p + 1] != '!') parts.push_back(decoded(TagAsShown(xml.substr(p, end + 1 - p))));
      p = end + 1;
      continue;
    }
    const std::size_t end = std::min(xml.find('<', p), xml.size());
    const std::string text = xml.substr(p, end - p);
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) parts.push_back(decoded(text));
    p = end;
  }
  return parts;
}

// A small file's page, chosen from the menu, shows every element, attribute and value of the
// export in the export's order: no node is left out or shown out of its place, and the text the
// web view holds reads as the XML, also below a block's fortieth line (drawn once the load has
// ended). The document is untouched.
TEST_F(XmlViewTrialTest, PageShowsEveryPartOfTheExportInOrder) {
  Loud loud;
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"orders.x12.edi", Fixture("orders.x12.edi")},
      // A transaction of more than forty children: 60 item loops.
      {"long.x12", PurchaseOrders(2, 60)},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    Answers seen([](wxDialog*) { return int(wxID_NONE); });
    ASSERT_NE(OpenFile(file.name, file.bytes), nullptr);
    const std::string model = Doc()->WriteModel();
    std::string xml;
    ASSERT_TRUE(ExportModelXml(*Doc()->GetFile(), xml));
    const std::vector<std::string> parts = ExportParts(xml);
    ASSERT_GT(parts.size(), 50u);
    std::string text;
    ASSERT_NE(ShowXmlPage(parts.back(), text), nullptr);
    Shot(std::string("xml-view-parts-") + file.name);
    std::size_t at = 0;
    for (const std::string& part : parts) {
      const std::size_t found = text.find(part, at);
      ASSERT_NE(found, std::string::npos) << "'" << part << "' after " << at << " in\n" << text;
      at = found + part.size();
    }
    EXPECT_EQ(seen.shown, 0);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Doc()->WriteModel(), model);
    CloseUnsaved(Child());
  }
}

}  // namespace
}  // namespace tarn::ui::test
