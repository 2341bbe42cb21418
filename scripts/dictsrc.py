"""Writes dictionary sources (docs/dictionary-source.md) and the converter reports beside them.

Shared by the converters scripts/dict_*.py. A converter fills a Dictionary and calls write();
every doubt it meets while reading its input goes into the report through gap(), and nothing is
made up to fill it.
"""

import collections
import os

# Identifier widths of the source format.
ELEM_ID_MAX = 6
TXN_ID_MAX = 8
TAG_MAX = 4
UNLIMITED = 999999


def text(value):
    """One line of single-byte text: blanks collapsed, characters outside Latin-1 as '?'."""
    if value is None:
        return ''
    s = ' '.join(str(value).split())
    return s.encode('latin-1', 'replace').decode('latin-1')


def needs_replacement(value):
    try:
        ' '.join(str(value).split()).encode('latin-1')
        return False
    except UnicodeEncodeError:
        return True


def ordering(ident):
    """Sort key of an identifier in byte order (Latin-1 bytes)."""
    return ident.encode('latin-1', 'replace')


def line(*words):
    """A block header: its words separated by blanks, an empty title leaving no trailing blank."""
    return ' '.join(str(w) for w in words).rstrip(' ')


class Row:
    def __init__(self, area, level, tag, req, max_use, loop=None, repeat=0, ctx=None):
        self.area, self.level, self.tag, self.req, self.max_use = area, level, tag, req, max_use
        self.loop, self.repeat, self.ctx = loop, repeat, ctx
        self.title = ''  # the segment's name at this row, when it is not the segment's own title

    def line(self):
        out = 'row %d %d %s %s %d' % (self.area, self.level, self.tag, self.req, self.max_use)
        if self.loop:
            out += ' loop %s %d' % (self.loop, self.repeat)
        if self.ctx:
            out += ' ctx ' + ' '.join(k if k else '-' for k in self.ctx)
        if self.title:
            out += ' title ' + self.title  # last: the title runs to the end of the line
        return out


class Dictionary:
    """A dictionary being converted: blocks in the order they are added, plus the report."""

    def __init__(self, standard, version, fmt, heading):
        self.standard, self.version, self.format = standard, version, fmt
        self.heading = heading          # comment lines at the top of the source
        self.txns = []                  # (id, group, title, [Row])
        self.segs = collections.OrderedDict()   # tag -> (title, notes, [(elem, req, rep)])
        self.elems = collections.OrderedDict()  # id -> (type, min, max, title, [code lines])
        self.usages = []                # (id, type, min, max, title, ctx tuple, [code lines])
        self.comps = collections.OrderedDict()  # id -> (title, [(elem, req)])
        self.gaps = collections.OrderedDict()   # kind -> [detail]
        self.notes = []                 # general remarks for the report

    def gap(self, kind, detail):
        """Records one doubt of a kind; the same detail is listed once."""
        details = self.gaps.setdefault(kind, [])
        if detail not in details:
            details.append(detail)

    def note(self, remark):
        self.notes.append(remark)

    def add_txn(self, tid, group, title, rows):
        self.txns.append((tid, group or '-', text(title), rows))

    def add_seg(self, tag, title, positions, notes=''):
        self.segs[tag] = (text(title), text(notes), positions)

    def add_elem(self, eid, etype, lo, hi, title, codes=()):
        self.elems[eid] = (etype, lo, hi, text(title), [text(c) for c in codes])

    def add_usage(self, eid, ctx, codes):
        """A context-specific code list of an element (dictionaries with extended tables)."""
        etype, lo, hi, title, _ = self.elems[eid]
        self.usages.append((eid, etype, lo, hi, title, ctx, [text(c) for c in codes]))

    def add_comp(self, cid, title, components):
        self.comps[cid] = (text(title), components)

    def source(self):
        """The source in the compiler's canonical form (what dctdump prints), after the heading
        comments: transactions, segments, elements and composites sorted by identifier in byte
        order (the order the compiler stores them in; an extended dictionary's segments in the
        order of first use), element usages in the order added."""
        hl7 = self.standard == 'HL7'
        out = ['# ' + line if line else '#' for line in self.heading]
        out += ['standard ' + self.standard, 'version ' + self.version, 'format 0x%x' % self.format, '']
        for tid, group, title, rows in sorted(self.txns, key=lambda t: ordering(t[0])):
            out.append(line('transaction', tid, group, title))
            out += ['  ' + r.line() for r in rows]
            out += ['end', '']
        # An extended dictionary keeps its segments in the order its rows use them first.
        extended = self.format in (0x502, 0x504) and self.version.upper().startswith('5010X')
        for tag in (list(self.segs) if extended else sorted(self.segs, key=ordering)):
            title, notes, positions = self.segs[tag]
            out.append(line('segment', tag, title))
            if notes:
                out.append('  notes ' + notes)
            for elem, req, rep in positions:
                out.append('  pos %s %s' % (elem, req) if hl7 else '  pos %s %s %d' % (elem, req, rep))
            out += ['end', '']
        for eid in sorted(self.elems, key=ordering):
            etype, lo, hi, title, codes = self.elems[eid]
            out.append(line('element', eid, etype, lo, hi, title))
            out += ['  code ' + c for c in codes]
            out += ['end', '']
        for eid, etype, lo, hi, title, ctx, codes in self.usages:
            out.append(line('element', eid, etype, lo, hi, title))
            out.append('  context ' + ' '.join(str(k) if k != '' else '-' for k in ctx))
            out += ['  code ' + c for c in codes]
            out += ['end', '']
        for cid in sorted(self.comps, key=ordering):
            title, components = self.comps[cid]
            out.append(line('composite', cid, title))
            out += ['  comp %s %s' % (e, r) for e, r in components]
            out += ['end', '']
        return '\n'.join(out).rstrip('\n') + '\n'

    def report(self, name, origin):
        out = ['Conversion report for %s' % name, '', 'Source: ' + origin, '']
        out.append('Contents: %d transactions, %d segments, %d elements, %d composites, %d element usages'
                   % (len(self.txns), len(self.segs), len(self.elems), len(self.comps), len(self.usages)))
        out.append('')
        if self.notes:
            out.append('How the source was read:')
            out += ['- ' + n for n in self.notes]
            out.append('')
        if not self.gaps:
            out.append('No ambiguities or gaps found.')
        for kind, details in self.gaps.items():
            out.append('%s (%d):' % (kind, len(details)))
            out += ['  ' + d for d in details]
            out.append('')
        return '\n'.join(out).rstrip('\n') + '\n'

    def write(self, folder, name, origin):
        """Writes NAME.src and NAME.report into folder (Latin-1 bytes, LF line ends)."""
        os.makedirs(folder, exist_ok=True)
        for ext, body in (('.src', self.source()), ('.report', self.report(name, origin))):
            with open(os.path.join(folder, name + ext), 'wb') as f:
                f.write(body.encode('latin-1', 'replace'))
