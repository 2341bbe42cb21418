"""scripts/check-view-frame on small source trees: which lines reach around the view seam."""
import unittest

from source_check_harness import check_line_cases, load_script

check_view_frame = load_script("check-view-frame")


class CheckViewFrameTest(unittest.TestCase):
    # (file, a line of it, broken?)
    CASES = [
        ("app/ui/main_frame.cpp", "CMainFrame* g_main_frame = nullptr;", True),
        ("app/ui/child_frame.cpp", "  if (CMainFrame* frame = GetMainFrame()) frame->ShowErrorsPane();", True),
        ("app/ui/main_frame.h", "CMainFrame* GetMainFrame ();", True),
        ("views/ui/edi_list_view.cpp", "if (auto* frame = dynamic_cast<IViewFrame*>(w)) return frame;", True),
        ("app/ui/child_frame.cpp", "CreateSecondView(this, doc, mode, dynamic_cast<ui::IViewFrame *>(GetParent()));", True),
        ("views/ui/x.cpp", "auto* f = static_cast<const IViewFrame*>(p);", True),
        ("app/ui/tests/x_test.cpp", "EXPECT_EQ(GetMainFrame(), frame);", True),
        ("views/ui/edi_list_view.cpp", "IViewFrame* frame = m_frame;", False),
        ("app/ui/child_frame.cpp", "  if (main_) main_->ShowErrorsPane();", False),
        ("app/ui/x.cpp", "// g_main_frame is gone: the frame is handed down", False),
        ("app/ui/x.cpp", "auto* view = dynamic_cast<CContentView*>(GetPane(1));", False),
        ("app/ui/main_frame.cpp", "if (auto* b = dynamic_cast<CBrowserView*>(child->GetSecondView())) {", True),
        ("app/ui/window_commands.cpp", "const auto* list = dynamic_cast<const CEDIListView *>(view);", True),
        ("app/ui/main_frame.cpp", "if (dynamic_cast<const ui::CEDITreeView*>(window)) return 1;", True),
        ("app/x.cpp", "auto* text = static_cast<CTextView*>(view);", True),
        ("app/ui/main_frame.cpp", "if (auto* page = dynamic_cast<CStartupView*>(tabs_->GetPage(i))) return page;", False),
        ("app/ui/main_frame.cpp", "return dynamic_cast<CChildFrame*>(tabs_->GetPage(index));", False),
        ("app/ui/x.cpp", "// never dynamic_cast<CTextView*>: the verbs ask the view", False),
        ("app/ui/tests/x_test.cpp", "auto* list = dynamic_cast<CEDIListView*>(child->GetSecondView());", False),
        ("views/ui/edi_list_edit.cpp", "auto* tree = dynamic_cast<CEDITreeView*>(window);", False),
    ]

    def test_cases(self):
        check_line_cases(self, check_view_frame.check_file, self.CASES)


if __name__ == "__main__":
    unittest.main()
