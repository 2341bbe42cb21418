"""X12 base dictionaries (every transaction set of a release) from the x12-generic data folder.

Structures and segment layouts come from bots-grammars (bots-grammars/x12/<version>/: one
<set><version>.py per transaction set, records00<version>.py with every segment). bots names no
elements, so the element and composite identifiers of each position are looked up, in this
order, in the pyx12 guide maps (with dataele.xml), in stupidedi's element and segment
definitions, and in the OopFactory 5010 segment set (element identifiers and names only: the
identifier of a coded element is its code list's number, any other identifier is found by the
element's name). The data of the release's own family (4010 for releases before 5010, 5010 from
5010 on) is asked before the other's; every identifier taken from the other family, every
placeholder and every disagreement between the sources goes into the report.

The unpacked x12-codes-repeats folder gives the complete 4010 code value lists (x12-codes/4010.tsv,
EdiFabric X12.NET) and the element repeats of the 5010 base segments (x12-repeats/5010.tsv).

Used by dict_x12.py (options --generic and --codes).
"""

import ast
import collections
import os
import re
import xml.etree.ElementTree as ET

import dictsrc

BOTS = 'bots-grammars (github bots-edi/bots-grammars), GPL-3.0 licence'
CODES_4010 = 'EdiFabric'   # the source key of the complete 4010 code lists (X12.NET, AGPL-3.0)
OOP_NS = '{http://tempuri.org/X12ParserSpecification.xsd}'
STUPIDEDI = {'4010': '004010', '5010': '005010'}
# Identifiers the sources are known to give wrongly, by family: (tag, position) -> (identifier, why).
BIG_DATE = ('373', 'Date', 'X12 has Date (373) at BIG-01 and BIG-03; stupidedi gives Invoice Due Date (32),'
            ' OopFactory a Date without an identifier')
# stupidedi numbers the elements of ITD and TXI it does not know 1717 and up (1733 ... 1743 in
# ITD), and OopFactory's names lead to the same numbers; X12's are these.
ITD_TXI = 'X12 has %s (%s) at %s; stupidedi numbers it %s, and OopFactory\'s name leads there'
UNNUMBERED = {('ITD', 1): ('336', 'Terms Type Code', '1733'),
              ('ITD', 2): ('333', 'Terms Basis Date Code', '1734'),
              ('ITD', 3): ('338', 'Terms Discount Percent', 'ITD.03'),
              ('ITD', 4): ('370', 'Terms Discount Due Date', '1735'),
              ('ITD', 5): ('351', 'Terms Discount Days Due', '1736'),
              ('ITD', 6): ('446', 'Terms Net Due Date', '1737'),
              ('ITD', 7): ('386', 'Terms Net Days', '1738'),
              ('ITD', 8): ('362', 'Terms Discount Amount', '1739'),
              ('ITD', 9): ('388', 'Terms Deferred Due Date', '1740'),
              ('ITD', 10): ('389', 'Deferred Amount Due', '1741'),
              ('ITD', 11): ('342', 'Percent of Invoice Payable', 'ITD.11'),
              ('ITD', 13): ('765', 'Day of Month', '1742'),
              ('ITD', 14): ('107', 'Payment Method Code', '1743'),
              ('TXI', 1): ('963', 'Tax Type Code', '1724'),
              ('TXI', 4): ('955', 'Tax Jurisdiction Code Qualifier', '1725'),
              ('TXI', 5): ('956', 'Tax Jurisdiction Code', '1726'),
              ('TXI', 8): ('828', 'Dollar Basis For Percent', '1729'),
              ('TXI', 6): ('441', 'Tax Exempt Code', '1727'),
              ('TXI', 7): ('662', 'Relationship Code', '1728'),
              ('TXI', 9): ('325', 'Tax Identification Number', '1730'),
              ('TXI', 10): ('350', 'Assigned Identification', '1731')}
CORRECTIONS = {
    '4010': {('PO1', 2): ('330', 'Quantity Ordered', 'X12 4010 and earlier have Quantity Ordered (330) at'
                          ' PO1-02; stupidedi and OopFactory give the 5010 element Quantity (380)'),
             ('BIG', 1): BIG_DATE, ('BIG', 3): BIG_DATE,
             **{(tag, seq): (ident, name, ITD_TXI % (name, ident, '%s%02d' % (tag, seq), theirs))
                for (tag, seq), (ident, name, theirs) in UNNUMBERED.items()}},
    '5010': {('BIG', 1): BIG_DATE, ('BIG', 3): BIG_DATE},
}
# The transactions the base dictionaries of 4010 and 5010 take from the guide maps.
MAP_SETS = ('997', '999')
NUMERIC = ('R', 'N0', 'N1', 'N2', 'N3', 'N4', 'N5', 'N6', 'N7', 'N8', 'N9')


def versions(generic):
    """The releases of the data folder, in order (3040 ... 5030)."""
    folder = os.path.join(generic, 'bots-grammars', 'x12')
    return sorted(v for v in os.listdir(folder) if re.fullmatch(r'\d{4}', v))


def family(version):
    return '5010' if version >= '5010' else '4010'


class _Names(ast.NodeTransformer):
    """bots files name their keys by constants (ID, MIN, MAX, LEVEL): read them as strings."""

    def visit_Name(self, node):
        return ast.copy_location(ast.Constant(node.id), node)


def read_assignment(path, name):
    """The value assigned to name in a bots grammar file, read as a literal (nothing is run)."""
    with open(path, encoding='latin-1') as f:
        tree = ast.parse(f.read(), path)
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(getattr(t, 'id', None) == name for t in node.targets):
            return ast.literal_eval(_Names().visit(node.value))
    return None


def bots_length(value):
    """A bots length: (min, max) or a maximum alone (minimum 1)."""
    if isinstance(value, (tuple, list)):
        return int(value[0]), int(value[1])
    return 1, int(value)


def bots_type(value):
    """A bots element type as a dictionary type; bots writes X12's N0 as R (the id table tells)."""
    if value in ('N', 'N0'):
        return 'N0'
    return value


# ---- the identifier sources ----

class Sources:
    """Element and composite identifiers by segment position, one table per source and family."""

    def __init__(self, generic, mapdir, dataele, codes):
        self.generic = generic
        self.dataele = dataele           # id -> (type, min, max, name), pyx12 (5010 lengths)
        self.positions = {}              # (source, family) -> {(tag, seq): [ids]}
        self.components = {}             # (source, family) -> {cid: [ids]}
        self.elements = {}               # (source, family) -> {id: (type, min, max, name)}
        self.seg_titles = {}             # family -> {tag: title}
        self.notes = {}                  # family -> {tag: [syntax notes]}
        self.repeats = {}                # (tag, seq) -> repeat of the 5010 guide maps
        self.names = {}                  # lower-case element name -> id
        self.read_pyx12(mapdir)
        self.read_stupidedi(os.path.join(generic, 'stupidedi', 'lib', 'stupidedi', 'versions'))
        self.code_lists = {}             # (source, family) -> {id: [code values]}
        self.guide_codes = {}            # family -> {id: set of the guide maps' code values}
        self.set_titles = {}             # family -> {transaction set: title}
        self.read_oop(os.path.join(generic, 'X12Parser', 'src', 'OopFactory.X12', 'Specifications',
                                   'Ansi-5010Specification.xml'))
        self.read_code_values(generic, mapdir)
        self.base_repeats = {}           # (tag, seq) -> repeat of the 5010 base segments
        self.read_codes_repeats(codes)
        self.read_set_titles(os.path.join(generic, 'X12Parser', 'src', 'OopFactory.X12', 'Specifications'))

    def _add(self, table, key, where, ident):
        ids = table.setdefault(key, {}).setdefault(where, [])
        if ident and ident not in ids:
            ids.append(ident)

    def read_pyx12(self, mapdir):
        for name in sorted(os.listdir(mapdir)):
            m = re.match(r'^\w+\.(\d{4})', name)
            if not m or not name.endswith('.xml') or m.group(1) not in ('4010', '5010'):
                continue
            fam = m.group(1)
            for seg in ET.parse(os.path.join(mapdir, name)).getroot().iter('segment'):
                tag = seg.get('xid')
                for e in seg:
                    if e.tag not in ('element', 'composite'):
                        continue
                    seq = int(_prop(e, 'seq'))
                    ident = _prop(e, 'data_ele')
                    self._add(self.positions, ('pyx12', fam), (tag, seq), ident)
                    rep = _prop(e, 'repeat')
                    if fam == '5010' and rep and rep.isdigit() and int(rep) > 1:
                        self.repeats[(tag, seq)] = max(int(rep), self.repeats.get((tag, seq), 1))
                    if e.tag == 'composite':
                        comps = self.components.setdefault(('pyx12', fam), {}).setdefault(ident, {})
                        for sub in e.findall('element'):
                            comps.setdefault(int(_prop(sub, 'seq')), _prop(sub, 'data_ele'))
        for key in [k for k in self.components if k[0] == 'pyx12']:
            self.components[key] = {cid: [c.get(n) for n in range(1, max(c) + 1)] if c else []
                                    for cid, c in self.components[key].items()}
        for eid, (etype, lo, hi, name) in self.dataele.items():
            self.names.setdefault(name.lower(), eid)
            for fam in ('4010', '5010'):
                self.elements.setdefault(('pyx12', fam), {})[eid] = (etype, lo, hi, name)

    def read_stupidedi(self, folder):
        elem_re = re.compile(r'^\s*E(\w+)\s*=\s*t::\s*(\w+)\.new\(:E\w+\s*,\s*"([^"]*)"\s*,\s*(\d+)\s*,\s*(\d+)')
        comp_re = re.compile(r'^\s*(C\d+)\s*=\s*Schema::CompositeElementDef\.build\(:C\d+')
        use_re = re.compile(r'^\s*(E\w+|C\d+)\s*\.(?:component_use|simple_use)')
        for fam, sub in STUPIDEDI.items():
            path = os.path.join(folder, sub, 'element_defs.rb')
            elements = self.elements.setdefault(('stupidedi', fam), {})
            comps = self.components.setdefault(('stupidedi', fam), {})
            current = None
            with open(path, encoding='utf-8') as f:
                for line in f:
                    m = elem_re.match(line)
                    if m:
                        eid, etype, name, lo, hi = m.groups()
                        etype = {'Nn': 'N0', 'R': 'R', 'ID': 'ID', 'AN': 'AN', 'DT': 'DT', 'TM': 'TM'}.get(etype, etype)
                        elements[eid] = (etype, int(lo), int(hi), name)
                        self.names.setdefault(name.lower(), eid)
                        current = None
                        continue
                    m = comp_re.match(line)
                    if m:
                        current = comps.setdefault(m.group(1), [])
                        continue
                    m = use_re.match(line)
                    if m and current is not None:
                        current.append(m.group(1)[1:] if m.group(1).startswith('E') else m.group(1))
            titles = self.seg_titles.setdefault(fam, {})
            notes = self.notes.setdefault(fam, {})
            sdir = os.path.join(folder, sub, 'segment_defs')
            for name in sorted(os.listdir(sdir)):
                with open(os.path.join(sdir, name), encoding='utf-8') as f:
                    body = f.read()
                m = re.search(r'SegmentDef\.build\(:(\w+),\s*"([^"]*)"', body)
                if not m:
                    continue
                tag = m.group(1)
                titles[tag] = m.group(2)
                uses = re.findall(r'e::(E\w+|C\d+)\s*\.simple_use', body)
                for seq, ident in enumerate(uses, 1):
                    self._add(self.positions, ('stupidedi', fam), (tag, seq),
                              ident[1:] if ident.startswith('E') else ident)
                for kind, args in re.findall(r'SyntaxNotes::([A-Z])\.build\(([\d,\s]+)\)', body):
                    notes.setdefault(tag, []).append(kind + ''.join('%02d' % int(a) for a in args.split(',')))

    def read_oop(self, path):
        root = ET.parse(path).getroot()
        sets = {}
        for qs in root.iter(OOP_NS + 'QualifierSet'):
            sets[qs.get('Name')] = qs.get('Id')
        for seg in root.iter(OOP_NS + 'Segment'):
            tag = seg.get('SegmentId')
            for e in seg.findall(OOP_NS + 'Element'):
                seq = int(e.get('Reference'))
                name = e.get('Name') or ''
                if e.get('MaxLength') == '0':
                    continue    # a composite, flattened into one element
                ident = sets.get(e.get('QualifierSetRef')) if e.get('QualifierSetRef') else None
                ident = ident or self.names.get(name.lower())
                if ident:
                    self._add(self.positions, ('OopFactory', '5010'), (tag, seq), ident)
                    self.elements.setdefault(('OopFactory', '5010'), {}).setdefault(
                        ident, (e.get('Type'), None, None, name))

    def read_code_values(self, generic, mapdir):
        """Code values (never descriptions): stupidedi's element definitions (4010, 5010), the
        OopFactory 5010 code lists, and the values the pyx12 guide maps list for each element
        (a guide allows a part of the base list: evidence that a base list lacks a value)."""
        folder = os.path.join(generic, 'stupidedi', 'lib', 'stupidedi', 'versions')
        for fam, sub in STUPIDEDI.items():
            with open(os.path.join(folder, sub, 'element_defs.rb'), encoding='utf-8') as f:
                body = f.read()
            parts = re.split(r'\n\s*E(\d+)\s*=\s*t::', body)
            lists = self.code_lists.setdefault(('stupidedi', fam), {})
            for n in range(1, len(parts), 2):
                if 'CodeList.build' in parts[n + 1]:
                    lists[parts[n]] = re.findall(r'^\s*"([^"]*)"\s*=>', parts[n + 1], re.M)
        path = os.path.join(generic, 'X12Parser', 'src', 'OopFactory.X12', 'Specifications', 'Ansi-5010Specification.xml')
        lists = self.code_lists.setdefault(('OopFactory', '5010'), {})
        for qs in ET.parse(path).getroot().iter(OOP_NS + 'QualifierSet'):
            lists[qs.get('Id')] = [a.get('ID') for a in qs.findall(OOP_NS + 'Allowed') if a.get('ID')]
        for name in sorted(os.listdir(mapdir)):
            m = re.match(r'^\w+\.(\d{4})', name)
            if not m or not name.endswith('.xml') or m.group(1) not in ('4010', '5010'):
                continue
            codes = self.guide_codes.setdefault(m.group(1), {})
            for e in ET.parse(os.path.join(mapdir, name)).getroot().iter('element'):
                vc = e.find('valid_codes')
                if vc is None or vc.get('external'):
                    continue
                codes.setdefault(_prop(e, 'data_ele'), set()).update(
                    c.text.strip() for c in vc.findall('code') if c.text and c.text.strip())

    def read_codes_repeats(self, folder):
        """The complete 4010 code lists (element<TAB>code) and the 5010 base repeats (segment,
        position, element, repeat, source) of the x12-codes-repeats folder."""
        lists = self.code_lists.setdefault((CODES_4010, '4010'), {})
        for line in read_tsv(os.path.join(folder, 'x12-codes', '4010.tsv')):
            if len(line) >= 2 and line[0] and line[1]:
                lists.setdefault(line[0], [])
                if line[1] not in lists[line[0]]:
                    lists[line[0]].append(line[1])
        for line in read_tsv(os.path.join(folder, 'x12-repeats', '5010.tsv'))[1:]:
            if len(line) >= 4 and line[1].isdigit() and line[3].isdigit():
                self.base_repeats[(line[0], int(line[1]))] = (line[2], int(line[3]))

    def read_set_titles(self, folder):
        """Transaction set titles: the comment that opens an OopFactory specification file
        ("<!--850 Purchase Order-->"), then the transaction set codes of element 143 in
        stupidedi (4010) and OopFactory (5010), whose values are the set identifiers."""
        comments = {}
        for name in sorted(os.listdir(folder)):
            m = re.fullmatch(r'Ansi-(\d{3})-(?:4010)?Specifi?cation\.xml', name)
            if not m:
                continue
            with open(os.path.join(folder, name), encoding='utf-8-sig') as f:
                head = f.read(400)
            c = re.search(r'<!--\s*(\d{3})\s+([^<>]*?)\s*-->', head)
            if c and c.group(1) == m.group(1):
                comments.setdefault(m.group(1), c.group(2))
        named = {}                       # family -> {set: title} from element 143
        stupid = os.path.join(self.generic, 'stupidedi', 'lib', 'stupidedi', 'versions')
        for fam, sub in STUPIDEDI.items():
            with open(os.path.join(stupid, sub, 'element_defs.rb'), encoding='utf-8') as f:
                body = f.read()
            m = re.search(r'\n\s*E143\s*=\s*t::(.*?)(?=\n\s*E\d+\s*=)', body, re.S)
            if m:
                named[fam] = dict(re.findall(r'^\s*"(\d{3})"\s*=>\s*"([^"]*)"', m.group(1), re.M))
        for qs in ET.parse(os.path.join(folder, 'Ansi-5010Specification.xml')).getroot().iter(OOP_NS + 'QualifierSet'):
            if qs.get('Id') == '143':
                found = {a.get('ID'): (a.text or '').strip() for a in qs.findall(OOP_NS + 'Allowed')}
                named['5010'] = dict(found, **named.get('5010', {}))
        for fam in ('4010', '5010'):
            titles = self.set_titles.setdefault(fam, {})
            for tid, title in list(comments.items()) + list(named.get(fam, {}).items()):
                if re.fullmatch(r'\d{3}', tid) and title:
                    titles.setdefault(tid, title)

    def order(self, version):
        own = family(version)
        other = '4010' if own == '5010' else '5010'
        return [('pyx12', own), ('stupidedi', own), ('pyx12', other), ('stupidedi', other),
                ('OopFactory', '5010')]

    def element(self, ident, version):
        """(type, name, source) of an element identifier, the release's family first."""
        for key in self.order(version):
            found = self.elements.get(key, {}).get(ident)
            if found:
                return found[0], found[3], key
        return None, None, None


def read_tsv(path):
    with open(path, encoding='utf-8') as f:
        return [line.split('\t') for line in f.read().splitlines() if line]


def _prop(node, name):
    value = node.get(name)
    if value is None:
        value = node.findtext(name)
    return value.strip() if value else value


def component_placeholder(cid, n):
    """The placeholder of component n of composite cid, at most 6 characters: C040.3 for a
    composite with an identifier, ASO06A (component 10 of placeholder composite ASO.06) else;
    components from 10 on are numbered by letters."""
    digit = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'[n]
    return '%s.%s' % (cid, digit) if len(cid) <= 4 else cid.replace('.', '') + digit


def is_composite_id(ident):
    return bool(re.fullmatch(r'C\d{3}', ident or ''))


def compatible(bots, known):
    """A source's element type may stand at a bots position of type bots: numbers at numbers,
    dates at dates, times at times, text and codes at text."""
    if known is None:
        return True
    group = lambda t: 'num' if t in NUMERIC else t if t in ('DT', 'TM', 'B') else 'text'  # noqa: E731
    return group(bots) == group(known)


# ---- one release ----

class BaseBuilder:
    def __init__(self, generic, sources, version, dct):
        self.sources, self.version, self.dct = sources, version, dct
        self.folder = os.path.join(generic, 'bots-grammars', 'x12', version)
        self.records = read_assignment(os.path.join(self.folder, 'records00%s.py' % version), 'recorddefs')
        self.seg_blocks = collections.OrderedDict()   # tag -> (title, notes, positions)
        self.elem_uses = collections.defaultdict(list)   # id -> [(type, min, max, where)]
        self.comp_blocks = collections.OrderedDict()  # cid -> (title, [(id, req)])
        self.other_family = collections.OrderedDict()  # family -> {tag: ['01=128', ...]}
        self.corrected = {}                       # corrected identifier -> its name
        self.pending = collections.OrderedDict()  # placeholder composite -> (signature, members, uses)
        self.signatures = {}                      # component signature -> identified composites
        self.distrusted_by_tag = {}               # tag -> sources whose identifiers it does not take

    # -- identifiers --

    def distrusted(self, tag):
        """The sources whose identifiers a 4010 segment does not take: at a coded position such a
        source names a coded element that the complete 4010 code lists lack while another source
        names one they hold (stupidedi's ITD has 1733, 1734, ... where X12 has 336, 333, ...)."""
        if self.version != '4010':
            return set()
        if tag in self.distrusted_by_tag:
            return self.distrusted_by_tag[tag]
        lists = self.sources.code_lists.get((CODES_4010, '4010'), {})
        out, why = set(), []
        fields = [f for f in self.records.get(tag) or [] if f[0] != 'BOTSID']
        for seq in range(1, len(fields) + 1):
            found = [(ident, key) for key in self.sources.order(self.version)
                     for ident in self.sources.positions.get(key, {}).get((tag, seq), [])
                     if not is_composite_id(ident)]
            listed = [ident for ident, _ in found if ident in lists]
            for ident, key in found:
                known = self.sources.elements.get(key, {}).get(ident)
                if listed and ident not in lists and known and known[0] == 'ID' and key not in out:
                    out.add(key)
                    why.append('%s %s (%s%02d: %s; the 4010 lists hold %s)' % (
                        key[0], key[1], tag, seq, ident, listed[0]))
        if why:
            self.dct.gap('Segments whose identifiers from a source are not taken (a coded position there'
                         ' names an element the complete 4010 code lists lack, another source one they'
                         ' hold)', '%s: %s' % (tag, '; '.join(why)))
        self.distrusted_by_tag[tag] = out
        return out

    def candidates(self, tag, seq, composite):
        """[(id, source key)] for a position, the sources in order, only ids of the right kind."""
        out = []
        skip = self.distrusted(tag)
        for key in self.sources.order(self.version):
            if key in skip:
                continue
            for ident in self.sources.positions.get(key, {}).get((tag, seq), []):
                if is_composite_id(ident) == composite:
                    out.append((ident, key))
        return out

    def pick(self, tag, seq, btype, where):
        """The identifier of a simple position, or None."""
        fix = CORRECTIONS.get(family(self.version), {}).get((tag, seq))
        if fix:
            self.dct.gap('Identifiers the sources are known to give wrongly (corrected)',
                         '%s: %s; %s' % (where, fix[0], fix[2]))
            self.corrected[fix[0]] = fix[1]
            return fix[0]
        found = []
        for ident, key in self.candidates(tag, seq, False):
            known, _, _ = self.sources.element(ident, self.version)
            if not compatible(btype, 'N0' if known == 'N' else known):
                self.dct.gap('Identifiers of a source rejected because their type does not fit the position'
                             ' (the next source is asked)', '%s: %s from %s %s is %s, the position is %s'
                             % (where, ident, key[0], key[1], known, btype))
                continue
            found.append((ident, key))
        return self.settle(found, where)

    def settle(self, found, where):
        if not found:
            return None
        ident, key = found[0]
        others = sorted({'%s (%s %s)' % (i, k[0], k[1]) for i, k in found if i != ident})
        if others:
            self.dct.gap('Positions the sources give different identifiers (the first source in order is'
                         ' kept)', '%s: %s (%s %s); also %s' % (where, ident, key[0], key[1], ', '.join(others)))
        if key[1] != self.version:
            self.other_family.setdefault(key[1], collections.OrderedDict()).setdefault(
                where[:-2], []).append('%s=%s' % (where[-2:], ident))
        return ident

    # -- segments --

    def repeat(self, tag, seq):
        """A position's repeat: 1 before 5010 (no repetition); from 5010 on the larger of the
        guide maps' and the base segments' (x12-repeats)."""
        if self.version < '5010':
            return 1
        base = self.sources.base_repeats.get((tag, seq), (None, 1))[1]
        return max(self.sources.repeats.get((tag, seq), 1), base)

    def segment(self, tag):
        if tag in self.seg_blocks:
            return True
        record = self.records.get(tag)
        if record is None:
            return False
        positions = []
        for seq, field in enumerate([f for f in record if f[0] != 'BOTSID'], 1):
            where = '%s%02d' % (tag, seq)
            req = 'M' if field[1] == 'M' else 'O'
            rep = self.repeat(tag, seq)
            if isinstance(field[2], list):
                cid = self.composite(tag, seq, field[2], where)
                positions.append((cid, req, rep))
                continue
            btype = bots_type(field[3])
            lo, hi = bots_length(field[2])
            ident = self.pick(tag, seq, btype, where)
            if not ident:
                ident = '%s.%02d' % (tag, seq)
                self.dct.gap('Placeholder identifiers (no source names the element of the position)', ident)
            self.elem_uses[ident].append((btype, lo, hi, where))
            positions.append((ident, req, rep))
        if len(positions) > 40:
            self.dct.gap('Segments with more than 40 positions (cut to 40)', tag)
            positions = positions[:40]
        fam = family(self.version)
        title = self.sources.seg_titles.get(fam, {}).get(tag) or \
            self.sources.seg_titles.get('5010' if fam == '4010' else '4010', {}).get(tag) or ''
        notes = self.sources.notes.get(fam, {}).get(tag, [])
        if notes and any(int(n[1:3]) > len(positions) for n in notes):
            notes = []
        self.seg_blocks[tag] = (title, '|'.join(notes), positions)
        return True

    def composite(self, tag, seq, fields, where):
        found = self.candidates(tag, seq, True)
        cid = self.settle(found, where)
        placeholder = not cid
        if placeholder:
            cid = '%s.%02d' % (tag, seq)
        comp_ids = self.any_components(cid, prefer=found[0][1] if found else None) or []
        members, uses = [], []
        for n, field in enumerate(fields, 1):
            cwhere = '%s-%02d' % (cid, n)
            ident = comp_ids[n - 1] if n <= len(comp_ids) and comp_ids[n - 1] else None
            btype = bots_type(field[3])
            lo, hi = bots_length(field[2])
            if ident:
                known, _, _ = self.sources.element(ident, self.version)
                if not compatible(btype, known):
                    self.dct.gap('Identifiers of a source rejected because their type does not fit the'
                                 ' position (the next source is asked)', '%s: %s is %s, the component is %s'
                                 % (cwhere, ident, known, btype))
                    ident = None
            if not ident:
                ident = component_placeholder(cid, n)
            uses.append((ident, (btype, lo, hi, cwhere)))
            members.append((ident, 'M' if field[1] == 'M' else 'O'))
        signature = tuple(u[1][:3] + (m[1],) for u, m in zip(uses, members))
        if placeholder:
            self.pending.setdefault(cid, (signature, members, uses))
            return cid
        self.signatures.setdefault(signature, set()).add(cid)
        self.register(cid, members, uses, where)
        return cid

    def register(self, cid, members, uses, where):
        old = self.comp_blocks.get(cid)
        if old and [m[0] for m in old[1]] != [m[0] for m in members]:
            self.dct.gap('Composites that two segments give differently (the first is kept)',
                         '%s: %s; %s gives %s' % (cid, ' '.join(m[0] for m in old[1]), where,
                                                  ' '.join(m[0] for m in members)))
            return
        if old:
            return
        self.comp_blocks[cid] = ('', members)
        for ident, use in uses:
            if not ident.isdigit():
                self.dct.gap('Placeholder identifiers (no source names the element of the position)', ident)
            self.elem_uses[ident].append(use)

    def resolve_placeholders(self):
        """A composite no source names takes the identifier of the one composite of the release
        with the same components (types, lengths, requirements), when there is exactly one."""
        renamed = {}
        for cid, (signature, members, uses) in self.pending.items():
            same = sorted(self.signatures.get(signature, ()))
            if len(same) == 1:
                renamed[cid] = same[0]
                self.dct.gap('Composites no source names, identified by their components (the one composite'
                             ' of the release with the same components)', '%s -> %s' % (cid, same[0]))
                continue
            self.dct.gap('Placeholder identifiers (no source names the element of the position)', cid + ' (composite)')
            self.register(cid, members, uses, cid)
        for tag, (title, notes, positions) in self.seg_blocks.items():
            if any(p[0] in renamed for p in positions):
                self.seg_blocks[tag] = (title, notes, [(renamed.get(p[0], p[0]),) + tuple(p[1:]) for p in positions])

    def any_components(self, cid, prefer=None):
        keys = ([prefer] if prefer else []) + self.sources.order(self.version)
        for key in keys:
            comps = self.sources.components.get(key, {}).get(cid)
            if comps:
                return comps
        return None

    # -- transactions --

    def transaction(self, path):
        tid = os.path.basename(path)[:3]
        try:
            structure = read_assignment(path, 'structure')
            syntax = read_assignment(path, 'syntax') or {}
        except (SyntaxError, ValueError) as e:
            self.dct.gap('Structure files that cannot be read (left out)', '%s: %s' % (os.path.basename(path), e))
            return None
        if not structure or structure[0].get('ID') != 'ST':
            self.dct.gap('Structure files that do not begin with ST (left out)', os.path.basename(path))
            return None
        rows = [dictsrc.Row(1, 0, 'ST', 'M', 1)]
        self.rows(structure[0].get('LEVEL', []), 0, rows, tid)
        if rows[-1].tag != 'SE':
            self.dct.gap('Structures that do not end with SE', tid)
        missing = sorted({r.tag for r in rows if not self.segment(r.tag)})
        if missing:
            self.dct.gap('Structures that use segments the records do not define (left out)',
                         '%s: %s' % (tid, ' '.join(missing)))
            return None
        areas(rows)
        return tid, syntax.get('functionalgroup') or '-', self.sources.set_titles.get(family(self.version), {}).get(tid, ''), rows

    def rows(self, items, level, out, tid):
        for item in items:
            tag = item['ID']
            req = 'M' if item.get('MIN', 0) >= 1 else 'O'
            most = item.get('MAX', 1)
            if most < 1:
                self.dct.gap('Segments or loops with a maximum below 1 (written as no limit)', '%s %s: %r' % (tid, tag, most))
                most = dictsrc.UNLIMITED
            most = dictsrc.UNLIMITED if most >= 99999 else most
            if 'LEVEL' in item:
                row = dictsrc.Row(1, level + 1, tag, req, 1, loop=tag, repeat=most)
                out.append(row)
                self.rows(item['LEVEL'], level + 1, out, tid)
            else:
                out.append(dictsrc.Row(1, level, tag, req, most))

    # -- elements --

    def split_odd_forms(self):
        """An X12 element has one type and one length in a release: a position whose form (type,
        lengths) differs from the most common form of its identifier's positions shows a wrong
        identifier. Such a position gets a placeholder with its own form."""
        for ident in sorted(self.elem_uses):
            uses = self.elem_uses[ident]
            if not ident.isdigit() or len({u[:3] for u in uses}) < 2:
                continue
            common, _ = collections.Counter(u[:3] for u in uses).most_common(1)[0]
            keep = []
            for use in uses:
                if use[:3] == common:
                    keep.append(use)
                    continue
                new = self.rename_position(use[3], ident)
                self.forget_taken(use[3], ident)
                self.elem_uses[new].append(use)
                self.dct.gap('Positions whose form differs from the other positions of their identifier (taken'
                             ' for a wrong identifier: a placeholder with the position\'s own form stands there)',
                             '%s: %s is %s %d/%d elsewhere, %s %d/%d here -> %s'
                             % (use[3], ident, common[0], common[1], common[2], use[0], use[1], use[2], new))
            self.elem_uses[ident] = keep

    def forget_taken(self, where, ident):
        """Drops a position from the list of identifiers taken from another release's data."""
        if '-' in where:
            return
        entry = '%s=%s' % (where[-2:], ident)
        for taken in self.other_family.values():
            ids = taken.get(where[:-2], [])
            if entry in ids:
                ids.remove(entry)
            if where[:-2] in taken and not ids:
                del taken[where[:-2]]

    def rename_position(self, where, ident):
        """Puts a placeholder in place of ident at where (TAGNN or CID-NN); answers it."""
        if '-' in where:
            cid, n = where.rsplit('-', 1)
            new = component_placeholder(cid, int(n))
            title, members = self.comp_blocks[cid]
            members = list(members)
            members[int(n) - 1] = (new,) + tuple(members[int(n) - 1][1:])
            self.comp_blocks[cid] = (title, members)
        else:
            tag, seq = where[:-2], int(where[-2:])
            new = '%s.%02d' % (tag, seq)
            title, notes, positions = self.seg_blocks[tag]
            positions = list(positions)
            if seq > len(positions):
                return new   # a position cut off (more than 40)
            positions[seq - 1] = (new,) + tuple(positions[seq - 1][1:])
            self.seg_blocks[tag] = (title, notes, positions)
        return new

    def element_blocks(self):
        """id -> (type, min, max, title): the most common form of each element's uses."""
        out = {}
        for ident in sorted(self.elem_uses):
            uses = self.elem_uses[ident]
            forms = collections.Counter(u[:3] for u in uses)
            (btype, lo, hi), _ = forms.most_common(1)[0]
            if len(forms) > 1:
                self.dct.gap('Elements whose positions give different types or lengths (the most common'
                             ' is kept)', '%s: %s' % (ident, '; '.join(
                                 '%s %d/%d at %s' % (t, a, b, ' '.join(u[3] for u in uses if u[:3] == (t, a, b))[:60])
                                 for (t, a, b) in forms)))
            known, name, key = self.sources.element(ident, self.version)
            if known == 'ID' and btype == 'AN':
                btype = 'ID'
            elif btype == 'AN' and self.version == '4010' and \
                    ident in self.sources.code_lists.get((CODES_4010, '4010'), {}):
                btype = 'ID'
                self.dct.gap('Elements typed AN by the sources that the complete 4010 code lists hold'
                             ' (typed ID)', ident)
            elif known in NUMERIC and btype == 'R' and known != 'R':
                btype = known if known != 'N' else 'N0'
            name = name or self.corrected.get(ident) or 'Element at %s (not named by the sources)' % uses[0][3]
            out[ident] = (btype, lo, hi, name)
        return out


# The releases whose code lists a source publishes: EdiFabric's complete 4010 lists and
# OopFactory's 5010 code lists. Other releases get no code values.
CODE_SOURCES = {'4010': (CODES_4010, '4010'), '5010': ('OopFactory', '5010')}
# Elements whose codes the program looks up elsewhere (103: the packaging table).
NO_CODE_CHECK = {'103'}


def complete_list(sources, version, ident):
    """The code values of an element in a release when a source publishes a list for that
    release and nothing shows it incomplete; (None, why) otherwise.

    A list is refused when a value the release's guide maps allow for the element is missing
    from it (a guide allows a part of the base list). The 4010 lists are complete (every ID
    element of 4010 but the externally maintained ones). OopFactory's 5010 list is refused when
    stupidedi's 5010 list has a value it lacks."""
    key = CODE_SOURCES.get(version)
    if not key:
        return None, None
    codes = sources.code_lists.get(key, {}).get(ident)
    if not codes:
        return None, None
    have = set(codes)
    lacking = sorted(sources.guide_codes.get(version, {}).get(ident, set()) - have)
    if lacking:
        return None, 'the guide maps allow %s' % ' '.join(lacking[:8])
    if version != '4010':
        lacking = sorted(set(sources.code_lists.get(('stupidedi', '5010'), {}).get(ident, ())) - have)
        if lacking:
            return None, 'stupidedi\'s 5010 list has %s' % ' '.join(lacking[:8])
    return [c for c in dict.fromkeys(codes) if c and '=' not in c and not any(ch.isspace() for ch in c)], None


def attach_codes(dct, sources, version, elems, borrowed):
    """Adds the code values of every coded element whose list is complete for the release;
    the report lists the elements given values and the lists refused, with the reason."""
    key = CODE_SOURCES.get(version)
    if not key:
        return {}
    out, used = {}, []
    for ident in sorted(elems, key=lambda i: (len(i), i)):
        if elems[ident][0] != 'ID' or ident in NO_CODE_CHECK or not ident.isdigit():
            continue
        codes, why = complete_list(sources, version, ident)
        if codes and ident in borrowed:
            # The identifier stands there with the form (type, lengths) it has at the release's
            # own positions, or the position would hold a placeholder (split_odd_forms).
            dct.gap('Coded elements with positions whose identifier comes from another release\'s data'
                    ' (the same form as at its other positions; the code values apply there too)',
                    '%s: %s' % (ident, borrowed[ident]))
        if why:
            dct.gap('Code lists not used (they may be incomplete for this release: no code check for the'
                    ' element)', '%s: %s' % (ident, why))
        if codes:
            out[ident] = ['%s=' % c for c in codes]
            used.append('%s (%d)' % (ident, len(codes)))
    dct.note('Code values (no descriptions) from %s %s for %d elements, each list only where nothing shows'
             ' it incomplete for %s: %s' % (key[0], key[1], len(used), version, ' '.join(used)))
    return out


def areas(rows):
    """Heading, detail and summary of a transaction by one rule: the detail is the top-level loop
    with the most rows (the first of equals: PO1 of an 850, IT1 of an 810, HL of an 856); the rows
    before it are the heading, the rows after it and SE the summary. A transaction without a
    top-level loop has its rows in the heading and SE in the summary."""
    loops = []
    for i, r in enumerate(rows):
        if r.loop and r.level == 1:
            end = i + 1
            while end < len(rows) and rows[end].level >= 1 and not (rows[end].level == 1 and rows[end].loop):
                end += 1
            loops.append((end - i, -i, i, end))
    if not loops:
        for r in rows:
            r.area = 1
        rows[-1].area = 2
        return
    _, _, start, end = max(loops)
    for i, r in enumerate(rows):
        r.area = 1 if i < start else 2 if i < end else 3
    rows[-1].area = 3


NOTES = [
    'Structures and segment layouts are those of bots-grammars: the order of the segments, the'
    ' loops (a loop is named by its first segment and opened by it), MIN 1 -> M, otherwise O;'
    ' MAX 99999 and 999999 (">1") -> no limit; element positions with M (bots M) or O (bots C, which'
    ' stands for X12\'s O and X), their lengths and types, composites with their components.',
    'Areas follow one rule (bots marks no tables): the top-level loop with the most rows (the first'
    ' of equals) is the detail; the rows before it are the heading, the rows after it and SE'
    ' the summary. A transaction without top-level loops has its rows in the heading and SE in the'
    ' summary.',
    'bots names no elements. The identifier of each position is looked up, in this order, in the'
    ' pyx12 guide maps, stupidedi\'s segment definitions, and OopFactory\'s 5010 segment set (the'
    ' number of a coded element\'s code list, or the identifier of an element of the same name);'
    ' the release\'s own family of data (4010 for releases before 5010, 5010 from 5010 on) first.'
    ' An identifier whose known type does not fit the position (a number at a text position) is'
    ' rejected and the next source asked. A position no source names gets a placeholder'
    ' identifier TAG.NN (composite components CXXX.N, or TAGNNc for a composite without one; c is'
    ' the component number, from 10 on a letter: A is 10).',
    'Element types and lengths are those of the bots positions (the most common form where an'
    ' element stands at several); AN becomes ID where an identifier source types the element ID,'
    ' and bots\' R becomes N0 ... N9 where the source types the element so. Names come from pyx12\'s'
    ' dataele.xml, stupidedi or OopFactory (names only). Segment titles and syntax notes are'
    ' stupidedi\'s (4010 or 5010). Transaction set titles are those of the OopFactory specification'
    ' files\' opening comments, else the names element 143 gives the set in stupidedi (4010) or'
    ' OopFactory (5010), for every release. Elements carry code values only for 4010 and 5010, from'
    ' the one source that publishes a list for that release (4010: EdiFabric\'s complete lists;'
    ' 5010: OopFactory\'s), only where nothing shows the list incomplete; no X12 code descriptions'
    ' or definition texts are shipped. In 4010 an element those lists hold is typed ID, and a'
    ' segment does not take a source\'s identifiers where that source names, at a coded position,'
    ' an element the lists lack while another source names one they hold.',
    'Element repeats (5010 and later): the larger of the 5010 guide maps\' repeat and the 5010 base'
    ' segments\' (x12-repeats: CTX01 10, DMG05 10, EB03 99, EQ01 99, COB04 9); releases before 5010'
    ' have no repetition.',
]


def build(generic, sources, version, guide_base=None):
    """The base dictionary of one release; guide_base is the dictionary the pyx12 maps give for
    the release (4010, 5010), whose transactions are kept as they are."""
    fmt = 0x400 if version <= '4010' else 0x500
    name = 'ansi' + version
    heading = ['ANSI X12 base version %s, converted by scripts/dict_x12.py from %s' % (version, BOTS),
               'with element identifiers from pyx12, stupidedi and OopFactory (ids and names only).',
               'See %s.report for what the conversion could not carry.' % name]
    dct = dictsrc.Dictionary('X12', version, fmt, heading)
    for n in NOTES:
        dct.note(n)
    builder = BaseBuilder(generic, sources, version, dct)
    # The acknowledgements of the guide maps stay as the maps give them (the program builds them);
    # every other set is the base set of bots, not a guide's structure.
    kept = {t[0]: t for t in guide_base.txns if t[0] in MAP_SETS} if guide_base else {}
    if kept:
        dct.note('Transactions of the guide maps (pyx12) are kept as the maps give them: %s; their'
                 ' segments that the bots records lack keep the maps\' blocks. The guides\' other'
                 ' transactions are in the guide dictionaries; here they are the base sets.'
                 % ' '.join(sorted(kept)))
    txns = []
    for file_name in sorted(os.listdir(builder.folder)):
        if not re.fullmatch(r'\d{3}00%s\.py' % version, file_name):
            continue
        if file_name[:3] in kept:
            continue
        found = builder.transaction(os.path.join(builder.folder, file_name))
        if found:
            txns.append(found)
    for t in kept.values():
        for r in t[3]:
            builder.segment(r.tag)
        title = builder.sources.set_titles.get(family(version), {}).get(t[0]) or t[2]
        txns.append((t[0], t[1], title, t[3]))
    builder.resolve_placeholders()
    builder.split_odd_forms()
    for tid, group, title, rows in sorted(txns, key=lambda t: t[0]):
        dct.add_txn(tid, group, title, rows)
    segs = dict(builder.seg_blocks)
    for tag, block in (guide_base.segs.items() if guide_base else ()):
        if tag not in segs:
            segs[tag] = (block[0], block[1], block[2])
            dct.gap('Segments the bots records lack (the guide maps\' block is kept)', tag)
    for tag in sorted(segs):
        title, notes, positions = segs[tag]
        dct.add_seg(tag, title, positions, notes)
    elems = builder.element_blocks()
    if guide_base:
        used = {p[0] for _, _, positions in dct.segs.values() for p in positions}
        for cid, c in guide_base.comps.items():
            if cid in used and cid not in builder.comp_blocks:
                builder.comp_blocks[cid] = c
        used |= {m[0] for _, members in builder.comp_blocks.values() for m in members}
        for eid, e in guide_base.elems.items():
            if eid in used and eid not in elems:
                elems[eid] = e[:4]
    borrowed = {}
    for taken in builder.other_family.values():
        for tag, ids in taken.items():
            for entry in ids:
                borrowed.setdefault(entry.split('=', 1)[1], tag + entry.split('=', 1)[0])
    codes = attach_codes(dct, builder.sources, version, elems, borrowed)
    if '143' in elems:
        # The transaction set identifier's values are the sets of the dictionary, described by
        # their titles (what a page shows as the set's name); a list's other values stay.
        titled = ['%s=%s' % (tid, title) for tid, _, title, _ in sorted(txns, key=lambda t: t[0])]
        have = {line.split('=', 1)[0] for line in titled}
        codes['143'] = titled + [c for c in codes.get('143', ()) if c.split('=', 1)[0] not in have]
        dct.note('Element 143 (transaction set identifier) lists the sets of the dictionary with their'
                 ' titles as descriptions.')
    for eid in sorted(elems):
        dct.add_elem(eid, *elems[eid], codes=codes.get(eid, ()))
    for cid in sorted(builder.comp_blocks):
        dct.add_comp(cid, *builder.comp_blocks[cid])
    for fam in sorted(builder.other_family):
        for tag, ids in builder.other_family[fam].items():
            dct.gap('Identifiers taken from %s data (by segment: position=identifier)' % fam,
                    '%s %s' % (tag, ' '.join(ids)))
    return dct
