"""scripts/check-settings on small source trees: which profile reads and rows break the table."""
import os
import tempfile
import unittest

from source_check_harness import check_line_cases, load_script, write

HERE = os.path.dirname(os.path.abspath(__file__))
check_settings = load_script("check-settings")


class CheckFileTest(unittest.TestCase):
    # (file, a line of it, broken?)
    CASES = [
        ("views/tree_commands.cpp", 'int s = GetProfileInt("EDI", "DefaultStandard", 1);', True),
        ("macros/options.cpp", 'return tarn::GetProfileString("View", key, "");', True),
        ("app/ui/main_frame.cpp", '  WriteProfileString("Recent File List", entry.c_str(), nullptr);', True),
        ("app/x.cpp", "WriteProfileInt (section, key, 1);", True),
        ("app/x.cpp", 'GetProfileBinary("View", "Bar", bytes);', True),
        ("app/x.cpp", "int s = ReadNumber(setting::kDefaultStandard);", False),
        ("app/x.cpp", '// reads GetProfileInt("EDI", "X", 0) no more', False),
        ("net/oskan_connect.cpp", 'settings.GetProfileString("Data", "RepositoryMode");', False),
        ("net/x.cpp", 'server->GetProfileString("Data", "Repository");', False),
        ("net/x.cpp", "std::string COskanThing::GetProfileString(std::string_view s) const {", False),
        ("common/registry.cpp", "int GetProfileInt(const char* section, const char* entry, int def) {", False),
        ("common/settings_table.cpp", "return GetProfileInt(s.section, s.key, s.defaultNumber);", False),
        ("app/tests/x_test.cpp", 'WriteProfileInt("EDI", "DefaultStandard", 2);', False),
        # Registry values: through their rows, outside the store and the files listed with a reason.
        ("net/oskan_server.cpp", 'ReadRegistryValue(HKEY_CURRENT_USER, kSetupKey, "Server", v, e);', True),
        ("net/oskan_server.cpp", 'SetRegistry(root, key, name, std::string(text), error);', True),
        ("engine/edi_database.cpp", "if (tarn::ReadRegistryPathValue(kValue, folder)) {", True),
        ("net/oskan_server.cpp", "WriteRegistrySetting(registry_setting::kServerList, list);", False),
        ("net/oskan_server.cpp", "return ReadProfileString(path, section, key, \"\");", False),
        ("common/registry.cpp", "bool SetRegistry(HKEY root, std::string_view subkey) {", False),
        ("common/settings_table.cpp", "return SetRegistry(RootOf(row.root), row.key, row.name, value, error);", False),
        ("app/data_paths.cpp", 'SetRegistry(HKEY_LOCAL_MACHINE, kSetupKey, "GlobalDataPath", p, error);', True),
        ("common/control_logic.cpp", "QueryRegistryDword(root, key, name, value, error);", True),
        ("app/data_paths.cpp", "WriteRegistrySetting(registry_setting::kGlobalDataPath, p);", False),
        ("net/x.cpp", "bool ok = store.SetRegistry(a, b);", False),
        ("net/tests/x_test.cpp", 'SetRegistry(HKEY_CURRENT_USER, kSetupKey, "Server", "a", error);', False),
        # Values below the application's own key, and writes to a key opened by hand.
        ("tools/report.cpp", 'ReadAppRegistryDword(reg::HKEY_CURRENT_USER, kSettingsKey, kEnvFlagsValue, 7);', True),
        ("common/ui/control_bar.cpp", 'WriteAppRegistryString(HKEY_CURRENT_USER, own, "Visibility", v);', True),
        ("tools/control_numbers.cpp", "return ReadAppRegistryValues(ControlNrsRoot(), kControlNrsKey);", True),
        ("tools/control_numbers.cpp", "return OpenAppRegistrySubKey(kControlNrsKey, root, reg::KEY_WRITE);", True),
        ("tools/control_numbers.cpp", "if (WriteRegistryString(key.key, name, data) != 0) return {};", True),
        ("tools/control_numbers.cpp", "const long rc = reg::DeleteValue(key.key, name);", True),
        ("tools/search.cpp", "data = FindRegistryString(key, name, \"\");", True),
        ("tools/report.cpp", "o.envFlags = ReadAppKeyNumber(AppKeyRow(app_key_setting::kReportEnvFlags), 7);", False),
        ("tools/control_numbers.cpp", "return lock.IsLocked() && RemoveAppKeyValue(PartnerEntry(root, name));", False),
        ("common/settings_table.cpp", "const long rc = reg::DeleteValue(key, value.name);", False),
    ]

    def test_cases(self):
        check_line_cases(self, check_settings.check_file, self.CASES)


class CheckTableTest(unittest.TestCase):
    HEADER = ('inline constexpr Setting kA{"View", "A", K::Flag, 0, "", P::None};\n'
              'inline constexpr Setting kB{"EDI", "B", K::Number, 1, "", P::Edi};\n')

    def problems(self, header, table):
        with tempfile.TemporaryDirectory() as root:
            write(root, check_settings.HEADER, header)
            write(root, check_settings.TABLE, table)
            return check_settings.check_table(root)

    def test_every_row_listed_once(self):
        self.assertEqual(self.problems(self.HEADER, "{&kA, &kB}"), [])

    def test_a_row_missing_from_the_table(self):
        problems = self.problems(self.HEADER, "{&kA}")
        self.assertEqual(len(problems), 1)
        self.assertIn("kB is listed 0 times", problems[0])

    def test_a_row_listed_twice(self):
        self.assertIn("kA is listed 2 times", self.problems(self.HEADER, "{&kA, &kB, &kA}")[0])

    def test_registry_rows_listed_once_and_unique(self):
        header = self.HEADER + ('inline constexpr RegistrySetting kR{RegistryRoot::User, "SOFTWARE\\\\A", "X"};\n'
                                'inline constexpr RegistrySetting kS{RegistryRoot::Machine,\n    "SOFTWARE\\\\A", "X"};\n')
        self.assertEqual(self.problems(header, "{&kA, &kB} {&registry_setting::kR, &registry_setting::kS}"), [])
        self.assertIn("registry row kS is listed 0 times",
                      self.problems(header, "{&kA, &kB} {&registry_setting::kR}")[0])
        twin = header + 'inline constexpr RegistrySetting kT{RegistryRoot::User, "SOFTWARE\\\\A", "X"};\n'
        problems = self.problems(twin, "{&kA, &kB} {&registry_setting::kR, &registry_setting::kS, &registry_setting::kT}")
        self.assertEqual(len(problems), 1)
        self.assertIn("registry rows kR and kT both hold", problems[0])

    def test_application_key_rows_listed_once_and_unique(self):
        header = self.HEADER + ('inline constexpr AppKeySetting kP{"Settings", "ReportType"};\n'
                                'inline constexpr AppKeySetting kQ{"SavedSearches", "<number>"};\n')
        table = "{&kA, &kB} {&app_key_setting::kP, &app_key_setting::kQ}"
        self.assertEqual(self.problems(header, table), [])
        self.assertIn("application key row kQ is listed 0 times",
                      self.problems(header, "{&kA, &kB} {&app_key_setting::kP}")[0])
        twin = header + 'inline constexpr AppKeySetting kR{"settings", "REPORTTYPE"};\n'
        problems = self.problems(twin, table + " {&app_key_setting::kR}")
        self.assertEqual(len(problems), 1)
        self.assertIn("application key rows kP and kR both hold", problems[0])

    def test_two_rows_of_one_key(self):
        header = self.HEADER + 'inline constexpr Setting kC{"View", "A", K::Text, 0, "", P::None};\n'
        problems = self.problems(header, "{&kA, &kB, &kC}")
        self.assertEqual(len(problems), 1)
        self.assertIn('kA and kC both hold "View" "A"', problems[0])

    def test_the_real_tree_passes(self):
        self.assertEqual(check_settings.check_table(os.path.join(HERE, "..", "..")), [])


if __name__ == "__main__":
    unittest.main()
