"""scripts/check-includes on small source trees: which includes break the layers."""
import unittest

from source_check_harness import check_line_cases, load_script

check_includes = load_script("check-includes")


class CheckIncludesTest(unittest.TestCase):
    # (file, its include line, broken?)
    CASES = [
        ("engine/edi_file.cpp", '#include "common/file_util.h"', False),
        ("engine/edi_file.cpp", '#include "dictionary/edi_dictionary.h"', True),
        ("engine/edi_file.cpp", '#include "dictionary/edi_dictionary_manager.h"', True),
        ("engine/edi_seg.cpp", '#include "dictionary/edi_dictionary.h"', True),
        ("engine/edi_txn.cpp", '#include "dictionary/edi_bound_definitions.h"', True),
        ("engine/edi_seg.cpp", '#include "engine/edi_definition.h"', False),
        ("engine/edi_seg.cpp", '#include "dictionary/edi_validate_context.h"', True),
        ("engine/edi_grp.cpp", '#include "dictionary/partner_services.h"', True),
        ("dictionary/edi_dictionary.cpp", '#include "engine/edi_seg.h"', False),
        ("engine/edi_file.cpp", '#include "document/veltra_doc.h"', True),
        ("common/registry.cpp", '#include "engine/edi_file.h"', True),
        ("dictionary/edi_dictionary_manager.cpp", '#include "dictionary/partner_services.h"', False),
        ("net/partner_database.h", '#include "dictionary/partner_services.h"', False),
        ("dictionary/edi_dictionary_manager.cpp", '#include "net/partner_database.h"', True),
        ("dictionary/x.cpp", '#include "net/odbc.h"', True),
        ("render/script_host.cpp", '#include "document/batch_log.h"', True),
        ("macros/macro_store.cpp", '#include "document/edi_nodes.h"', True),
        ("document/veltra_doc.cpp", '#include "render/script_host.h"', False),
        ("document/veltra_doc.cpp", "#include <wx/string.h>", True),
        ("app/ui/main_frame.cpp", "#include <wx/frame.h>", False),
        ("document/veltra_doc.cpp", '#include "app/ui/main_frame.h"', True),
        ("views/ui/edi_tree_view.cpp", '#include "app/ui/main_frame.h"', True),
        ("views/ui/edi_list_edit.cpp", '#include "app/ui/window_commands.h"', True),
        ("tools/ui/search_all.cpp", '#include "app/ui/commands.h"', True),
        ("views/ui/edi_tree_view.cpp", '#include "common/ui/wx_text.h"', False),
        ("views/ui/edi_tree_view.cpp", '#include "tools/ui/validation_dialogs.h"', False),
        ("views/ui/edi_tree_view.cpp", '#include "document/command_ids.h"', False),
        ("app/ui/main_frame.cpp", '#include "views/ui/edi_tree_view.h"', False),
        ("views/ui/tests/tree_test.cpp", '#include "app/ui/main_frame.h"', False),
        ("app/cli/main.cpp", '#include "app/ui/run_interactive.h"', False),
        ("dictionary/tests/ack_test.cpp", '#include "document/veltra_doc.h"', False),
        ("views/tests/nodes_test.cpp", '#include "app/ui/tests/model_fixture.h"', False),
        ("engine/tests/x_test.cpp", '#include "app/ui/main_frame.h"', True),
        # The folders' order: document < tools < views < app, window code included.
        ("document/veltra_doc.cpp", '#include "tools/split.h"', True),
        ("document/veltra_doc.cpp", '#include "app/veltra_app.h"', True),
        ("document/acknowledgement.cpp", '#include "document/doc_util.h"', False),
        ("tools/report.cpp", '#include "document/safe_save.h"', False),
        ("tools/search.cpp", '#include "views/xml_page.h"', True),
        ("views/page_links.cpp", '#include "app/veltra_app.h"', True),
        ("views/tree_commands.cpp", '#include "tools/control_numbers.h"', False),
        ("app/veltra_app.cpp", '#include "tools/split.h"', False),
        ("views/ui/edi_tree_view.cpp", '#include "app/veltra_app.h"', True),
        ("tools/ui/split_dialog.cpp", '#include "views/ui/edi_tree_view.h"', True),
        ("tools/ui/split_dialog.cpp", '#include "views/segment_undo.h"', True),
        ("net/ui/server_dialog.cpp", '#include "document/settings.h"', True),
        # The named include against the order, and only from its own file.
        ("tools/ui/search_all.cpp", '#include "views/ui/content_view.h"', False),
        ("tools/ui/window_search.cpp", '#include "views/ui/content_view.h"', True),
    ]

    def test_cases(self):
        check_line_cases(self, check_includes.check_file, self.CASES)


if __name__ == "__main__":
    unittest.main()
