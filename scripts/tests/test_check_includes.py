"""scripts/check-includes on small source trees: which includes break the layers."""
import os
import tempfile
import unittest

from source_check_harness import check_line_cases, load_script

check_includes = load_script("check-includes")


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
        check_line_cases(self, check_includes.check_file, self.CASES)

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
