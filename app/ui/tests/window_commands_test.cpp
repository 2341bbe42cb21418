// The document and application commands of the main window with their enabled states.
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>

#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include "tarnix_paths.h"
#include "document/app_info.h"
#include "document/batch_log.h"
#include "document/command_state.h"
#include "document/doc_texts.h"
#include "app/ui/about_box.h"
#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/window_commands.h"
#include "tools/ui/property_sheets.h"
#include "common/app_folders.h"
#include "common/control_logic.h"
#include "common/registry.h"
#include "common/ui/yes_no_dialogs.h"
#include "common/version.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

class WindowCommandsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    frame_ = new CMainFrame(nullptr);
    frame_->Show();
    Pump();
    commands_ = frame_->GetCommands();
  }
  void TearDown() override {
    SetProgramStarter(nullptr);
    // Nothing is left modified, so closing asks nothing.
    CloseUnsaved(frame_);
    GuiTest::TearDown();
  }
  // The enabled state the frame's handlers give a command.
  bool Enabled(int id) {
    wxUpdateUIEvent event(id);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
    return event.GetEnabled();
  }
  bool Checked(int id) {
    wxUpdateUIEvent event(id);
    frame_->ProcessWindowEvent(event);
    return event.GetChecked();
  }
  void Run(int id) {
    wxCommandEvent cmd(wxEVT_MENU, id);
    frame_->ProcessWindowEvent(cmd);
    Pump();
  }
  CChildFrame* Open(const std::string& name, const char* fixture = "orders.x12.edi") {
    EXPECT_TRUE(frame_->OpenDocumentFile(WriteFile(name, Fixture(fixture))));
    Pump();
    return frame_->GetActiveChild();
  }
  std::string ReadBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  CMainFrame* frame_ = nullptr;
  CWindowCommands* commands_ = nullptr;
};

TEST_F(WindowCommandsTest, EnabledStatesWithoutAndWithADocument) {
  struct Case {
    int id;
    bool none, unmodified, modified;
  } cases[] = {
      {ID_FILE_NEW, true, true, true},        {ID_FILE_OPEN, true, true, true},
      {ID_PASTE_NEW, true, true, true},       {ID_FILE_PRINT_SETUP, true, true, true},
      {ID_EDIT_PASTE, true, false, false},    {ID_HELP_CONTENTS, true, true, true},
      {ID_APP_ABOUT, true, true, true},       {ID_FILE_CLOSE, false, true, true},
      {ID_FILE_SAVE, false, true, true},      {ID_FILE_SAVE_AS, false, true, true},
      {ID_FILE_RELOAD, false, true, true},    {ID_VIEW_REFRESH, false, true, true},
      {ID_VIEW_HTML, false, true, true},      {ID_VIEW_HEX, false, true, true},
      {ID_VIEW_COMBO, false, true, true},     {ID_SWITCH_PANE_ORDER, false, true, true},
      {ID_EDIT_INCREMENT, false, true, true}, {ID_CLOSE_ALL_BUT_THIS, false, false, false},
      {ID_FILE_COMPARE, true, true, true},    {ID_TOOLS_PURGE, false, true, true},  
      {ID_FILE_SEND, false, true, true},
      {ID_TOOLS_REPORT, false, true, true},   {ID_MANAGE_CONTROL_NUMBERS, true, true, true},
  };
  for (const auto& c : cases) EXPECT_EQ(Enabled(c.id), c.none) << "no document, id " << c.id;
  CChildFrame* child = Open("states.edi");
  ASSERT_NE(child, nullptr);
  for (const auto& c : cases) EXPECT_EQ(Enabled(c.id), c.unmodified) << "unmodified, id " << c.id;
  child->GetDocument()->SetModifiedFlag(true);
  for (const auto& c : cases) EXPECT_EQ(Enabled(c.id), c.modified) << "modified, id " << c.id;
  // The view items carry the document's mode as their check mark.
  const int mode = child->GetDocument()->GetViewMode();
  const int ids[] = {ID_VIEW_HTML, ID_VIEW_EDIT, ID_VIEW_TEXT, ID_VIEW_HEX, ID_VIEW_XML};
  for (int m = 0; m < 5; ++m) EXPECT_EQ(Checked(ids[m]), m == mode) << m;
  // Segment Name and Position only in the Edit view.
  EXPECT_EQ(Enabled(ID_VIEW_SEGMENT_NAME), mode == 1);
  // A second document enables Close All But This.
  Open("other.edi");
  EXPECT_TRUE(Enabled(ID_CLOSE_ALL_BUT_THIS));
}

TEST_F(WindowCommandsTest, SaveAsWritesTheFileAndRenamesTheDocument) {
  CChildFrame* child = Open("first.edi");
  ASSERT_NE(child, nullptr);
  const std::string target = dir_ + "/renamed.edi";
  ASSERT_TRUE(commands_->SaveAs(child, target, false));
  EXPECT_EQ(ReadBack(target), child->GetDocument()->WriteModel());
  EXPECT_EQ(ReadBack(target).rfind("ISA*00*", 0), 0u);
  EXPECT_EQ(child->GetDocument()->GetTitle(), "renamed.edi");
  EXPECT_EQ(frame_->GetTitle(), "renamed.edi - Corvane Tarnwell");
  const int page = frame_->GetDocumentTabs()->GetPageIndex(child);
  EXPECT_EQ(frame_->GetDocumentTabs()->GetPageText(page), "renamed.edi");
  EXPECT_EQ(frame_->GetRecentFiles().front(), target);
  // An XML export writes XML and keeps the document's name.
  ASSERT_TRUE(commands_->SaveAs(child, dir_ + "/export.xml", true));
  EXPECT_EQ(child->GetDocument()->GetTitle(), "renamed.edi");
  EXPECT_EQ(ReadBack(dir_ + "/export.xml").rfind("<?xml", 0), 0u);
}

TEST_F(WindowCommandsTest, ReloadBringsBackTheSavedBytes) {
  CChildFrame* child = Open("reload.edi");
  ASSERT_NE(child, nullptr);
  CVeltraDoc* doc = child->GetDocument();
  Run(ID_EDIT_INCREMENT);
  EXPECT_TRUE(doc->IsModified());
  Run(ID_FILE_SAVE);
  EXPECT_FALSE(doc->IsModified());
  const std::string saved = ReadBack(dir_ + "/reload.edi");
  EXPECT_NE(saved.find("*000000102*"), std::string::npos);
  // A second increment is not saved: Reload reads the saved file back.
  Run(ID_EDIT_INCREMENT);
  EXPECT_NE(doc->GetRawData().find("*000000103*"), std::string::npos);
  Run(ID_FILE_RELOAD);
  EXPECT_EQ(doc->GetRawData(), saved);
  EXPECT_EQ(doc->GetFile()->GetFirstEnvelope()->GetProperty("control"), "000000102");
  EXPECT_GT(child->GetTreeView()->GetCount(), 0u);
}

TEST_F(WindowCommandsTest, PasteToNewMakesADocumentFromClipboardText) {
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(Fixture("orders.x12.edi"))));
  wxTheClipboard->Close();
  Run(ID_PASTE_NEW);
  ASSERT_EQ(frame_->GetDocumentCount(), 1);
  CVeltraDoc* doc = frame_->GetActiveDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTitle(), "EDI Document1");
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(doc->GetPathName().empty());
  ASSERT_NE(doc->GetFile(), nullptr);
  EXPECT_EQ(doc->GetFile()->GetEnvelopeCount(), 2);
  // Edit > Paste without a document does the same; the next number follows.
  frame_->GetDocumentTabs()->DeletePage(0);
  frame_->OnDocumentClosed(doc);
  Pump();
  Run(ID_EDIT_PASTE);
  ASSERT_EQ(frame_->GetDocumentCount(), 1);
  EXPECT_EQ(frame_->GetActiveDocument()->GetTitle(), "EDI Document2");
}

// Most programs put text on the clipboard as UTF8_STRING only; the user presses Ctrl+Shift+V.
TEST_F(WindowCommandsTest, PasteToNewTakesTextOfferedAsUtf8Only) {
  const std::string edi = Fixture("orders.x12.edi");
  ASSERT_TRUE(wxTheClipboard->Open());
  auto* utf8 = new wxCustomDataObject(wxDataFormat(wxDF_UNICODETEXT));
  utf8->SetData(edi.size(), edi.data());
  wxTheClipboard->SetData(utf8);
  wxTheClipboard->Close();
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_FALSE(wxTheClipboard->IsSupported(wxDF_TEXT));  // no STRING target: UTF8_STRING alone
  wxTheClipboard->Close();
  frame_->Raise();
  frame_->SetFocus();
  Pump();
  wxUIActionSimulator sim;
  sim.KeyDown('V', wxMOD_CONTROL | wxMOD_SHIFT);
  sim.KeyUp('V', wxMOD_CONTROL | wxMOD_SHIFT);
  for (int i = 0; i < 100 && frame_->GetDocumentCount() == 0; ++i) Pump(1);
  ASSERT_EQ(frame_->GetDocumentCount(), 1);
  CVeltraDoc* doc = frame_->GetActiveDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTitle(), "EDI Document1");
  ASSERT_NE(doc->GetFile(), nullptr);
  EXPECT_EQ(doc->GetFile()->GetEnvelopeCount(), 2);
  Shot("paste-utf8");
}

TEST_F(WindowCommandsTest, PastingTextThatIsNoEdiLeavesNoWindow) {
  Loud loud;
  Answers answers([](wxDialog*) { return int(wxID_OK); });
  EXPECT_EQ(commands_->PasteToNew("just some words\nand more"), nullptr);
  EXPECT_EQ(frame_->GetDocumentCount(), 0);
  ASSERT_EQ(answers.shown, 1);
  EXPECT_EQ(answers.messages[0], "Information in copy buffer is not a legal EDI file.");
  EXPECT_EQ(commands_->GetUntitledCount(), 0);
}

TEST_F(WindowCommandsTest, RecentFilesStandAboveExit) {
  Open("a.edi");
  Open("b.edi");
  wxMenu* file = frame_->GetMenuBar()->GetMenu(0);
  size_t first = 0, second = 0, exit = 0;
  ASSERT_NE(file->FindChildItem(ID_FILE_MRU_FIRST, &first), nullptr);
  ASSERT_NE(file->FindChildItem(ID_FILE_MRU_FIRST + 1, &second), nullptr);
  ASSERT_NE(file->FindChildItem(ID_APP_EXIT, &exit), nullptr);
  EXPECT_EQ(file->FindItem(ID_FILE_MRU_FIRST)->GetItemLabel(), "&1 b.edi");
  EXPECT_EQ(file->FindItem(ID_FILE_MRU_FIRST + 1)->GetItemLabel(), "&2 a.edi");
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(exit, second + 2);  // a separator between the list and Exit
  EXPECT_TRUE(file->FindItemByPosition(second + 1)->IsSeparator());
  EXPECT_TRUE(file->FindItemByPosition(first - 1)->IsSeparator());
  EXPECT_EQ(file->FindChildItem(ID_FILE_MRU_FIRST + 2), nullptr);
  EXPECT_TRUE(Enabled(ID_FILE_MRU_FIRST));
  // Choosing the second entry brings a.edi's tab to the front.
  Run(ID_FILE_MRU_FIRST + 1);
  EXPECT_EQ(frame_->GetActiveDocument()->GetTitle(), "a.edi");
  EXPECT_EQ(frame_->GetDocumentCount(), 2);
  EXPECT_EQ(file->FindItem(ID_FILE_MRU_FIRST)->GetItemLabel(), "&1 a.edi");
}

TEST_F(WindowCommandsTest, NewDocumentIsUntitledWithoutAFile) {
  // The new document's Insert Envelope is cancelled: nothing is made.
  int sheets = 0;
  SetSheetRunner([&](wxDialog&) {
    ++sheets;
    return int(wxID_CANCEL);
  });
  Run(ID_FILE_NEW);
  EXPECT_EQ(sheets, 1);
  EXPECT_EQ(frame_->GetActiveDocument()->GetFile(), nullptr);
  ASSERT_EQ(frame_->GetDocumentCount(), 1);
  EXPECT_EQ(frame_->GetActiveDocument()->GetTitle(), "EDI Document1");
  EXPECT_FALSE(Enabled(ID_FILE_SAVE));
  EXPECT_TRUE(Enabled(ID_FILE_SAVE_AS));
  Run(ID_FILE_NEW);
  EXPECT_EQ(frame_->GetActiveDocument()->GetTitle(), "EDI Document2");
  SetSheetRunner(nullptr);
}

TEST_F(WindowCommandsTest, OpeningAnOpenFileActivatesItsTab) {
  const std::string path = WriteFile("twice.edi", Fixture("orders.x12.edi"));
  ASSERT_TRUE(frame_->OpenDocumentFile(path));
  CChildFrame* first = frame_->GetActiveChild();
  Open("other.edi");
  ASSERT_EQ(frame_->GetDocumentCount(), 2);
  ASSERT_TRUE(frame_->OpenDocumentFile(dir_ + "/./twice.edi"));
  Pump();
  EXPECT_EQ(frame_->GetDocumentCount(), 2);
  EXPECT_EQ(frame_->GetActiveChild(), first);
  EXPECT_EQ(frame_->GetActiveDocument(), first->GetDocument());
}

TEST_F(WindowCommandsTest, CloseAllButThisAsksToSaveModifiedDocuments) {
  Loud loud;
  Open("a.edi");
  CChildFrame* modified = Open("b.edi");
  Run(ID_EDIT_INCREMENT);
  CChildFrame* keep = Open("c.edi");
  ASSERT_TRUE(modified->GetDocument()->IsModified());
  ASSERT_EQ(frame_->GetActiveChild(), keep);
  ASSERT_EQ(frame_->GetDocumentCount(), 3);
  {
    // Cancel keeps the modified document and stops there.
    Answers answers([](wxDialog*) { return int(wxID_CANCEL); });
    EXPECT_FALSE(commands_->CloseAllButThis());
    EXPECT_EQ(answers.shown, 1);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Save changes to b.edi?");
    EXPECT_EQ(frame_->GetDocumentCount(), 3);
    EXPECT_EQ(frame_->FindChild(modified->GetDocument()), modified);
  }
  {
    // Yes saves it, then it closes.
    Answers answers([](wxDialog*) { return int(wxID_YES); });
    EXPECT_TRUE(commands_->CloseAllButThis());
    EXPECT_EQ(answers.shown, 1);
    EXPECT_EQ(frame_->GetDocumentCount(), 1);
    EXPECT_EQ(frame_->GetActiveChild(), keep);
  }
  // The modified document was saved before it closed.
  EXPECT_NE(ReadBack(dir_ + "/b.edi").find("*000000102*"), std::string::npos);
}

TEST_F(WindowCommandsTest, CloseAsksAndNoDiscards) {
  Loud loud;
  CChildFrame* child = Open("close.edi");
  Run(ID_EDIT_INCREMENT);
  ASSERT_TRUE(child->GetDocument()->IsModified());
  Answers answers([](wxDialog*) { return int(wxID_NO); });
  Run(ID_FILE_CLOSE);
  EXPECT_EQ(answers.shown, 1);
  EXPECT_EQ(frame_->GetDocumentCount(), 0);
  // Not saved.
  EXPECT_EQ(ReadBack(dir_ + "/close.edi"), Fixture("orders.x12.edi"));
}

TEST_F(WindowCommandsTest, SwitchPaneOrderOffersTheDefaultOnce) {
  Loud loud;
  CChildFrame* child = Open("panes.edi");
  ASSERT_FALSE(child->IsTreeRight());
  {
    Answers answers([](wxDialog* d) {
      if (auto* box = dynamic_cast<CYesNoDontShowDlg*>(d)) box->GetCheckBox()->SetValue(true);
      return int(wxID_YES);
    });
    Run(ID_SWITCH_PANE_ORDER);
    EXPECT_EQ(answers.shown, 1);
  }
  EXPECT_TRUE(child->IsTreeRight());
  EXPECT_EQ(GetProfileInt("View", "DefaultLayout", 9), 1);
  EXPECT_EQ(GetProfileInt("DontShow", "SwapViews", 9), 1);
  // Remembered: swapped again without asking, and the stored layout stays.
  Answers none([](wxDialog*) { return int(wxID_YES); });
  Run(ID_SWITCH_PANE_ORDER);
  EXPECT_EQ(none.shown, 0);
  EXPECT_FALSE(child->IsTreeRight());
  EXPECT_EQ(GetProfileInt("View", "DefaultLayout", 9), 1);
}

TEST_F(WindowCommandsTest, HtmlViewOfALargeFileAsksFirst) {
  // Over 1,000,000 bytes: the interchanges followed by line ends (a small tree).
  const std::string big = Fixture("orders.x12.edi") + std::string(2000000, '\n');
  ASSERT_TRUE(frame_->OpenDocumentFile(WriteFile("big.edi", big)));
  Pump();
  CChildFrame* child = frame_->GetActiveChild();
  ASSERT_NE(child, nullptr);
  Run(ID_VIEW_EDIT);
  ASSERT_EQ(child->GetDocument()->GetViewMode(), 1);
  Loud loud;
  // The size question among the boxes (the HTML view also warns about the transactions it has
  // no definition for: this build binds no dictionary here).
  const auto questions = [](const Answers& boxes) {
    return std::count(boxes.messages.begin(), boxes.messages.end(), wxString(doctext::kLargeHtmlSwitch));
  };
  {
    // No: the Edit view and the view box stay.
    Answers answers([](wxDialog*) { return int(wxID_NO); });
    Run(ID_VIEW_HTML);
    EXPECT_EQ(questions(answers), 1);
    EXPECT_EQ(child->GetDocument()->GetViewMode(), 1);
    EXPECT_EQ(frame_->GetViewComboMode(), 1);
  }
  {
    Answers answers([](wxDialog*) { return int(wxID_YES); });
    Run(ID_VIEW_HTML);
    EXPECT_EQ(questions(answers), 1);
    EXPECT_EQ(child->GetDocument()->GetViewMode(), 0);
  }
  // Already HTML, or the question turned off: nothing is asked.
  Answers none([](wxDialog*) { return int(wxID_NO); });
  Run(ID_VIEW_HTML);
  Run(ID_VIEW_EDIT);
  WriteProfileInt("View", "PromptLargeHTML", 0);
  Run(ID_VIEW_HTML);
  EXPECT_EQ(questions(none), 0);
  EXPECT_EQ(child->GetDocument()->GetViewMode(), 0);
}

TEST_F(WindowCommandsTest, SegmentRowLabelsAreStored) {
  CChildFrame* child = Open("rows.edi");
  Run(ID_VIEW_SEGMENT_POSITION);
  EXPECT_EQ(child->GetDocument()->GetRowStyle(), 1);
  EXPECT_EQ(GetProfileInt("View", "Style", 9), 1);
  Run(ID_VIEW_SEGMENT_NAME);
  EXPECT_EQ(child->GetDocument()->GetRowStyle(), 0);
}

TEST_F(WindowCommandsTest, DictionaryToolStartsWithAnArgumentListOrSaysItIsMissing) {
  Loud loud;
  std::vector<std::vector<std::string>> started;
  SetProgramStarter([&](const std::vector<std::string>& argv, std::string*) {
    started.push_back(argv);
    return true;
  });
  {
    Answers answers([](wxDialog*) { return int(wxID_OK); });
    EXPECT_FALSE(commands_->LaunchDictionaryTool());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "LEXDOR.EXE could not be located. Lexdor Viewer failed to launch.");
  }
  EXPECT_TRUE(started.empty());
  const std::string tool = WriteFile("lexdor tool", "#!/bin/sh\n");
  ::chmod(tool.c_str(), 0700);
  WriteProfileString("Tools", "Lexdor", tool.c_str());
  EXPECT_TRUE(commands_->LaunchDictionaryTool());
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], std::vector<std::string>{tool});
}

TEST_F(WindowCommandsTest, HelpContentsOpensTheInstalledGuide) {
  std::vector<std::vector<std::string>> started;
  SetProgramStarter([&](const std::vector<std::string>& argv, std::string*) {
    started.push_back(argv);
    return true;
  });
  // The build tree is laid out as an installation: the guide lies below the test program's
  // prefix, where the program looks for its own. Missing there is the fault, not a skip.
  const std::string guide = FindUserGuide(UserGuideCandidates());
  ASSERT_FALSE(guide.empty()) << "no user guide at " << UserGuideBelow(GetProgramPrefix());
  EXPECT_EQ(guide, UserGuideBelow(GetProgramPrefix()));
  EXPECT_TRUE(commands_->OpenHelpContents());
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", guide}));
  EXPECT_NE(ReadBack(guide).find("<h1"), std::string::npos);
}

// The product picture of the splash and of the About box keeps its band of marks off the
// subtitle: not one pixel of the marks' colour inside the subtitle's place, and the band drawn.
TEST_F(WindowCommandsTest, ProductPictureKeepsItsMarksOffTheSubtitle) {
  const wxColour mark = ProductMarkColour();
  for (const wxSize& size : {wxSize(460, 130), wxSize(420, 240)}) {
    SCOPED_TRACE(size.x);
    const wxImage image = MakeProductPicture(size).ConvertToImage();
    const wxRect subtitle = ProductSubtitleRect(size);
    ASSERT_TRUE(wxRect(size).Contains(subtitle));
    int marks = 0, crossing = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        if (image.GetRed(x, y) == mark.Red() && image.GetGreen(x, y) == mark.Green() &&
            image.GetBlue(x, y) == mark.Blue()) {
          ++marks;
          if (subtitle.Contains(x, y)) ++crossing;
        }
    EXPECT_GT(marks, 100);
    EXPECT_EQ(crossing, 0);
  }
}

TEST_F(WindowCommandsTest, AboutShowsTheVersionAndTheDataLicences) {
  CAboutDlg about(frame_);
  EXPECT_EQ(about.GetVersionLine(), VersionLine(VersionText()));
  EXPECT_EQ(about.GetVersionLine().rfind("Version: ", 0), 0u);
  EXPECT_NE(about.GetLicenceText().find("BSD"), std::string::npos);
  EXPECT_NE(about.GetLicenceText().find("LGPL-3.0"), std::string::npos);
  // The program's own licence is shown as well, and is the one it ships with.
  wxWindow* own = about.FindWindow(1115);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetLabel().ToStdString(), CAboutDlg::GetProgramLicence());
  EXPECT_NE(std::string(CAboutDlg::GetProgramLicence()).find("MIT licence"), std::string::npos);
  std::ifstream licence(std::string(TARNIX_SOURCE_DIR) + "/LICENSE");
  std::string first;
  std::getline(licence, first);
  EXPECT_EQ(first, "MIT License");
  // Help > About shows it modally.
  Answers answers([](wxDialog*) { return int(wxID_OK); });
  Run(ID_APP_ABOUT);
  EXPECT_EQ(answers.shown, 1);
}

// Handles events until the splash's timer has taken it away (a minute at most); whether it went.
bool AwaitSplashGone() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (CSplashWnd::GetShown() && std::chrono::steady_clock::now() < until) {
    Pump(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return CSplashWnd::GetShown() == nullptr;
}

TEST_F(WindowCommandsTest, SplashShowsOnceAndGoesAfterItsTime) {
  EXPECT_EQ(CSplashWnd::ShowSplashScreen(frame_), nullptr);  // not allowed
  CSplashWnd::EnableSplashScreen(true);
  CSplashWnd* splash = CSplashWnd::ShowSplashScreen(frame_);
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(CSplashWnd::ShowSplashScreen(frame_), nullptr);  // one at a time
  EXPECT_TRUE(AwaitSplashGone());
  CSplashWnd::EnableSplashScreen(false);
}

// The start shows the splash while the main window is made and waits two seconds with it on
// the screen; "EDI" "DisableSplash" turns both off.
TEST_F(WindowCommandsTest, StartWaitsTwoSecondsWithTheSplash) {
  for (const bool disabled : {false, true}) {
    SCOPED_TRACE(disabled ? "disabled" : "shown");
    WriteProfileInt("EDI", "DisableSplash", disabled ? 1 : 0);
    CSplashWnd::EnableSplashScreen(true);
    const auto start = std::chrono::steady_clock::now();
    auto* frame = new CMainFrame(nullptr);
    const auto made = std::chrono::steady_clock::now() - start;
    CSplashWnd* splash = CSplashWnd::GetShown();
    if (disabled) {
      EXPECT_EQ(splash, nullptr);
    } else {
      ASSERT_NE(splash, nullptr);
      EXPECT_TRUE(splash->IsShown());
      EXPECT_GE(made, std::chrono::milliseconds(1990));
      // The screen as it stands when the window is made (no event handled in between): the
      // picture is drawn, not an empty black window.
      const std::string dir = getenv("TARNIX_SHOT_DIR") && *getenv("TARNIX_SHOT_DIR") ? getenv("TARNIX_SHOT_DIR") : dir_;
      ASSERT_EQ(system(("import -window root '" + dir + "/splash.png'").c_str()), 0);
      wxImage::AddHandler(new wxPNGHandler);
      const wxImage screen(dir + "/splash.png", wxBITMAP_TYPE_PNG);
      ASSERT_TRUE(screen.IsOk());
      const wxRect area = splash->GetScreenRect();
      EXPECT_EQ(area.GetSize(), wxSize(420, 240));
      int lit = 0;
      for (int x = area.x + 10; x < area.GetRight() - 10; x += 20) {
        const wxPoint at(x, area.y + area.height / 2);
        if (screen.GetRed(at.x, at.y) + screen.GetGreen(at.x, at.y) + screen.GetBlue(at.x, at.y) > 60) ++lit;
      }
      EXPECT_GT(lit, 10);
    }
    CSplashWnd::EnableSplashScreen(false);
    frame->Show();
    // Once events run, its timer takes it away.
    EXPECT_TRUE(AwaitSplashGone());
    CloseFrame(frame);
  }
}

}  // namespace
}  // namespace tarn::ui::test
