"""The converter of the bots-grammars EDIFACT directories (D93A, D94A) on a cut-down D93A with a
cut-down converted D94B (fixtures/edifactbots)."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import dict_edifact_bots  # noqa: E402
from test_dict_hl7 import block  # noqa: E402


class EdifactBotsConverterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.TemporaryDirectory()
        fixtures = os.path.join(HERE, 'fixtures', 'edifactbots')
        dict_edifact_bots.main(['dict_edifact_bots.py', fixtures, os.path.join(fixtures, 'und94b.src'),
                                cls.out.name, 'D93A'])
        with open(os.path.join(cls.out.name, 'und93a.src'), encoding='latin-1') as f:
            cls.src = f.read()
        with open(os.path.join(cls.out.name, 'und93a.report'), encoding='latin-1') as f:
            cls.report = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def test_groups_and_areas(self):
        # Groups numbered in the order they appear; the rows from UNS on are the summary.
        self.assertIn('\nstandard EDIFACT\nversion D93A\nformat 0x500\n', self.src)
        self.assertEqual(block(self.src, 'transaction ORDERS - Purchase order message'), [
            'row 1 0 UNH M 1',
            'row 1 0 BGM M 1',
            'row 1 0 DTM M 35',
            'row 1 1 NAD C 1 loop SG1 20',
            'row 1 1 DTM C 5',
            'row 3 0 UNS M 1',
            'row 3 1 QTY C 1 loop SG2 99999',
            'row 3 1 DTM C 1',
            'row 3 0 UNT M 1',
        ])

    def test_titles_only_where_the_later_directory_is_the_same(self):
        self.assertEqual(block(self.src, 'segment BGM Beginning of message'), ['pos C002 C 1', 'pos 1004 C 1'])
        # D94B's NAD has one position more: no title.
        self.assertEqual(block(self.src, 'segment NAD'), ['pos 3035 M 1', 'pos C080 C 1'])
        self.assertIn('Segments without a title (D94B gives another form or none) (2):\n  NAD\n  QTY\n', self.report)
        # A repeated component keeps its element (bots writes 3036#2); no code lists.
        self.assertEqual(block(self.src, 'composite C080 Party name'), ['comp 3036 M', 'comp 3036 C'])
        self.assertIn('element 1001 AN 1 3 Document/message name, coded\nend', self.src)
        # A fixed length (3, 3) of another form than D94B's: no title.
        self.assertIn('element 6060 N 3 3\nend', self.src)
        self.assertNotIn('\n  code ', self.src)

    def test_messages_titled_as_the_later_directory_names_them(self):
        # D94B has no ORDERS of its own here: its code list 0065 names it, and the report says so.
        self.assertIn('\ntransaction ORDERS - Purchase order message\n', self.src)
        self.assertIn('Message titles from the code list 0065 of D94B (D94B has no such message) (1):\n  ORDERS\n',
                      self.report)
        names = dict_edifact_bots.Names({
            'transaction': {'CONTRL': ('transaction CONTRL - Syntax and service report message', []),
                            'INVOIC': ('transaction INVOIC - Invoice message', []),
                            'DELFOR': ('transaction DELFOR -', [])},
            'element': {'0065': ('element 0065 ID 1 6 Message type',
                                 ['code INVOIC=Invoice (old name)', 'code IFTMIN=Instruction message', 'code X='])},
            'segment': {}, 'composite': {}})
        self.assertEqual(names.messages, {'CONTRL': 'Syntax and service report message', 'INVOIC': 'Invoice message',
                                          'IFTMIN': 'Instruction message'})

    def test_service_segments_and_contrl_from_the_later_directory(self):
        self.assertEqual(block(self.src, 'segment UNH Message header'), ['pos 0062 M 1', 'pos S009 M 1'])
        self.assertEqual(block(self.src, 'composite S009 Message identifier'), ['comp 0065 M'])
        self.assertIn('element 0065 AN 1 6 Message type identifier\nend', self.src)
        self.assertEqual(block(self.src, 'transaction CONTRL - Syntax and service report message'),
                         ['row 1 0 UNH M 1', 'row 1 0 UCI M 1', 'row 3 0 UNT M 1'])


if __name__ == '__main__':
    unittest.main()
