#pragma once
// Value copies of interchanges, groups, transactions and segments for the clipboard and for
// drags between documents: built from live engine objects, written to and read from a byte
// stream, and rebuilt into new live objects in another document. A copy owns everything in
// it and refers to no engine object once built.
//
// The byte stream (all integers little-endian): a count is 16 bits below 0xFFFF, else 0xFFFF
// and 32 bits; a text is its length (one byte below 255, else 0xFF and 16 bits below 0xFFFE,
// else 0xFF, 0xFFFF and 32 bits) and its bytes; arrays are a count and their elements; every
// object is written in place, without class tags. The reader checks every count and length
// against the bytes that are left and refuses a stream that ends early or contradicts itself
// (a damaged clipboard is refused, never read past its end).
//
// The segments' values as written above are each element's first repeat only. So that a copy
// keeps every repeat and sub-component, a stream made from live objects ends with the whole
// values of every segment: the word 'V' and, for each segment in the order written, its packed
// values as one text (the two-byte separator form of CEDISeg::GetBuffer). A reader that finds
// them rebuilds each segment from them; a stream without them rebuilds from the first repeats.
//
// A stream of interchanges then ends with their syntax: the word 'D' and, for each interchange,
// one text of its delimiters, line end and UNA flag (see SyntaxOf in the source), so a pasted
// interchange is written with the separators, terminator and line ends it had. A stream
// without it rebuilds interchanges with their standard's defaults.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CEDIDictionaryManager;
class CEDIEnv;
class CEDIFile;
class CEDIGrp;
class CEDISeg;
class CEDITxn;

namespace tarn {

// Appends the stream's primitives to a byte string.
class CStoredWriter {
 public:
  void Count(std::uint32_t n);
  void Text(std::string_view text);
  void Int32(std::int32_t value);
  void Byte(std::uint8_t value);
  void Texts(const std::vector<std::string>& texts);
  void Ints(const std::vector<std::int32_t>& values);
  const std::string& Bytes() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Reads the primitives back; every read fails (and the reader stays failed) when the bytes
// left cannot hold what the stream announces.
class CStoredReader {
 public:
  explicit CStoredReader(std::string_view bytes) : in_(bytes) {}
  // A count of elements that take at least `minBytes` each.
  bool Count(std::uint32_t& n, std::size_t minBytes);
  bool Text(std::string& text);
  bool Int32(std::int32_t& value);
  bool Byte(std::uint8_t& value);
  bool Texts(std::vector<std::string>& texts);
  bool Ints(std::vector<std::int32_t>& values);
  bool Ok() const { return ok_; }
  std::size_t Left() const { return in_.size() - at_; }
  bool Fail() { return ok_ = false; }

 private:
  bool Take(void* out, std::size_t n);
  std::string_view in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

class CStoredSeg {
 public:
  CStoredSeg() = default;
  explicit CStoredSeg(const CEDISeg* segment);
  void Serialize(CStoredWriter& out) const;
  bool Load(CStoredReader& in);
  // Appends a new segment to the transaction; null when the transaction's definition does
  // not know the stored table key (the segment is left out).
  CEDISeg* Rebuild(CEDITxn& txn) const;

  std::string tag;
  std::string tableKey;
  std::int32_t elementCount = 0;
  std::vector<std::int32_t> componentCounts;  // of each element's first repeat
  std::vector<std::string> values;            // every counted component, element by element
  std::vector<std::int32_t> binaryFlags;
  std::string whole;  // every value packed, repeats and sub-components included; empty: none
};

class CStoredTxn {
 public:
  CStoredTxn() = default;
  explicit CStoredTxn(const CEDITxn* txn);
  void Serialize(CStoredWriter& out) const;
  bool Load(CStoredReader& in);
  // Appends a new transaction to the group, bound with `dictionaries` (null: unbound, as the
  // groups and interchanges below); null when refused (another standard under the standard
  // check, or a standard whose transactions are not rebuilt).
  CEDITxn* Rebuild(CEDIDictionaryManager* dictionaries, CEDIGrp& group, bool standardCheck) const;

  std::vector<CStoredSeg> segments;
  std::vector<std::string> properties;  // key and value alternating
  std::uint8_t standard = 1;
};

class CStoredGrp {
 public:
  CStoredGrp() = default;
  explicit CStoredGrp(const CEDIGrp* group, bool withTransactions = true);
  void Serialize(CStoredWriter& out) const;
  bool Load(CStoredReader& in);
  CEDIGrp* Rebuild(CEDIDictionaryManager* dictionaries, CEDIEnv& env, bool withTransactions, bool standardCheck) const;

  std::vector<CStoredTxn> transactions;
  std::vector<std::string> properties;
  std::uint8_t standard = 1;
};

class CStoredEnv {
 public:
  CStoredEnv() = default;
  explicit CStoredEnv(const CEDIEnv* env, bool withGroups = true);
  void Serialize(CStoredWriter& out) const;
  bool Load(CStoredReader& in);
  CEDIEnv* Rebuild(CEDIDictionaryManager* dictionaries, CEDIFile& file, bool withGroups, bool withTransactions) const;

  std::vector<CStoredGrp> groups;
  std::vector<std::string> properties;
  // Five texts per TA1 record: acknowledgement code, control number, date, note code, time.
  std::vector<std::string> ta1;
  std::uint8_t standard = 1;
  std::string syntax;  // delimiters, line end and UNA flag; empty: the standard's defaults
};

// The clipboard's private content: the kind word ('E', 'G' or 'T') and the copies of that kind.
struct StoredObjects {
  std::int32_t kind = 0;
  std::vector<CStoredEnv> envelopes;
  std::vector<CStoredGrp> groups;
  std::vector<CStoredTxn> transactions;
  std::size_t Size() const;
};

inline constexpr std::int32_t kStoredEnvelopes = 'E';
inline constexpr std::int32_t kStoredGroups = 'G';
inline constexpr std::int32_t kStoredTransactions = 'T';
// The word before the segments' whole values at the end of the stream.
inline constexpr std::int32_t kStoredWholeValues = 'V';
// The word before the interchanges' syntax, after the whole values.
inline constexpr std::int32_t kStoredSyntax = 'D';

std::string WriteStoredObjects(const StoredObjects& objects);
// False for a stream that is damaged, ends early, has bytes after its end or an unknown kind.
bool ReadStoredObjects(std::string_view bytes, StoredObjects& objects);
// Only the kind word; 0 when the stream has none.
std::int32_t PeekStoredKind(std::string_view bytes);

}  // namespace tarn
