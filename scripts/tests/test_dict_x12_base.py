"""The X12 base converter (dict_x12.py --generic) on a cut-down x12-generic tree
(fixtures/x12generic: bots 4010 and 3040, stupidedi 4010/5010, an OopFactory 5010 segment set)
with the pyx12 fixture maps and cut-down 4010 code lists and 5010 repeats (fixtures/x12codes),
and the shipped base dictionaries spot-checked against the public structure of the 850, 810 and
856 and against the complete 4010 code lists."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import dict_x12  # noqa: E402
import dict_x12_base  # noqa: E402
from test_dict_hl7 import block  # noqa: E402

CODES = os.path.join(HERE, 'fixtures', 'x12codes')
SHIPPED = os.path.join(os.path.dirname(os.path.dirname(HERE)), 'data', 'dictionaries', 'standard')


def read(folder, name):
    with open(os.path.join(folder, name), encoding='latin-1') as f:
        return f.read()


class X12BaseConverterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.TemporaryDirectory()
        dict_x12.main(['dict_x12.py', os.path.join(HERE, 'fixtures', 'x12'), cls.out.name,
                       '--generic', os.path.join(HERE, 'fixtures', 'x12generic'), '--codes', CODES,
                       'ansi4010', 'ansi3040'])
        cls.src = read(cls.out.name, 'ansi4010.src')
        cls.report = read(cls.out.name, 'ansi4010.report')
        cls.old = read(cls.out.name, 'ansi3040.src')
        cls.old_report = read(cls.out.name, 'ansi3040.report')

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def test_rows_loops_and_areas(self):
        # The PO1 loop has the most rows of the top-level loops: it is the detail; the N9 loop
        # before it is heading, the CTT loop after it summary. 99999 is no limit.
        self.assertIn('\nstandard X12\nversion 4010\nformat 0x400\n', self.src)
        self.assertEqual(block(self.src, 'transaction 850 PO Purchase Order'), [
            'row 1 0 ST M 1',
            'row 1 0 BEG M 1',
            'row 1 0 REF O 999999',
            'row 1 1 N9 O 1 loop N9 1000',
            'row 1 1 REF O 2',
            'row 2 1 PO1 M 1 loop PO1 999999',
            'row 2 1 REF O 5',
            'row 2 1 XYZ O 1',
            'row 2 2 N9 O 1 loop N9 3',
            'row 2 2 REF M 1',
            'row 3 1 CTT O 1 loop CTT 1',
            'row 3 1 REF O 1',
            'row 3 0 SE M 1',
        ])

    def test_guide_transactions_stay_as_the_maps_give_them(self):
        # pyx12's 997 is kept (bots' 997 differs); AK1, which bots lacks, keeps the map's block.
        self.assertEqual(block(self.src, 'transaction 997 FA Functional Acknowledgment'),
                         ['row 1 0 ST M 1', 'row 1 0 AK1 M 1', 'row 1 0 SE M 1'])
        self.assertEqual(block(self.src, 'segment AK1 Functional Group Response Header'),
                         ['pos 479 M 1', 'pos 28 M 1'])
        self.assertIn("Segments the bots records lack (the guide maps' block is kept) (1):\n  AK1\n", self.report)

    def test_identifiers_by_source_order_with_rejection_and_correction(self):
        # BEG03: stupidedi gives 380 (a number) at a text position: rejected, OopFactory's
        # name lookup gives 324. PO1-02 of 4010 is 330 whatever the sources say.
        self.assertEqual(block(self.src, 'segment BEG Beginning Segment for Purchase Order'),
                         ['pos 353 M 1', 'pos 92 M 1', 'pos 324 M 1'])
        self.assertEqual(block(self.src, 'segment PO1 Baseline Item Data'), ['pos 350 O 1', 'pos 330 O 1'])
        self.assertIn('element 330 R 1 15 Quantity Ordered\nend', self.src)
        for expected in ('BEG03: 380 from stupidedi 4010 is R, the position is AN',
                         'PO102: 330; X12 4010 and earlier have Quantity Ordered (330)'):
            self.assertIn(expected, self.report)

    def test_types_and_lengths_come_from_bots_with_the_id_table(self):
        # bots writes AN for coded elements and R for N0: the identifier sources decide.
        for expected in ('element 128 ID 2 3 Reference Identification Qualifier\nend',
                         'element 354 N0 1 6 Number of Line Items\nend',
                         'element 324 AN 1 22 Purchase Order Number\nend'):
            self.assertIn(expected, self.src)
        self.assertEqual(block(self.src, 'segment REF Reference Identification'),
                         ['notes R0203', 'pos 128 M 1', 'pos 127 O 1', 'pos C040 O 1'])
        # CTT's note names positions the segment does not have: it is not carried.
        self.assertEqual(block(self.src, 'segment CTT Transaction Totals'), ['pos 354 M 1'])

    def test_composites_named_by_their_components_or_placeholders(self):
        # N9-03 has no identifier in any source but the components of C040.
        self.assertEqual(block(self.src, 'segment N9 Extended Reference Information'),
                         ['pos 128 M 1', 'pos N9.02 O 1', 'pos C040 O 1'])
        self.assertIn('N9.03 -> C040', self.report)
        self.assertEqual(block(self.src, 'segment XYZ'), ['pos XYZ.01 O 1', 'pos XYZ.02 O 1'])
        self.assertEqual(block(self.src, 'composite XYZ.02'), ['comp XYZ021 M'])
        self.assertIn('element XYZ021 AN 1 2 Element at XYZ.02-01 (not named by the sources)\nend', self.src)
        self.assertIn('Placeholder identifiers (no source names the element of the position) (3):\n'
                      '  XYZ.01\n  XYZ.02 (composite)\n  XYZ021\n', self.report)

    def test_a_position_of_another_form_than_its_identifier_gets_a_placeholder(self):
        # bots gives N9-02 AN 1/12; the sources name it 127, which is AN 1/30 at REF02 and in C040:
        # an element has one form in a release, so the name is taken for a wrong one.
        self.assertIn('element 127 AN 1 30 Reference Identification\nend', self.src)
        self.assertIn('element N9.02 AN 1 12 Element at N902 (not named by the sources)\nend', self.src)
        self.assertIn('N902: 127 is AN 1/30 elsewhere, AN 1/12 here -> N9.02', self.report)
        # The identifier is no longer listed as taken from 5010 data (N9-01 still is).
        self.assertIn('  N9 01=128\n', self.report)

    def test_report_lists_identifiers_of_other_releases(self):
        self.assertIn('Identifiers taken from 5010 data (by segment: position=identifier)', self.report)
        self.assertIn('  BEG 03=324\n', self.report)
        self.assertIn('Identifiers taken from 4010 data (by segment: position=identifier) (2):\n'
                      '  ST 01=143\n  BEG 01=353 02=92\n', self.old_report)
        self.assertIn('\nversion 3040\nformat 0x400\n', self.old)

    def test_code_values_only_from_a_complete_list_of_the_release(self):
        # The complete 4010 lists (x12-codes/4010.tsv) give the values, without descriptions,
        # whatever stupidedi's or OopFactory's lists hold.
        self.assertEqual(block(self.src, 'element 92 ID 2 2 Purchase Order Type Code'),
                         ['code SA=', 'code NE=', 'code DS='])
        self.assertEqual(block(self.src, 'element 353 ID 2 2 Transaction Set Purpose Code'), ['code 00=', 'code 06='])
        self.assertIn('from EdiFabric 4010 for 2 elements', self.report)
        # No source publishes lists for 3040; its set identifiers (143) list the sets by title.
        self.assertNotIn('element 92 ID 2 2 Purchase Order Type Code\n  code', self.old)
        self.assertEqual(block(self.old, 'element 143 ID 3 3 Transaction Set Identifier Code'),
                         ['code 850=Purchase Order'])

    def test_5010_base_repeats(self):
        sources = dict_x12_base.Sources(os.path.join(HERE, 'fixtures', 'x12generic'), os.path.join(HERE, 'fixtures', 'x12'),
                                        dict_x12.read_dataele(os.path.join(HERE, 'fixtures', 'x12')), CODES)
        self.assertEqual(sources.base_repeats, {('EB', 3): ('1365', 99)})
        builder = dict_x12_base.BaseBuilder.__new__(dict_x12_base.BaseBuilder)
        builder.sources = sources
        for version, repeat in (('5010', 99), ('5030', 99), ('4010', 1)):
            builder.version = version
            self.assertEqual(builder.repeat('EB', 3), repeat, version)
        builder.version = '5010'
        self.assertEqual(builder.repeat('EB', 4), 1)

    def test_set_titles_from_the_specification_comments(self):
        self.assertIn('\ntransaction 850 PO Purchase Order\n', self.src)
        self.assertIn('\ntransaction 850 PO Purchase Order\n', self.old)

    def test_unreadable_structures_are_reported(self):
        self.assertIn('Structure files that cannot be read (left out) (1):\n  101004010.py', self.report)
        self.assertNotIn('transaction 101', self.src)

    def test_component_placeholders_fit_an_identifier(self):
        for cid, n, expected in (('C040', 3, 'C040.3'), ('C040', 10, 'C040.A'), ('ASO.06', 10, 'ASO06A'),
                                 ('N1.04', 2, 'N1042')):
            with self.subTest(cid=cid, n=n):
                self.assertEqual(dict_x12_base.component_placeholder(cid, n), expected)
                self.assertLessEqual(len(expected), 6)


@unittest.skipUnless(os.path.exists(os.path.join(SHIPPED, 'ansi4010.src')), 'no shipped base dictionaries')
class ShippedBaseStructuresTest(unittest.TestCase):
    """The shipped 4010 and 5010 850, 810 and 856 against the published transaction set tables."""

    @classmethod
    def setUpClass(cls):
        cls.src = {v: read(SHIPPED, 'ansi%s.src' % v) for v in ('4010', '5010')}

    def rows(self, version, tid):
        text = self.src[version]
        start = text.index('\ntransaction %s ' % tid)
        body = text[start + 1:text.index('\nend\n', start)].split('\n')[1:]
        return [line.split() for line in body]

    def find(self, rows, tag, level=None):
        return next(r for r in rows if r[3] == tag and (level is None or r[2] == str(level)))

    def test_850(self):
        for version in ('4010', '5010'):
            with self.subTest(version=version):
                rows = self.rows(version, '850')
                self.assertEqual(rows[1][1:6], ['1', '0', 'BEG', 'M', '1'])
                self.assertEqual(self.find(rows, 'PER', 0)[:6], ['row', '1', '0', 'PER', 'O', '3'])
                self.assertEqual(self.find(rows, 'SAC', 1)[1:], ['1', '1', 'SAC', 'O', '1', 'loop', 'SAC', '25'])
                self.assertEqual(self.find(rows, 'N9', 1)[1:], ['1', '1', 'N9', 'O', '1', 'loop', 'N9', '1000'])
                self.assertEqual(self.find(rows, 'N1', 1)[1:], ['1', '1', 'N1', 'O', '1', 'loop', 'N1', '200'])
                self.assertEqual(self.find(rows, 'PO1')[1:6], ['2', '1', 'PO1', 'M', '1'])
                self.assertEqual(self.find(rows, 'CTT')[1:], ['3', '1', 'CTT', 'O', '1', 'loop', 'CTT', '1'])
                self.assertEqual(rows[-1][1:], ['3', '0', 'SE', 'M', '1'])
        # 5010 replaced MSG by MTX (in the N9 loop as everywhere).
        self.assertIn(['row', '1', '1', 'MTX', 'O', '999999'], self.rows('5010', '850'))
        self.assertNotIn('MSG', [r[3] for r in self.rows('5010', '850')])
        self.assertIn(['row', '1', '1', 'MSG', 'O', '1000'], self.rows('4010', '850'))

    def test_810(self):
        for version in ('4010', '5010'):
            with self.subTest(version=version):
                rows = self.rows(version, '810')
                self.assertEqual(rows[1][1:6], ['1', '0', 'BIG', 'M', '1'])
                self.assertEqual(self.find(rows, 'N1', 1)[1:], ['1', '1', 'N1', 'O', '1', 'loop', 'N1', '200'])
                self.assertEqual(self.find(rows, 'IT1')[1:7], ['2', '1', 'IT1', 'O', '1', 'loop'])
                self.assertEqual(self.find(rows, 'TDS')[1:], ['3', '0', 'TDS', 'M', '1'])
                self.assertEqual(self.find(rows, 'CTT')[1:], ['3', '0', 'CTT', 'O', '1'])

    def test_856(self):
        for version in ('4010', '5010'):
            with self.subTest(version=version):
                rows = self.rows(version, '856')
                self.assertEqual([r[3] for r in rows[:3]], ['ST', 'BSN', 'DTM'])
                self.assertEqual(rows[3][1:7], ['2', '1', 'HL', 'M', '1', 'loop'])
                self.assertEqual(self.find(rows, 'CTT')[1:], ['3', '0', 'CTT', 'O', '1'])
                self.assertEqual(rows[-1][3], 'SE')

    def test_segments_and_elements(self):
        a4010, a5010 = self.src['4010'], self.src['5010']
        beg = block(a4010, 'segment BEG Beginning Segment for Purchase Order')
        self.assertEqual(beg[:5], ['pos 353 M 1', 'pos 92 M 1', 'pos 324 M 1', 'pos 328 O 1', 'pos 373 M 1'])
        self.assertEqual(len(beg), 12)
        self.assertIn('element 373 DT 8 8 Date\nend', a4010)
        po1 = {v: [line for line in block(self.src[v], 'segment PO1 Baseline Item Data') if line.startswith('pos ')]
               for v in ('4010', '5010')}
        self.assertEqual(po1['4010'][:2], ['pos 350 O 1', 'pos 330 O 1'])
        self.assertEqual(po1['5010'][:2], ['pos 350 O 1', 'pos 380 O 1'])
        self.assertEqual(len(po1['4010']), 25)
        self.assertIn('element 354 N0 1 6 Number of Line Items\nend', a4010)
        # 5010 lengths (REF02 1/50) differ from 4010's (1/30).
        self.assertIn('element 127 AN 1 30 ', a4010)
        self.assertIn('element 127 AN 1 50 ', a5010)
        # The base dictionaries hold the base sets, titled; the HIPAA guides are in their own
        # dictionaries. Only the acknowledgements are the maps'.
        for source in (a4010, a5010):
            self.assertNotIn(' HIPAA ', ''.join(l for l in source.splitlines(True) if l.startswith('transaction ')))
            for title in ('837 HC Health Care Claim', '820 RA Payment Order/Remittance Advice',
                          '850 PO Purchase Order', '810 IN Invoice', '856 SH Ship Notice/Manifest'):
                self.assertIn('\ntransaction %s\n' % title, source)
        self.assertIn('\ntransaction 999 FA Implementation Acknowledgment\n', a5010)
        # Code values: 5010 from OopFactory's lists; 4010 from the complete 4010 lists.
        self.assertEqual(block(a5010, 'element 353 ID 2 2 Transaction Set Purpose Code')[:2], ['code 00=', 'code 01='])
        self.assertEqual(block(a4010, 'element 150 ID 3 3 Special Charge or Allowance Code')[0], 'code 002=')
        self.assertNotIn('(no description in the source)', a5010)

    def codes(self, version, header):
        return {line[5:-1] for line in block(self.src[version], header) if line.startswith('code ')}

    def test_4010_code_lists_find_the_values_no_list_has(self):
        # A 4010 850's N101 'I0', FOB01 'XQ', BEG01 '99', PO103 'XX' and ITD01 'X' are in no 4010
        # list; each element carries its complete list.
        for header, bad, good in (('element 98 ID 2 3 Entity Identifier Code', 'I0', 'ST'),
                                  ('element 146 ID 2 2 Shipment Method of Payment', 'XQ', 'PP'),
                                  ('element 353 ID 2 2 Transaction Set Purpose Code', '99', '00'),
                                  ('element 355 ID 2 2 Unit or Basis for Measurement Code', 'XX', 'EA'),
                                  ('element 336 ID 2 2 Terms Type Code', 'X', '01')):
            with self.subTest(header=header):
                codes = self.codes('4010', header)
                self.assertIn(good, codes)
                self.assertNotIn(bad, codes)
        self.assertGreater(len(self.codes('4010', 'element 98 ID 2 3 Entity Identifier Code')), 1000)

    def test_4010_identifiers_and_types_agree_with_the_code_lists(self):
        # ITD is X12's (stupidedi numbers its elements 1733 ... 1743), and so is TXI; an element
        # the 4010 lists hold is coded (ID), never AN.
        itd = block(self.src['4010'], 'segment ITD Terms of Sale/Deferred Terms of Sale')
        self.assertEqual([line.split()[1] for line in itd],
                         ['336', '333', '338', '370', '351', '446', '386', '362', '388', '389', '342', '352', '765',
                          '107', '954'])
        txi = block(self.src['4010'], 'segment TXI Tax Information')
        self.assertEqual([line.split()[1] for line in txi],
                         ['963', '782', '954', '955', '956', '441', '662', '828', '325', '350'])
        self.assertIn('\nelement 368 ID 2 2 Shipment/Order Status Code\n', self.src['4010'])

    def test_5010_base_repeats(self):
        # EB03 and EQ01 repeat 99 times in 5010 (a 271 with EB03 repeated 38 times is valid).
        self.assertEqual(block(self.src['5010'], 'segment EB Eligibility or Benefit Information')[3], 'pos 1365 O 99')
        self.assertEqual(block(self.src['5010'], 'segment EQ Eligibility or Benefit Inquiry')[1], 'pos 1365 O 99')
        self.assertEqual(block(self.src['5010'], 'segment CTX Context')[0], 'pos C998 M 10')


if __name__ == '__main__':
    unittest.main()
