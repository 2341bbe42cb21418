#pragma once
// Window tests of the Edit view and the Find pane: a main frame that opens EDI text in the
// Edit view at the transaction level. The text is parsed without dictionaries, so messages a
// test puts on the model stay as they are.
#include <memory>
#include <string>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "common/registry.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "views/ui/edi_list_view.h"

namespace tarn::ui::test {

class EditViewTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    WriteProfileInt("View", "DefaultView", 1);
    WriteProfileInt("View", "DefaultLevel", 3);
  }
  void TearDown() override {
    if (m_frame) CloseFrame(m_frame);
    GuiTest::TearDown();
  }

  // Opens the text as a document of the frame (made on first use).
  CChildFrame* OpenText(const std::string& text) {
    if (!m_frame) {
      m_frame = new CMainFrame(nullptr);
      m_frame->SetSize(1100, 760);
      m_frame->Show();
      Pump();
    }
    const std::string path = WriteFile("orders.edi", text);
    auto file = std::make_unique<CEDIFile>();
    EXPECT_EQ(file->ParseFile(path), EDIParseResult::kParsed);
    auto doc = std::make_unique<CVeltraDoc>(nullptr);
    doc->SetPathName(path);
    doc->SetFile(std::move(file));
    CChildFrame* child = m_frame->OpenDocument(std::move(doc));
    Pump();
    return child;
  }

  static CEDIListView* List(CChildFrame* child) {
    return dynamic_cast<CEDIListView*>(child->GetSecondView());
  }
  static CEDITxn* FirstTxn(CChildFrame* child) {
    return child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  }

  CMainFrame* m_frame = nullptr;
};

}  // namespace tarn::ui::test
