// Damaged files opened the way the user opens them: a real 270 that lacks only its GE and IEA,
// and an ORDRSP without its UNZ. The open-time summary names the envelope cut off, and then the
// window shows what the file holds: the tree has the interchange with its group and
// transaction, the Errors pane lists the missing trailers and the file's own finding, and
// Ctrl+S writes the bytes back as they were read.
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ui/child_frame.h"
#include "app/ui/edi_document.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "common/ui/our_tree.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/tests/samples_util.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

class DamagedFileWindowTest : public DocumentWindowTest {};

// The sample's lines without those that begin with one of the tags.
std::string WithoutLines(const std::string& text, std::initializer_list<const char*> tags) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    bool drop = false;
    for (const char* tag : tags) drop = drop || line.rfind(tag, 0) == 0;
    if (!drop) out += line + "\n";
  }
  return out;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The tree's item texts in order, one per line, indented by depth.
std::string TreeText(const COurTree& tree) {
  std::string out;
  const wxTreeItemId root = tree.GetRootItem();
  if (!root.IsOk()) return out;
  for (wxTreeItemId i = tree.GetNextItemInOrder(root); i.IsOk(); i = tree.GetNextItemInOrder(i))
    out += std::string(2 * tree.GetDepth(i), ' ') + tree.GetItemText(i).ToStdString() + "\n";
  return out;
}

TEST_F(DamagedFileWindowTest, FilesLackingTheirTrailersOpenWithWhatTheyHold) {
  const std::filesystem::path dir = samples::Dir();
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << "no samples folder " << dir;
  const std::string x270 = WithoutLines(samples::ReadBytes(dir / "x12/imsweb__x270.txt"), {"GE*", "IEA*"});
  std::string x270Saved = x270;  // the stale SE count of the sample is corrected on a save
  x270Saved.replace(x270Saved.find("SE*15*0000121~"), 14, "SE*14*000121~");
  const std::string ordrsp = WithoutLines(samples::ReadBytes(dir / "edifact/edireader__ORDERS-D01B-UNOC.edi"), {"UNZ+"});
  const struct {
    const char* name;
    std::string bytes;
    std::string tree;  // the first lines of the tree
    std::vector<std::string> listed;  // lines of the Errors pane
    std::string saved;
  } cases[] = {
      {"x270-no-trailers.edi", x270,
       "ZZ/ABCDEFGHIJKLMNO->ZZ/123456789012345, Ctrl=000003438\n  EMEDNYBAT->XDZ, Ctrl=14420\n    270 Ctrl=000121\n",
       {"An envelope could not be completely parsed and cannot be used. Position:1, ICN:000003438.",
        "The envelope is not complete; missing a trailer.", "The group is not complete; missing a trailer."},
       x270Saved},
      {"ordrsp-no-unz.edi", ordrsp, "",
       {"An envelope could not be completely parsed and cannot be used. Position:1, ICN:000001.",
        "The envelope is not complete; missing a trailer."},
       ordrsp},
  };
  ShowFrame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loud loud;
    Answers boxes(AgreeTo);
    CChildFrame* child = OpenFile(c.name, c.bytes);
    ASSERT_NE(child, nullptr) << "the file did not open";
    // The summary at open time, and no "No EDI envelopes" box after it.
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_NE(boxes.messages[0].ToStdString().find(c.listed[0]), std::string::npos) << boxes.messages[0];

    CEDIFile* file = child->GetDocument()->GetFile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetEnvelopeCount(), 1);
    EXPECT_TRUE(file->GetFirstEnvelope()->IsTrailerMissing());
    const std::string tree = TreeText(*child->GetTreeView());
    EXPECT_EQ(tree.rfind(c.tree, 0), 0u) << tree;
    EXPECT_NE(tree, "");

    CEDIParseErrors* pane = frame_->GetErrorsPane();
    EXPECT_TRUE(frame_->GetAuiManager().GetPane(pane).IsShown());
    const std::string listed = pane->GetClipboardText();
    for (const std::string& line : c.listed) EXPECT_NE(listed.find(line), std::string::npos) << line << "\n" << listed;

    // Ctrl+S, as the user saves: the file keeps its bytes (no trailer is made up).
    // The file on the disk is replaced first, so that only a save brings its bytes back.
    const std::string path = WriteFile(c.name, "replaced");
    child->GetTreeView()->SetFocus();
    Pump();
    wxUIActionSimulator sim;
    sim.Char('s', wxMOD_CONTROL);
    std::string saved;
    for (int i = 0; i < 3000 && (saved = ReadBytes(path)) == "replaced"; ++i) {
      Pump(1);
      wxMilliSleep(10);
    }
    EXPECT_TRUE(saved == c.saved) << "saved " << saved.size() << " bytes, expected " << c.saved.size();
    Shot(std::string("damaged-") + c.name);
  }
}

}  // namespace
}  // namespace tarn::ui::test
