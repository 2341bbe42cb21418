"""scripts/check-globals: how symbols are named and how the list is compared."""
import os
import tempfile
import unittest

from source_check_harness import load_script

check_globals = load_script("check-globals")


class StripParametersTest(unittest.TestCase):
    CASES = [
        ("(anonymous namespace)::g_quiet", "{anonymous}::g_quiet"),
        ("tarn::DataLicences(std::__cxx11::basic_string<char, std::char_traits<char> > const&)::kCredit",
         "tarn::DataLicences()::kCredit"),
        ("CEDIGrp::GetHeaderKeys[abi:cxx11](int)::gs", "CEDIGrp::GetHeaderKeys()::gs"),
        ("CTallvexMacroStore::GetMacros[abi:cxx11]() const::kNone", "CTallvexMacroStore::GetMacros()::kNone"),
        ("f(std::pair<int, (anonymous namespace)::X>)::t", "f()::t"),
        ("CEDISeg::s_tagNames", "CEDISeg::s_tagNames"),
    ]

    def test_cases(self):
        for raw, named in self.CASES:
            with self.subTest(raw=raw):
                self.assertEqual(check_globals.strip_parameters(raw), named)

    def test_compiler_records_are_left_out(self):
        for name in ["guard variable for f()::x", "__tls_guard", "__odr_asan_gen_x", "std::__ioinit",
                     "DW.ref.__gxx_personality_v0", "_GLOBAL__sub_I_x",
                     "tarn::ui::CMainFrame::sm_eventTable", "tarn::ui::CMainFrame::sm_eventHashTable",
                     "tarn::ui::CMainFrame::sm_eventTableEntries", "tarn::ui::CAboutDialog::ms_classInfo"]:
            self.assertTrue(check_globals.IGNORED.match(name), name)
        for name in ["g_quiet", "tarn::{anonymous}::g_clipboard", "CEDISeg::s_tagNames",
                     "tarn::ui::{anonymous}::sm_eventTableCopy"]:
            self.assertFalse(check_globals.IGNORED.match(name), name)


class DocumentedSymbolsTest(unittest.TestCase):
    def write(self, text):
        f = tempfile.NamedTemporaryFile("w", suffix=".md", delete=False)
        f.write(text)
        f.close()
        self.addCleanup(os.unlink, f.name)
        return f.name

    def test_reads_only_the_fenced_lists_of_its_section_under_their_library(self):
        doc = self.write("# Globals\n\n```\nquiet.cpp not_this\n```\n\n## Mutable symbols\n\ntext\n\n"
                         "### tarn_common\n\n```\nquiet.cpp tarn::{anonymous}::g_quiet\n```\n\n"
                         "### `tarn_model`\n\n```\nedi_seg.cpp  CEDISeg::s_tagNames\n```\n\n"
                         "## Later\n```\nx.cpp nor_this\n```\n")
        self.assertEqual(check_globals.documented_symbols(doc),
                         {"tarn_common: quiet.cpp tarn::{anonymous}::g_quiet",
                          "tarn_model: edi_seg.cpp CEDISeg::s_tagNames"})

    def test_a_symbol_under_another_library_is_not_the_one_held(self):
        # A static that moves to another library changes its name in the comparison: the list
        # must move it too.
        doc = self.write("## Mutable symbols\n\n### tarn_dict\n\n```\nedi_seg.cpp CEDISeg::s_tagNames\n```\n")
        listed = check_globals.documented_symbols(doc)
        self.assertNotIn("tarn_model: edi_seg.cpp CEDISeg::s_tagNames", listed)
        self.assertIn("tarn_dict: edi_seg.cpp CEDISeg::s_tagNames", listed)

    def test_a_symbol_before_any_library_heading_matches_no_library(self):
        doc = self.write("## Mutable symbols\n\n```\nedi_seg.cpp CEDISeg::s_tagNames\n```\n")
        self.assertEqual(check_globals.documented_symbols(doc), {"(no library): edi_seg.cpp CEDISeg::s_tagNames"})

    def test_a_document_without_the_list_fails(self):
        doc = self.write("# Globals\n\nnothing listed\n")
        with self.assertRaises(SystemExit):
            check_globals.documented_symbols(doc)


if __name__ == "__main__":
    unittest.main()
