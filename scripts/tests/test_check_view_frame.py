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
    ]

    def test_cases(self):
        check_line_cases(self, check_view_frame.check_file, self.CASES)


if __name__ == "__main__":
    unittest.main()
