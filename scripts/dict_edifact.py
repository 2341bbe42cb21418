#!/usr/bin/python3
"""Converts the UN/EDIFACT directories of the edifact-mapping project (src/Mapping/<dir>/:
segments.xml, codes.xml, service_codes_v3.xml, messages/*.xml; Service_V3/ for the service
segments and the CONTRL message) into dictionary sources un<dir>.src with a report
un<dir>.report beside each.

usage: dict_edifact.py MAPPINGDIR OUTDIR [DIRECTORY ...]   (default: every D.. folder)
"""

import collections
import os
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dictsrc  # noqa: E402

ORIGIN = 'edifact-mapping (github php-edifact/edifact-mapping), LGPL-3.0 licence'
SERVICE = 'Service_V3'
SERVICE_V4 = 'Service_V4'
# Service segments of syntax version 3 that every message uses; CONTRL adds its own.
SERVICE_TAGS = ('UNH', 'UNT', 'UNS')
CONTRL_TAGS = ('UCI', 'UCM', 'UCS', 'UCD', 'UCF')
# The service element whose code list names the messages (ORDERS=Purchase order message).
MESSAGE_TYPE = '0065'


def parse(path):
    """The root element of an XML file; leading blank lines before the declaration are skipped."""
    with open(path, 'rb') as f:
        return ET.fromstring(f.read().lstrip())


def words(name):
    """A readable title from the source's camel-case name ("addressPurposeCoded")."""
    if not name:
        return ''
    spaced = re.sub(r'(?<=[a-z0-9])(?=[A-Z])', ' ', name)
    return spaced[:1].upper() + spaced[1:].lower()


class Converter:
    def __init__(self, directory):
        self.directory = directory
        self.dct = dictsrc.Dictionary('EDIFACT', directory, 0x500, [
            'UN/EDIFACT directory %s, converted by scripts/dict_edifact.py from %s.' % (directory, ORIGIN),
            'CONTRL and the service segments come from the syntax version 3 service directory.',
            'See un%s.report for what the conversion could not carry.' % directory.lower()])
        self.elements = {}   # id -> (type, min, max, title)
        self.codes = {}      # element id -> [code lines]
        self.segments = {}   # tag -> (title, positions)
        self.composites = {}
        self.unused = set()  # unused_definitions() of the source as read, set by cross_check()
        self.held = {}       # member id -> segments and composites holding it as read, set by cross_check()
        self.message_names = {}  # message type -> its name in the directory's code list 0065

    # ---- segments, composites, elements ----

    def element(self, node, where):
        eid = node.get('id')
        etype = node.get('type')
        fixed = node.get('length')
        hi = int(fixed or node.get('maxlength') or 0)
        if not hi:
            self.dct.gap('Data elements without a length (maximum written as 0)', '%s in %s' % (eid, where))
        lo = hi if fixed else 1
        if etype not in ('an', 'a', 'n'):
            self.dct.gap('Data elements of an unknown type (written as AN)', '%s: %r' % (eid, etype))
        definition = (etype, lo, hi, words(node.get('name')))
        seen = self.elements.get(eid)
        if seen and seen[:3] != definition[:3]:
            self.dct.gap('Data elements defined differently in two places (the first is kept)',
                         '%s: %s/%s..%s and %s/%s..%s (%s)' % (eid, seen[0], seen[1], seen[2], etype, lo, hi, where))
        elif not seen:
            self.elements[eid] = definition
        return eid

    def requirement(self, node):
        return 'M' if node.get('required') == 'true' else 'C'

    def segment(self, node):
        tag = node.get('id')
        positions = []
        for child in node:
            if child.tag == 'composite_data_element':
                cid = child.get('id')
                comps = [(self.element(e, '%s/%s' % (tag, cid)), self.requirement(e)) for e in child]
                if len(comps) > 32:
                    self.dct.gap('Composites with more than 32 components (cut to 32)', cid)
                    comps = comps[:32]
                old = self.composites.get(cid)
                if old and old[1] != comps:
                    self.dct.gap('Composites defined differently in two segments (the first is kept)',
                                 '%s in %s' % (cid, tag))
                elif not old:
                    self.composites[cid] = (words(child.get('name')), comps)
                positions.append((cid, self.requirement(child), 1))
            elif child.tag == 'data_element':
                positions.append((self.element(child, tag), self.requirement(child), 1))
            else:
                self.dct.gap('Unknown segment entries (left out)', '%s: <%s>' % (tag, child.tag))
        if len(positions) > 40:
            self.dct.gap('Segments with more than 40 positions (cut to 40)', tag)
            positions = positions[:40]
        self.segments[tag] = (words(node.get('name')), positions)

    def read_codes(self, path):
        if not os.path.exists(path):
            self.dct.gap('Code list files missing from the source', os.path.basename(path))
            return
        for node in parse(path):
            lines = self.codes.setdefault(node.get('id'), [])
            known = {l.split('=', 1)[0] for l in lines}
            for code in node:
                value = (code.get('id') or '').strip()
                if node.get('id') == MESSAGE_TYPE and value:
                    # Later directories give a code its name ("title") and its definition ("desc");
                    # earlier ones only the name, as "desc".
                    self.message_names.setdefault(value, code.get('title') or code.get('desc') or '')
                if not value or ' ' in value:
                    self.dct.gap('Code values that are empty or hold blanks (left out)',
                                 '%s: %r' % (node.get('id'), code.get('id')))
                    continue
                if value in known:
                    continue
                known.add(value)
                lines.append('%s=%s' % (value, code.get('desc') or ''))

    def adopt_members(self, table, name, members, before, after):
        """Gives composite or segment name the members both neighbouring directories give it.

        A member this directory does not define is taken from the directory before it: a
        directory is its predecessor with changes, so the run kept the definitions it inherited.
        The two sides must agree on a composite's components and on an element's type; where they
        differ in an element's lengths that is reported. When they differ otherwise nothing
        changes and False is returned.
        """
        taken = {}
        for member in members:
            mid = member[0]
            if mid in self.elements or mid in self.composites:
                continue
            kind = 'elements' if mid in before.elements else 'composites'
            mine, theirs = getattr(before, kind).get(mid), getattr(after, kind).get(mid)
            if mine is None or theirs is None:
                return False
            if kind == 'composites' and (mine[1] != theirs[1] or any(e not in self.elements for e, _ in mine[1])):
                return False
            if kind == 'elements' and mine[0] != theirs[0]:
                return False
            taken[mid] = (kind, mine, theirs)
        for mid, (kind, mine, theirs) in taken.items():
            getattr(self, kind)[mid] = mine
            detail = '%s (for %s, as %s gives it)' % (mid, name, before.directory)
            if mine[:3] != theirs[:3]:
                detail += '; %s gives %s/%s..%s, %s gives %s/%s..%s' % (
                    before.directory, mine[0], mine[1], mine[2], after.directory, theirs[0], theirs[1], theirs[2])
            self.dct.gap('Elements and composites taken from the directory before with a completion', detail)
        title = getattr(self, table)[name][0]
        getattr(self, table)[name] = (title, list(members))
        return True

    def users(self, eid):
        """The segments and composites of this directory that hold element eid."""
        return [name for table in (self.segments, self.composites)
                for name, (_, members) in sorted(table.items()) if any(m[0] == eid for m in members)]

    def unused_definitions(self):
        """Elements this directory defines (by a definition or a code list) that none of its
        segments and composites holds: the trace of a member the source left out."""
        return (set(self.elements) | set(self.codes)) - {
            m[0] for table in (self.segments, self.composites) for _, members in table.values() for m in members}

    def evidence_against(self, lacked, before):
        """Why lacked (members the directory before gives) cannot be restored here; None when none
        of them is held by a segment or composite of this directory and at least one is an element
        this directory still defines (a code list) without using it."""
        defined = []
        for mid in lacked:
            if mid not in before.elements:
                return '%s is a composite' % mid
            if mid in self.held:
                return '%s is used by %s in %s' % (mid, ' '.join(self.held[mid]), self.directory)
            if mid in self.unused:
                defined.append(mid)
        if not defined:
            return '%s %s not defined in %s' % (' '.join(lacked), 'is' if len(lacked) == 1 else 'are',
                                               self.directory)
        return None

    def evidence(self, lacked):
        """The completion's evidence as text: which lacked members this directory defines."""
        return '; '.join('%s is defined in %s but used nowhere' % (m, self.directory) if m in self.unused
                         else '%s is used nowhere in %s' % (m, self.directory) for m in lacked)

    def restore_members(self, name, before):
        """Gives composite name the components the directory before gives it; the components it
        has keep their own requirement, elements it does not define come from that directory."""
        own = iter(self.composites[name][1])
        mine = next(own, None)
        merged = []
        for member in before.composites[name][1]:
            if mine and mine[0] == member[0]:
                merged.append(mine)
                mine = next(own, None)
            else:
                merged.append(member)
                self.elements.setdefault(member[0], before.elements[member[0]])
        self.composites[name] = (self.composites[name][0], merged)

    # ---- messages ----

    def message(self, path, service_only=False):
        root = parse(path)
        mid = None
        for d in root.iter('data_element'):
            if d.get('id') == '0065':
                mid = d.get('value')
        if not mid:
            self.dct.gap('Message files that do not name their message type (left out)', os.path.basename(path))
            return
        rows = []
        self.rows(root, 0, rows, mid)
        # Areas: the source marks no sections, only the section control segments UNS. Rows before
        # the first UNS are the heading (1), rows between two UNS the detail (2), the rows from
        # the last UNS and the trailer UNT the summary (3).
        uns = [i for i, r in enumerate(rows) if r.tag == 'UNS' and r.level == 0]
        for i, r in enumerate(rows):
            if r.tag == 'UNT' and i == len(rows) - 1:
                r.area = 3
            elif uns and i >= uns[-1]:
                r.area = 3
            elif len(uns) > 1 and i >= uns[0]:
                r.area = 2
            else:
                r.area = 1
        if rows and rows[-1].tag != 'UNT':
            self.dct.gap('Messages that do not end with UNT', mid)
        if any(t[0] == mid for t in self.dct.txns):
            self.dct.gap('Messages given twice (the first is kept)', mid)
            return
        self.dct.add_txn(mid, '-', '', rows)

    def rows(self, node, level, out, where):
        for child in node:
            if child.tag == 'segment':
                out.append(dictsrc.Row(1, level, child.get('id'), self.requirement(child),
                                       self.max_use(child, where)))
            elif child.tag == 'group':
                start = len(out)
                gid = child.get('id')
                self.rows(child, level + 1, out, where + '/' + gid)
                if len(out) == start:
                    self.dct.gap('Empty groups (left out)', where + '/' + gid)
                    continue
                head = out[start]
                head.loop, head.repeat = gid, self.max_use(child, where + '/' + gid)
                head.req = self.requirement(child)
            elif child.tag != 'defaults':
                self.dct.gap('Unknown message entries (left out)', '%s: <%s>' % (where, child.tag))

    def max_use(self, node, where):
        value = node.get('maxrepeat')
        if not value or not value.isdigit() or int(value) < 1:
            self.dct.gap('Segments or groups without a maximum repeat (no limit written)',
                         '%s %s: %r' % (where, node.get('id'), value))
            return dictsrc.UNLIMITED
        return int(value)

    # ---- the whole directory ----

    def read(self, mapping):
        """Reads the directory's segments, composites, elements, codes and messages."""
        d = self.dct
        ddir = os.path.join(mapping, self.directory)
        sdir = os.path.join(mapping, SERVICE)
        d.note('Segment, composite and element titles are the source\'s names split into words'
               ' ("addressPurposeCoded" -> "Address purpose coded"). A message is titled by its name in'
               ' the directory\'s code list 0065 (message type); where that list lacks it, by the name'
               ' in the nearest directory whose list has it (listed below).')
        d.note('Requirements: required="true" -> M, otherwise C. Variable-length elements have a'
               ' minimum length of 1; elements with a fixed length ("length") have it as both.')
        d.note('Element types: an and a -> AN, n -> N; an element with a code list is typed ID so'
               ' that its values are checked against the list.')
        d.note('Areas: the source marks no message sections; rows before the first UNS are the'
               ' heading (1), rows between two UNS the detail (2), rows from the last UNS on and'
               ' the trailer UNT the summary (3).')
        d.note('Every composite and segment is compared with the same one in the other directories'
               ' of the source, in publication order. Where consecutive directories give a shorter'
               ' form (members left out, the rest in the same order) of what the directories on'
               ' both sides of them give, and those two agree, the shorter form is completed from'
               ' them: it is the source\'s own data for the neighbouring directories, and each'
               ' completion is listed below. The directory before is the nearest one whose form the'
               ' run\'s is a shorter form of, when the directories between are short too. Where no'
               ' directory comes after them, or the one after gives a shorter form too, a composite'
               ' is completed from the directory before only where no component it lacks is held by'
               ' a segment or composite of this directory and at least one is an element the'
               ' directory still defines (a code list here); each such completion is listed with'
               ' that evidence. Otherwise, and where'
               ' the directory after gives another form, the shorter form is kept and listed. A'
               ' directory that gives more than the one before it is the standard growing and is not'
               ' listed.')
        d.note('CONTRL and the service segments UNH, UNT, UNS, UCI, UCM, UCS, UCD, UCF are those'
               ' of the syntax version 3 service directory (%s); their code lists are the'
               ' directory\'s service_codes_v3.xml.' % SERVICE)
        for node in parse(os.path.join(ddir, 'segments.xml')):
            self.segment(node)
        for node in parse(os.path.join(sdir, 'segments.xml')):
            if node.get('id') in SERVICE_TAGS + CONTRL_TAGS:
                if node.get('id') in self.segments:
                    d.gap('Service segments also defined by the directory (the service one is kept)', node.get('id'))
                self.segment(node)
        self.read_codes(os.path.join(ddir, 'codes.xml'))
        self.read_codes(os.path.join(ddir, 'service_codes_v3.xml'))
        mdir = os.path.join(ddir, 'messages')
        if not os.path.isdir(mdir):
            d.gap('Directories without a messages folder', self.directory)
        for name in (sorted(os.listdir(mdir)) if os.path.isdir(mdir) else ()):
            if name.endswith('.xml'):
                self.message(os.path.join(mdir, name))
        self.message(os.path.join(sdir, 'messages', 'contrl.xml'))
        # Segments of the syntax version 4 service directory (UGH, UIH, ...) that messages use.
        missing = {r.tag for t in d.txns for r in t[3]} - set(self.segments)
        v4 = os.path.join(mapping, SERVICE_V4, 'segments.xml')
        if missing and os.path.exists(v4):
            for node in parse(v4):
                if node.get('id') in missing:
                    d.gap('Segments taken from the syntax version 4 service directory', node.get('id'))
                    self.segment(node)

    def finish(self):
        """The dictionary of what read() and the cross-directory check left."""
        d = self.dct
        d.txns.sort(key=lambda t: t[0])
        for t in list(d.txns):
            missing = sorted({r.tag for r in t[3] if r.tag not in self.segments})
            if missing:
                d.gap('Messages that use segments defined nowhere in the source (left out)',
                      '%s: %s' % (t[0], ' '.join(missing)))
                d.txns.remove(t)
        used = {r.tag for t in d.txns for r in t[3]}
        for tag in sorted(self.segments):
            title, positions = self.segments[tag]
            d.add_seg(tag, title, positions)
        unused = sorted(set(self.segments) - used)
        if unused:
            d.note('Segments used by no message are kept: ' + ' '.join(unused))
        wanted = set()
        for _, positions in self.segments.values():
            wanted.update(p[0] for p in positions)
        for cid in sorted(self.composites):
            if cid in wanted:
                wanted.update(e for e, _ in self.composites[cid][1])
        # A code list of an element nothing uses is a sign of a member the source left out
        # (D01B lists codes for 6155, which C502 lacks). Interchange elements (0001 ...) stand in
        # the service code lists without a segment of the directory.
        for eid in sorted(set(self.codes) - wanted):
            if not eid.startswith('0'):
                d.gap('Code lists of elements that no segment or composite uses (a member the source may'
                      ' have left out)', eid)
        for eid in sorted(self.elements):
            if eid not in wanted:
                continue
            etype, lo, hi, title = self.elements[eid]
            codes = self.codes.get(eid, [])
            name = 'ID' if codes else ('N' if etype == 'n' else 'AN')
            if not codes and re.search(r'(?i)(coded|code)$', title):
                d.gap('Coded data elements without a code list in the source (typed AN)', '%s %s' % (eid, title))
            d.add_elem(eid, name, lo, hi, title, codes)
        for cid in sorted(self.composites):
            if cid in wanted:
                d.add_comp(cid, *self.composites[cid])
        return d


def directory_order(name):
    """Sort key of a directory name in publication order: D96A < D99B < D01B (years 90-99 are 19xx)."""
    year = int(name[1:3])
    return (year + (1900 if year >= 90 else 2000), name[3:])


def same_definition(kind, one, other):
    """Elements alike in type and lengths, composites alike in their components (titles aside)."""
    return one[:3] == other[:3] if kind == 'elements' else one[1] == other[1]


def is_shorter_form(short, full):
    """True when the ids of short are those of full with some left out, in the same order."""
    rest = iter(full)
    return len(short) < len(full) and all(item in rest for item in short)


class Entry:
    """A composite's components or a segment's positions as the directories give them."""

    def __init__(self, kind, table, ids, requirement):
        self.kind = kind                # 'Composite' or 'Segment'
        self.table = table              # Converter attribute: 'composites' or 'segments'
        self.ids = ids                  # (title, members) -> ids of the members, in order
        self.requirement = requirement  # (title, members) -> (id, requirement) pairs the sides must agree on


NOT_COMPLETED = '%ss shorter than in the directory before (reported, not completed)'

ENTRIES = (
    Entry('Composite', 'composites', lambda e: tuple(c for c, _ in e[1]), lambda e: tuple(e[1])),
    Entry('Segment', 'segments', lambda e: tuple(p[0] for p in e[1]), lambda e: tuple(p[:2] for p in e[1])),
)


def cross_check(converters):
    """Compares every composite and segment across the directories (in publication order).

    The source sometimes leaves members out of a composite in one or more consecutive
    directories (D01B and D03B give C819 as 3055 alone, D97A and D98B give C509 without 5375).
    A run of directories that agree on a shorter form of what the directories on both sides of the
    run give is reported in each run directory's report; when the two sides agree with each other
    the run takes their members (the source's own data for the neighbouring directories), and each
    such completion is listed. A composite with only the side before is completed per directory of
    the run where that directory's own data shows the members it lacks (D01B lists codes for 6155
    and 5495 but holds them nowhere); otherwise, and where the sides disagree, it is reported only.
    """
    converters = sorted(converters, key=lambda c: directory_order(c.directory))
    # The evidence for one-sided completions is the source as read, before any completion.
    for c in converters:
        c.unused = c.unused_definitions()
        c.held = {}
        for table in (c.segments, c.composites):
            for holder, (_, members) in sorted(table.items()):
                for m in members:
                    if holder not in c.held.setdefault(m[0], []):
                        c.held[m[0]].append(holder)
    for entry in ENTRIES:
        names = sorted({n for c in converters for n in getattr(c, entry.table)})
        for name in names:
            have = [c for c in converters if name in getattr(c, entry.table)]
            start = 0
            while start < len(have):
                ids = entry.ids(getattr(have[start], entry.table)[name])
                end = start
                while end + 1 < len(have) and entry.ids(getattr(have[end + 1], entry.table)[name]) == ids:
                    end += 1
                before = reference_before(entry, name, have, start)
                after = have[end + 1] if end + 1 < len(have) else None
                check_run(entry, name, have[start:end + 1], before, after)
                start = end + 1


def reference_before(entry, name, have, start):
    """The directory a run is compared with: the nearest one before it whose form the run's is a
    shorter form of, provided every directory between them is a shorter form of it too (D99B gives
    C502 one component, D00A to D24A two of D99A's four); else the directory just before."""
    if start == 0:
        return None
    ids = lambda c: entry.ids(getattr(c, entry.table)[name])  # noqa: E731
    own = ids(have[start])
    for k in range(start - 1, -1, -1):
        full = ids(have[k])
        if is_shorter_form(own, full) and all(is_shorter_form(ids(have[j]), full) for j in range(k + 1, start)):
            return have[k]
    return have[start - 1]


def check_run(entry, name, run, before, after):
    """Reports (and where both sides agree, completes) one run of directories with a shorter form."""
    members = lambda c: getattr(c, entry.table)[name]  # noqa: E731
    ids = entry.ids(members(run[0]))
    # Only a run that lost members against the directory before it is suspect: directories that
    # give more than the ones before them are the standard growing.
    if not before or not is_shorter_form(ids, entry.ids(members(before))):
        return
    sides = [c for c in (before, after) if c]
    span = run[0].directory + ('' if len(run) == 1 else '-' + run[-1].directory)
    given = '; '.join('%s gives %s' % (c.directory, ' '.join(entry.ids(members(c)))) for c in sides)
    one_sided = not after or is_shorter_form(entry.ids(members(after)), entry.ids(members(before)))
    if one_sided and entry.table == 'composites':
        # Only the directory before gives the longer form (no directory after the run has it, or
        # the one after is short too): each directory of the run is completed from it where its
        # own data shows the lacked members (held by nothing else, at least one of them still
        # defined by a code list), and reported only otherwise.
        lacked = [m for m in entry.ids(members(before)) if m not in ids]
        why = ('no directory after %s has it' % run[-1].directory if not after else
               '%s gives a shorter form too' % after.directory)
        for c in run:
            against = c.evidence_against(lacked, before)
            if against:
                c.dct.gap(NOT_COMPLETED % entry.kind, '%s: %s gives %s; %s (%s; %s)'
                          % (name, span, ' '.join(ids), given, why, against))
                continue
            c.restore_members(name, before)
            c.dct.gap('Composites shorter than in the directory before, whose lacked components the directory'
                      ' uses nowhere, at least one still defined (completed from it)',
                      '%s: %s gave %s; now %s, completed from %s: %s'
                      % (name, c.directory, ' '.join(ids), ' '.join(entry.ids(members(c))), before.directory,
                         c.evidence(lacked)))
        return
    if not after or entry.requirement(members(before)) != entry.requirement(members(after)):
        why = 'the two sides differ' if after else 'no directory after %s has it' % run[-1].directory
        for c in run:
            c.dct.gap(NOT_COMPLETED % entry.kind, '%s: %s gives %s; %s (%s)' % (name, span, ' '.join(ids), given, why))
        return
    for c in run:
        if not c.adopt_members(entry.table, name, members(before)[1], before, after):
            c.dct.gap(NOT_COMPLETED % entry.kind, '%s: %s gives %s; %s (a member is not defined alike on the two sides)'
                      % (name, span, ' '.join(ids), given))
            continue
        c.dct.gap('%ss shorter than in the directories before and after (completed from them)' % entry.kind,
                  '%s: %s gave %s; now %s as %s and %s give it'
                  % (name, c.directory, ' '.join(ids), ' '.join(entry.ids(members(c))), before.directory, after.directory))


def share_service_codes(converters):
    """Gives every directory's service code lists (elements 0001 to 0999: the interchange's, not
    the directory's) the values every other directory lists, and the message release number (0054)
    the release of every directory: a CONTRL read with one directory names the parties and the
    messages of an interchange of another (a D10A ORDRSP's release 10A, a party qualifier 500 of a
    later list)."""
    union = collections.OrderedDict()   # element id -> {value: code line}
    for conv in converters:
        for eid, lines in conv.codes.items():
            if eid.startswith('0'):
                known = union.setdefault(eid, collections.OrderedDict())
                for line in lines:
                    known.setdefault(line.split('=', 1)[0], line)
    releases = union.setdefault('0054', collections.OrderedDict())
    for conv in converters:
        releases.setdefault(conv.directory[1:], '%s=Release %s' % (conv.directory[1:], conv.directory))
    for conv in converters:
        for eid, lines in conv.codes.items():
            if not lines or eid not in union:
                continue
            have = {l.split('=', 1)[0] for l in lines}
            added = [v for v in union[eid] if v not in have]
            lines.extend(union[eid][v] for v in added)
            if added:
                conv.dct.gap('Service code values of other directories added (a value any directory lists'
                             ' for an interchange element is valid)', '%s: %s' % (eid, ' '.join(added[:12]) + (
                                 ' ... (%d)' % len(added) if len(added) > 12 else '')))


def title_messages(converters):
    """Titles every message by its name in code list 0065 (message type): the directory's own
    list, else the list of the nearest directory that names it (the one before on a tie); the
    titles taken from another directory are listed, by the directory they come from."""
    converters = sorted(converters, key=lambda c: directory_order(c.directory))
    for i, conv in enumerate(converters):
        nearest = sorted(range(len(converters)), key=lambda j: (abs(j - i), j > i))
        taken = collections.OrderedDict()   # directory -> [message types]
        for k, (mid, group, title, rows) in enumerate(conv.dct.txns):
            name = conv.message_names.get(mid)
            if not name:
                source = next((converters[j] for j in nearest if converters[j].message_names.get(mid)), None)
                if source is None:
                    conv.dct.gap('Messages no directory names in its code list 0065 (left untitled)', mid)
                    continue
                name = source.message_names[mid]
                taken.setdefault(source.directory, []).append(mid)
            conv.dct.txns[k] = (mid, group, dictsrc.text(name), rows)
        for directory, mids in taken.items():
            conv.dct.gap('Message titles taken from the code list 0065 of another directory (it lacks them)',
                         '%s: %s' % (directory, ' '.join(sorted(mids))))


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    mapping, outdir = argv[1], argv[2]
    every = sorted((d for d in os.listdir(mapping) if re.fullmatch(r'D\d\d[A-Z]', d)), key=directory_order)
    wanted = argv[3:] or every
    # Every directory of the source is read so that each one is compared with its neighbours,
    # also when only some are written.
    converters = {d: Converter(d) for d in sorted(set(every) | set(wanted), key=directory_order)}
    for converter in converters.values():
        converter.read(mapping)
    cross_check(converters.values())
    share_service_codes(list(converters.values()))
    title_messages(converters.values())
    for directory in wanted:
        dct = converters[directory].finish()
        name = 'un' + directory.lower()
        dct.write(outdir, name, ORIGIN + ', src/Mapping/%s and src/Mapping/%s' % (directory, SERVICE))
        print('%s: %d messages, %d segments' % (name, len(dct.txns), len(dct.segs)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
