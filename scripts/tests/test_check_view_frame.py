"""scripts/check-view-frame on small source trees: which lines reach around the view seam."""
import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
_loader = importlib.machinery.SourceFileLoader("check_view_frame", os.path.join(HERE, "..", "check-view-frame"))
_spec = importlib.util.spec_from_loader("check_view_frame", _loader)
check_view_frame = importlib.util.module_from_spec(_spec)
_loader.exec_module(check_view_frame)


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
        for rel, line, broken in self.CASES:
            with self.subTest(file=rel, line=line), tempfile.TemporaryDirectory() as root:
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path))
                with open(path, "w") as f:
                    f.write("// a file\n" + line + "\n")
                problems = check_view_frame.check_file(root, rel)
                self.assertEqual(bool(problems), broken, problems)
                if broken:
                    self.assertTrue(problems[0].startswith(rel + ":2: "), problems[0])


if __name__ == "__main__":
    unittest.main()
