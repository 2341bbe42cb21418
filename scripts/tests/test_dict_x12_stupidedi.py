"""The stupidedi converter on a cut-down stupidedi tree (fixtures/stupidedi: a guide of two
hierarchical levels with a loop given once and used at both, and the 005010 definitions it
uses)."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import dict_x12_stupidedi as conv  # noqa: E402
from test_dict_hl7 import block  # noqa: E402

FIXTURES = os.path.join(HERE, 'fixtures', 'stupidedi')
GUIDES = os.path.join(FIXTURES, 'guides')
GENERIC = os.path.join(FIXTURES, 'generic')


class StupidediGuideTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        defs = conv.Version(os.path.join(GENERIC, conv.LIB, 'versions', '005010'))
        dct = conv.convert_guide(GUIDES, defs, 'ansi5010x999', '5010X999', [('X999-HS270.rb', 'HS')],
                                 conv.standard_titles(GUIDES))
        cls.out = tempfile.TemporaryDirectory()
        dct.write(cls.out.name, 'ansi5010x999', conv.ORIGIN)
        with open(os.path.join(cls.out.name, 'ansi5010x999.src'), encoding='latin-1') as f:
            cls.src = f.read()
        with open(os.path.join(cls.out.name, 'ansi5010x999.report'), encoding='latin-1') as f:
            cls.report = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def test_levels_nest_and_the_shared_loop_stands_at_both(self):
        # The receiver level's table goes into the source level's loop; the loop given once
        # (2300) stands in each level; the remark on 2000A gives the standard's no limit.
        self.assertEqual([l.split(' ctx')[0] for l in block(self.src, 'transaction 270 HS Eligibility, Coverage, or Benefit Inquiry')], [
            'row 1 0 ST M 1',
            'row 2 1 HL M 1 loop 2000A 999999',
            'row 2 2 NM1 M 1 loop 2100A 1',
            'row 2 2 HI O 1 loop 2300 100',
            'row 2 2 AMT O 1',
            'row 2 2 HL M 1 loop 2000B 999999',
            'row 2 3 NM1 M 1 loop 2100B 1',
            'row 2 3 HI O 1 loop 2300 100',
            'row 2 3 AMT O 1',
            'row 3 0 SE M 1',
        ])
        self.assertIn("Repeats the source sets below the standard's", self.report)
        self.assertIn('X999-HS270.rb 2000A: 1 (This is required to avoid ambiguous grammar', self.report)
        self.assertIn('X999-HS270.rb: Table 2 - Receiver Detail in 2000A', self.report)

    def test_hierarchical_levels_are_sibling_usages_with_their_own_codes(self):
        rows = block(self.src, 'transaction 270 HS Eligibility, Coverage, or Benefit Inquiry')
        self.assertEqual(rows[1].split(' ctx ')[1].split()[3], rows[5].split(' ctx ')[1].split()[3])
        self.assertIn('title Receiver Name', rows[6])
        self.assertEqual(block(self.src + '\n', 'element 98 ID 2 3 Entity Identifier Code')[:0], [])
        # NM101 of 2100A (row 2) takes 2B and PR, of 2100B (row 6) 1P.
        self.assertIn('element 98 ID 2 3 Entity Identifier Code\n  context 2 1 270 -\n  code 2B=\n  code PR=\nend',
                      self.src)
        self.assertIn('element 98 ID 2 3 Entity Identifier Code\n  context 6 1 270 -\n  code 1P=\nend', self.src)
        # A composite's component: HI01-1 in each 2300.
        self.assertIn('element 1270 ID 1 3 Code List Qualifier Code\n  context 3 1 270 - 1\n  code ABK=\n  code BK=\nend',
                      self.src)

    def test_segments_and_elements_from_the_definitions(self):
        # Every position of the definition, the ones a use leaves out too; syntax notes kept.
        self.assertEqual(block(self.src, 'segment NM1 Source Name'),
                         ['notes P0203', 'pos 98 M 1', 'pos 66 M 1', 'pos 67 O 1'])
        self.assertEqual(block(self.src, 'segment HI Health Care Diagnosis Code'), ['pos C022 M 1', 'pos C022 O 1'])
        self.assertEqual(block(self.src, 'composite C022 Health Care Code Information'),
                         ['comp 1270 M', 'comp 1271 M', 'comp 373 O'])
        self.assertEqual(block(self.src, 'segment AMT Patient Amount Paid'), ['pos 782 M 1', 'pos 380 O 5'])
        for line in ('element 782 N2 1 18 Monetary Amount', 'element 380 R 1 15 Quantity',
                     'element 373 DT 8 8 Date', 'element 67 AN 2 80 Identification Code'):
            self.assertIn('\n' + line + '\n', self.src)
        self.assertIn('Segment uses that leave out the last elements of the segment (written as not used)',
                      self.report)
        self.assertIn('\nversion 5010X999\nformat 0x504\n', self.src)


class CompareTest(unittest.TestCase):
    def test_figures_of_two_sources(self):
        common = ('standard X12\nversion 5010X999\nformat 0x504\n\ntransaction 270 HS T\n'
                  '  row 1 0 ST M 1 ctx 0 - - 1\n  row 2 1 HL M 1 loop 2000A 999999 ctx 1 - - 2\n%s'
                  '  row 3 0 SE M 1 ctx 3 - - 4\nend\n\nsegment NM1 Name\n  pos 98 M 1\n%send\n\n'
                  'element 98 ID 2 3 Entity\n  context 2 1 270 -\n%send\n')
        mine = common % ('  row 2 2 NM1 M 1 loop 2100A 1 ctx 2 - - 3\n', '  pos 66 O 1\n', '  code PR=\n')
        theirs = common % ('  row 2 2 NM1 O 1 loop 2100A 1 ctx 2 - - 3\n', '', '  code PR=\n  code 2B=\n')
        with tempfile.TemporaryDirectory() as out:
            for name, text in (('a', mine), ('b', theirs)):
                with open(os.path.join(out, name + '.src'), 'w') as f:
                    f.write(text)
            figures = conv.compare(os.path.join(out, 'a.src'), os.path.join(out, 'b.src'))
        # 4 rows each, all paired, 3 alike (NM1 M against O); one coded usage, unlike; one
        # segment in both, with other positions.
        self.assertEqual(figures, [('270', 4, 4, 4, 3, 1, 0, 1, 0)])


class RubyReaderTest(unittest.TestCase):
    def test_calls_strings_hashes_and_remarks(self):
        found = conv.Parser('X = a::B.c(1, "two \\"2\\"", :E3, "k" => "v", %w[a b], d::E.f) # on the line\n'
                            '# a line of its own\n'
                            'y = q::R.unbounded\nZ = t(y)\n').assignments()
        call = found['X']
        self.assertEqual(call.path, 'a::B.c')
        self.assertEqual(call.args[:5], [1, 'two "2"', ':E3', ('pair', 'k', 'v'), ['a', 'b']])
        self.assertEqual(call.args[5].path, 'd::E.f')
        self.assertEqual(call.note, 'on the line')
        self.assertEqual(found['Z'].args[0].path, 'q::R.unbounded')


if __name__ == '__main__':
    unittest.main()
