"""The EDIFACT converter on a cut-down edifact-mapping tree (fixtures/edifact: directory D99Z, and
D98Y and D00Y before and after it for the comparison across directories)."""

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
        self.assertEqual(block(self.src, 'transaction ORDERS - Purchase order message'), [
            'row 1 0 UNH M 1',
            'row 1 0 BGM M 1',
            'row 1 1 QTY C 1 loop SG1 99',
            'row 1 2 BGM M 1 loop SG2 5',
            'row 3 0 UNS M 1',
            'row 3 0 QTY C 999999',
            'row 3 0 UNT M 1',
        ])
        self.assertEqual(block(self.src, 'transaction CONTRL -'),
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

    def test_composite_shorter_than_on_both_sides_is_completed_from_them(self):
        # D98Y and D00Y give C819 the same four components; D99Z gives 3055 alone.
        self.assertEqual(block(self.src, 'composite C819 Country sub entity details'),
                         ['comp 3229 C', 'comp 1131 C', 'comp 3055 C', 'comp 3228 C'])
        # Elements D99Z does not define come from the directory before; lengths that differ on
        # the two sides are listed.
        self.assertIn('element 3228 AN 1 35 Country sub entity\nend', self.src)
        self.assertIn('element 3229 AN 1 9 Country sub entity identification\nend', self.src)
        for expected in ('C819: D99Z gave 3055; now 3229 1131 3055 3228 as D98Y and D00Y give it',
                         '3228 (for C819, as D98Y gives it); D98Y gives an/1..35, D00Y gives an/1..70'):
            self.assertIn(expected, self.report)

    def test_shorter_composite_without_agreeing_sides_is_reported_only(self):
        self.assertEqual(block(self.src, 'composite C509 Price information'),
                         ['comp 5125 C', 'comp 5118 C', 'comp 5387 C'])
        self.assertIn('C509: D99Z gives 5125 5118 5387; D98Y gives 5125 5118 5375 5387; '
                      'D00Y gives 5125 5118 5375 5387 5284 (the two sides differ)', self.report)

    def test_composite_with_only_the_side_before_is_completed_on_the_directory_evidence(self):
        # D98Y gives C829 as 5495 1082 and no later directory has it; D99Z gives 1082 alone but
        # lists codes for 5495, which none of its segments or composites holds.
        self.assertEqual(block(self.src, 'composite C829 Sub line information'), ['comp 5495 C', 'comp 1082 C'])
        self.assertEqual(block(self.src, 'element 5495 ID 1 3 Subline indicator coded'),
                         ['code 1=Sub-line information'])
        self.assertIn('C829: D99Z gave 1082; now 5495 1082, completed from D98Y: 5495 is defined in D99Z but'
                      ' used nowhere', self.report)
        self.assertNotIn('C829: D99Z gives', self.report)
        # D99Z also lists codes for 6155 and holds neither 6155 nor 6154 anywhere: C502 gets back
        # the two components that D98Y gives it (the EANCOM MEA and CCI composites).
        self.assertEqual(block(self.src, 'composite C502 Measurement details'),
                         ['comp 6313 C', 'comp 6321 C', 'comp 6155 C', 'comp 6154 C'])
        self.assertIn('element 6155 ID ', self.src)
        self.assertIn('C502: D99Z gave 6313 6321; now 6313 6321 6155 6154, completed from D98Y: 6155 is defined'
                      ' in D99Z but used nowhere; 6154 is used nowhere in D99Z', self.report)
        self.assertNotIn('Code lists of elements that no segment or composite uses', self.report)
        # Without that evidence the shorter form stays: 1054 is held by ERC itself.
        self.assertEqual(block(self.src, 'composite C701 Error point details'), ['comp 1049 C', 'comp 1052 C'])
        self.assertIn('C701: D99Z gives 1049 1052; D98Y gives 1049 1052 1054 (no directory after D99Z has it;'
                      ' 1054 is used by ERC in D99Z)', self.report)
        self.assertNotIn('C701: D99Z gave', self.report)

    def test_growth_in_a_later_directory_is_not_listed(self):
        # D00Y's QTY adds 6411 to D99Z's: the standard growing, not a gap of D99Z.
        self.assertEqual(block(self.src, 'segment QTY Quantity'), ['pos 6060 M 1', 'pos 1004 C 1'])
        self.assertNotIn('QTY: D99Z', self.report)

    def test_directories_compare_in_publication_order(self):
        names = ['D01B', 'D99Z', 'D00Y', 'D96A', 'D98Y']
        self.assertEqual(sorted(names, key=dict_edifact.directory_order), ['D96A', 'D98Y', 'D99Z', 'D00Y', 'D01B'])

    def test_run_is_compared_with_the_directory_whose_form_it_shortens(self):
        # D99B gives C502 one component, D00A on two of D99A's four: D00A is compared with D99A.
        class Directory:
            def __init__(self, name, members):
                self.directory = name
                self.composites = {'C502': ('', [(m, 'C') for m in members])}
        full = Directory('D99A', ['6313', '6321', '6155', '6154'])
        cases = (
            ([full, Directory('D99B', ['6313']), Directory('D00A', ['6313', '6321'])], 'D99A'),
            # A directory between that is not a shorter form of the earlier one stops the search.
            ([full, Directory('D99B', ['6313', '9999']), Directory('D00A', ['6313', '6321'])], 'D99B'),
            ([full, Directory('D00A', ['6313', '6321'])], 'D99A'),
        )
        composite = dict_edifact.ENTRIES[0]
        for have, expected in cases:
            with self.subTest(expected=expected, between=len(have) - 2):
                found = dict_edifact.reference_before(composite, 'C502', have, len(have) - 1)
                self.assertEqual(found.directory, expected)
        self.assertIsNone(dict_edifact.reference_before(composite, 'C502', [full], 0))

    def test_service_code_lists_take_every_directory_s_values(self):
        # A CONTRL read with one directory names the parties and messages of an interchange of
        # another: its service code lists hold every value any directory lists, and 0054 the
        # release of every directory. Other elements and unlisted (AN) ones keep what they had.
        convs = []
        for directory, codes in (('D96A', {'0054': ['96A=Release 96A'], '0007': ['1=DUNS'], '1001': ['220=Order']}),
                                 ('D10A', {'0054': ['10A=Release 10A'], '0007': ['1=DUNS', '500=VDEW'],
                                           '0051': []})):
            conv = dict_edifact.Converter(directory)
            conv.codes = {eid: list(lines) for eid, lines in codes.items()}
            convs.append(conv)
        dict_edifact.share_service_codes(convs)
        old, new = convs
        self.assertEqual(old.codes['0054'], ['96A=Release 96A', '10A=Release 10A'])
        self.assertEqual(old.codes['0007'], ['1=DUNS', '500=VDEW'])
        self.assertEqual(old.codes['1001'], ['220=Order'])
        self.assertEqual(new.codes['0054'], ['10A=Release 10A', '96A=Release 96A'])
        self.assertEqual(new.codes['0051'], [])
        self.assertIn('0007: 500', '\n'.join(old.dct.gaps['Service code values of other directories added (a value'
                                              ' any directory lists for an interchange element is valid)']))

    def test_messages_are_titled_by_code_list_0065(self):
        # The directory's own list first (the fixture's D99Z names ORDERS); its CONTRL no list names.
        self.assertIn('\ntransaction ORDERS - Purchase order message\n', self.src)
        self.assertIn("Messages no directory names in its code list 0065 (left untitled) (2):\n  AVLREQ\n  CONTRL\n",
                      self.report)
        # A message the directory's list lacks takes the name of the nearest directory that lists
        # it, the one before on a tie; each such title is listed by the directory it comes from.
        convs = []
        for directory, names, messages in (
                ('D96A', {'ORDERS': 'Purchase order message', 'INVOIC': 'Invoice (96A)'}, []),
                ('D96B', {}, ['ORDERS', 'INVOIC', 'DESADV']),
                ('D97A', {'INVOIC': 'Invoice (97A)', 'DESADV': 'Despatch advice message'}, []),
                ('D98A', {'DESADV': 'Despatch advice (98A)'}, ['DESADV', 'PRICAT'])):
            conv = dict_edifact.Converter(directory)
            conv.message_names = names
            for mid in messages:
                conv.dct.add_txn(mid, '-', '', [])
            convs.append(conv)
        dict_edifact.title_messages(reversed(convs))
        titles = lambda conv: {t[0]: t[2] for t in conv.dct.txns}  # noqa: E731
        self.assertEqual(titles(convs[1]), {'ORDERS': 'Purchase order message', 'INVOIC': 'Invoice (96A)',
                                            'DESADV': 'Despatch advice message'})
        self.assertEqual(titles(convs[3]), {'DESADV': 'Despatch advice (98A)', 'PRICAT': ''})
        taken = convs[1].dct.gaps['Message titles taken from the code list 0065 of another directory (it lacks them)']
        self.assertEqual(taken, ['D96A: INVOIC ORDERS', 'D97A: DESADV'])
        self.assertEqual(convs[3].dct.gaps['Messages no directory names in its code list 0065 (left untitled)'],
                         ['PRICAT'])

    def test_message_names_prefer_the_code_s_title_to_its_definition(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'service_codes_v3.xml')
            with open(path, 'w') as f:
                f.write('<data_elements><data_element id="0065">'
                        '<code id="APERAK" title="Application error and acknowledgement message"'
                        ' desc="A code to identify the application error and acknowledgement message."/>'
                        '<code id="ORDERS" desc="Purchase order message"/></data_element></data_elements>')
            conv = dict_edifact.Converter('D10A')
            conv.read_codes(path)
        self.assertEqual(conv.message_names, {'APERAK': 'Application error and acknowledgement message',
                                              'ORDERS': 'Purchase order message'})

    def test_shorter_form(self):
        for short, full, expected in (
                (('3055',), ('3229', '1131', '3055', '3228'), True),
                (('5125', '5387'), ('5125', '5375', '5387'), True),
                (('5387', '5125'), ('5125', '5375', '5387'), False),   # order differs
                (('5125', '5375'), ('5125', '5375'), False),           # not shorter
                (('9999',), ('5125', '5375'), False),                  # a member the other lacks
                (('8246', '8246'), ('8246', '8246', '8246'), True)):
            with self.subTest(short=short, full=full):
                self.assertEqual(dict_edifact.is_shorter_form(short, full), expected)


if __name__ == '__main__':
    unittest.main()
