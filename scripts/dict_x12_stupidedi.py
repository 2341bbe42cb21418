#!/usr/bin/python3
"""Converts X12 definitions of the stupidedi project (kputnam/stupidedi, Ruby builder calls) into
dictionary sources with a report beside each:

the HIPAA 5010 implementation guides the pyx12 maps lack (ansi5010x279a1 and ansi5010x279: 270
and 271; ansi5010x223a3: the institutional 837), with the extended context tables and the guide's
code values for each usage of an element, as scripts/dict_x12.py writes the pyx12 ones.

stupidedi's 003010 sets are not converted: they hold a subset of each base set (its 850 19 rows,
the 3040 base set 114) and its 003010 element definitions disagree with the 3040 release in 22 of
78 elements (324 fixed at 10 characters, 66, 67 and 93 with the 5010 lengths), so a valid file
would be reported.

STUPIDEDI is the unpacked x12-guides-stupidedi folder (its stupidedi/lib/stupidedi), GENERIC the
unpacked x12-generic folder (its stupidedi 005010 segment and element definitions).

usage: dict_x12_stupidedi.py STUPIDEDI GENERIC OUTDIR [NAME ...]
       dict_x12_stupidedi.py --compare STUPIDEDI GENERIC PYX12SOURCES  (the guides both sources hold,
                              converted from stupidedi and compared with the pyx12 ones; prints figures)
"""

import collections
import difflib
import os
import re
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dictsrc  # noqa: E402
import dict_x12  # noqa: E402

ORIGIN = 'stupidedi (github kputnam/stupidedi), BSD-3-Clause licence'
LIB = os.path.join('stupidedi', 'lib', 'stupidedi')

# Dictionaries written from the guides: name -> (version, [(guide file, group)]).
GUIDES = collections.OrderedDict([
    ('ansi5010x279a1', ('5010X279A1', [('X279A1-HS270.rb', 'HS'), ('X279A1-HB271.rb', 'HB')])),
    ('ansi5010x279', ('5010X279', [('X279-HS270.rb', 'HS'), ('X279-HB271.rb', 'HB')])),
    ('ansi5010x223a3', ('5010X223A3', [('X223A3-HC837.rb', 'HC')])),
])
# The guides both sources hold: stupidedi's file, the pyx12-built dictionary it is compared with.
COMPARED = [
    ('X214-HN277.rb', 'HN', 'ansi5010x214'),
    ('X220A1-BE834.rb', 'BE', 'ansi5010x220a1'),
    ('X221A1-HP835.rb', 'HP', 'ansi5010x221a1'),
    ('X222A1-HC837.rb', 'HC', 'ansi5010x222a1'),
    ('X223A2-HC837.rb', 'HC', 'ansi5010x223a1'),
    ('X231A1-FA999.rb', 'FA', 'ansi5010x231a1'),
]

USAGE = {'Required': 'R', 'Situational': 'S', 'NotUsed': 'N', 'Mandatory': 'R', 'Optional': 'S',
         'Relational': 'S'}


# ---- reading Ruby builder calls ----

TOKEN = re.compile(r'''
    (?P<space>[ \t\r\n]+)
  | (?P<comment>\#[^\n]*)
  | (?P<string>"(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*')
  | (?P<words>%w\[[^\]]*\])
  | (?P<symbol>:[A-Za-z_][A-Za-z0-9_]*)
  | (?P<number>-?\d+(?:\.\d+)?)
  | (?P<name>[A-Za-z_][A-Za-z0-9_]*[?!]?)
  | (?P<punct>::|=>|[()\[\],.=&|{}])
''', re.X)


class Call:
    """A call (or a bare reference when args is None): its dotted path ("b::Segment",
    "d::RepeatCount.bounded", "e::E98.simple_use") and its arguments."""

    def __init__(self, path, args=None, note=''):
        self.path, self.args, self.note = path, args, note

    def last(self):
        return re.split(r'::|\.', self.path)[-1]

    def __repr__(self):
        return '%s(%s)' % (self.path, '' if self.args is None else ', '.join(map(repr, self.args)))


def tokens(text):
    """The tokens of a Ruby file; a comment on the line of the token before it is kept as a
    ('comment', text) token after it, other comments are dropped."""
    out, pos, last_end = [], 0, 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            out.append(('other', text[pos]))
            pos = last_end = pos + 1
            continue
        pos = m.end()
        kind = m.lastgroup
        if kind == 'space':
            continue
        value = m.group(kind)
        if kind == 'comment':
            if out and '\n' not in text[last_end:m.start()]:
                out.append(('comment', value[1:].strip()))
            continue
        last_end = m.end()
        if kind == 'string':
            value = re.sub(r'\\(.)', r'\1', value[1:-1])
        out.append((kind, value))
    return out


class Parser:
    """Reads the assignments of a stupidedi file (NAME = expression): calls, strings, numbers,
    symbols, hashes of code lists, word lists and earlier local names."""

    def __init__(self, text):
        toks = tokens(text)
        # A comment is kept as the note of the token before it.
        self.toks, self.notes = [], {}
        for t in toks:
            if t[0] == 'comment':
                if self.toks:
                    self.notes[len(self.toks) - 1] = t[1]
                continue
            self.toks.append(t)
        self.i = 0
        self.locals = {}

    def peek(self, k=0):
        return self.toks[self.i + k] if self.i + k < len(self.toks) else ('end', '')

    def take(self):
        t = self.peek()
        self.i += 1
        return t

    def assignments(self):
        out = collections.OrderedDict()
        while self.i < len(self.toks):
            t, n = self.peek(), self.peek(1)
            if t[0] == 'name' and n == ('punct', '=') and t[1] not in ('b', 'd', 'r', 'e', 's', 't'):
                self.i += 2
                value = self.expr()
                if t[1][0].islower():
                    self.locals[t[1]] = value
                out[t[1]] = value
            else:
                self.i += 1
        return out

    def expr(self):
        t = self.take()
        if t[0] == 'string':
            value = t[1]
            if self.peek() == ('punct', '=>'):
                self.take()
                return ('pair', value, self.expr())
            return value
        if t[0] == 'number':
            return float(t[1]) if '.' in t[1] else int(t[1])
        if t[0] == 'symbol':
            return t[1]
        if t[0] == 'words':
            return t[1][3:-1].split()
        if t[0] != 'name':
            raise ValueError('unexpected %r near token %d' % (t, self.i))
        path = t[1]
        if path in self.locals and self.peek() not in (('punct', '::'), ('punct', '.'), ('punct', '(')):
            return self.locals[path]
        while True:
            p = self.peek()
            if p == ('punct', '::') or p == ('punct', '.'):
                self.take()
                path += p[1] + self.take()[1]
            elif p == ('punct', '('):
                self.take()
                args = []
                while self.peek() != ('punct', ')'):
                    args.append(self.expr())
                    if self.peek() == ('punct', ','):
                        self.take()
                end = self.i
                self.take()
                node = Call(path, args, self.notes.get(end, '') or self.notes.get(end + 1, ''))
                # A call on a call's result is read as one call of the joined path with the
                # arguments of the last (the definitions chain no call whose first arguments count).
                if self.peek() == ('punct', '.'):
                    self.take()
                    path = path + '.' + self.take()[1]
                    continue
                return node
            else:
                return Call(path)


def read_assignments(path):
    with open(path, encoding='utf-8') as f:
        return Parser(f.read()).assignments()


def repeat_of(call, report, where):
    """A RepeatCount: its number, '>1' for no limit."""
    if call.last() == 'unbounded':
        return '>1'
    if 'Repeat >1 in the spec' in call.note:
        report('Repeats the source sets below the standard\'s, as its own remark says (the standard\'s'
               ' no limit is written)', '%s: %s (%s)' % (where, call.args[0], call.note))
        return '>1'
    return str(call.args[0])


# ---- element and segment definitions of a version ----

class Version:
    """The element, composite and segment definitions of one stupidedi version folder."""

    def __init__(self, folder):
        self.elements = {}     # id -> (type, min, max, name)
        self.composites = {}   # id -> (name, [(element id, usage)])
        self.segments = {}     # tag -> (name, [(element or composite id, requirement, repeat)], notes)
        for name, value in read_assignments(os.path.join(folder, 'element_defs.rb')).items():
            if not isinstance(value, Call) or value.args is None:
                continue
            if value.last() == 'new':
                kind = value.path.split('::')[-1].split('.')[0].strip()
                args = value.args
                ident = args[0].lstrip(':E')
                etype = {'AN': 'AN', 'ID': 'ID', 'DT': 'DT', 'TM': 'TM', 'R': 'R', 'Nn': 'N'}.get(kind, kind)
                if kind == 'Nn':
                    etype = 'N%d' % (args[4] if len(args) > 4 and isinstance(args[4], int) else 0)
                self.elements[ident] = (etype, args[2], args[3], ' '.join(args[1].split()))
            elif value.path.endswith('CompositeElementDef.build'):
                ident = value.args[0].lstrip(':')
                comps = [(c.path.split('::')[-1].split('.')[0].strip().lstrip('E'), self.requirement(c))
                         for c in value.args[3:] if isinstance(c, Call) and not c.path.startswith('SyntaxNotes')]
                self.composites[ident] = (' '.join(value.args[1].split()), comps)
        sdir = os.path.join(folder, 'segment_defs')
        for file_name in sorted(os.listdir(sdir)):
            for tag, value in read_assignments(os.path.join(sdir, file_name)).items():
                if isinstance(value, Call) and value.path.endswith('SegmentDef.build'):
                    self.segment(tag, value)

    @staticmethod
    def requirement(use):
        req = [a for a in use.args if isinstance(a, Call) and a.path.startswith('r::')]
        return USAGE.get(req[0].last(), 'S') if req else 'S'

    def segment(self, tag, value):
        positions, notes = [], []
        for a in value.args[3:]:
            if not isinstance(a, Call):
                continue
            if a.path.startswith('SyntaxNotes::'):
                kind = a.path.split('::')[1].split('.')[0]
                notes.append(kind + ''.join('%02d' % n for n in a.args))
                continue
            ident = a.path.split('::')[-1].split('.')[0].strip()
            ident = ident[1:] if ident.startswith('E') else ident
            reps = [r for r in a.args if isinstance(r, Call) and 'RepeatCount' in r.path]
            rep = 1 if not reps or reps[0].last() != 'bounded' else reps[0].args[0]
            if reps and reps[0].last() == 'unbounded':
                rep = dictsrc.UNLIMITED
            positions.append((ident, self.requirement(a), rep))
        self.segments[tag] = (' '.join(value.args[1].split()), positions, notes)

    def as_base(self):
        """The composite definitions in the form scripts/dict_x12.py borrows undescribed
        composites from (a dictionary's comps: id -> (title, [(element, M or O)]))."""
        base = dictsrc.Dictionary('X12', '', 0, [])
        for cid, (title, comps) in self.composites.items():
            base.add_comp(cid, title, [(e, 'M' if r == 'R' else 'O') for e, r in comps])
        return base

    def dataele(self):
        """The element table in the form scripts/dict_x12.py reads pyx12's dataele.xml into."""
        return dict(self.elements)


# ---- a stupidedi guide or standard as a guide map ----

def sub(parent, tag, **attrs):
    node = ET.SubElement(parent, tag)
    for k, v in attrs.items():
        if v is not None:
            node.set(k, str(v))
    return node


class MapWriter:
    """Writes a stupidedi transaction set (b.build(group, id, title, tables...)) as a guide map
    of the form scripts/dict_x12.py reads (pyx12's): the ST loop, a wrapper loop per table, loops,
    segments with their element and composite positions, usage, repeats and code values."""

    def __init__(self, version, report, where):
        self.version, self.report, self.where = version, report, where

    def transaction(self, call, title):
        root = ET.Element('transaction', xid=str(call.args[1]))
        ET.SubElement(root, 'name').text = title or call.args[2]
        st = sub(root, 'loop', xid='ST_LOOP', type='explicit')
        tables = [t for t in call.args[3:] if isinstance(t, Call)]
        level = None   # the hierarchical level loop the next detail table nests in
        for n, table in enumerate(tables):
            kind = table.last()
            name = table.args[0]
            if kind == 'detail' and level is not None:
                # The hierarchical levels of a guide stand in tables of their own; in the data
                # (and in the pyx12 maps) each level's loop follows the loops of the level
                # above, so the table goes at the end of the loop of the table before.
                self.report('Detail tables nested in the hierarchical level loop of the table before',
                            '%s: %s in %s' % (self.where, name, level.get('xid')))
                target = level
            else:
                if not name.startswith('Table'):
                    name = 'Table ' + name
                if kind == 'summary' and 'Summary' not in name:
                    name += ' Summary'
                target = sub(st, 'loop', xid='TABLE%d' % (n + 1), type='wrapper', name=name)
            before = len(target)
            for item in table.args[1:]:
                self.item(target, item)
            added = [c for c in list(target)[before:] if c.tag == 'loop']
            opens_hl = added and added[0].find('segment') is not None and added[0].find('segment').get('xid') == 'HL'
            level = added[0] if kind == 'detail' and opens_hl else None
        return root

    def item(self, parent, item):
        if not isinstance(item, Call):
            return
        if item.path.endswith('LoopDef.build'):
            words = item.args[0].split(None, 1)
            loop = sub(parent, 'loop', xid=words[0], name=words[1] if len(words) > 1 else words[0],
                       repeat=repeat_of(item.args[1], self.report, '%s %s' % (self.where, words[0])))
            for child in item.args[2:]:
                self.item(loop, child)
            first = loop.find('segment')
            loop.set('usage', first.get('usage') if first is not None else 'S')
        elif item.path == 'b::Segment':
            self.guide_segment(parent, item)
        else:
            self.report('Entries of the source not read (left out)', '%s: %s' % (self.where, item.path))

    def segment_node(self, parent, tag, pos, usage, max_use, name):
        definition = self.version.segments.get(tag)
        if definition is None:
            self.report('Segments the version\'s definitions lack (left out)', '%s: %s' % (self.where, tag))
            return None, None
        node = sub(parent, 'segment', xid=tag, pos=pos, usage=usage, max_use=max_use, name=name or definition[0])
        for note in definition[2]:
            ET.SubElement(node, 'syntax').text = note
        return node, definition

    def guide_segment(self, parent, call):
        pos, ref, name, req, rep = call.args[:5]
        tag = ref.path.split('::')[-1].strip()
        node, definition = self.segment_node(parent, tag, pos, USAGE.get(req.last(), 'S'),
                                             repeat_of(rep, self.report, '%s %s' % (self.where, tag)), name)
        if node is None:
            return
        uses = [a for a in call.args[5:] if isinstance(a, Call) and a.path == 'b::Element']
        if len(uses) > len(definition[1]):
            self.report('Segment uses with more elements than the segment has (the extra ones left out)',
                        '%s %s: %d of %d' % (self.where, tag, len(uses), len(definition[1])))
        if len(uses) < len(definition[1]):
            self.report('Segment uses that leave out the last elements of the segment (written as not used)',
                        '%s %s: %d of %d' % (self.where, tag, len(uses), len(definition[1])))
        for seq, (ident, req_def, repeat) in enumerate(definition[1], 1):
            use = uses[seq - 1] if seq <= len(uses) else None
            self.position(node, tag, seq, ident, repeat, use)

    def position(self, node, tag, seq, ident, repeat, use):
        usage = USAGE.get(use.args[0].last(), 'S') if use else 'N'
        name = use.args[1] if use and len(use.args) > 1 and isinstance(use.args[1], str) else None
        if ident in self.version.composites:
            # A composite the guide does not use is not described (its components come from the
            # version's definition when no usage describes them), as in the pyx12 maps.
            comp = sub(node, 'composite', xid='%s%02d' % (tag, seq), data_ele=ident, usage=usage, seq='%02d' % seq,
                       name=self.version.composites[ident][0], repeat=repeat)
            inner = [a for a in (use.args[2:] if use else []) if isinstance(a, Call) and a.path == 'b::Element']
            if not inner:
                return
            for k, (sub_id, sub_req) in enumerate(self.version.composites[ident][1], 1):
                cuse = inner[k - 1] if k <= len(inner) else None
                cnode = sub(comp, 'element', xid='%s%02d-%d' % (tag, seq, k), data_ele=sub_id, seq='%02d' % k,
                            usage=USAGE.get(cuse.args[0].last(), 'S') if cuse else 'N',
                            name=self.title_of(cuse, sub_id))
                self.codes(cnode, cuse)
            return
        el = sub(node, 'element', xid='%s%02d' % (tag, seq), data_ele=ident, usage=usage, seq='%02d' % seq,
                 name=name or self.version.elements.get(ident, ('', 0, 0, ident))[3], repeat=repeat)
        self.codes(el, use)

    def title_of(self, use, ident):
        if use and len(use.args) > 1 and isinstance(use.args[1], str):
            return use.args[1]
        return self.version.elements.get(ident, ('', 0, 0, ident))[3]

    def codes(self, node, use):
        if not use:
            return
        values = [a for a in use.args if isinstance(a, Call) and a.last() in ('Values', 'values')]
        if not values:
            return
        codes = []
        for v in values[0].args:
            codes += v if isinstance(v, list) else [v]
        vc = ET.SubElement(node, 'valid_codes')
        for c in codes:
            ET.SubElement(vc, 'code').text = str(c)


def transaction_call(path):
    """The b.build(...) call of a transaction set file."""
    for name, value in read_assignments(path).items():
        if isinstance(value, Call) and value.path == 'b.build' and value.args and len(value.args) > 3:
            return value
    return None


def standard_titles(stupidedi):
    """The 5010 transaction set titles of stupidedi's standards (b.build's third argument)."""
    folder = os.path.join(stupidedi, LIB, 'transaction_sets', '005010', 'standards')
    out = {}
    for file_name in sorted(os.listdir(folder)):
        call = transaction_call(os.path.join(folder, file_name))
        if call:
            out[str(call.args[1])] = call.args[2]
    return out


NOTES = [
    'Rows follow stupidedi\'s transaction set definitions: its tables give the areas (header,'
    ' detail, summary), every loop a loop of its own whose identifier is the first word of the'
    ' loop\'s name; segments and loops the guide marks not used are left out; the first row of a'
    ' loop is M when the guide requires its first segment, otherwise O; a row is M when the guide'
    ' requires the segment. A guide\'s hierarchical levels (2000A, 2000B, ...) stand in tables of'
    ' their own there; each is nested at the end of the loop of the level above, as the data'
    ' (and the pyx12 maps) have them.',
    'Segment blocks hold every element position of the version\'s segment definition; a position is'
    ' M when every usage requires it, otherwise O. Segment titles are the guide\'s name of their'
    ' first usage; syntax notes those of the segment definition.',
    'Elements (type, lengths, title) come from stupidedi\'s element definitions of the version; a'
    ' usage\'s own maximum length (b::MaxLength) is not carried.',
    'The source carries no X12 code descriptions: plain elements carry no code list; a guide\'s code'
    ' values for one usage are written as "CODE=", without a description.',
]


def convert_guide(stupidedi, version_defs, name, version, files, titles):
    impl = os.path.join(stupidedi, LIB, 'transaction_sets', '005010', 'implementations')
    heading = ['ANSI X12 implementation guide %s, converted by scripts/dict_x12_stupidedi.py from %s.' % (version, ORIGIN),
               'Guides: ' + ' '.join('transaction_sets/005010/implementations/' + f for f, _ in files),
               'See %s.report for what the conversion could not carry.' % name]
    gaps = []
    maps = []
    for file_name, group in files:
        call = transaction_call(os.path.join(impl, file_name))
        writer = MapWriter(version_defs, lambda kind, detail: gaps.append((kind, detail)), file_name)
        root = writer.transaction(call, titles.get(str(call.args[1]), ''))
        maps.append((file_name, group, root))
    dct = dict_x12.build(impl, name, version, 0x504, maps, version_defs.dataele(), {}, heading,
                         bases=[('the 005010 composite definitions', version_defs.as_base())], notes=NOTES)
    for kind, detail in gaps:
        dct.gap(kind, detail)
    return dct


def main(argv):
    if len(argv) >= 5 and argv[1] == '--compare':
        return compare_all(argv[2], argv[3], argv[4])
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    stupidedi, generic, outdir = argv[1], argv[2], argv[3]
    only = set(argv[4:])
    defs = Version(os.path.join(generic, LIB, 'versions', '005010'))
    titles = standard_titles(stupidedi)
    for name, (version, files) in GUIDES.items():
        if only and name not in only:
            continue
        dct = convert_guide(stupidedi, defs, name, version, files, titles)
        dct.write(outdir, name, ORIGIN + ', lib/stupidedi/transaction_sets/005010/implementations and'
                  ' lib/stupidedi/versions/005010 (x12-generic)')
        print('%s: %d transactions, %d segments, %d usages' % (name, len(dct.txns), len(dct.segs), len(dct.usages)))
    return 0


# ---- comparison with the pyx12-built dictionaries ----

def read_rows(path):
    """Transactions of a source: id -> [{'key': (area, level, tag, req, max use, loop), 'first':
    the row's first context key}], the code values of each element usage ((transaction, first
    key) -> {(position, component): values}) and each segment's element identifiers."""
    txns, usages, current, rows = {}, {}, None, None
    segs, seg = {}, None
    with open(path, encoding='latin-1') as f:
        lines = [l.rstrip('\n') for l in f]
    element = None
    for line in lines:
        w = line.split()
        if not w or w[0].startswith('#'):
            continue
        if w[0] == 'transaction':
            current, rows = w[1], []
        elif w[0] == 'row' and current:
            ctx = w.index('ctx') if 'ctx' in w else None
            loop = (w[w.index('loop') + 1], int(w[w.index('loop') + 2])) if 'loop' in w else None
            rows.append({'key': (int(w[1]), int(w[2]), w[3], w[4], int(w[5]), loop),
                         'first': w[ctx + 1] if ctx else None})
        elif w[0] == 'end' and current is not None and rows is not None:
            txns[current] = rows
            current, rows = None, None
        elif w[0] == 'segment':
            seg = segs.setdefault(w[1], [])
        elif w[0] == 'pos' and seg is not None:
            seg.append(w[1])
        elif w[0] == 'element':
            element = {'id': w[1], 'ctx': None, 'codes': []}
        elif w[0] == 'context' and element is not None:
            element['ctx'] = tuple(w[1:])
        elif w[0] == 'code' and element is not None:
            element['codes'].append(line.split(None, 1)[1].split('=', 1)[0])
        if w[0] == 'end':
            seg = None
        if w[0] == 'end' and element is not None:
            if element['ctx']:
                first, position, txn = element['ctx'][:3]
                comp = element['ctx'][4] if len(element['ctx']) > 4 else ''
                usages.setdefault((txn, first), {})[(int(position), comp)] = frozenset(element['codes'])
            element = None
    return txns, usages, segs


def compare(mine, theirs):
    """Figures of one guide from both sources: rows alike in place, tag, requirement, use and loop;
    code lists alike per element usage of the rows both have."""
    a_txns, a_use, a_segs = read_rows(mine)
    b_txns, b_use, b_segs = read_rows(theirs)
    both = set(a_segs) & set(b_segs)
    segments = (len(both), sum(1 for t in both if a_segs[t] == b_segs[t]))
    out = []
    for txn in sorted(set(a_txns) & set(b_txns)):
        a, b = a_txns[txn], b_txns[txn]
        sm = difflib.SequenceMatcher(a=[r['key'][2:3] + r['key'][5:] for r in a],
                                     b=[r['key'][2:3] + r['key'][5:] for r in b], autojunk=False)
        pairs = [(a[i + k], b[j + k]) for i, j, n in sm.get_matching_blocks() for k in range(n)]
        same_rows = sum(1 for x, y in pairs if x['key'] == y['key'])
        codes_same = codes_total = 0
        for x, y in pairs:
            ua, ub = a_use.get((txn, x['first']), {}), b_use.get((txn, y['first']), {})
            for place in set(ua) | set(ub):
                codes_total += 1
                codes_same += ua.get(place) == ub.get(place)
        out.append((txn, len(a), len(b), len(pairs), same_rows, codes_total, codes_same) + segments)
    return out


def compare_all(stupidedi, generic, pyx12_sources):
    defs = Version(os.path.join(generic, LIB, 'versions', '005010'))
    titles = standard_titles(stupidedi)
    with tempfile.TemporaryDirectory() as scratch:
        for file_name, group, theirs in COMPARED:
            version = theirs[4:].upper()
            dct = convert_guide(stupidedi, defs, theirs, version, [(file_name, group)], titles)
            dct.write(scratch, theirs, ORIGIN)
            for txn, na, nb, paired, same, ct, cs, sb, ss in compare(os.path.join(scratch, theirs + '.src'),
                                                                     os.path.join(pyx12_sources, theirs + '.src')):
                print('%s %s (%s): rows stupidedi %d, pyx12 %d; paired by tag and loop %d, of which alike in'
                      ' area, level, requirement, use and repeat %d; element usages with code values %d,'
                      ' alike %d; segments in both %d, with the same element positions %d'
                      % (theirs, txn, file_name, na, nb, paired, same, ct, cs, sb, ss))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
