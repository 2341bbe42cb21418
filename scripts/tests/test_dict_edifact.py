"""The EDIFACT converter on a cut-down edifact-mapping tree (fixtures/edifact, directory D99Z)."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import dict_edifact  # noqa: E402
from test_dict_hl7 import block  # noqa: E402


class EdifactConverterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.TemporaryDirectory()
        dict_edifact.main(['dict_edifact.py', os.path.join(HERE, 'fixtures', 'edifact'), cls.out.name])
        with open(os.path.join(cls.out.name, 'und99z.src'), encoding='latin-1') as f:
            cls.src = f.read()
        with open(os.path.join(cls.out.name, 'und99z.report'), encoding='latin-1') as f:
            cls.report = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def test_header(self):
        self.assertIn('\nstandard EDIFACT\nversion D99Z\nformat 0x500\n', self.src)

    def test_groups_loops_and_areas(self):
        # One UNS: the rows from it on are the summary; group requirement goes to the loop's row.
        self.assertEqual(block(self.src, 'transaction ORDERS - '), [
            'row 1 0 UNH M 1',
            'row 1 0 BGM M 1',
            'row 1 1 QTY C 1 loop SG1 99',
            'row 1 2 BGM M 1 loop SG2 5',
            'row 3 0 UNS M 1',
            'row 3 0 QTY C 999999',
            'row 3 0 UNT M 1',
        ])
        self.assertEqual(block(self.src, 'transaction CONTRL - '),
                         ['row 1 0 UNH M 1', 'row 1 0 UCI M 1', 'row 3 0 UNT M 1'])

    def test_segments_composites_elements(self):
        self.assertEqual(block(self.src, 'segment BGM Beginning of message'),
                         ['pos C002 C 1', 'pos 1004 M 1', 'pos 1225 C 1'])
        self.assertEqual(block(self.src, 'composite C002 Document message name'),
                         ['comp 1001 C', 'comp 1000 C'])
        self.assertEqual(block(self.src, 'element 1001 ID 1 3 Document name coded'),
                         ['code 220=Order', 'code 231=Purchase order response'])
        self.assertIn('element 6060 N 1 15 Quantity\nend', self.src)
        self.assertIn('element 0081 AN 1 1 Section identification\nend', self.src)
        # Service codes come from a file with a blank line before its declaration.
        self.assertEqual(block(self.src, 'element 0065 ID 1 6 Message type'),
                         ['code ORDERS=Purchase order message'])

    def test_messages_with_undefined_segments_are_left_out(self):
        self.assertNotIn('transaction AVLREQ', self.src)
        self.assertIn('AVLREQ: XYZ', self.report)

    def test_report_names_every_gap(self):
        for expected in ('1004: an/1..35 and an/1..17 (QTY)',
                         '1225 Message function coded',
                         "ORDERS QTY: '0'",
                         'Segments taken from the syntax version 4 service directory (2):\n  UIH\n  UIT'):
            self.assertIn(expected, self.report)


if __name__ == '__main__':
    unittest.main()
