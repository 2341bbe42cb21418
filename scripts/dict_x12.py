#!/usr/bin/python3
"""Converts the X12 HIPAA implementation-guide maps of the pyx12 project (pyx12/map: the guide
maps, dataele.xml, codes.xml) into dictionary sources with a report beside each:

- one dictionary per guide version (ansi4010x098a1, ansi5010x222a1, ...); the 5010 ones carry
  the extended context tables, with the guide's code values for each usage of an element;
- the base dictionaries ansi4010 and ansi5010 for the transactions the guides cover, with 997
  and 999.

With --generic X12GENERIC (the unpacked x12-generic data folder) the base dictionaries are
those of dict_x12_base.py instead: every release of bots-grammars with all its transaction sets,
4010 and 5010 merged with the guide maps' base dictionaries (whose transactions stay as they are).
--codes X12CODES (the unpacked x12-codes-repeats folder) gives the complete 4010 code lists, which
the 4010 base dictionary and the 4010 guides carry, and the 5010 base element repeats; it is
required with --generic.

usage: dict_x12.py MAPDIR OUTDIR [--generic X12GENERIC --codes X12CODES] [NAME ...]
"""

import collections
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dictsrc  # noqa: E402
import dict_x12_base  # noqa: E402

ORIGIN = 'pyx12 (github azoner/pyx12), BSD licence'
UNDESCRIBED = 'UNDESC'

# (map file, version name, functional group). Guides of one version share a dictionary.
GUIDES = [
    ('270.4010.X092.A1.xml', '4010X092A1', 'HS'),
    ('271.4010.X092.A1.xml', '4010X092A1', 'HB'),
    ('276.4010.X093.A1.xml', '4010X093A1', 'HR'),
    ('277.4010.X093.A1.xml', '4010X093A1', 'HN'),
    ('277U.4010.X070.xml', '4010X070', 'HN'),
    ('278.4010.X094.27.A1.xml', '4010X094A1', 'HI'),
    ('278.4010.X094.A1.xml', '4010X094A1', 'HI'),
    ('820.4010.X061.A1.xml', '4010X061A1', 'RA'),
    ('834.4010.X095.A1.xml', '4010X095A1', 'BE'),
    ('835.4010.X091.A1.xml', '4010X091A1', 'HP'),
    ('837.4010.X098.A1.xml', '4010X098A1', 'HC'),
    ('837.4010.X096.A1.xml', '4010X096A1', 'HC'),
    ('837.4010.X097.A1.xml', '4010X097A1', 'HC'),
    ('277.5010.X212.xml', '5010X212', 'HN'),
    ('277.5010.X214.xml', '5010X214', 'HN'),
    ('820.5010.X218.xml', '5010X218', 'RA'),
    ('834.5010.X220.A1.xml', '5010X220A1', 'BE'),
    ('835.5010.X221.A1.xml', '5010X221A1', 'HP'),
    ('837.5010.X222.A1.xml', '5010X222A1', 'HC'),
    ('837Q3.I.5010.X223.A1.xml', '5010X223A1', 'HC'),
    ('999.5010.xml', '5010X231', 'FA'),
    ('999.5010X231.A1.xml', '5010X231A1', 'FA'),
]
# Maps of the base version itself.
BASE_ONLY = [('830.4010.PS.xml', '4010', 'PS'), ('841.4010.XXXC.xml', '4010', 'SP')]
ACK_4010 = ('997.4010.xml', 'FA')
# Every 4010 guide version also carries the 997 (as pyx12's maps.xml pairs them).


def child(node, name):
    """A map entry's property: an attribute (map format 2) or a child element (format 1)."""
    value = node.get(name)
    if value is None:
        value = node.findtext(name)
    return value.strip() if value else value


def count(value):
    """A max use or repeat: '>1' is no limit; None when absent or unreadable."""
    if value is None:
        return None
    if value.startswith('>'):
        return dictsrc.UNLIMITED
    return int(value) if value.isdigit() else None


def required(usages, uses):
    """M when every one of the `uses` usages requires the position: a segment usage (map) that
    does not have the position at all leaves it optional."""
    return 'M' if len(usages) == uses and all(x == 'R' for x in usages) else 'O'


class Usage:
    """One segment row of a guide, with its loop and the elements as the guide uses them."""

    def __init__(self, node, area, level, parents):
        self.node, self.area, self.level, self.parents = node, area, level, parents
        self.tag = node.get('xid')
        self.loop = None       # (loop id, repeat, requirement) when the row opens a loop


class Guide:
    def __init__(self, path, group, report, root=None):
        """The guide map at path; root, when given, is the map already read (a converter of
        another source builds one in the same form)."""
        self.path, self.group, self.report = path, group, report
        self.root = root if root is not None else ET.parse(path).getroot()
        self.txn = self.root.get('xid')
        st01 = [c.text.strip() for e in self.root.iter('element') if e.get('xid') == 'ST01'
                for c in e.iter('code') if c.text]
        if st01 and st01[0] != self.txn:
            report('Maps whose transaction name is not the ST01 code (the ST01 code is used)',
                   '%s: %s -> %s' % (os.path.basename(path), self.txn, st01[0]))
            self.txn = st01[0]
        self.title = (self.root.findtext('name') or '').strip()
        self.rows = []
        self.dropped = 0
        st = self.find_st_loop()
        if st is None:
            report('Maps without a transaction set loop (left out)', os.path.basename(path))
            return
        self.walk_st(st)

    def find_st_loop(self):
        for loop in self.root.iter('loop'):
            if loop.get('xid') == 'ST_LOOP':
                return loop
        return None

    def walk_st(self, st):
        wrappers = [c for c in st if c.tag == 'loop' and c.get('type') == 'wrapper']
        last = wrappers[-1] if wrappers else None
        footer = last is not None and any(w in (child(last, 'name') or '') for w in ('Footer', 'Table 3', 'Summary'))
        trailer_area = len(wrappers) if footer else len(wrappers) + 1
        area = 1
        for c in st:
            if c.tag == 'segment':
                self.segment_row(c, trailer_area if c.get('xid') == 'SE' else area, 0, ())
            elif c.tag == 'loop' and c.get('type') == 'wrapper':
                area = wrappers.index(c) + 1
                self.walk(c, area, 0, ())
            elif c.tag == 'loop':
                self.loop(c, area, 1, ())

    def walk(self, node, area, level, parents):
        for c in node:
            if c.tag == 'segment':
                self.segment_row(c, area, level, parents)
            elif c.tag == 'loop':
                self.loop(c, area, level + 1, parents)

    def segment_row(self, node, area, level, parents):
        if child(node, 'usage') == 'N':
            self.dropped += 1
            return None
        u = Usage(node, area, level, parents)
        self.rows.append(u)
        return u

    def loop(self, node, area, level, parents):
        lid = node.get('xid')
        where = '%s %s' % (os.path.basename(self.path), lid)
        if child(node, 'usage') == 'N':
            self.dropped += 1
            return
        repeat = count(child(node, 'repeat'))
        if repeat is None:
            self.report('Loops without a maximum repeat (written as no limit)', where)
            repeat = dictsrc.UNLIMITED
        start = len(self.rows)
        self.walk(node, area, level, parents + (lid,))
        if len(self.rows) == start:
            self.report('Loops without segments (left out)', where)
            return
        head = self.rows[start]
        if len(lid) > 6:
            self.report('Loop identifiers longer than 6 characters (cut)', where)
        head.loop = (lid[:6], repeat, 'M' if child(node, 'usage') == 'R' else 'O')


class Builder:
    """Collects segments, composites and elements over the guides of one dictionary."""

    def __init__(self, dct, dataele, codesets, extended):
        self.dct, self.dataele, self.codesets, self.extended = dct, dataele, codesets, extended
        self.segs = collections.OrderedDict()    # tag -> {'title', 'notes', 'pos': {seq: [ids]}, 'req': {seq: [usage]}, 'rep'}
        self.comps = collections.OrderedDict()   # id -> {'title', 'pos': {seq: [ids]}, 'req': {seq: [usage]}}
        self.elements = set()
        self.placeholder = False

    def add_txn(self, guide, version_repeats):
        rows = []
        places = {}
        for n, u in enumerate(guide.rows):
            self.segment(u.node, version_repeats)
            max_use = count(child(u.node, 'max_use'))
            if max_use is None:
                self.dct.gap('Segments without a maximum use (written as no limit)',
                             '%s %s' % (guide.txn, u.tag))
                max_use = dictsrc.UNLIMITED
            req = 'M' if child(u.node, 'usage') == 'R' else 'O'
            row = dictsrc.Row(u.area, u.level, u.tag, req, max_use)
            if u.loop:
                row.loop, row.repeat, row.req = u.loop
            if self.extended:
                # A row's first key is its number; rows of one tag in one place (same enclosing
                # loops, same position) share their grouping key, so they are sibling usages.
                # The hierarchical levels (loops opened by HL) are nested in the maps but stand
                # side by side in the data, told apart by their level code (HL03): all of them
                # are one place.
                parent = u.parents[:-1] if u.loop else u.parents
                key = ('HL', True) if u.loop and u.tag == 'HL' else (parent, u.tag, child(u.node, 'pos'), bool(u.loop))
                place = places.setdefault(key, len(places) + 1)
                row.ctx = (str(n), '', '', str(place))
                self.usages(guide, u, str(n))
                # The guide names each usage ("Receiver Name" for the NM1 of 1000B); the segment
                # block keeps the name of the first one, a row the name of its own.
                name = ' '.join((child(u.node, 'name') or '').split())
                if name and name != ' '.join((self.segs[u.tag]['title'] or '').split()):
                    row.title = name
            rows.append(row)
        if len(rows) > 300:
            self.dct.gap('Transactions with more than 300 rows (the structure check counts the uses of'
                         ' the first 300 rows only)', '%s: %d rows' % (guide.txn, len(rows)))
        return rows

    def segment(self, node, version_repeats):
        tag = node.get('xid')
        s = self.segs.setdefault(tag, {'title': child(node, 'name'), 'notes': [], 'pos': {}, 'req': {}, 'rep': {},
                                       'uses': 0})
        s['uses'] += 1
        for note in node.findall('syntax'):
            text = (note.text or '').strip()
            if text and text not in s['notes']:
                s['notes'].append(text)
        for e in node:
            if e.tag not in ('element', 'composite'):
                continue
            seq = int(child(e, 'seq'))
            ident = child(e, 'data_ele')
            s['pos'].setdefault(seq, [])
            if ident not in s['pos'][seq]:
                s['pos'][seq].append(ident)
            s['req'].setdefault(seq, []).append(child(e, 'usage'))
            rep = count(child(e, 'repeat')) if version_repeats else None
            if rep:
                s['rep'][seq] = max(rep, s['rep'].get(seq, 1))
            if e.tag == 'composite':
                self.composite(e, ident)
            else:
                self.elements.add(ident)

    def composite(self, node, ident):
        c = self.comps.setdefault(ident, {'title': child(node, 'name'), 'pos': {}, 'req': {}})
        for e in node.findall('element'):
            seq = int(child(e, 'seq'))
            sub = child(e, 'data_ele')
            c['pos'].setdefault(seq, [])
            if sub not in c['pos'][seq]:
                c['pos'][seq].append(sub)
            c['req'].setdefault(seq, []).append(child(e, 'usage'))
            self.elements.add(sub)

    def code_lines(self, guide, node, where):
        vc = node.find('valid_codes')
        if vc is None:
            return None
        external = vc.get('external')
        if external:
            if external not in self.codesets:
                self.dct.gap('External code lists that the source does not hold (no code list)',
                             '%s: %s' % (where, external))
                return None
            codes = self.codesets[external]
        else:
            codes = [c.text.strip() for c in vc.findall('code') if c.text and c.text.strip()]
        if not codes:
            return None
        return ['%s=' % c for c in codes]

    def usages(self, guide, u, first):
        for e in u.node:
            if e.tag not in ('element', 'composite'):
                continue
            seq = int(child(e, 'seq'))
            ident = child(e, 'data_ele')
            if e.tag == 'element':
                lines = self.code_lines(guide, e, '%s %s%02d' % (guide.txn, u.tag, seq))
                if lines and ident == '143':
                    # The set's identifier is described by the guide's name of the set.
                    lines = [l + guide.title if l == guide.txn + '=' else l for l in lines]
                if lines and ident in self.dataele:
                    self.pending_usages.append((ident, (first, seq, guide.txn, ''), lines))
                continue
            # The code values of a composite's components in this usage (HI01-1 ABK or BK): a
            # usage of the component's element, named by the composite's position and the
            # component's number.
            for c in e.findall('element'):
                sub = child(c, 'data_ele')
                comp = int(child(c, 'seq'))
                lines = self.code_lines(guide, c, '%s %s%02d-%d' % (guide.txn, u.tag, seq, comp))
                if lines and sub in self.dataele:
                    self.pending_usages.append((sub, (first, seq, guide.txn, '', comp), lines))

    def finish(self):
        d = self.dct
        for tag, s in self.segs.items():
            positions = []
            for seq in range(1, max(s['pos']) + 1 if s['pos'] else 1):
                ids = s['pos'].get(seq)
                if not ids:
                    # The position keeps its place (later positions keep their numbers) but its
                    # element is unknown: a placeholder without lengths or codes stands for it.
                    d.gap('Segment positions the maps never describe (an undescribed placeholder'
                          ' element %s stands there)' % UNDESCRIBED, '%s%02d' % (tag, seq))
                    self.placeholder = True
                    positions.append((UNDESCRIBED, 'O', 1))
                    continue
                if len(ids) > 1:
                    d.gap('Segment positions with different elements in different maps (the first is'
                          ' kept)', '%s%02d: %s' % (tag, seq, ' '.join(ids)))
                req = required(s['req'][seq], s['uses'])
                positions.append((ids[0], req, s['rep'].get(seq, 1)))
            d.add_seg(tag, s['title'], positions, '|'.join(s['notes']))
        self.take_undescribed_composites()
        for ident in sorted(self.elements):
            if ident not in self.dataele:
                d.gap('Elements that dataele.xml does not define (written as AN without lengths)', ident)
                d.add_elem(ident, 'AN', 0, 0, ident)
                continue
            etype, lo, hi, name = self.dataele[ident]
            d.add_elem(ident, etype, lo, hi, name)
        for ident, ctx, lines in self.pending_usages:
            d.add_usage(ident, ctx, lines)
        for ident, c in self.comps.items():
            comps = []
            if ident in self.taken:
                d.add_comp(ident, c['title'], self.taken[ident])
                continue
            if not c['pos']:
                d.gap('Composites whose components the maps never describe (no components)', ident)
            for seq in range(1, max(c['pos'], default=0) + 1):
                ids = c['pos'].get(seq)
                if not ids:
                    d.gap('Composite components the maps never describe (an undescribed placeholder'
                          ' element %s stands there)' % UNDESCRIBED, '%s-%02d' % (ident, seq))
                    self.placeholder = True
                    comps.append((UNDESCRIBED, 'O'))
                    continue
                comps.append((ids[0], required(c['req'][seq], len(c['req'][seq]))))
            d.add_comp(ident, c['title'], comps)
        if self.placeholder:
            d.add_elem(UNDESCRIBED, 'AN', 0, 0, 'Position not described by the source')


    def take_undescribed_composites(self):
        """A composite the guides of this dictionary use but never describe (they mark it not
        used, so it has no components) is taken from the first base dictionary that describes
        it: without components an empty composite sent at the end of a segment reads as too
        many components."""
        self.taken = {}
        for ident, c in self.comps.items():
            if c['pos']:
                continue
            for name, base in self.bases:
                found = base.comps.get(ident)
                if found and found[1]:
                    self.taken[ident] = found[1]
                    self.elements.update(e for e, _ in found[1])
                    self.dct.gap('Composites the maps of this dictionary never describe (taken from a'
                                 ' base dictionary)', '%s from %s' % (ident, name))
                    break


def read_dataele(mapdir):
    out = {}
    for e in ET.parse(os.path.join(mapdir, 'dataele.xml')).getroot():
        out[e.get('ele_num')] = (e.get('data_type'), int(e.get('min_len')), int(e.get('max_len')), e.get('name'))
    return out


def read_codesets(mapdir):
    out = {}
    for cs in ET.parse(os.path.join(mapdir, 'codes.xml')).getroot():
        out[cs.findtext('id').strip()] = [c.text.strip() for c in cs.iter('code') if c.text and c.text.strip()]
    return out


NOTES = [
    'Rows follow the guide maps: the wrapper loops (Table 1, 2, 3) give the areas, every other loop'
    ' a loop of its own; segments and loops the guide marks not used (N) are left out; the first'
    ' row of a loop is M when the guide requires the loop (R), otherwise O; a row is M when the'
    ' guide requires the segment.',
    'Segment blocks hold every element position the maps describe; a position is M when every'
    ' usage in the maps requires it, otherwise O. Titles of segments and composites are the'
    ' guide\'s name of their first usage.',
    'Elements (type, lengths, title) come from dataele.xml, one table for all versions (its'
    ' lengths are the 5010 ones where 4010 differs).',
    'The public source carries no X12 code descriptions and no base code lists: plain elements'
    ' carry no code list (in the 4010 guides, the complete 4010 lists where given); a guide\'s code values for one usage are written as "CODE=", without a'
    ' description.',
]
EXTENDED_NOTE = ('Extended context tables: each row\'s first context key is its row number in the'
                 ' transaction; the second grouping key numbers the row\'s place (enclosing loops,'
                 ' tag, position and whether it opens a loop; every hierarchical level loop, opened'
                 ' by HL, is one place however the map nests it), so rows in one place are sibling'
                 ' usages told apart by their code values; each coded element of a row gets a'
                 ' usage with the guide\'s code values for that row. A row whose usage the guide'
                 ' names otherwise than the segment block ("Receiver Name" for an NM1 titled'
                 ' "Submitter Name") carries that name as its title (format 0x504).')


def build(mapdir, name, version, fmt, maps, dataele, codesets, heading, bases=(), notes=NOTES):
    """The dictionary of the maps, (file name, group) pairs or (file name, group, map root)
    triples of maps already read; bases are (name, Dictionary) pairs that lend the composites
    these maps never describe."""
    extended = version.startswith('5010X')
    dct = dictsrc.Dictionary('X12', version, fmt, heading)
    builder = Builder(dct, dataele, codesets, extended)
    builder.pending_usages = []
    builder.bases = bases
    for n in notes:
        dct.note(n)
    if extended:
        dct.note(EXTENDED_NOTE)
    seen = {}
    for entry in maps:
        file_name, group = entry[:2]
        guide = Guide(os.path.join(mapdir, file_name), group, dct.gap, entry[2] if len(entry) > 2 else None)
        if guide.txn in seen:
            dct.gap('Maps of a transaction that the dictionary already holds from another map (left'
                    ' out)', '%s: %s (kept %s)' % (guide.txn, file_name, seen[guide.txn]))
            continue
        seen[guide.txn] = file_name
        dct.note('Transaction %s from %s' % (guide.txn, file_name))
        rows = builder.add_txn(guide, fmt >= 0x500)
        dct.add_txn(guide.txn, group, guide.title, rows)
    dct.txns.sort(key=lambda t: t[0])
    builder.finish()
    return dct


def attach_base_codes(dct, sources):
    """Gives the coded elements of a 4010 guide the complete 4010 code lists (the guide has no
    usages of its own to carry its maps' values): each list only where no 4010 map allows a
    value it lacks, as in the base dictionary."""
    used = []
    for ident, (etype, lo, hi, title, codes) in list(dct.elems.items()):
        if etype != 'ID' or codes or not ident.isdigit() or ident in dict_x12_base.NO_CODE_CHECK:
            continue
        values, why = dict_x12_base.complete_list(sources, '4010', ident)
        if why:
            dct.gap('Code lists not used (they may be incomplete for this release: no code check for the'
                    ' element)', '%s: %s' % (ident, why))
        if values:
            dct.add_elem(ident, etype, lo, hi, title, ['%s=' % c for c in values])
            used.append('%s (%d)' % (ident, len(values)))
    dct.note('Code values (no descriptions) of the complete 4010 lists (EdiFabric X12.NET) for %d elements,'
             ' each list only where no 4010 guide map allows a value it lacks: %s' % (len(used), ' '.join(used)))


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    mapdir, outdir = argv[1], argv[2]
    rest = argv[3:]
    generic = codes_dir = None
    if rest[:1] == ['--generic']:
        generic, rest = rest[1], rest[2:]
        if rest[:1] != ['--codes'] or len(rest) < 2:
            sys.stderr.write(__doc__)
            return 2
        codes_dir, rest = rest[1], rest[2:]
    only = set(rest)
    dataele, codesets = read_dataele(mapdir), read_codesets(mapdir)
    targets = collections.OrderedDict()
    for file_name, version, group in GUIDES:
        targets.setdefault(version, []).append((file_name, group))
    for version in list(targets):
        if version.startswith('4010'):
            targets[version].append(ACK_4010)
    base = {'4010': [], '5010': []}
    for file_name, version, group in GUIDES + BASE_ONLY:
        base[version[:4]].append((file_name, group))
    base['4010'].append(ACK_4010)
    base['5010'].append(ACK_4010)
    targets['4010'] = base['4010']
    targets['5010'] = base['5010']

    def convert(version, bases=()):
        maps = targets[version]
        name = 'ansi' + version.lower()
        present = [(f, g) for f, g in maps if os.path.exists(os.path.join(mapdir, f))]
        fmt = 0x400 if version.startswith('4010') else (0x504 if version.startswith('5010X') else 0x500)
        kind = 'implementation guide %s' % version if 'X' in version else 'base version %s' % version
        heading = ['ANSI X12 %s, converted by scripts/dict_x12.py from %s.' % (kind, ORIGIN),
                   'Maps: ' + ' '.join(sorted({f for f, _ in present})),
                   'See %s.report for what the conversion could not carry.' % name]
        dct = build(mapdir, name, version, fmt, present, dataele, codesets, heading, bases)
        return name, maps, present, dct

    # The base dictionaries as the maps give them lend composites to every dictionary, the base
    # of the dictionary's own version first.
    plain = {v: convert(v)[3] for v in ('4010', '5010')}
    base_versions = dict_x12_base.versions(generic) if generic else []
    sources = None
    if base_versions:
        sources = dict_x12_base.Sources(generic, mapdir, dataele, codes_dir)
        for version in base_versions:
            name = 'ansi' + version
            if only and name not in only:
                continue
            dct = dict_x12_base.build(generic, sources, version, plain.get(version))
            dct.write(outdir, name, dict_x12_base.BOTS + ', x12/%s; identifiers from %s, pyx12/map' % (version, ORIGIN))
            print('%s: %d transactions, %d segments' % (name, len(dct.txns), len(dct.segs)))
    for version in targets:
        if only and 'ansi' + version.lower() not in only:
            continue
        if version in base_versions:
            continue
        own = version[:4]
        bases = [('ansi' + v, plain[v]) for v in (own, '5010' if own == '4010' else '4010') if v != version]
        name, maps, present, dct = convert(version, bases)
        for f, _ in maps:
            if (f, _) not in present:
                dct.gap('Maps missing from the source folder', f)
        if version.startswith('4010X') and sources:
            attach_base_codes(dct, sources)
        if version == '5010':
            dct.note('The source has no 5010 997 map: the 997 is the 4010 one. It has no 5010 maps'
                     ' for 270/271, 276 and 278, so the base 5010 dictionary lacks them.')
        dct.write(outdir, name, ORIGIN + ', pyx12/map')
        print('%s: %d transactions, %d segments, %d usages' % (name, len(dct.txns), len(dct.segs), len(dct.usages)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
