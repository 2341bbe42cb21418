"""scripts/check-includes on small source trees: which includes break the layers."""
import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
_loader = importlib.machinery.SourceFileLoader("check_includes", os.path.join(HERE, "..", "check-includes"))
_spec = importlib.util.spec_from_loader("check_includes", _loader)
check_includes = importlib.util.module_from_spec(_spec)
_loader.exec_module(check_includes)


class CheckIncludesTest(unittest.TestCase):
    # (file, its include line, broken?)
    CASES = [
        ("engine/edi_file.cpp", '#include "common/file_util.h"', False),
        ("engine/edi_file.cpp", '#include "dictionary/edi_dictionary.h"', True),
        ("engine/edi_file.cpp", '#include "dictionary/edi_dictionary_manager.h"', True),
        ("engine/edi_seg.cpp", '#include "dictionary/edi_dictionary.h"', False),  # still left
        ("engine/edi_seg.cpp", '#include "dictionary/edi_validate_context.h"', True),
        ("engine/edi_grp.cpp", '#include "net/partner_services.h"', True),
        ("dictionary/edi_dictionary.cpp", '#include "engine/edi_seg.h"', False),
        ("engine/edi_file.cpp", '#include "app/veltra_doc.h"', True),
        ("common/registry.cpp", '#include "engine/edi_file.h"', True),
        ("dictionary/edi_grp.cpp", '#include "net/partner_services.h"', False),
        ("dictionary/x.cpp", '#include "net/odbc.h"', True),
        ("render/script_host.cpp", '#include "app/batch_log.h"', True),
        ("macros/macro_store.cpp", '#include "views/edi_nodes.h"', True),
        ("app/veltra_doc.cpp", '#include "render/script_host.h"', False),
        ("app/veltra_doc.cpp", "#include <wx/string.h>", True),
        ("app/ui/main_frame.cpp", "#include <wx/frame.h>", False),
        ("app/veltra_doc.cpp", '#include "app/ui/main_frame.h"', True),
        ("views/ui/edi_tree_view.cpp", '#include "app/ui/main_frame.h"', False),
        ("app/cli/main.cpp", '#include "app/ui/run_interactive.h"', False),
        ("dictionary/tests/ack_test.cpp", '#include "app/veltra_doc.h"', False),
        ("views/tests/nodes_test.cpp", '#include "app/ui/tests/model_fixture.h"', False),
        ("engine/tests/x_test.cpp", '#include "app/ui/main_frame.h"', True),
    ]

    def test_cases(self):
        for rel, line, broken in self.CASES:
            with self.subTest(file=rel, include=line), tempfile.TemporaryDirectory() as root:
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path))
                with open(path, "w") as f:
                    f.write("// a file\n" + line + "\n")
                problems = check_includes.check_file(root, rel)
                self.assertEqual(bool(problems), broken, problems)
                if broken:
                    self.assertTrue(problems[0].startswith(rel + ":2: "), problems[0])

    def test_left_up_only_shrinks(self):
        # A tree where every engine file has dropped its dictionary includes: each entry still
        # listed is reported, so the list cannot keep what is gone.
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "engine"))
            for rel, _ in check_includes.LEFT_UP:
                with open(os.path.join(root, rel), "w") as f:
                    f.write('#include "engine/edi_seg.h"\n')
            problems = check_includes.check_tree(root)
            self.assertEqual(len(problems), len(check_includes.LEFT_UP), problems)
            self.assertTrue(all("take it off LEFT_UP" in p for p in problems), problems)
            # The same files with their includes back pass.
            for rel, name in check_includes.LEFT_UP:
                with open(os.path.join(root, rel), "a") as f:
                    f.write(f'#include "{name}"\n')
            self.assertEqual(check_includes.check_tree(root), [])


if __name__ == "__main__":
    unittest.main()
