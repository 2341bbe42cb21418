"""The HL7 converter on a cut-down hl7-dictionary tree (fixtures/hl7, version 9.9) with cut-down
table values per version and table types (fixtures/hl7tables)."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import dict_hl7  # noqa: E402

TABLES = os.path.join(HERE, 'fixtures', 'hl7tables')


def block(source, header):
    """The lines of the block that starts with header, up to its 'end'."""
    lines = source.splitlines()
    start = lines.index(header)
    return [l.strip() for l in lines[start + 1:lines.index('end', start)]]


class HL7ConverterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.TemporaryDirectory()
        lib = os.path.join(HERE, 'fixtures', 'hl7')
        dict_hl7.main(['dict_hl7.py', lib, cls.out.name, '--tables', TABLES, '9.9'])
        with open(os.path.join(cls.out.name, 'hl799.src'), encoding='latin-1') as f:
            cls.src = f.read()
        with open(os.path.join(cls.out.name, 'hl799.report'), encoding='latin-1') as f:
            cls.report = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def test_header(self):
        self.assertIn('\nstandard HL7\nversion 9.9\nformat 0x500\n', self.src)

    def test_groups_become_loops(self):
        # PATIENT begins PATIENT_RESULT: one row opens one loop, so PATIENT is merged one level up.
        self.assertEqual(block(self.src, 'transaction ORU_R01 - Observation'), [
            'row 1 0 MSH M 1',
            'row 1 1 PID O 1 loop PATIENT_RESULT 999999',
            'row 1 2 OBX O 1 loop OBSERVATION 999999',
            'row 1 1 PID O 999999',
        ])

    def test_fields_are_named_by_their_own_names(self):
        self.assertEqual(block(self.src, 'segment PID Patient Identification'),
                         ['pos PID01 O', 'pos PID02 C', 'pos PID03 O'])
        self.assertEqual(block(self.src, 'segment MSA Message Acknowledgment'),
                         ['pos MSA01 M', 'pos MSA02 O', 'pos MSA03 O'])
        self.assertEqual(block(self.src, 'segment MSH Message Header'),
                         ['pos MSH01 M', 'pos MSH02 O', 'pos MSH03 M', 'pos MSH04 O', 'pos MSH05 O'])
        self.assertIn('element MSH01 AN 1 1 Field Separator\nend', self.src)
        # A field without a length is not checked for one.
        self.assertIn('element OBX01 AN 0 0 Value\nend', self.src)
        self.assertIn('element MSA03 AN 1 65536 Text\nend', self.src)

    def test_components_are_named_by_their_own_names(self):
        # A composite field is a composite of its own, with the components of its data type;
        # CE.2 carries its table (0396, absent from the source: no values).
        self.assertEqual(block(self.src, 'composite PID02 Race'), ['comp CE01 O', 'comp CE02 M'])
        self.assertIn('element CE01 AN 1 20 Identifier\nend', self.src)
        self.assertIn('element CE02 ID 1 20 Coding System\nend', self.src)
        # A data type whose identifier is too long for its components' numbers: numbered ones.
        self.assertEqual(block(self.src, 'composite MSH02 Odd'), ['comp K00001 O'])
        self.assertIn('element K00001 AN 0 0 First\nend', self.src)
        self.assertIn('CM_LONG_NAME -> CM0001', self.report)

    def test_data_types_are_named_by_themselves(self):
        # A field of varying type (OBX-5) is checked as the type OBX-2 names: every data type is
        # an element or composite of its own, named by the type.
        self.assertEqual(block(self.src, 'composite CE Coded Element'), ['comp CE01 O', 'comp CE02 M'])
        self.assertIn('element ST AN 0 0 String Data\nend', self.src)
        self.assertEqual(block(self.src, 'composite CM0001 A composite with a long name'), ['comp K00001 O'])
        # OBX-5 is of varying type whatever the source writes (2.7 writes ST).
        self.assertIn('element OBX05 V 0 0 Observation Value\nend', self.src)
        self.assertIn('Fields of varying type the source types otherwise (typed varies: their type is the one'
                      ' another field names) (1):\n  OBX-5 (ST)', self.report)

    def test_times_and_time_stamps_reach_the_date_and_time_checks(self):
        # TS.1 is written as ST by the source (as before HL7 2.5): typed as the date/time it is.
        self.assertEqual(block(self.src, 'composite TS Time Stamp'), ['comp TS01 O', 'comp TS02 O'])
        self.assertIn('element TS01 DT 0 0 Time Of An Event\nend', self.src)
        self.assertIn('element TS02 AN 0 0 Degree Of Precision\nend', self.src)
        self.assertIn('Time stamp times the source types otherwise (typed DTM, the date/time HL7 defines)'
                      ' (1):\n  TS.1 (ST)', self.report)
        self.assertIn('element TM TM 0 0 Time\nend', self.src)

    def test_tables_carry_the_values_of_their_version(self):
        # Table 0001 has a list of 9.9 (F M U): that list, described where lib/tables.js describes.
        # It is user-defined (HL7's table list): typed IS, also where a field types it ID.
        self.assertEqual(block(self.src, 'element PID01 IS 1 1 Sex'), ['code F=Female', 'code M=Male', 'code U='])
        self.assertEqual(block(self.src, 'element PID03 IS 1 1 Sex of the Mother'),
                         ['code F=Female', 'code M=Male', 'code U='])
        self.assertIn('PID-3 (table 0001)', self.report)
        # Table 0008 has no list of 9.9: every value any version lists (9.8's, lib/tables.js's).
        self.assertEqual(block(self.src, 'element MSA01 ID 1 2 Acknowledgment Code'),
                         ['code AA=Application Accept', 'code AR=', 'code CA=', 'code AE=Application Error'])
        self.assertIn('Tables this version has no list of (the values every version lists are taken) (1):\n'
                      '  0008', self.report)
        # Table 0104 holds the versions the source covers, beside the version's own list.
        self.assertEqual(block(self.src, 'element MSH03 ID 1 5 Version ID'), ['code 9.9='])

    def test_values_holding_blanks_are_codes_and_a_value_not_carried_checks_nothing(self):
        # 9.9's table 0211 (not 9.8's 8859/1): "UNICODE UTF-8" is a code like any other, and the
        # field (6 long in the source) holds it.
        # The other Unicode sets are added to the table in every version.
        self.assertEqual(block(self.src, 'element MSH04 ID 1 14 Character Set'),
                         ['code ASCII=', 'code UNICODE UTF-8=', 'code UNICODE UTF-16=UCS Transformation Format, 16-bit form',
                          'code UNICODE UTF-32=UCS Transformation Format, 32-bit form'])
        self.assertIn('Coded fields or components shorter than a value of their table (lengthened to hold it)'
                      ' (1):\n  MSH-4 (6 -> 14)', self.report)
        # A value a code line cannot hold ("x=y") is left out, so the field is typed IS: no value
        # of it is a finding.
        self.assertEqual(block(self.src, 'element MSH05 IS 1 20 Alternate Character Set Handling Scheme'),
                         ['code ISO 2022-1994='])
        self.assertIn("Table values a code line cannot hold (left out; the field is not checked) (1):\n"
                      "  0356: 'x=y'", self.report)

    def test_table_types_and_lists_per_version(self):
        tables = dict_hl7.TableSource(TABLES)
        # HL7's list: 0001 is user-defined, 0211 HL7-defined; in 2.3 to 2.6 a field typing a table
        # IS makes it user-defined in that version (0211 in 2.5), and one typing it only ID makes
        # it HL7-defined (0001 would be, were 9.9 such a version).
        self.assertTrue(tables.user_defined('9.9', 1))
        self.assertFalse(tables.user_defined('9.9', 211))
        self.assertTrue(tables.user_defined('2.5', 211))
        self.assertFalse(tables.user_defined('2.4', 211))
        # 2.7.1 has no list of its own: 2.7's, with the values 2.8 adds.
        self.assertEqual(tables.own_list('2.7.1', 125), ['CWE', 'ST', 'NA'])
        self.assertEqual(tables.own_list('2.7', 125), ['CWE', 'ST'])
        self.assertIsNone(tables.own_list('2.3', 125))
        self.assertEqual(tables.any_list(211), ['ASCII', '8859/1', 'UNICODE UTF-8'])

    def test_report_names_every_gap(self):
        for expected in ('ZZZ in ORU_R01/PATIENT_RESULT/PATIENT',
                         'ORU_R01/PATIENT_RESULT/PATIENT (min 0, max 1)',
                         'Choices between segments',
                         'Message entries without a segment name (left out) (1)',
                         'Tables named by fields but absent from the source (no code list) (1):\n  0396',
                         'Tables named by composite fields or components (our positions name the composite, so'
                         ' the table is not carried) (1):\n  PID-2 (CE, table 0005)',
                         'CM_LONG_NAME -> CM0001'):
            self.assertIn(expected, self.report)


if __name__ == '__main__':
    unittest.main()
