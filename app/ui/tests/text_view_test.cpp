// The Text and Hex views: the bytes shown exactly, free-form editing that parses the edited
// text back into the document, and the hex panes.
#include <cctype>
#include <memory>
#include <string>

#include <wx/combobox.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "document/command_ids.h"
#include "common/registry.h"
#include "common/string_util.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "tools/search_target.h"
#include "tools/ui/search_all.h"
#include "render/hex_dump.h"
#include "views/ui/hex_view.h"
#include "views/ui/text_view.h"

namespace tarn::ui::test {
namespace {

using namespace std::string_literals;

// An X12 interchange whose segments end in `t`.
std::string Interchange(char t, const std::string& value = "SA") {
  return "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000001*0*P*:"s +
         t + "GS*PO*SENDER*RECEIVER*20261213*1030*1*X*004010" + t + "ST*850*0001" + t + "BEG*00*" + value +
         "*PO1**20261213" + t + "SE*3*0001" + t + "GE*1*1" + t + "IEA*1*000000001" + t;
}

class TextViewTest : public GuiTest {
 protected:
  void TearDown() override {
    if (m_frame) CloseFrame(m_frame);
    GuiTest::TearDown();
  }

  // Opens the bytes as a file of the main window in the given view mode.
  CChildFrame* Open(const std::string& bytes, int mode) {
    WriteProfileInt("View", "DefaultView", mode);
    if (!m_frame) {
      m_frame = new CMainFrame(nullptr);
      m_frame->SetSize(1000, 700);
      m_frame->Show();
      Pump();
    }
    m_path = WriteFile("doc.edi", bytes);
    EXPECT_TRUE(m_frame->OpenDocumentFile(m_path, true));
    Pump();
    CVeltraDoc* doc = m_frame->GetActiveDocument();
    EXPECT_NE(doc, nullptr);
    CChildFrame* child = m_frame->GetActiveChild();
    // No dictionary is bound here, so the file opens in the Text view: the view asked for is
    // chosen as the user chooses it.
    static const int kViewCommands[] = {ID_VIEW_HTML, ID_VIEW_EDIT, ID_VIEW_TEXT, ID_VIEW_HEX, ID_VIEW_XML};
    if (child && doc && doc->GetViewMode() != mode && mode >= 0 && mode <= 4) {
      wxCommandEvent choose(wxEVT_MENU, kViewCommands[mode]);
      m_frame->ProcessWindowEvent(choose);
      Pump();
    }
    // The questions of free-form editing are answered by the test.
    if (CTextView* view = TextView(child))
      view->SetPrompter([this](const DocPrompt& p) {
        m_asked.push_back(p.text);
        return m_answer;
      });
    return child;
  }

  CTextView* TextView(CChildFrame* child) { return child ? dynamic_cast<CTextView*>(child->GetSecondView()) : nullptr; }

  // Types `typed` into the Find pane aimed at the view shown, presses Enter through the display
  // server and waits for the search to end.
  CSearchAll* SearchTheViewAsTyped(const std::string& typed) {
    CSearchAll* pane = m_frame->GetFindPane();
    EXPECT_TRUE(pane->SetTarget(kSearchContentView, nullptr, false));
    m_frame->Raise();
    pane->GetCombo()->SetFocus();
    for (int i = 0; i < 10; ++i) {
      Pump(1);
      wxMilliSleep(15);
    }
    wxUIActionSimulator sim;
    sim.Text(typed.c_str());
    sim.Char(WXK_RETURN);
    for (int i = 0; i < 3000 && (pane->GetCombo()->GetValue() != typed || pane->IsSearching() || pane->GetResults().empty()); ++i) {
      Pump(1);
      wxMilliSleep(15);
    }
    pane->FinishSearch();
    return pane;
  }

  // Replaces the first `from` in the view's text with `to`: the user's edit of a value.
  static void ReplaceFirst(CTextView* view, const std::string& from, const std::string& to) {
    const int at = view->FindText(0, view->GetLength(), from);
    ASSERT_GE(at, 0) << from;
    view->SetTargetStart(at);
    view->SetTargetEnd(at + static_cast<int>(from.size()));
    view->ReplaceTarget(to);
  }

  static std::string BegValue(CVeltraDoc* doc) {
    CEDITxn* txn = doc->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
    const CEDISeg* beg = txn->GetFirstSegment()->GetNext();
    return std::string(beg->GetSubComponentChecked(1, 0, 0, 0));
  }

  CMainFrame* m_frame = nullptr;
  std::string m_path;
  std::vector<std::string> m_asked;
  DocAnswer m_answer = DocAnswer::Yes;
};

TEST_F(TextViewTest, ShowsTheBytesAsTheyAreWithALineBreakOption) {
  const std::string bytes = Interchange('~', "S\xe9\0X"s);
  CTextView* view = TextView(Open(bytes, kViewText));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetTextBytes(), bytes);  // a NUL does not cut the text; nothing is added
  EXPECT_TRUE(view->GetReadOnly());
  view->ToggleLineBreaks();
  EXPECT_EQ(view->GetLineCount(), 8);  // seven segments, and the empty line after the last break
  EXPECT_EQ(view->GetStatusText(true), "Viewing text with line breaks after each segment");
  EXPECT_EQ(view->GetStatusText(false), "");
  Shot("text-view");
}

// A file cut inside its last segment (its IEA): the Text view shows the bytes and no line end
// after them, with line breaks or without. In free-form editing Ctrl+End and the rest of the
// control number with its terminator typed make the interchange whole: the value holds what was
// typed and nothing the view added, and the model writes the interchange as it should have been.
TEST_F(TextViewTest, ACutLastSegmentShowsNoLineEndAndTakesWhatIsTypedClean) {
  const std::string whole = Interchange('~');
  const std::string cut = whole.substr(0, whole.size() - 5);  // ... IEA*1*00000
  for (bool breaks : {false, true}) {
    SCOPED_TRACE(breaks ? "with line breaks" : "without");
    m_asked.clear();
    CChildFrame* child = Open(cut, kViewText);
    CTextView* view = TextView(child);
    ASSERT_NE(view, nullptr);
    if (view->HasLineBreaks() != breaks) view->ToggleLineBreaks();
    std::string shown;
    for (char c : cut) shown += breaks && c == '~' ? std::string("~\n") : std::string(1, c);
    EXPECT_EQ(view->GetTextBytes(), shown);
    view->OnFreeFormEdit();
    ASSERT_TRUE(view->IsFreeFormEditing());
    m_frame->Raise();
    // The keys given as the user gives them: a click in the text (Ctrl+End then goes to its end).
    ClickAt(view, view->PointFromPosition(0) + wxPoint(1, view->TextHeight(0) / 2));
    ASSERT_TRUE(WaitFor([&] { return view->HasFocus(); }));
    PressKey(WXK_END, wxMOD_CONTROL);
    TypeText("0001~");
    ASSERT_TRUE(WaitFor([&] { return view->GetTextBytes() == shown + "0001~"; })) << view->GetTextBytes();
    Shot(breaks ? "text-view-cut-typed-breaks" : "text-view-cut-typed");
    view->OnFreeFormEdit();
    EXPECT_FALSE(view->IsFreeFormEditing());
    EXPECT_TRUE(m_asked.empty()) << (m_asked.empty() ? "" : m_asked.front());
    CEDIEnv* env = child->GetDocument()->GetFile()->GetFirstEnvelope();
    ASSERT_NE(env, nullptr);
    EXPECT_FALSE(env->IsTrailerMissing());
    EXPECT_EQ(child->GetDocument()->WriteModel(), whole);
    CloseFrame(m_frame);
    m_frame = nullptr;
  }
}

TEST_F(TextViewTest, FreeFormEditReparsesAndKeepsTheRealTerminator) {
  // A terminator that cannot print shows as its code; the edit writes the byte back.
  const char t = '\x1c';
  CChildFrame* child = Open(Interchange(t), kViewText);
  CTextView* view = TextView(child);
  ASSERT_NE(view, nullptr);
  if (!view->HasLineBreaks()) view->ToggleLineBreaks();
  ASSERT_NE(view->GetTextBytes().find("ST*850*0001<0x1c>\n"), std::string::npos);
  view->OnFreeFormEdit();
  ASSERT_TRUE(view->IsFreeFormEditing());
  EXPECT_FALSE(view->GetReadOnly());
  CVeltraDoc* doc = child->GetDocument();
  EXPECT_TRUE(doc->IsModified());
  // The user changes a value.
  ASSERT_NO_FATAL_FAILURE(ReplaceFirst(view, "BEG*00*SA", "BEG*00*XY"));
  view->OnFreeFormEdit();
  EXPECT_FALSE(view->IsFreeFormEditing());
  EXPECT_TRUE(m_asked.empty()) << (m_asked.empty() ? "" : m_asked.front());
  EXPECT_EQ(BegValue(doc), "XY");
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(doc->IsRefreshNeeded());
  EXPECT_EQ(doc->GetPathName(), m_path);
  // The model written back is the edited interchange, byte for byte.
  EXPECT_EQ(doc->WriteModel(), Interchange(t, "XY"));
  EXPECT_EQ(view->GetTextBytes().find("<0x1c>\n<0x1c>"), std::string::npos);
}

TEST_F(TextViewTest, MainMenuFreeFormEditSwitchesToTheTextViewAndBack) {
  CChildFrame* child = Open(Interchange('~'), kViewHex);
  ASSERT_EQ(TextView(child), nullptr);
  wxCommandEvent freeForm(wxEVT_MENU, ID_FREE_FORM_EDIT);
  m_frame->ProcessWindowEvent(freeForm);
  Pump();
  CTextView* view = TextView(child);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(child->GetDocument()->GetViewMode(), kViewText);
  EXPECT_EQ(m_frame->GetViewComboMode(), kViewText);
  EXPECT_TRUE(view->IsFreeFormEditing());
  m_frame->DoMenuUpdates();
  EXPECT_TRUE(m_frame->GetMenuBar()->IsChecked(ID_FREE_FORM_EDIT));
  // The user changes a value; the command again ends the editing and parses the text.
  ASSERT_NO_FATAL_FAILURE(ReplaceFirst(view, "BEG*00*SA", "BEG*00*ZZ"));
  m_frame->ProcessWindowEvent(freeForm);
  Pump();
  EXPECT_FALSE(view->IsFreeFormEditing());
  EXPECT_EQ(BegValue(child->GetDocument()), "ZZ");
  m_frame->DoMenuUpdates();
  EXPECT_FALSE(m_frame->GetMenuBar()->IsChecked(ID_FREE_FORM_EDIT));
}

TEST_F(TextViewTest, EditCopyCopiesTheSelectedText) {
  CChildFrame* child = Open(Interchange('~'), kViewText);
  CTextView* view = TextView(child);
  ASSERT_NE(view, nullptr);
  // The menu's Edit > Copy goes to the view that holds the focus, as where the user selects.
  view->SetFocus();
  Pump();
  view->SetSelection(0, 0);
  m_frame->DoMenuUpdates();
  EXPECT_FALSE(m_frame->GetMenuBar()->IsEnabled(ID_EDIT_COPY));
  const int at = view->FindText(0, view->GetLength(), "ST*850");
  ASSERT_GE(at, 0);
  view->SetSelection(at, at + 6);
  m_frame->DoMenuUpdates();
  EXPECT_TRUE(m_frame->GetMenuBar()->IsEnabled(ID_EDIT_COPY));
  CopyTextToClipboard("before");
  wxCommandEvent copy(wxEVT_MENU, ID_EDIT_COPY);
  m_frame->ProcessWindowEvent(copy);
  std::string pasted;
  ASSERT_TRUE(PasteTextFromClipboard(pasted));
  EXPECT_EQ(pasted, "ST*850");
}

TEST_F(TextViewTest, ParseErrorsLetTheUserKeepEditingOrGoBack) {
  CChildFrame* child = Open(Interchange('~'), kViewText);
  CTextView* view = TextView(child);
  ASSERT_NE(view, nullptr);
  CVeltraDoc* doc = child->GetDocument();
  view->OnFreeFormEdit();
  // Text that is no EDI after the interchange: the parse reports it.
  const int at = view->FindText(0, view->GetLength(), "IEA*1*000000001~");
  ASSERT_GE(at, 0);
  view->InsertText(at + 16, "\nHELLO WORLD\n");
  const std::string edited = view->GetTextBytes();

  m_answer = DocAnswer::Yes;  // keep editing: the text stays
  view->OnFreeFormEdit();
  ASSERT_EQ(m_asked.size(), 1u);
  EXPECT_NE(m_asked[0].find("There are parsing errors found in the altered text."), std::string::npos);
  EXPECT_TRUE(view->IsFreeFormEditing());
  EXPECT_EQ(view->GetTextBytes(), edited);

  m_answer = DocAnswer::Cancel;  // back to the text as it was when editing began
  view->OnFreeFormEdit();
  EXPECT_FALSE(view->IsFreeFormEditing());
  EXPECT_EQ(view->GetTextBytes(), Interchange('~'));
  EXPECT_EQ(doc->GetPathName(), m_path);
}

TEST_F(TextViewTest, UnsavedDocumentCannotBeEditedFreely) {
  CChildFrame* child = Open(Interchange('~'), kViewText);
  CTextView* view = TextView(child);
  ASSERT_NE(view, nullptr);
  child->GetDocument()->SetPathName("");
  view->OnFreeFormEdit();
  EXPECT_FALSE(view->IsFreeFormEditing());
  ASSERT_EQ(m_asked.size(), 1u);
  EXPECT_EQ(m_asked[0], "This EDI document is not saved yet. Save it before using free-form editing.");
}

TEST_F(TextViewTest, HexViewShowsTheDumpBesideTheCharacters) {
  const std::string bytes = Interchange('~');
  CChildFrame* child = Open(bytes, kViewHex);
  auto* view = child ? dynamic_cast<CHexView*>(child->GetSecondView()) : nullptr;
  ASSERT_NE(view, nullptr);
  const int n = view->GetBytesPerLine();
  EXPECT_GE(n, kHexMinBytesPerLine);
  wxStyledTextCtrl* code = view->GetCodePane();
  const std::string shown(code->GetCharacterPointer(), static_cast<std::size_t>(code->GetLength()));
  EXPECT_EQ(shown, MakeHexCodeText(bytes, n));
  EXPECT_EQ(view->GetCharPane()->GetLineCount(), code->GetLineCount());
  // Selecting the hex codes of bytes 3 to 5 selects those bytes in the character pane.
  const CHexPaneMap map(bytes.size(), n);
  code->SetSelection(static_cast<int>(map.CodePosOfByte(3)), static_cast<int>(map.CodePosOfByte(5) + 2));
  // The panes follow each other when the control reports the change (at its next paint).
  for (int i = 0; i < 1000 && view->GetCharPane()->GetSelectionEmpty(); ++i) {
    code->Refresh();
    Pump(1);
    wxMilliSleep(10);
  }
  EXPECT_EQ(view->GetCharPane()->GetSelectedText(), wxString(bytes.substr(3, 3)));
  Shot("hex-view");
}

TEST_F(TextViewTest, FindInTheHexViewSearchesTheCharacters) {
  const std::string bytes = Interchange('~', "PO77");
  CChildFrame* child = Open(bytes, kViewHex);
  auto* view = child ? dynamic_cast<CHexView*>(child->GetSecondView()) : nullptr;
  ASSERT_NE(view, nullptr);
  // Typed as the user types it: text seen in the character pane, then Enter.
  CSearchAll* pane = SearchTheViewAsTyped("po77");
  ASSERT_EQ(pane->GetCombo()->GetValue(), "po77");
  ASSERT_FALSE(pane->GetResults().empty());
  const SearchResultRow& hit = pane->GetResults()[0];
  ASSERT_EQ(hit.cells.size(), 2u);
  EXPECT_NE(hit.cells[1].find("PO77"), std::string::npos) << hit.cells[1];
  pane->SelectResult(0);
  Pump();
  EXPECT_NE(view->GetCharPane()->GetSelectedText().Find("PO77"), wxNOT_FOUND);
  Shot("hex-view-find");
}

// A text that the dump splits over two lines is found as typed, the result gives its position
// in the file, and showing the result selects its bytes in the character pane across the line
// end.
TEST_F(TextViewTest, FindInTheHexViewMatchesAcrossLinesAtTheFilePosition) {
  const std::string run = "PO77ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string bytes = Interchange('~', run);
  CChildFrame* child = Open(bytes, kViewHex);
  auto* view = child ? dynamic_cast<CHexView*>(child->GetSecondView()) : nullptr;
  ASSERT_NE(view, nullptr);
  const std::size_t n = static_cast<std::size_t>(view->GetBytesPerLine());
  ASSERT_LT(n, run.size() - 6);
  // Six characters of the run, three at the end of one dump line and three at the start of the next.
  std::size_t at = bytes.find(run);
  while (at % n != n - 3) ++at;
  const std::string wanted = bytes.substr(at, 6);
  std::string typed = wanted;
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  CSearchAll* pane = SearchTheViewAsTyped(typed);
  ASSERT_EQ(pane->GetCombo()->GetValue(), typed);
  ASSERT_EQ(pane->GetResults().size(), 1u);
  const SearchResultRow& hit = pane->GetResults()[0];
  ASSERT_EQ(hit.cells.size(), 2u);
  EXPECT_EQ(hit.cells[0], std::to_string(at));
  EXPECT_EQ(hit.data, static_cast<std::intptr_t>(at));
  pane->SelectResult(0);
  Pump();
  std::string selected = view->GetCharPane()->GetSelectedText().ToStdString();
  EXPECT_EQ(selected, wanted.substr(0, 3) + "\n " + wanted.substr(3)) << selected;
  Shot("hex-view-find-across-lines");
}

}  // namespace
}  // namespace tarn::ui::test
