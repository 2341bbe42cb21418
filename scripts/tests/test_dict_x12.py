"""The X12 converter on a cut-down pyx12 map folder (fixtures/x12: one 999 guide map)."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import dict_x12  # noqa: E402
from test_dict_hl7 import block  # noqa: E402


def read(folder, name):
    with open(os.path.join(folder, name), encoding='latin-1') as f:
        return f.read()


class X12ConverterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.TemporaryDirectory()
        dict_x12.main(['dict_x12.py', os.path.join(HERE, 'fixtures', 'x12'), cls.out.name,
                       'ansi5010x231', 'ansi5010', 'ansi5010x222a1'])
        cls.guide = read(cls.out.name, 'ansi5010x231.src')
        cls.claims = read(cls.out.name, 'ansi5010x222a1.src')
        cls.report = read(cls.out.name, 'ansi5010x231.report')
        cls.base = read(cls.out.name, 'ansi5010.src')

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def test_guide_rows_carry_contexts(self):
        self.assertIn('\nstandard X12\nversion 5010X231\nformat 0x504\n', self.guide)
        # The map names the transaction 999A1; ST01 says 999. The two IK3 loops share a place
        # (second grouping key 4): they are sibling usages. CTX is not used (N) and left out.
        self.assertEqual(block(self.guide, 'transaction 999 FA Implementation Acknowledgment'), [
            'row 1 0 ST M 1 ctx 0 - - 1',
            'row 1 0 AK1 M 1 ctx 1 - - 2',
            'row 1 1 AK2 O 1 loop 2000 999999 ctx 2 - - 3',
            'row 1 2 IK3 O 1 loop 2100A 999999 ctx 3 - - 4',
            'row 1 2 IK3 O 1 loop 2100B 1 ctx 4 - - 4 title State Error',
            'row 1 1 IK5 M 1 ctx 5 - - 5',
            'row 2 0 SE M 1 ctx 6 - - 6',
        ])

    def test_rows_are_titled_by_the_guide_name_of_their_usage(self):
        # The segment block keeps the name of the first usage; a row the map names otherwise
        # carries its own name, and the first usage's row carries none.
        self.assertIn('\nsegment HL Billing Provider Hierarchical Level\n', self.claims)
        rows = block(self.claims, 'transaction 837 HC Health Care Claim: Professional')
        self.assertEqual([r for r in rows if ' HL ' in r and ' title ' in r], [
            'row 1 2 HL M 1 loop 2000B 999999 ctx 2 - - 2 title Subscriber Hierarchical Level',
            'row 1 3 HL O 1 loop 2000C 999999 ctx 4 - - 2 title Patient Hierarchical Level',
        ])
        self.assertEqual(rows[1], 'row 1 1 HL M 1 loop 2000A 999999 ctx 1 - - 2')
        self.assertIn('format 0x504', self.claims)

    def test_hierarchical_levels_are_one_place(self):
        # 2000B and 2000C are nested in the map, but every HL loop shares the grouping key (2):
        # the data tells them apart by HL03 alone. SBR keeps a place of its own.
        self.assertEqual(block(self.claims, 'transaction 837 HC Health Care Claim: Professional'), [
            'row 1 0 ST M 1 ctx 0 - - 1',
            'row 1 1 HL M 1 loop 2000A 999999 ctx 1 - - 2',
            'row 1 2 HL M 1 loop 2000B 999999 ctx 2 - - 2 title Subscriber Hierarchical Level',
            'row 1 2 SBR M 1 ctx 3 - - 3',
            'row 1 3 HL O 1 loop 2000C 999999 ctx 4 - - 2 title Patient Hierarchical Level',
            'row 2 0 SE M 1 ctx 5 - - 4',
        ])

    def test_usages_carry_the_guide_codes(self):
        self.assertIn('element 479 ID 2 2 Functional Identifier Code\n  context 1 1 999 -\n'
                      '  code HC=\n  code HP=\nend',
                      self.guide)
        # An external code list from codes.xml.
        self.assertIn('  context 4 1 999 -\n  code AK=\n'
                      '  code AL=\nend', self.guide)
        # The plain element has no code list.
        self.assertIn('element 479 ID 2 2 Functional Identifier Code\nend', self.guide)

    def test_component_usages_carry_the_guide_codes(self):
        # SBR01-1: element 128 as component 1 of the C040 at SBR01, in the SBR usage of row 3.
        self.assertIn('element 128 ID 2 3 Reference Identification Qualifier\n  context 3 1 837 - 1\n'
                      '  code ZZ=\n  code BB=\nend',
                      self.claims)
        self.assertIn('element 128 ID 2 3 Reference Identification Qualifier\nend', self.claims)
        self.assertNotIn('Code values of composite components', read(self.out.name, 'ansi5010x222a1.report'))

    def test_segments_keep_their_positions(self):
        self.assertEqual(block(self.guide, 'segment IK3 Error Identification'),
                         ['pos 721 M 1', 'pos UNDESC O 1', 'pos 719 O 1'])
        self.assertEqual(block(self.guide, 'segment AK1 Functional Group Response Header'),
                         ['notes P0102', 'pos 479 M 1', 'pos 28 O 1', 'pos 480 M 1'])
        self.assertIn('element UNDESC AN 0 0 Position not described by the source', self.guide)
        self.assertIn('element 719 AN 0 0 719', self.guide)

    def test_base_requires_what_every_map_requires(self):
        # The 999 requires AK103; the 997 map has no AK103 at all, so the base leaves it optional.
        self.assertEqual(block(self.base, 'segment AK1 Functional Group Response Header'),
                         ['notes P0102', 'pos 479 M 1', 'pos 28 O 1', 'pos 480 O 1'])

    def test_base_has_no_contexts(self):
        self.assertIn('\nversion 5010\nformat 0x500\n', self.base)
        self.assertNotIn(' ctx ', self.base)
        self.assertNotIn('context', self.base)

    def test_report_names_every_gap(self):
        for expected in ('999.5010.xml: 999A1 -> 999', '999.5010.xml 2100A', 'IK501: ack_codes', 'IK302',
                         'Elements that dataele.xml does not define (written as AN without lengths) (2):\n  717\n  719'):
            self.assertIn(expected, self.report)

    def test_undescribed_composites_come_from_the_base(self):
        # The 999 guide marks C040 not used and gives no components; the base, built with the 837
        # map too, describes it. C035 no map describes: it stays without components.
        self.assertEqual(block(self.guide, 'composite C040 Reference Identifier'), ['comp 128 M', 'comp 127 O'])
        self.assertIn('element 127 AN 1 50 Reference Identification\nend', self.guide)
        self.assertEqual(block(self.guide, 'composite C035 Provider Specialty Information'), [])
        for expected in ('Composites the maps of this dictionary never describe (taken from a base dictionary)'
                         ' (1):\n  C040 from ansi5010',
                         'Composites whose components the maps never describe (no components) (1):\n  C035'):
            self.assertIn(expected, self.report)
        self.assertEqual(block(self.base, 'composite C040 Reference Identifier'), ['comp 128 M', 'comp 127 O'])


if __name__ == '__main__':
    unittest.main()
