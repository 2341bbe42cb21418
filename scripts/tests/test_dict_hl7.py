"""The HL7 converter on a cut-down hl7-dictionary tree (fixtures/hl7, version 9.9)."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import dict_hl7  # noqa: E402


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
        dict_hl7.main(['dict_hl7.py', lib, cls.out.name, '9.9'])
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

    def test_fields_name_types_and_tables(self):
        self.assertEqual(block(self.src, 'segment PID Patient Identification'), ['pos 0001 O', 'pos CE C'])
        self.assertEqual(block(self.src, 'segment MSA Message Acknowledgment'),
                         ['pos 0008 M', 'pos 0008 O', 'pos TX O'])
        # A field without a length stands on its data type alone.
        self.assertEqual(block(self.src, 'segment OBX Observation'), ['pos ST O'])

    def test_lengths_are_carried_by_type_and_length(self):
        # MSH-1 is ST of length 1; CE's components carry theirs, and CE.2 its table (0396).
        self.assertEqual(block(self.src, 'segment MSH Message Header'), ['pos ST1 M', 'pos CM0001 O'])
        self.assertEqual(block(self.src, 'composite CE Coded Element'), ['comp ST20 O', 'comp 0396 M'])
        self.assertIn('element ST20 AN 1 20 String Data\nend', self.src)
        self.assertIn('element ST1 AN 1 1 String Data\nend', self.src)
        self.assertIn('element ST AN 0 0 String Data\nend', self.src)
        self.assertIn('element 0396 ID 1 20 HL7 table 0396\nend', self.src)
        # 65536 makes no identifier: TX alone, lengths not checked.
        self.assertIn('element TX AN 0 0 Text Data\nend', self.src)
        for expected in ('0008: 2 at MSA-1; 3 at MSA-2',
                         'Fields or components whose length makes no identifier (written without a length)'
                         ' (1):\n  MSA-3 (TX, 65536)'):
            self.assertIn(expected, self.report)

    def test_tables_carry_their_values(self):
        # The table's element is as long as its longest use (MSA-2: 3).
        self.assertEqual(block(self.src, 'element 0008 ID 1 3 Acknowledgment code'),
                         ['code AA=Application Accept', 'code AE=Application Error'])
        # A user-defined (IS) table keeps its values as descriptions without rejecting others.
        self.assertEqual(block(self.src, 'element 0001 AN 1 1 Administrative Sex'),
                         ['code F=Female', 'code M=Male'])

    def test_long_type_names_get_numbered_identifiers(self):
        self.assertIn('pos CM0001 O', self.src)
        self.assertIn('composite CM0001 A composite with a long name (CM_LONG_NAME)', self.src)

    def test_report_names_every_gap(self):
        for expected in ('ZZZ in ORU_R01/PATIENT_RESULT/PATIENT',
                         'ORU_R01/PATIENT_RESULT/PATIENT (min 0, max 1)',
                         'Choices between segments',
                         'Message entries without a segment name (left out) (1)',
                         'Tables named by fields but absent from the source (no code list) (1):\n  0396',
                         'PID-2 (CE, table 0005)',
                         'CM_LONG_NAME -> CM0001'):
            self.assertIn(expected, self.report)


if __name__ == '__main__':
    unittest.main()
