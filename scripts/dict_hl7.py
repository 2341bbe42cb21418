#!/usr/bin/python3
"""Converts the HL7 v2 definitions of the hl7-dictionary project (lib/<version>/messages.js,
segments.js, fields.js and lib/tables.js) into dictionary sources hl7<version>.src with a
report hl7<version>.report beside each.

usage: dict_hl7.py LIBDIR OUTDIR --tables HL7TABLES [VERSION ...]
       (default: every version folder of LIBDIR; HL7TABLES: the unpacked hl7-tables folder)

Every field is an element or composite of its own, named by the field's name (PID05 "Patient
Name"); every component of a data type one named by the component's name (XPN01 "Family Name").
A coded field or component (ID, IS) carries its HL7 table's values for its version (hl7apy's
tables of the version) and is typed by the table's type in that version (HL7-defined: ID,
user-defined: IS). Message groups become loops.
"""

import ast
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dictsrc  # noqa: E402

ORIGIN = 'hl7-dictionary (github fernandojsg/hl7-dictionary), MIT licence'
TABLES_ORIGIN = ('table values per version: hl7apy (github crs4/hl7apy), MIT licence; table types:'
                 ' HL7 UTG v2-tables.xml (github HL7/UTG), CC0')

# Element types of the primitive HL7 data types. Dates and date/times (DT, DTM) are typed DT: the
# element checks read an HL7 value of that type in HL7's own form (YYYY[MM[DD[HH[MM[SS...]]]]] and
# a time zone). Times (TM) are typed TM, which the checks read in HL7's time form (HH[MM[SS[.S...]]]
# and a time zone). Telephone numbers are kept as text.
PRIMITIVE_TYPES = {'ST': 'AN', 'TX': 'AN', 'FT': 'AN', 'TN': 'AN', 'GTS': 'AN', 'DT': 'DT',
                   'TM': 'TM', 'DTM': 'DT', 'ID': 'ID', 'IS': 'AN', 'NM': 'R', 'SI': 'N0',
                   'VARIES': 'V', 'varies': 'V'}
# The time of a time stamp (TS.1) is a date/time whatever type the source gives it (before 2.5 it
# writes it as ST).
TIME_STAMP_TIME = ('TS', 1, 'DTM')
# Fields whose type another field names (OBX-5, of the type OBX-2 names): of varying type in every
# version, whatever type the source gives them (2.7 writes OBX-5 as ST).
VARYING_FIELDS = {('OBX', 5)}
# Optionality numbers of the source: 1 optional, 2 required, 3 conditional, 4 kept for backward
# compatibility only (treated as optional).
OPTIONALITY = {1: 'O', 2: 'M', 3: 'C', 4: 'O'}
# Values of HL7-defined tables that the published tables have and the source lacks. Table 0396
# (coding system) also names local codes "L" and the families "99zzz" and "HL7nnnn": the
# description of a family begins as its codes do, which is how an HL7 dictionary matches them.
TABLE_ADDITIONS = {
    # The Unicode character sets (HL7 lists them from 2.5 on) are declared by messages of every
    # version that has table 0211.
    211: {'UNICODE UTF-8': 'UCS Transformation Format, 8-bit form',
          'UNICODE UTF-16': 'UCS Transformation Format, 16-bit form',
          'UNICODE UTF-32': 'UCS Transformation Format, 32-bit form'},
    396: {'L': 'Local general code',
          '99zzz': '99zzz: local general code (z an alphanumeric character)',
          'HL7nnnn': 'HL7nnnn: HL7 defined codes (nnnn the HL7 table number)'},
}


def load_js(path):
    """The object literal of a "var x = {...}; module.exports = x;" file (it is plain JSON)."""
    with open(path, encoding='utf-8') as f:
        body = f.read()
    return json.loads(body[body.index('{'):body.rindex('}') + 1])


def table_id(number):
    return '%04d' % int(number)


def version_key(version):
    return [int(p) if p.isdigit() else p for p in version.split('.')]


# Table types of HL7's list: the values of these are a site's own, or come from elsewhere, so a
# value the list lacks is no finding. HL7 tables ("HL7") are closed lists; so are the tables HL7
# no longer uses (they keep the type their fields give them).
OPEN_TABLE_TYPES = {'User', 'HL7-EXT', 'Externally defined', 'Imported'}
# Versions whose fields' data types tell a table's type (IS: user-defined, ID: HL7-defined). In
# 2.1 and 2.2 there is no IS type; from 2.7 on coded fields are CWE, which tells nothing.
TYPE_SIGNAL_VERSIONS = ('2.3', '2.3.1', '2.4', '2.5', '2.5.1', '2.6')


class TableSource:
    """HL7 table values per version (hl7apy's tables_v<version>.py) and table types (HL7's own
    list, utg-table-types.tsv, overridden per version by the fields' data types in
    derived-id-is.tsv), read from the unpacked hl7-tables folder."""

    def __init__(self, folder):
        self.lists = {}      # version -> {table number: [values]}
        apy = os.path.join(folder, 'hl7apy')
        for name in sorted(os.listdir(apy)):
            if name.startswith('tables_v') and name.endswith('.py'):
                version = name[len('tables_v'):-3].replace('_', '.')
                self.lists[version] = self.read_tables(os.path.join(apy, name))
        self.types = {}      # table number -> type of HL7's list
        with open(os.path.join(folder, 'utg-table-types.tsv'), encoding='utf-8') as f:
            for line in f.read().splitlines()[1:]:
                cols = line.split('\t')
                if len(cols) >= 2 and cols[0].isdigit():
                    self.types[int(cols[0])] = cols[1]
        self.signals = {}    # (table number, version) -> data types of the fields using it
        with open(os.path.join(folder, 'derived-id-is.tsv'), encoding='utf-8') as f:
            for line in f.read().splitlines()[1:]:
                cols = line.split('\t')
                if len(cols) >= 3 and cols[0].isdigit():
                    self.signals[(int(cols[0]), cols[1])] = set(cols[2].split('/'))

    @staticmethod
    def read_tables(path):
        """{number: [values]} of one hl7apy tables file (TABLES = {'HL70125': (title, (values))})."""
        with open(path, encoding='utf-8') as f:
            tree = ast.parse(f.read(), path)
        for node in tree.body:
            if isinstance(node, ast.Assign) and any(getattr(t, 'id', '') == 'TABLES' for t in node.targets):
                tables = ast.literal_eval(node.value)
                return {int(k[3:]): list(v[1]) for k, v in tables.items() if k[3:].isdigit()}
        return {}

    def own_list(self, version, number):
        """The values the version itself lists for a table, or None when no list of the version
        is known (2.7.1 takes 2.7's list with 2.8's additions: 2.7.1 lies between the two)."""
        if version == '2.7.1' and '2.7' in self.lists:
            own = self.lists['2.7'].get(number)
            later = self.lists.get('2.8', {}).get(number)
            if own is None:
                return None
            return own + [v for v in later or () if v not in own]
        return self.lists.get(version, {}).get(number)

    def any_list(self, number):
        """Every value that any version lists for a table (in the order of the versions)."""
        out = []
        for version in sorted(self.lists, key=version_key):
            out += [v for v in self.lists[version].get(number, ()) if v not in out]
        return out

    def user_defined(self, version, number):
        """Whether a table's values are a site's own in the version (or come from outside HL7):
        HL7's list gives the type; in 2.3 to 2.6 the fields' data types decide (a field typing
        the table IS makes it user-defined)."""
        signal = self.signals.get((number, version), set()) if version in TYPE_SIGNAL_VERSIONS else set()
        if 'IS' in signal:
            return True
        if 'ID' in signal:
            return False
        kind = self.types.get(number)
        if kind is None:
            return any('IS' in types for (n, _), types in self.signals.items() if n == number)
        return kind in OPEN_TABLE_TYPES


class Converter:
    def __init__(self, version, messages, segments, fields, tables):
        self.version, self.messages, self.segments = version, messages, segments
        self.fields, self.tables = fields, tables
        self.dct = dictsrc.Dictionary('HL7', version, 0x500, [
            'HL7 version %s, converted by scripts/dict_hl7.py from %s.' % (version, ORIGIN),
            'Each field is named by its own name (identifier TAGnn), each component of a data type by',
            'its own (TYPEnn); coded ones carry their HL7 table. Component 3 of MSH-9 lists each',
            'message structure with the trigger',
            'events that use it (HL7 table 0354). See %s.report for what the conversion could'
            ' not carry.' % self.file_name()])
        self.ids = {}            # data type name -> its identifier (long names numbered)
        self.named_elems = {}    # identifier -> (type, min, max, title, code lines)
        self.named_comps = {}    # identifier -> (title, data type)
        self.long_ids = {}       # component of a long-named type -> its numbered identifier
        self.composite_tables = []
        self.table_source = None  # the table values per version and the tables' types
        self.all_versions = []    # the versions of the source

    def file_name(self):
        return 'hl7' + self.version.replace('.', '')

    def type_id(self, name):
        """The identifier of a data type; names longer than an identifier get a numbered one."""
        if name not in self.ids:
            if len(name) <= dictsrc.ELEM_ID_MAX:
                self.ids[name] = name
            else:
                short = 'CM%04d' % (sum(1 for v in self.ids.values() if v.startswith('CM0')) + 1)
                self.ids[name] = short
                self.dct.gap('Data type names longer than 6 characters, given a numbered identifier',
                             '%s -> %s' % (name, short))
        return self.ids[name]

    def item(self, spec, where, ident, title):
        """The element or composite of one field (ident TAGnn) or component (ident TYPEnn),
        named by the field's or component's own name."""
        dtype = spec.get('datatype')
        if not dtype:
            self.dct.gap('Fields or components without a data type (written as ST)', where)
            dtype = 'ST'
        table = spec.get('table')
        length = spec.get('len')
        if dtype in self.fields and self.fields[dtype]['subfields']:
            entry = '%s (%s, table %s)' % (where, dtype, table_id(table)) if table is not None else None
            if entry and entry not in self.composite_tables:
                self.composite_tables.append(entry)
            if ident not in self.named_comps:
                self.named_comps[ident] = (title, dtype)
            return ident
        if dtype not in self.fields and dtype not in PRIMITIVE_TYPES:
            self.dct.gap('Data types that are not defined (written as AN)', '%s (%s)' % (dtype, where))
        etype = PRIMITIVE_TYPES.get(dtype, 'AN')
        codes = None
        if table is not None and dtype in ('ID', 'IS'):
            number = int(table)
            etype = 'IS' if dtype == 'IS' else 'ID'
            if dtype == 'ID' and self.table_source.user_defined(self.version, number):
                etype = 'IS'
                self.dct.gap('Coded (ID) fields or components of user-defined tables (typed IS, their'
                             ' values kept as suggestions)', '%s (table %s)' % (where, table_id(number)))
            codes, complete = self.table_codes(number, where)
            if etype == 'ID' and not complete:
                etype = 'IS'
                self.dct.gap('Coded (ID) fields or components whose table holds values the conversion'
                             ' could not carry (typed IS: no value is a finding)',
                             '%s (table %s)' % (where, table_id(number)))
        elif dtype == 'ID':
            self.dct.gap('Coded (ID) fields or components that name no table in the source (no'
                         ' code list)', where)
        lo, hi = 0, 0
        if length and int(length) < 100000:
            lo, hi = 1, int(length)
        elif length:
            self.dct.gap('Fields or components whose length is not carried (written without a'
                         ' length)', '%s (%s, %s)' % (where, dtype, length))
        longest = max((len(c.split('=', 1)[0]) for c in codes or ()), default=0)
        if hi and longest > hi:
            # A value its own table lists is no finding: the field holds the longest of them.
            self.dct.gap('Coded fields or components shorter than a value of their table (lengthened to'
                         ' hold it)', '%s (%d -> %d)' % (where, hi, longest))
            hi = longest
        if ident not in self.named_elems:
            self.named_elems[ident] = (etype, lo, hi, title or self.fields.get(dtype, {}).get('desc', dtype),
                                       codes or ())
        return ident

    def table_codes(self, number, where):
        """The code lines of an HL7 table in this version (its values, described where the
        hl7-dictionary table describes them), and whether every value was carried. The values
        are the version's own list; for a table the version has no list of, every value any
        version lists (so none of them is a finding)."""
        table = self.tables.get(str(number))
        described = dict(table.get('values', {})) if table else {}
        own = self.table_source.own_list(self.version, number)
        if own is not None:
            listed = list(own)
        else:
            listed = self.table_source.any_list(number)
            listed += [v for v in described if v not in listed]
            if listed:
                self.dct.gap('Tables this version has no list of (the values every version lists are'
                             ' taken)', table_id(number))
        if not listed and table is None:
            self.dct.gap('Tables named by fields but absent from the source (no code list)', table_id(number))
            return None, True
        values = {v: described.get(v, '') for v in listed}
        for code, desc in TABLE_ADDITIONS.get(number, {}).items():
            if code not in values:
                values[code] = desc
                self.dct.gap('Table values the source lacks, added from the published table',
                             '%s: %s' % (table_id(number), code))
        if number == 104:
            for version in self.all_versions:
                if version not in values:
                    values[version] = 'Release %s' % version
                    self.dct.gap('Table values the source lacks, added from the published table',
                                 '0104: %s (a version the source itself covers)' % version)
        codes, complete = [], True
        for code, desc in values.items():
            code = code.strip()
            if not code or '=' in code:
                self.dct.gap('Table values a code line cannot hold (left out; the field is not checked)',
                             '%s: %r' % (table_id(number), code))
                complete = False
                continue
            codes.append('%s=%s' % (code, desc))
        if not codes:
            self.dct.gap('Tables with no values in the source (no code list)', table_id(number))
        return codes, complete

    def component_id(self, dtype, n):
        """The identifier of component n of a data type: the type's identifier and the number
        (XPN01); a clash with a field's identifier or a type identifier too long gets none."""
        ident = '%s%02d' % (self.type_id(dtype), n)
        if len(ident) > dictsrc.ELEM_ID_MAX or ident[:3] in self.segments:
            return None
        return ident

    def requirement(self, opt, where):
        if opt not in OPTIONALITY:
            self.dct.gap('Unknown optionality (written as O)', '%s: %r' % (where, opt))
        return OPTIONALITY.get(opt, 'O')

    # ---- messages ----

    def rows(self, items, level, out, path):
        """Appends the rows of items; answers the index of the row after the first item's rows."""
        first_end = None
        for node in items:
            name = node.get('name')
            if 'children' in node or 'compounds' in node:
                self.group(node, level, out, path)
            elif not name:
                self.dct.gap('Message entries without a segment name (left out)', path)
            elif self.known_segment(name, path):
                out.append(self.segment_row(node, level, path))
            if first_end is None:
                first_end = len(out)
        return first_end

    def known_segment(self, name, path):
        if name in self.segments and len(name) <= dictsrc.TAG_MAX:
            return True
        self.dct.gap('Segments used in messages but not defined in the source (their rows are left'
                     ' out)', '%s in %s' % (name, path))
        return False

    def segment_row(self, node, level, path):
        name = node['name']
        req = 'M' if node.get('min', 0) >= 1 else 'O'
        return dictsrc.Row(1, level, name, req, node.get('max') or dictsrc.UNLIMITED)

    def group(self, node, level, out, path):
        name = node.get('name') or ''
        path = path + '/' + name
        if 'compounds' in node:
            # A choice of segments: each alternative becomes an optional row of its own.
            self.dct.gap('Choices between segments (each alternative written as an optional row)', path)
            for alt in node['compounds']:
                if not alt.get('name'):
                    self.dct.gap('Message entries without a segment name (left out)', path)
                    continue
                if not self.known_segment(alt['name'], path):
                    continue
                row = self.segment_row(alt, level, path)
                row.req = 'O'
                if node.get('max') != 1:
                    row.max_use = min(dictsrc.UNLIMITED, row.max_use * (node.get('max') or dictsrc.UNLIMITED))
                out.append(row)
            return
        children = node['children']
        start = len(out)
        first_end = self.rows(children, level + 1, out, path)
        if len(out) == start:
            self.dct.gap('Empty groups (left out)', path)
            return
        if 'children' in children[0] and out[start].loop:
            # One row opens one loop: a group that begins with another group takes that group's
            # rows as its own (one level up); the inner group's own repeat is lost.
            self.dct.gap('Groups that begin with another group (the inner group is merged into the'
                         ' outer loop)', '%s/%s (min %s, max %s)' % (
                             path, children[0].get('name'), children[0].get('min'), children[0].get('max')))
            for row in out[start:first_end]:
                row.level -= 1
        head = out[start]
        head.loop = name[:63]
        head.repeat = node.get('max') or dictsrc.UNLIMITED
        if node.get('min', 0) < 1:
            head.req = 'O'
        head.level = level + 1

    def message(self, mid, msg):
        out = []
        top = msg.get('segments', {}).get('segments', [])
        self.rows(top, 0, out, mid)
        if not out:
            self.dct.gap('Messages without segments (left out)', mid)
            return
        self.dct.add_txn(mid, '-', msg.get('desc', ''), out)

    # ---- segments, composites, elements ----

    def segment(self, tag, seg):
        positions = []
        for n, field in enumerate(seg['fields'], 1):
            where = '%s-%d' % (tag, n)
            if (tag, n) in VARYING_FIELDS and PRIMITIVE_TYPES.get(field.get('datatype')) != 'V':
                self.dct.gap('Fields of varying type the source types otherwise (typed varies: their type is'
                             ' the one another field names)', '%s (%s)' % (where, field.get('datatype')))
                field = dict(field, datatype='varies')
            ident = self.item(field, where, '%s%02d' % (tag, n), field.get('desc', ''))
            positions.append((ident, self.requirement(field.get('opt'), where), 1))
        if len(positions) > 72:
            self.dct.gap('Segments with more than 72 fields (cut to 72)', tag)
            positions = positions[:72]
        self.dct.add_seg(tag, seg.get('desc', ''), positions)

    def composites(self):
        """The composite of every composite field and component: the field's or component's
        name, and the components of its data type, each named by its own name."""
        done = set()
        while True:
            todo = sorted(set(self.named_comps) - done)
            if not todo:
                break
            for ident in todo:
                done.add(ident)
                title, dtype = self.named_comps[ident]
                comps = []
                for n, sub in enumerate(self.fields[dtype]['subfields'], 1):
                    where = '%s.%d' % (dtype, n)
                    sub = self.time_stamp_time(dtype, n, sub, where)
                    cid = self.component_id(dtype, n)
                    if cid is None:
                        self.dct.gap('Components whose data type gives no identifier (named by their'
                                     ' data type and number)', where)
                        cid = 'K%05d' % (len(self.long_ids) + 1) if where not in self.long_ids else self.long_ids[where]
                        self.long_ids[where] = cid
                    comps.append((self.item(sub, where, cid, sub.get('desc', '')),
                                  self.requirement(sub.get('opt'), where)))
                if len(comps) > 32:
                    self.dct.gap('Data types with more than 32 components (cut to 32)', dtype)
                    comps = comps[:32]
                self.dct.add_comp(ident, title or self.fields[dtype].get('desc', ''), comps)

    def time_stamp_time(self, dtype, n, sub, where):
        """The time of a time stamp (TS.1) as the date/time it is, where the source types it
        otherwise."""
        kind, position, typed = TIME_STAMP_TIME
        if dtype != kind or n != position or sub.get('datatype') == typed:
            return sub
        self.dct.gap('Time stamp times the source types otherwise (typed %s, the date/time HL7 defines)'
                     % typed, '%s (%s)' % (where, sub.get('datatype')))
        return dict(sub, datatype=typed)

    def data_types(self):
        """Every data type as an element or composite of its own, named by the type (CWE, SN, ST):
        the type a field of varying type (OBX-5) takes is the one another field names (OBX-2)."""
        for dtype in sorted(self.fields):
            if dtype not in PRIMITIVE_TYPES and not self.fields[dtype]['subfields']:
                continue
            if PRIMITIVE_TYPES.get(dtype) == 'V':
                continue
            self.item({'datatype': dtype}, 'data type %s' % dtype, self.type_id(dtype),
                      self.fields[dtype].get('desc', dtype))

    def elements(self):
        for ident in sorted(self.named_elems):
            etype, lo, hi, title, codes = self.named_elems[ident]
            self.dct.add_elem(ident, etype, lo, hi, title, codes)

    def convert(self):
        d = self.dct
        d.note('All trigger-event messages of the source are transactions (ADT_A04 as well as'
               ' ADT_A01); each group becomes a loop with the group\'s maximum repeat; a maximum'
               ' of 0 in the source means no limit (999999).')
        d.note('A loop\'s first row is optional when the group is optional (minimum 0), otherwise'
               ' it keeps the segment\'s own requirement.')
        d.note('Optionality: 1 -> O, 2 (required) -> M, 3 (conditional) -> C, 4 (backward'
               ' compatibility) -> O. Field repetition is not carried: HL7 positions repeat'
               ' without limit.')
        d.note('Names: every field is an element (or a composite) of its own, TAGnn, titled by the'
               ' field\'s name (MSH02 Encoding Characters); every component of a data type is one'
               ' of its own, TYPEnn, titled by the component\'s name (XPN01 Family Name). A'
               ' primitive field or component carries its length (minimum 1); one without a length'
               ' is not checked for length (0 0). Composite fields carry no length of their own (the'
               ' source form has none for composites); their components carry theirs. Every data'
               ' type is also an element or composite named by the type itself (CWE, SN, ST): a field'
               ' of varying type (OBX-5) is checked as the type another field (OBX-2) names.')
        d.note('Coded fields of type IS are typed IS: their values are listed as suggestions and'
               ' descriptions, and site-specific values are not rejected; so are ID fields of a table'
               ' that is user-defined in this version (HL7\'s table list: User, HL7-EXT, Externally'
               ' defined, Imported; in 2.3 to 2.6 a table some field types IS is user-defined and one'
               ' only ID fields use is HL7-defined), and ID fields of a table holding a value a code'
               ' line cannot hold. Other ID fields (HL7-defined tables) are typed ID and their values'
               ' are checked. Table 0104 (version) also holds every version the source covers.')
        d.note('Table values are the version\'s own (hl7apy\'s tables of 2.3.1, 2.4, 2.5, 2.5.1, 2.6,'
               ' 2.7; 2.7.1 takes 2.7\'s with the values 2.8 adds); a table the version has no list'
               ' of (every table of 2.1, 2.2 and 2.3) takes every value any version lists. Values'
               ' holding blanks ("UNICODE UTF-8") are codes like any other. Descriptions are those'
               ' of the hl7-dictionary table file (lib/tables.js), where it has the value.')
        for mid in sorted(self.messages):
            self.message(mid, self.messages[mid])
        used = {r.tag for _, _, _, rows in d.txns for r in rows}
        for tag in sorted(self.segments):
            if tag in used or tag in ('MSH', 'MSA', 'ERR'):
                self.segment(tag, self.segments[tag])
        unused = sorted(set(self.segments) - used - {'MSH', 'MSA', 'ERR'})
        if unused:
            d.note('Segments defined but used by no message were left out: ' + ' '.join(unused))
        self.data_types()
        self.composites()
        self.elements()
        if self.composite_tables:
            d.gap('Tables named by composite fields or components (our positions name the'
                  ' composite, so the table is not carried)', ', '.join(self.composite_tables))
        return d


def source_versions(libdir):
    return sorted((v for v in os.listdir(libdir) if os.path.isdir(os.path.join(libdir, v))), key=version_key)


def convert_version(libdir, table_source, version):
    tables = load_js(os.path.join(libdir, 'tables.js'))
    vdir = os.path.join(libdir, version)
    conv = Converter(version, load_js(os.path.join(vdir, 'messages.js')),
                     load_js(os.path.join(vdir, 'segments.js')),
                     load_js(os.path.join(vdir, 'fields.js')), tables)
    conv.table_source = table_source
    conv.all_versions = source_versions(libdir)
    return conv.file_name(), conv.convert()


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    libdir, outdir = argv[1], argv[2]
    rest = argv[3:]
    if rest[:1] != ['--tables'] or len(rest) < 2:
        sys.stderr.write(__doc__)
        return 2
    table_source, rest = TableSource(rest[1]), rest[2:]
    versions = rest or source_versions(libdir)
    for version in versions:
        name, dct = convert_version(libdir, table_source, version)
        dct.write(outdir, name, ORIGIN + ', lib/%s and lib/tables.js; %s' % (version, TABLES_ORIGIN))
        print('%s: %d transactions, %d segments' % (name, len(dct.txns), len(dct.segs)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
