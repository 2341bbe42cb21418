#!/usr/bin/python3
"""Converts the UN/EDIFACT directories D93A and D94A of bots-grammars (edifact/<dir>/: one
<MSG><dir>UN.py per message, records<dir>UN.py with every segment) into dictionary sources
un<dir>.src with a report beside each.

bots names nothing and carries no code lists: segment, composite and element titles are those of
the nearest later directory whose segment, composite or element is the same (the same members in
the same order; an element of the same type and length), read from that directory's converted
source (und94b.src, written by dict_edifact.py). The service segments UNH, UNT and UNS and the
CONTRL message are those of the syntax version 3 service directory, as in every other EDIFACT
dictionary, taken from the same converted source.

usage: dict_edifact_bots.py BOTSEDIFACT NAMESOURCE OUTDIR [DIRECTORY ...]   (default: D93A D94A)
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dictsrc  # noqa: E402
import dict_x12_base  # noqa: E402

ORIGIN = 'bots-grammars (github bots-edi/bots-grammars), GPL-3.0 licence'
DIRECTORIES = ('D93A', 'D94A')
SERVICE_TAGS = ('UNH', 'UNT', 'UNS', 'UCI', 'UCM', 'UCS', 'UCD', 'UCF')


def read_source(path):
    """The blocks of a converted dictionary source: transactions, segments, elements and
    composites, each as its header words and its lines."""
    out = {'transaction': {}, 'segment': {}, 'element': {}, 'composite': {}}
    block = None
    with open(path, encoding='latin-1') as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith('#'):
                continue
            if words[0] in out and block is None:
                block = (words[0], words[1], line.rstrip('\n'), [])
                continue
            if words[0] == 'end' and block:
                kind, ident, header, lines = block
                if kind != 'element' or not any(l.strip().startswith('context') for l in lines):
                    out[kind].setdefault(ident, (header, lines))
                block = None
                continue
            if block:
                block[3].append(line.strip())
    return out


def title_of(header, words_before):
    """The title of a block header: the words after the first words_before ones."""
    parts = header.split(None, words_before)
    return parts[words_before] if len(parts) > words_before else ''


class Names:
    """Titles and forms of the nearest later directory, from its converted source."""

    def __init__(self, source):
        self.source = source
        self.segments = {tag: ([l.split()[1] for l in lines if l.startswith('pos ')], title_of(h, 2))
                         for tag, (h, lines) in source['segment'].items()}
        self.composites = {cid: ([l.split()[1] for l in lines if l.startswith('comp ')], title_of(h, 2))
                           for cid, (h, lines) in source['composite'].items()}
        self.elements = {}
        for eid, (h, _) in source['element'].items():
            w = h.split(None, 5)
            self.elements[eid] = (w[2], int(w[3]), int(w[4]), w[5] if len(w) > 5 else '')
        # Message names: the later directory's message titles, else its code list 0065 (which
        # holds every message type any directory of its source names).
        self.messages = {}
        for line in source['element'].get('0065', ('', []))[1]:
            if line.startswith('code ') and '=' in line:
                mid, name = line[5:].split('=', 1)
                if name:
                    self.messages[mid] = name
        for mid, (h, _) in source['transaction'].items():
            if title_of(h, 3):
                self.messages[mid] = title_of(h, 3)


def plain_id(ident):
    """An identifier as the directory has it: bots numbers repeats of one element or composite
    within a segment or composite (C206#2, 3036#2)."""
    return re.sub(r'#\d+$', '', ident)


def numeric(etype):
    return etype in ('N', 'R') or re.fullmatch(r'N\d', etype or '') is not None


class Converter:
    def __init__(self, directory, names, later):
        self.directory, self.names, self.later = directory, names, later
        self.dct = dictsrc.Dictionary('EDIFACT', directory, 0x500, [
            'UN/EDIFACT directory %s, converted by scripts/dict_edifact_bots.py from %s,' % (directory, ORIGIN),
            'with the titles and the service segments of the directory %s (scripts/dict_edifact.py).' % later,
            'No code lists: the source has none. See un%s.report for what the conversion could not carry.'
            % directory.lower()])
        self.elements = {}     # id -> (type, min, max)
        self.composites = {}   # id -> [(id, requirement)]
        self.segments = {}     # tag -> [(id, requirement, 1)]

    # ---- records ----

    def element(self, eid, field, where):
        lo, hi = dict_x12_base.bots_length(field[2])
        etype = 'N' if field[3] == 'N' else 'AN'
        seen = self.elements.get(eid)
        if seen and seen != (etype, lo, hi):
            self.dct.gap('Data elements defined differently in two places (the first is kept)',
                         '%s: %s %d..%d and %s %d..%d (%s)' % (eid, seen[0], seen[1], seen[2], etype, lo, hi, where))
        elif not seen:
            self.elements[eid] = (etype, lo, hi)
        return eid

    def segment(self, tag, record):
        positions = []
        for field in record:
            if field[0] == 'BOTSID':
                continue
            req = 'M' if field[1] == 'M' else 'C'
            if isinstance(field[2], list):
                cid = plain_id(field[0])
                comps = [(self.element(plain_id(c[0].split('.', 1)[-1]), c, '%s/%s' % (tag, cid)),
                          'M' if c[1] == 'M' else 'C') for c in field[2]]
                old = self.composites.get(cid)
                if old and old != comps:
                    self.dct.gap('Composites defined differently in two segments (the first is kept)',
                                 '%s in %s' % (cid, tag))
                elif not old:
                    self.composites[cid] = comps
                positions.append((cid, req, 1))
            else:
                positions.append((self.element(plain_id(field[0]), field, tag), req, 1))
        self.segments[tag] = positions

    # ---- messages ----

    def message(self, path):
        structure = dict_x12_base.read_assignment(path, 'structure')
        if not structure or structure[0].get('ID') != 'UNH':
            self.dct.gap('Structure files that do not begin with UNH (left out)', os.path.basename(path))
            return
        mid = os.path.basename(path)[:6]
        rows = [dictsrc.Row(1, 0, 'UNH', 'M', 1)]
        self.groups = 0
        self.rows(structure[0].get('LEVEL', []), 0, rows, mid)
        # Areas as for the other directories: rows before the first UNS are the heading, rows
        # between two UNS the detail, the rows from the last UNS and the trailer the summary.
        uns = [i for i, r in enumerate(rows) if r.tag == 'UNS' and r.level == 0]
        for i, r in enumerate(rows):
            if (uns and i >= uns[-1]) or (r.tag == 'UNT' and i == len(rows) - 1):
                r.area = 3
            elif len(uns) > 1 and i >= uns[0]:
                r.area = 2
            else:
                r.area = 1
        if rows[-1].tag != 'UNT':
            self.dct.gap('Messages that do not end with UNT', mid)
        title = self.names.messages.get(mid, '')
        if not title:
            self.dct.gap('Messages %s does not name (left untitled)' % self.later, mid)
        elif mid not in self.names.source['transaction']:
            self.dct.gap('Message titles from the code list 0065 of %s (%s has no such message)'
                         % (self.later, self.later), mid)
        self.dct.add_txn(mid, '-', title, rows)

    def rows(self, items, level, out, mid):
        """Appends the rows of items; a segment with a LEVEL opens the next segment group
        (SG1, SG2, ... in the order the groups appear), whose repeat is the segment's MAX."""
        for item in items:
            tag = item['ID']
            req = 'M' if item.get('MIN', 0) >= 1 else 'C'
            most = item.get('MAX', 1)
            if most < 1:
                self.dct.gap('Segments or groups with a maximum below 1 (no limit written)', '%s %s' % (mid, tag))
                most = dictsrc.UNLIMITED
            if 'LEVEL' in item:
                self.groups += 1
                out.append(dictsrc.Row(1, level + 1, tag, req, 1, loop='SG%d' % self.groups, repeat=most))
                self.rows(item['LEVEL'], level + 1, out, mid)
            else:
                out.append(dictsrc.Row(1, level, tag, req, most))

    # ---- the directory ----

    def convert(self, folder):
        d = self.dct
        d.note('Structures and segment records are those of bots-grammars: the order of the segments,'
               ' the segment groups (a group is opened by its first segment and numbered SG1, SG2, ... in'
               ' the order the groups appear), MIN 1 -> M, otherwise C; element positions with M or C,'
               ' their lengths (a bots length (n, n) is a fixed length, a single number the maximum of'
               ' a variable length) and types (N numeric, others AN), composites with their components.')
        d.note('Titles: a segment, composite or element is titled as in %s when %s has it in the same'
               ' form (the same members in the same order; the same type and length); otherwise it'
               ' has no title and is listed below. A message is titled as in %s, or by its name in'
               ' the code list 0065 of %s where %s has no such message (listed below).'
               % (self.later, self.later, self.later, self.later, self.later))
        d.note('The service segments UNH, UNT and UNS and the CONTRL message are those of the syntax'
               ' version 3 service directory, as %s holds them (bots gives the syntax version 4 UNH).'
               % self.later)
        d.note('No code lists: bots-grammars carries none, so coded elements are typed AN and their'
               ' values are not checked.')
        records = dict_x12_base.read_assignment(os.path.join(folder, 'records%sUN.py' % self.directory), 'recorddefs')
        for tag in sorted(records):
            if tag not in SERVICE_TAGS:
                self.segment(tag, records[tag])
        for name in sorted(os.listdir(folder)):
            if re.fullmatch(r'[A-Z]{6}%sUN\.py' % self.directory, name):
                self.message(os.path.join(folder, name))
        contrl = self.names.source['transaction'].get('CONTRL')
        if contrl:
            rows = []
            for line in contrl[1]:
                w = line.split()
                loop = (w[7], int(w[8])) if len(w) > 8 and w[6] == 'loop' else (None, 0)
                rows.append(dictsrc.Row(int(w[1]), int(w[2]), w[3], w[4], int(w[5]), loop=loop[0], repeat=loop[1]))
            d.add_txn('CONTRL', '-', title_of(contrl[0], 3), rows)
        d.txns.sort(key=lambda t: t[0])
        self.finish()
        return d

    def finish(self):
        d = self.dct
        used = {r.tag for t in d.txns for r in t[3]}
        for tag in sorted(used - set(self.segments)):
            if tag in SERVICE_TAGS and tag in self.names.segments:
                ids, _ = self.names.segments[tag]
                header, lines = self.names.source['segment'][tag]
                self.segments[tag] = [(l.split()[1], l.split()[2], 1) for l in lines if l.startswith('pos ')]
                self.service_members(ids)
            else:
                d.gap('Segments used by messages but defined nowhere (left out of the rows)', tag)
        for tag in sorted(self.segments):
            positions = self.segments[tag]
            known = self.names.segments.get(tag)
            title = known[1] if known and known[0] == [p[0] for p in positions] else ''
            if not title:
                d.gap('Segments without a title (%s gives another form or none)' % self.later, tag)
            d.add_seg(tag, title, positions[:40])
        wanted = {p[0] for ps in self.segments.values() for p in ps}
        for cid in sorted(self.composites):
            if cid in wanted:
                wanted.update(e for e, _ in self.composites[cid])
        for eid in sorted(self.elements):
            if eid not in wanted:
                continue
            etype, lo, hi = self.elements[eid]
            known = self.names.elements.get(eid)
            title = ''
            if known and known[1:3] == (lo, hi) and numeric(known[0]) == (etype == 'N'):
                title = known[3]
            else:
                d.gap('Elements without a title (%s gives another form or none)' % self.later, eid)
            d.add_elem(eid, etype, lo, hi, title)
        for cid in sorted(self.composites):
            if cid not in wanted:
                continue
            comps = self.composites[cid]
            known = self.names.composites.get(cid)
            title = known[1] if known and known[0] == [c[0] for c in comps] else ''
            if not title:
                d.gap('Composites without a title (%s gives another form or none)' % self.later, cid)
            d.add_comp(cid, title, comps)

    def service_members(self, ids):
        """The composites and elements of a service segment, as the later directory has them."""
        for ident in ids:
            if ident in self.names.source['composite']:
                header, lines = self.names.source['composite'][ident]
                self.composites[ident] = [(l.split()[1], l.split()[2]) for l in lines if l.startswith('comp ')]
                self.service_members([c[0] for c in self.composites[ident]])
            elif ident in self.names.elements:
                etype, lo, hi, _ = self.names.elements[ident]
                self.elements[ident] = ('N' if numeric(etype) else 'AN', lo, hi)


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    bots, names_path, outdir = argv[1], argv[2], argv[3]
    names = Names(read_source(names_path))
    later = os.path.basename(names_path)[2:6].upper()
    for directory in argv[4:] or DIRECTORIES:
        conv = Converter(directory, names, later)
        dct = conv.convert(os.path.join(bots, directory))
        name = 'un' + directory.lower()
        dct.write(outdir, name, ORIGIN + ', edifact/%s; titles and service segments from %s'
                  % (directory, os.path.basename(names_path)))
        print('%s: %d messages, %d segments' % (name, len(dct.txns), len(dct.segs)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
