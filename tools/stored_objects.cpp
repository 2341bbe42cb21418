/*
 * Copies interchanges, groups, transactions and segments into plain structs, packs those into one
 * byte string, and builds live engine objects from such a string again. On the way out the
 * constructors take the data from the engine objects and WriteStoredObjects serializes the list
 * that matches the kind. On the way back ReadStoredObjects fills the structs and checks them, and
 * Rebuild creates each object inside a parent the caller gives, parents before children. The
 * stream holds no field names, so each Serialize and its Load must keep the same field order.
 * Whole segment values and interchange syntax are not part of that content: they follow it in
 * sections of their own.
 */
#include "tools/stored_objects.h"

#include <cstring>
#include <memory>

#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_seg_checks.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"

namespace tarn {

namespace {

// Values that cannot be a plain short length: they announce that a wider length field follows. A
// count of exactly 65535 therefore takes the long form too.
constexpr std::uint16_t kLongCount = 0xFFFF;
constexpr std::uint8_t kLongText = 0xFF;
constexpr std::uint16_t kLongerText = 0xFFFF;

// Least significant byte first whatever the host's byte order: 0x1234 in two bytes goes out as 34
// 12. Bits above the requested width are dropped, so callers pick a width that fits.
void PutLE(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads unsigned bytes and widens each before the shift, so a byte of 0x80 or more is not
// sign-extended and the shift by 24 stays in range.
std::uint32_t GetLE(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint32_t{p[i]} << (8 * i);
  return value;
}

// Flattens the map to key, value, key, value, so the list has an even length; ReadPairs refuses
// any other.
std::vector<std::string> PropertyPairs(const CEDIParseObject& object) {
  std::vector<std::string> pairs;
  for (const auto& [key, value] : object.GetPropertyMap()) {
    pairs.push_back(key);
    pairs.push_back(value);
  }
  return pairs;
}

void ApplyPairs(CEDIParseObject& object, const std::vector<std::string>& pairs) {
  // Pairs are set in list order. The bound i + 1 ignores a last key without a value and holds for
  // an empty list, where size() - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) object.SetProperty(pairs[i], pairs[i + 1]);
}

template <class T>
void WriteObjects(CStoredWriter& out, const std::vector<T>& objects) {
  out.Count(static_cast<std::uint32_t>(objects.size()));
  for (const T& o : objects) o.Serialize(out);
}

// Every stored object takes at least one byte, so a count above the bytes left is a lie.
template <class T>
bool ReadObjects(CStoredReader& in, std::vector<T>& objects) {
  std::uint32_t n = 0;
  if (!in.Count(n, 1)) return false;
  objects.clear();
  objects.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    objects.emplace_back();
    // A failure leaves a partly loaded element in the vector; ReadStoredObjects then resets the
    // whole content, so callers of it do not see one.
    if (!objects.back().Load(in)) return false;
  }
  return true;
}

bool ReadPairs(CStoredReader& in, std::vector<std::string>& pairs) {
  return in.Texts(pairs) && (pairs.size() % 2 == 0 || in.Fail());
}

// Calls `visit` with every stored segment of the content, in the order the stream holds them.
template <class Objects, class Visit>
void ForEachSegment(Objects& objects, Visit visit) {
  // The lambdas take auto& so that one walk serves the const objects being written and the mutable
  // ones being read. The sections carry no indexes: the n-th text belongs to the n-th segment
  // visited, so writer and reader must share this order.
  const auto inTxn = [&](auto& txn) {
    for (auto& s : txn.segments) visit(s);
  };
  const auto inGroup = [&](auto& group) {
    for (auto& t : group.transactions) inTxn(t);
  };
  switch (objects.kind) {
    case kStoredEnvelopes:
      for (auto& e : objects.envelopes)
        for (auto& g : e.groups) inGroup(g);
      break;
    case kStoredGroups:
      for (auto& g : objects.groups) inGroup(g);
      break;
    case kStoredTransactions:
      for (auto& t : objects.transactions) inTxn(t);
      break;
    default: break;
  }
}

// The segments' whole values after the content, when any segment has them.
void WriteWholeValues(CStoredWriter& out, const StoredObjects& objects) {
  bool any = false;
  ForEachSegment(objects, [&](const CStoredSeg& s) { any = any || !s.whole.empty(); });
  if (!any) return;
  out.Int32(kStoredWholeValues);
  // Once one segment has a whole value, every segment gets a text, an empty one where it has none.
  // Skipping the empty ones would shift the later values to the wrong segments.
  ForEachSegment(objects, [&](const CStoredSeg& s) { out.Text(s.whole); });
}

// The interchanges' syntax after the content (and the whole values), when any has it.
void WriteSyntax(CStoredWriter& out, const StoredObjects& objects) {
  // Only interchanges carry a syntax. As with the whole values, the section is either left out or
  // holds one text per interchange, matched by position.
  if (objects.kind != kStoredEnvelopes) return;
  bool any = false;
  for (const CStoredEnv& e : objects.envelopes) any = any || !e.syntax.empty();
  if (!any) return;
  out.Int32(kStoredSyntax);
  for (const CStoredEnv& e : objects.envelopes) out.Text(e.syntax);
}

// The size less what is left is the read position, so `in` must read these same bytes. At the very
// end the search starts past the last byte and finds nothing, which also counts as true.
bool OnlyZerosLeft(const CStoredReader& in, std::string_view bytes) {
  return bytes.find_first_not_of('\0', bytes.size() - in.Left()) == std::string_view::npos;
}

// Reads the sections that may follow the content, each behind its word: the segments' whole
// values, then the interchanges' syntax (not the zeros a clipboard block may be padded with).
bool ReadSections(CStoredReader& in, std::string_view bytes, StoredObjects& objects) {
  bool values = false;
  bool syntax = false;
  while (!OnlyZerosLeft(in, bytes)) {
    std::int32_t word = 0;
    if (!in.Int32(word)) return false;
    // Each section may come once, and the whole values only before the syntax. A repeated,
    // misplaced or unknown word makes the stream invalid.
    if (word == kStoredWholeValues && !values && !syntax) {
      values = true;
      ForEachSegment(objects, [&](CStoredSeg& s) { in.Text(s.whole); });
    } else if (word == kStoredSyntax && !syntax && objects.kind == kStoredEnvelopes) {
      syntax = true;
      for (CStoredEnv& e : objects.envelopes) in.Text(e.syntax);
    } else {
      return false;
    }
    // The results of the Text calls above are dropped, so this check is what catches a section
    // that ends early.
    if (!in.Ok()) return false;
  }
  return true;
}

// The bytes of an interchange's syntax in the stream's syntax section, in this order.
enum SyntaxByte {
  // The positions are part of the stream format: moving an entry would make stored syntaxes read
  // into the wrong delimiters.
  kSyntaxTerminator,
  kSyntaxTagSeparator,
  kSyntaxElement,
  kSyntaxComponent,
  kSyntaxDecimal,
  kSyntaxRelease,
  kSyntaxSubComponent,
  kSyntaxRepetition,
  kSyntaxLineEnd,
  kSyntaxLineEndCr,
  kSyntaxHadUNA,
  // The number of entries above, 11. ApplySyntax accepts that length only, so adding an entry
  // makes it ignore syntaxes stored with the old length.
  kSyntaxBytes
};

// The result has its full length even when delimiters are zero, so an interchange copied from a
// live one has a non-empty syntax and WriteSyntax writes the section for it.
std::string SyntaxOf(const CEDIEnv& env) {
  const CEDIDelimiters& d = env.Delimiters();
  std::string syntax(kSyntaxBytes, '\0');
  syntax[kSyntaxTerminator] = d.terminator;
  syntax[kSyntaxTagSeparator] = d.tagSeparator;
  syntax[kSyntaxElement] = d.element;
  syntax[kSyntaxComponent] = d.component;
  syntax[kSyntaxDecimal] = d.decimal;
  syntax[kSyntaxRelease] = d.release;
  syntax[kSyntaxSubComponent] = d.subComponent;
  syntax[kSyntaxRepetition] = d.repetition;
  syntax[kSyntaxLineEnd] = d.trailing;
  syntax[kSyntaxLineEndCr] = static_cast<char>(d.trailingCr ? 1 : 0);
  syntax[kSyntaxHadUNA] = static_cast<char>(env.HadUNA() ? 1 : 0);
  return syntax;
}

// Gives the interchange the syntax it had; a syntax of another length (none stored) leaves the
// standard's defaults.
void ApplySyntax(CEDIEnv& env, std::string_view syntax) {
  // This length check also covers every index used below.
  if (syntax.size() != kSyntaxBytes) return;
  CEDIDelimiters& d = env.Delimiters();
  d.terminator = syntax[kSyntaxTerminator];
  d.tagSeparator = syntax[kSyntaxTagSeparator];
  d.element = syntax[kSyntaxElement];
  d.component = syntax[kSyntaxComponent];
  d.decimal = syntax[kSyntaxDecimal];
  d.release = syntax[kSyntaxRelease];
  d.subComponent = syntax[kSyntaxSubComponent];
  d.repetition = syntax[kSyntaxRepetition];
  d.trailing = syntax[kSyntaxLineEnd];
  d.trailingCr = syntax[kSyntaxLineEndCr] ? 1 : 0;
  env.SetHadUNA(syntax[kSyntaxHadUNA] != 0);
}

}  // namespace

// ---- the stream ---------------------------------------------------------------------------------

void CStoredWriter::Count(std::uint32_t n) {
  // Two bytes up to 65534, six from there on: 65535 goes out as FF FF, then FF FF 00 00.
  if (n < kLongCount) {
    PutLE(out_, n, 2);
  } else {
    PutLE(out_, kLongCount, 2);
    PutLE(out_, n, 4);
  }
}

// The length takes one, three or seven bytes: 254 is FE, 255 is FF FF 00, 65533 is FF FD FF, and
// 65534 is FF FF FF, then FE FF 00 00. The middle form stops below 0xFFFE because
// CStoredReader::Text refuses that value as a length.
void CStoredWriter::Text(std::string_view text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  if (n < kLongText) {
    PutLE(out_, n, 1);
  } else if (n < 0xFFFE) {
    PutLE(out_, kLongText, 1);
    PutLE(out_, n, 2);
  } else {
    PutLE(out_, kLongText, 1);
    PutLE(out_, kLongerText, 2);
    PutLE(out_, n, 4);
  }
  out_.append(text);
}

// A negative value travels as its unsigned bit pattern, -1 as FF FF FF FF, and the reader casts it
// back.
void CStoredWriter::Int32(std::int32_t value) { PutLE(out_, static_cast<std::uint32_t>(value), 4); }
void CStoredWriter::Byte(std::uint8_t value) { PutLE(out_, value, 1); }

void CStoredWriter::Texts(const std::vector<std::string>& texts) {
  Count(static_cast<std::uint32_t>(texts.size()));
  for (const std::string& t : texts) Text(t);
}

void CStoredWriter::Ints(const std::vector<std::int32_t>& values) {
  Count(static_cast<std::uint32_t>(values.size()));
  for (std::int32_t v : values) Int32(v);
}

// All or nothing: the position moves only when all n bytes are there, and nothing more is taken
// once the reader has failed.
bool CStoredReader::Take(void* out, std::size_t n) {
  if (!ok_ || n > Left()) return Fail();
  std::memcpy(out, in_.data() + at_, n);
  at_ += n;
  return true;
}

// `minBytes` is the least one element can occupy, 0 to skip the check. Dividing what is left
// avoids the overflow a product could have: with 10 bytes left and 4 per element, 10 / 4 is 2, so
// a count of 3 is refused.
bool CStoredReader::Count(std::uint32_t& n, std::size_t minBytes) {
  unsigned char b[4];
  if (!Take(b, 2)) return false;
  n = GetLE(b, 2);
  if (n == kLongCount) {
    if (!Take(b, 4)) return false;
    n = GetLE(b, 4);
  }
  // The elements must fit in what is left: no allocation is made for a count that lies.
  if (minBytes > 0 && n > Left() / minBytes) return Fail();
  return true;
}

bool CStoredReader::Text(std::string& text) {
  unsigned char b[4];
  if (!Take(b, 1)) return false;
  // The first byte is either the length itself or the marker that a wider length follows.
  std::uint32_t n = b[0];
  if (n == kLongText) {
    if (!Take(b, 2)) return false;
    n = GetLE(b, 2);
    if (n == kLongerText) {
      if (!Take(b, 4)) return false;
      n = GetLE(b, 4);
    } else if (n == 0xFFFE) {
      return Fail();  // never written: a marker of wide texts, which this stream has none of
    }
  }
  // Checked before the text is assigned, so a false length cannot cause a large allocation.
  if (n > Left()) return Fail();
  text.assign(in_.data() + at_, n);
  at_ += n;
  return true;
}

bool CStoredReader::Int32(std::int32_t& value) {
  unsigned char b[4];
  if (!Take(b, 4)) return false;
  value = static_cast<std::int32_t>(GetLE(b, 4));
  return true;
}

bool CStoredReader::Byte(std::uint8_t& value) { return Take(&value, 1); }

bool CStoredReader::Texts(std::vector<std::string>& texts) {
  std::uint32_t n = 0;
  // Even an empty text takes its length byte, hence a minimum of one per element.
  if (!Count(n, 1)) return false;
  texts.assign(n, std::string());
  for (std::string& t : texts)
    if (!Text(t)) return false;
  return true;
}

bool CStoredReader::Ints(std::vector<std::int32_t>& values) {
  std::uint32_t n = 0;
  if (!Count(n, 4)) return false;
  values.assign(n, 0);
  for (std::int32_t& v : values)
    if (!Int32(v)) return false;
  return true;
}

// ---- segments -----------------------------------------------------------------------------------

CStoredSeg::CStoredSeg(const CEDISeg* segment) {
  if (!segment) return;
  tag = segment->GetTag();
  tableKey = segment->GetTableKey();
  elementCount = segment->GetElementCount();
  // The components of all elements go into one flat list, with a count per element to cut it up
  // again: counts of 1 and 3 mean that values[0] belongs to the first element and values[1] to
  // values[3] to the second. Only the first repeat is taken here.
  for (int i = 0; i < elementCount; ++i) {
    const int components = segment->GetComponentCount(i, 0);
    componentCounts.push_back(components);
    binaryFlags.push_back(static_cast<std::int32_t>(segment->GetBinaryFlag(i)));
    for (int k = 0; k < components; ++k) values.emplace_back(segment->GetComponent(i, k, 0));
  }
  // The returned view may point into `scratch`, so it must outlive the copy below. A segment
  // without elements keeps `whole` empty, and Rebuild then leaves its buffer alone.
  std::string scratch;
  const std::string_view packed = segment->GetBuffer(scratch);
  if (elementCount > 0) whole.assign(packed.data(), packed.size());
}

// `whole` is not written here: WriteWholeValues puts it after the content, and ReadSections fills
// it in.
void CStoredSeg::Serialize(CStoredWriter& out) const {
  out.Text(tag);
  out.Text(tableKey);
  out.Int32(elementCount);
  out.Ints(componentCounts);
  out.Ints(binaryFlags);
  out.Texts(values);
}

bool CStoredSeg::Load(CStoredReader& in) {
  if (!in.Text(tag) || !in.Text(tableKey) || !in.Int32(elementCount) || !in.Ints(componentCounts) ||
      !in.Ints(binaryFlags) || !in.Texts(values))
    return false;
  // One count and one flag per element, and one value per counted component.
  if (elementCount < 0 || componentCounts.size() != static_cast<std::size_t>(elementCount) ||
      binaryFlags.size() != componentCounts.size())
    return in.Fail();
  std::size_t total = 0;
  for (std::int32_t c : componentCounts) {
    if (c < 0) return in.Fail();
    total += static_cast<std::size_t>(c);
  }
  // Rebuild indexes the three lists without bounds checks of its own and relies on this sum and
  // the size checks above.
  return total == values.size() || in.Fail();
}

CEDISeg* CStoredSeg::Rebuild(CEDITxn& txn) const {
  // A segment that was bound to no row of a definition comes back by its tag.
  CEDISeg* segment = txn.CreateSegment(tableKey.empty() ? std::string_view(tag) : tableKey, &SegmentBinder());
  // Null means no segment could be created; CStoredTxn::Rebuild ignores the result and goes on
  // with the next one.
  if (!segment) return nullptr;
  txn.AppendSegment(segment);
  std::size_t next = 0;
  for (int i = 0; i < elementCount; ++i) {
    segment->SetBinaryFlag(i, static_cast<std::uint32_t>(binaryFlags[i]));
    for (int k = 0; k < componentCounts[i]; ++k) segment->SetValue(i, k, 0, values[next++]);
  }
  // The whole values hold the first repeats set above and every later repeat and sub-component.
  if (!whole.empty()) segment->SetBuffer(whole);
  // Messages that setting the values may have left are dropped before validation adds its own.
  // Validation needs a dictionary, which is why the transaction has to be bound before its
  // segments are rebuilt.
  segment->ClearMessages();
  if (txn.GetDictionary()) ValidateSegment(*segment, nullptr, false);
  return segment;
}

// ---- transactions -------------------------------------------------------------------------------

CStoredTxn::CStoredTxn(const CEDITxn* txn) {
  if (!txn) return;
  standard = static_cast<std::uint8_t>(txn->GetStandard());
  for (const CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) segments.emplace_back(s);
  properties = PropertyPairs(*txn);
  // These four are added whether or not the map already listed them. They come last, so ApplyPairs
  // sets them after any earlier pair with the same key.
  for (const char* key : {EDIKey::kTxn, EDIKey::kControl, EDIKey::kTrailerControl, EDIKey::kTrailerCount}) {
    properties.emplace_back(key);
    properties.push_back(txn->GetProperty(key));
  }
}

void CStoredTxn::Serialize(CStoredWriter& out) const {
  out.Byte(standard);
  WriteObjects(out, segments);
  out.Texts(properties);
}

bool CStoredTxn::Load(CStoredReader& in) {
  return in.Byte(standard) && ReadObjects(in, segments) && ReadPairs(in, properties);
}

CEDITxn* CStoredTxn::Rebuild(CEDIDictionaryManager* dictionaries, CEDIGrp& group, bool standardCheck) const {
  auto txn = std::make_unique<CEDITxn>("NONAME", nullptr, nullptr);
  txn->SetStandard(standard);
  ApplyPairs(*txn, properties);
  // Returns before the group is touched; the unfinished transaction is freed with its unique_ptr.
  if (standardCheck && txn->GetStandard() != group.GetStandard()) return nullptr;
  switch (txn->GetStandard()) {
    case EDIStandard::EDIFACT:
    case EDIStandard::TRADACOMS:
      // The group's version and release replace the ones stored with the transaction, which may
      // have come from a different group.
      txn->SetProperty(EDIKey::kVersion, group.GetProperty(EDIKey::kVersion));
      txn->SetProperty(EDIKey::kRelease, group.GetProperty(EDIKey::kRelease));
      break;
    case EDIStandard::X12: break;  // the group gives it its version as it is added
    default: return nullptr;
  }
  // The group takes ownership below, so the raw pointer is kept to go on working with the
  // transaction.
  CEDITxn* raw = txn.get();
  // The transaction takes its group's dictionary as the group's own transactions do (an EDIFACT
  // message its own version's): a group without one leaves the finding on the group alone.
  group.AddTransaction(std::move(txn), CEDIGrp::kKeepBinding);
  BindTransaction(dictionaries, *raw, 0);
  for (const CStoredSeg& s : segments) s.Rebuild(*raw);
  return raw;
}

// ---- groups -------------------------------------------------------------------------------------

CStoredGrp::CStoredGrp(const CEDIGrp* group, bool withTransactions) {
  if (!group) return;
  standard = static_cast<std::uint8_t>(group->GetStandard());
  // Without transactions the list stays empty and only the group's own properties are stored.
  if (withTransactions)
    for (const CEDITxn* t : group->Transactions()) transactions.emplace_back(t);
  properties = PropertyPairs(*group);
}

void CStoredGrp::Serialize(CStoredWriter& out) const {
  out.Byte(standard);
  WriteObjects(out, transactions);
  out.Texts(properties);
}

bool CStoredGrp::Load(CStoredReader& in) {
  return in.Byte(standard) && ReadObjects(in, transactions) && ReadPairs(in, properties);
}

CEDIGrp* CStoredGrp::Rebuild(CEDIDictionaryManager* dictionaries, CEDIEnv& env, bool withTransactions, bool standardCheck) const {
  auto group = std::make_unique<CEDIGrp>(nullptr, nullptr);
  group->SetStandard(standard);
  ApplyPairs(*group, properties);
  // As for a transaction, a mismatch is found before the parent is changed.
  if (standardCheck && group->GetStandard() != env.GetStandard()) return nullptr;
  CEDIGrp* raw = group.get();
  env.AddGroup(std::move(group));
  // No standard check here: these transactions were stored with this very group.
  if (withTransactions)
    for (const CStoredTxn& t : transactions) t.Rebuild(dictionaries, *raw, false);
  // Runs once the transactions are in place. Each was already bound by its own Rebuild, hence
  // kKeepBinding.
  LoadGroupDictionary(dictionaries, *raw, CEDIGrp::kKeepBinding);
  return raw;
}

// ---- interchanges -------------------------------------------------------------------------------

CStoredEnv::CStoredEnv(const CEDIEnv* env, bool withGroups) {
  if (!env) return;
  standard = static_cast<std::uint8_t>(env->GetStandard());
  if (withGroups)
    for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) groups.emplace_back(g, true);
  properties = PropertyPairs(*env);
  syntax = SyntaxOf(*env);
  // Five texts per acknowledgement in one flat list, so two of them give ten. Rebuild reads them
  // back in this order, and Load refuses a length that is not a multiple of five.
  for (int i = 0; i < env->GetInterchangeAckCount(); ++i) {
    const CEDIInterchangeAck& a = env->GetInterchangeAck(i);
    for (const std::string* t : {&a.ackCode, &a.control, &a.date, &a.noteCode, &a.time}) ta1.push_back(*t);
  }
}

// The syntax is missing here on purpose: WriteSyntax stores it behind the content.
void CStoredEnv::Serialize(CStoredWriter& out) const {
  out.Byte(standard);
  WriteObjects(out, groups);
  out.Texts(properties);
  out.Texts(ta1);
}

bool CStoredEnv::Load(CStoredReader& in) {
  return in.Byte(standard) && ReadObjects(in, groups) && ReadPairs(in, properties) && in.Texts(ta1) &&
         (ta1.size() % 5 == 0 || in.Fail());
}

CEDIEnv* CStoredEnv::Rebuild(CEDIDictionaryManager* dictionaries, CEDIFile& file, bool withGroups, bool withTransactions) const {
  auto env = std::make_unique<CEDIEnv>();
  env->SetStandard(standard);
  ApplyPairs(*env, properties);
  CEDIEnv* raw = env.get();
  file.AddEnvelope(std::move(env));
  raw->Delimiters().standard = standard;
  // Comes after the standard is set, so that stored delimiters have the last word, and before the
  // groups are added.
  ApplySyntax(*raw, syntax);
  if (withGroups)
    for (const CStoredGrp& g : groups) g.Rebuild(dictionaries, *raw, withTransactions, false);
  // The bound i + 4 keeps all five reads inside the list: ten texts give records at 0 and 5.
  for (std::size_t i = 0; i + 4 < ta1.size(); i += 5) {
    auto record = std::make_unique<CEDIInterchangeAck>();
    record->ackCode = ta1[i];
    record->control = ta1[i + 1];
    record->date = ta1[i + 2];
    record->noteCode = ta1[i + 3];
    record->time = ta1[i + 4];
    raw->AddInterchangeAck(std::move(record));
  }
  LoadInterchangeDictionaries(dictionaries, *raw, CEDIGrp::kKeepBinding);
  return raw;
}

// ---- the clipboard content ----------------------------------------------------------------------

std::size_t StoredObjects::Size() const {
  // Counts only the list that belongs to the kind; an unknown kind counts as empty.
  switch (kind) {
    case kStoredEnvelopes: return envelopes.size();
    case kStoredGroups: return groups.size();
    case kStoredTransactions: return transactions.size();
    default: return 0;
  }
}

std::string WriteStoredObjects(const StoredObjects& objects) {
  CStoredWriter out;
  // The kind leads the stream: it tells the reader which list follows and lets PeekStoredKind
  // answer without loading. An unknown kind yields this word alone.
  out.Int32(objects.kind);
  switch (objects.kind) {
    case kStoredEnvelopes: WriteObjects(out, objects.envelopes); break;
    case kStoredGroups: WriteObjects(out, objects.groups); break;
    case kStoredTransactions: WriteObjects(out, objects.transactions); break;
    default: break;
  }
  WriteWholeValues(out, objects);
  WriteSyntax(out, objects);
  return out.Take();
}

bool ReadStoredObjects(std::string_view bytes, StoredObjects& objects) {
  objects = StoredObjects();
  CStoredReader in(bytes);
  if (!in.Int32(objects.kind)) return false;
  bool ok = false;
  // An unknown kind leaves `ok` false and so is refused.
  switch (objects.kind) {
    case kStoredEnvelopes: ok = ReadObjects(in, objects.envelopes); break;
    case kStoredGroups: ok = ReadObjects(in, objects.groups); break;
    case kStoredTransactions: ok = ReadObjects(in, objects.transactions); break;
    default: break;
  }
  ok = ok && ReadSections(in, bytes, objects);
  // Clipboard blocks may be padded with zeros after the content; anything else is damage.
  if (ok)
    for (std::size_t i = bytes.size() - in.Left(); i < bytes.size(); ++i)
      if (bytes[i] != 0) ok = false;
  // On damage the caller gets empty content, not the part that was read before the error.
  if (!ok) objects = StoredObjects();
  return ok;
}

// Looks at the first four bytes only, and gives 0 when there are fewer. The kind is not checked
// against the known ones, and ReadStoredObjects may still refuse the rest.
std::int32_t PeekStoredKind(std::string_view bytes) {
  CStoredReader in(bytes);
  std::int32_t kind = 0;
  return in.Int32(kind) ? kind : 0;
}

}  // namespace tarn
