#pragma once
// Standards dictionaries: one loaded ".dct" image (CEDIDictionary) and the cached definitions
// built from it on demand (transactions, segments, elements and composites).
//
// Ownership: a dictionary owns every definition it hands out; definitions live until the
// dictionary is destroyed. AddRef/Release (of the model's base, engine/edi_definition.h) keep the
// reference count that callers maintain, but a count reaching zero frees nothing, so a pointer
// obtained from a dictionary stays valid for the dictionary's lifetime.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dictionary/edi_code_set.h"
#include "engine/edi_definition.h"

class CEDIDictionary;
class CEDIDictionaryManager;
class CEDIDictElem;

// Table numbers of a ".dct" file.
enum EDIDictTable : int {
  kDctTransactions = 0,
  kDctRows = 1,
  kDctSegments = 2,
  kDctElements = 4,
  kDctComposites = 5,
  kDctSegmentContexts = 6,
  kDctElementContexts = 7,
  kDctCompositeContexts = 8,
  kDctTableCount = 16,
};

// Standard codes of the header; they decide record layouts and the repetition rule.
inline constexpr std::uint32_t kDctCodeGeneric = 0x100;  // EDIFACT, TRADACOMS
inline constexpr std::uint32_t kDctCodeX12 = 0x200;
inline constexpr std::uint32_t kDctCodeHL7 = 0x400;

// Folder prefixes of a stored file name.
inline constexpr std::string_view kDctCustomFolder = "custom/";
inline constexpr std::string_view kDctOldHipaaFolder = "oldhipaa/";

inline constexpr int kDctUnbounded = 999999;  // maximum use / loop repeat without limit

// The 170-byte file header, decoded.
struct CEDIDictHeader {
  std::uint32_t magic = 0;
  std::array<std::uint32_t, kDctTableCount> offsets{};
  std::array<std::int16_t, kDctTableCount> counts{};
  std::array<std::int16_t, kDctTableCount> sizes{};
  std::uint32_t marker = 0;  // 0xAB34 when the version name is filled in
  std::int16_t format = 0;   // format word
  std::array<std::uint8_t, 4> spare{};  // byte 0: the EDIStandard id the compiler wrote (ignored)
  std::uint32_t standardCode = 0;
  std::array<char, 24> versionName{};

  std::string_view VersionName() const;
};

// One segment context record (table 6), decoded.
struct CEDIDictSegContext {
  std::string tag, firstKey, txnId, groupKey, otherKey, groupKey2;
};
// The same record read in place: its texts stay valid while the dictionary holds its file.
struct CEDIDictSegContextView {
  std::string_view tag, firstKey, txnId, groupKey, otherKey, groupKey2;
};
// One element (table 7) or composite (table 8) context record, decoded.
struct CEDIDictElemContext {
  std::string id, firstKey, txnId, otherKey;
  int position = 0;
};

// Base of every definition.
class CEDIDictItem : public CEDIDefinition {
 public:
  ~CEDIDictItem() override;

  CEDIDictionary* GetDictionary() const { return m_dict; }
  const char* GetId() const { return m_id.data(); }
  void SetId(std::string_view id);  // at most 12 characters
  char GetKind() const { return m_kind; }
  const char* GetTitle();

  // Context of a context element (empty, position -1, for everything else).
  const std::string& GetContextFirstKey() const { return m_ctxFirst; }
  const std::string& GetContextOtherKey() const { return m_ctxOther; }
  const std::string& GetContextTxnId() const { return m_ctxTxn; }

 protected:
  CEDIDictItem(CEDIDictionary* dict, char kind) : m_dict(dict), m_kind(kind) {}
  void ResetTitle() { m_titleRead = false; }
  std::uint32_t m_titleOffset = 0;

 private:
  friend class CEDIDictionary;
  std::array<char, 13> m_id{};
  std::string m_title;
  bool m_titleRead = false;
  CEDIDictionary* m_dict;
  char m_kind;
  std::string m_ctxFirst, m_ctxOther, m_ctxTxn;
  int m_ctxPosition = -1;
};

// A transaction (message) definition with its segment rows.
// The area a row path ("H.BEG", "B.N1.N1") names first: its letter when one letter stands before
// the first "." ('H', 'B', 'T'), '-' for another name ("B2."), 0 for the empty path. A path
// starts with "H." exactly when this is 'H' (and so for the others).
inline char EDIAreaLetterOf(std::string_view path) {
  if (path.empty()) return 0;
  return path.size() >= 2 && path[1] == '.' ? path[0] : '-';
}

class CEDIDictTxn final : public CEDIDictItem {
 public:
  explicit CEDIDictTxn(CEDIDictionary* dict) : CEDIDictItem(dict, 'T') {}
  bool Load(CEDIDictionary* dict, std::string_view id);

  const char* GetFunctionalGroupId() const override { return m_group.c_str(); }
  bool IsGuideInHeader() const override;
  int GetRowCount() const override { return static_cast<int>(m_rows.size()); }
  // Row accessors answer an empty text / 0 for a row outside the table.
  // (The validator asks these for every segment: kept inline.)
  const char* GetRowTag(int n) const { return RowAt(n) ? RowAt(n)->tag.data() : ""; }
  int GetRowParentLoop(int n) const;  // the row link, -1 for none
  int GetRowMaxUse(int n) const { return RowAt(n) ? RowAt(n)->maxUse : 0; }
  int GetRowRequirement(int n) const { return RowAt(n) ? RowAt(n)->requirement : 0; }
  int GetRowLoopRepeat(int n) const override { return RowAt(n) ? RowAt(n)->loopRepeat : 0; }
  int GetRowLevel(int n) const override { return RowAt(n) ? RowAt(n)->level : 0; }
  const char* GetRowLoopId(int n) const override;
  // The segment's name at this row (the guide's name of its usage); empty when the dictionary
  // gives none, and then the segment definition's own title holds.
  const char* GetRowTitle(int n) const { return RowAt(n) ? RowAt(n)->title.c_str() : ""; }
  // The row's path (area name, open loop identifiers, tag joined by "."); throws
  // std::invalid_argument for a row outside the table.
  const std::string& GetRowPath(int n) const override;
  // The area a row's path names first, read without the path: 'H' for a path starting "H.",
  // 'B' for "B.", 'T' for "T.", '-' for another area ("B2."); 0 for a row outside the table.
  char GetRowAreaLetter(int n) const { return RowAt(n) ? m_areaLetters[static_cast<std::size_t>(n)] : 0; }
  int GetLoopEndRow(int n) const override;
  // The rows of a tag in row order (none for an empty or unknown tag).
  const std::vector<int>& GetRowsOfTag(std::string_view tag) const;
  // The mandatory rows that open no loop, in row order.
  const std::vector<int>& GetMandatoryPlainRows() const { return m_mandatoryPlainRows; }
  // Every mandatory row ('M'), loops' first rows too, in row order.
  const std::vector<int>& GetMandatoryRows() const { return m_mandatoryRows; }
  // The mandatory rows from row `first` up to row `end` (not included), in row order: a part of
  // GetMandatoryRows found without a search (rows outside the table are clamped to it).
  std::span<const int> GetMandatoryRowsIn(int first, int end) const {
    return RowsIn(m_mandatoryRows, m_mandatoryFrom, first, end);
  }
  // A mandatory row with what a walk reads of it to know whether it must meet it: its level and
  // whether it opens a loop.
  struct MandatoryRow {
    int row = 0;
    int level = 0;
    bool opensLoop = false;
  };
  // GetMandatoryRowsIn's rows with their levels and loops.
  std::span<const MandatoryRow> GetMandatoryRowShapesIn(int first, int end) const {
    const std::span<const int> rows = GetMandatoryRowsIn(first, end);
    const auto at = static_cast<std::size_t>(rows.data() - m_mandatoryRows.data());
    return std::span<const MandatoryRow>(m_mandatoryShapes.data() + at, rows.size());
  }
  // The same of GetMandatoryPlainRows.
  std::span<const int> GetMandatoryPlainRowsIn(int first, int end) const {
    return RowsIn(m_mandatoryPlainRows, m_mandatoryPlainFrom, first, end);
  }
  // A number no other loading of rows into any definition of this process had (0: no rows
  // loaded): what is derived from the rows and their tag lists holds while it stays the same.
  std::uint64_t GetRowsSerial() const { return m_rowsSerial; }

 private:
  struct Row {
    std::array<char, 5> tag{};
    int link = -1, maxUse = 0, loopRepeat = 0, level = 0;
    std::string loopId, title;
    char area = 0, requirement = 0;
  };
  void BuildRowPaths();
  void IndexRowsByTag();
  void FindLoopEnds();
  // The rows of `rows` from row `first` up to row `end` by `from`, the index in `rows` of the
  // first row at or after each row (and one past the last).
  std::span<const int> RowsIn(const std::vector<int>& rows, const std::vector<int>& from, int first, int end) const {
    const int n = GetRowCount();
    first = first < 0 ? 0 : first > n ? n : first;
    end = end < first ? first : end > n ? n : end;
    const int a = from[static_cast<std::size_t>(first)];
    const int b = from[static_cast<std::size_t>(end)];
    return std::span<const int>(rows.data() + a, static_cast<std::size_t>(b - a));
  }
  const Row* RowAt(int n) const { return n >= 0 && n < GetRowCount() ? &m_rows[static_cast<std::size_t>(n)] : nullptr; }

  std::string m_group;
  std::vector<Row> m_rows;
  std::vector<std::string> m_paths;
  std::vector<char> m_areaLetters;  // GetRowAreaLetter of each row
  // The rows of each tag, by the tag's bytes packed into a number; sorted.
  std::vector<std::pair<std::uint64_t, std::vector<int>>> m_rowsByTag;
  std::vector<int> m_loopEnds;  // GetLoopEndRow of each row
  std::vector<int> m_mandatoryPlainRows;
  std::vector<int> m_mandatoryRows;
  std::vector<MandatoryRow> m_mandatoryShapes;  // m_mandatoryRows' rows with their shapes
  // For each row and one past the last, the index in m_mandatoryRows of the first mandatory row
  // at or after it.
  std::vector<int> m_mandatoryFrom = {0};
  std::vector<int> m_mandatoryPlainFrom = {0};  // the same for m_mandatoryPlainRows
  std::uint64_t m_rowsSerial = 0;
};

// What a user of definitions derives from one and keeps with it (the segment
// checks' plan); the definition drops it whenever it changes.
class CEDIDictDerived {
 public:
  virtual ~CEDIDictDerived() = default;
};

// A segment definition: one element definition per position.
class CEDIDictSeg final : public CEDIDictItem {
 public:
  static constexpr std::size_t kRecordSize = 296;     // X12/EDIFACT layout
  static constexpr std::size_t kHL7RecordSize = 230;  // HL7 layout (bytes used)

  explicit CEDIDictSeg(CEDIDictionary* dict) : CEDIDictItem(dict, 'S') {}
  ~CEDIDictSeg() override;
  bool Load(CEDIDictionary* dict, std::string_view tag);

  int GetElementCount() const { return m_count; }
  CEDIDictElem* GetElementDef(int n) const;            // null outside 0..count-1
  int GetElementMaxLength(int n) const override;
  const unsigned char* GetElementRecord(int n) const;  // 28-byte element record or null
  int GetRequirement(int n) const;                     // letter, -1 outside the range
  int GetMaxRepeat(int n) const;
  // The repeat count the standard declares for position `n`, a composite's too (GetMaxRepeat
  // answers 1 for a composite position); what an editor offers for repeats.
  int GetDeclaredMaxRepeat(int n) const;
  void SetMaxRepeat(int n, int value);
  const char* GetSyntaxNotes() const;  // null when none
  // The segment record in the dictionary's layout (296 or 230 bytes). SetRecord installs another
  // record of the same dictionary (a context usage) and rebinds the positions.
  void GetRecord(std::vector<unsigned char>& out) const;
  void SetRecord(std::span<const unsigned char> record);
  int GetIndex() const { return m_index; }
  void BindContextElements(std::string_view firstKey, std::string_view otherKey,
                           std::string_view txnId);
  // SetRecord of segment record `record` (a context usage of the extended tables) followed by
  // BindContextElements with the usage's keys. The definition keeps what each usage made (its
  // positions and the checks' plan), so a usage installed before comes back as a copy. False
  // when the dictionary has no such record (the positions are bound all the same).
  bool InstallContextUsage(int record, std::string_view firstKey, std::string_view otherKey,
                           std::string_view txnId);
  // InstallContextUsage with the keys of context record `record` of this definition's
  // dictionary (GetSegmentContext): the same usage installed again with them costs no
  // comparison of the keys. False when the dictionary has no such context record (nothing
  // is installed).
  bool InstallContextUsage(int record);
  // Whether the definition holds what InstallContextUsage(record) installs, unchanged since: that
  // install would do nothing, and installing the usage again later gives the same definition.
  bool HoldsContextUsage(int record) const {
    return m_usage == record && m_usageRevision == m_revision && m_keysRecord == record && m_keysRevision == m_revision;
  }
  // The element definition at position `n` that InstallContextUsage(record) installs, read
  // without installing it: from the definition while it holds that usage, else from the usage
  // kept when it was installed with the record's own keys; null when neither tells (never
  // installed so far) or outside the usage's positions.
  const CEDIDictElem* UsageElementDef(int record, int n) const;
  // The checks' plan kept with that usage while another is installed (null when none is kept, or
  // the usage reads as unknown to UsageElementDef).
  const CEDIDictDerived* UsageCheckPlan(int record) const;
  // What the definition holds now (record, positions, the keys they are bound with, the usage
  // installed), kept aside to be put back after other usages were installed on it to be read.
  class Held;
  std::unique_ptr<Held> Hold() const;
  // Puts back what Hold kept: the definition reads as it did then (it counts as a change).
  void PutBack(const Held& held);
  // What the segment checks derived from this definition as it stands (null: nothing yet).
  CEDIDictDerived* GetCheckPlan() const { return m_checkPlan.get(); }
  // Counts the changes of the definition since it was made.
  std::uint32_t GetRevision() const { return m_revision; }
  void SetCheckPlan(std::unique_ptr<CEDIDictDerived> plan) const { m_checkPlan = std::move(plan); }

 private:
  friend class CEDIDictionary;
  bool IsHL7() const;
  int MaxPositions() const;
  void Decode(std::span<const unsigned char> record);
  void ReleaseElements();

  std::array<unsigned char, kRecordSize> m_record{};
  int m_count = 0;
  std::uint32_t m_notesOffset = 0;
  std::vector<int> m_elemIndex;  // table-4 index per position
  std::vector<CEDIDictElem*> m_elems;
  int m_index = -1;
  mutable std::unique_ptr<CEDIDictDerived> m_checkPlan;
  std::uint32_t m_revision = 0;

  // What installing a context usage made, kept per usage (the record number). The element
  // definitions belong to the dictionary, which outlives this definition.
  struct Usage {
    std::array<unsigned char, kRecordSize> record{};
    int count = 0;
    std::uint32_t titleOffset = 0, notesOffset = 0;
    std::vector<int> elemIndex;
    std::vector<CEDIDictElem*> elems;
    std::string firstKey, otherKey, txnId;
    std::unique_ptr<CEDIDictDerived> plan;  // the checks' plan while the usage is not installed
    // The keys are those of the context record numbered as the usage (GetSegmentContext), which
    // stay what they are: InstallContextUsage(record) need not compare them.
    bool recordKeys = false;
  };
  // The keys the positions were last bound with; they still stand while the revision is the one
  // the binding left. A usage put back is bound with the keys it was kept with: those are read
  // where it keeps them (`from`; a usage's keys change only when it is kept again, after the
  // positions were bound anew), not copied.
  struct BoundKeys {
    std::string firstKey, otherKey, txnId;
    const Usage* from = nullptr;
    std::uint32_t revision = 0;
    bool set = false;
    std::string_view First() const { return from ? from->firstKey : firstKey; }
    std::string_view Other() const { return from ? from->otherKey : otherKey; }
    std::string_view Txn() const { return from ? from->txnId : txnId; }
    bool Stand(std::uint32_t now, std::string_view first, std::string_view other, std::string_view txn) const {
      return set && revision == now && First() == first && Other() == other && Txn() == txn;
    }
    // The same keys held as its own texts (to be kept aside).
    BoundKeys Owned() const {
      return BoundKeys{std::string(First()), std::string(Other()), std::string(Txn()), nullptr, revision, set};
    }
  };
  BoundKeys m_bound;
  // By record number, in the order first kept (a definition has a few dozen usages at most, which
  // a pass over the numbers finds sooner than a hash); never erased from: a usage stays where it is.
  std::vector<std::pair<int, std::unique_ptr<Usage>>> m_usages;
  Usage* FindUsage(int record) const;
  int m_usage = -1;                 // the usage installed, while the revision is m_usageRevision
  Usage* m_usageKept = nullptr;     // where m_usage is kept (null when m_usage is -1)
  std::uint32_t m_usageRevision = 0;
  // The context record whose keys the positions were bound with by InstallContextUsage(record),
  // while the revision is m_keysRevision (every change of the bound keys counts as a revision).
  int m_keysRecord = -1;
  std::uint32_t m_keysRevision = 0;
  void KeepUsage(int record, std::string_view firstKey, std::string_view otherKey, std::string_view txnId);
  void RestoreUsage(int record, Usage& usage);
  // The checks' plan of the usage installed goes with it, into where it is kept.
  void StashPlan();
  void Changed() {
    m_checkPlan.reset();
    ++m_revision;
  }
};

// (kept aside by CEDIDictSeg::Hold)
class CEDIDictSeg::Held {
 public:
  Usage state;  // the record and positions (the keys are in `bound`)
  BoundKeys bound;
  int usage = -1;       // the usage installed, -1 when none stands
  int keysRecord = -1;  // the context record the keys were taken from, -1 when that does not stand
};

// A simple element (one component) or a composite with its components and sub-components.
// Sub-components are addressed by the flat index f = 100 * component + sub-component.
class CEDIDictElem final : public CEDIDictItem {
 public:
  using CodeCallback = std::function<int(std::string_view line)>;

  explicit CEDIDictElem(CEDIDictionary* dict) : CEDIDictItem(dict, 'L') {}
  ~CEDIDictElem() override;
  bool Load(CEDIDictionary* dict, std::string_view id);
  bool LoadInContext(CEDIDictionary* dict, std::string_view id, std::string_view firstKey,
                     int position, std::string_view otherKey, std::string_view txnId);

  int GetComponentCount() const { return static_cast<int>(m_comps.size()); }
  int GetSubComponentCount(int component) const;
  const unsigned char* GetComponentRecord(int n) const;
  int GetDataType(int n) const;
  int GetDataTypeSuffix(int n) const;
  int GetMinLength(int n) const;
  int GetMaxLength(int n) const;
  int GetRequirement(int n) const;
  const char* GetComponentTitle(int n) const;  // null outside the components

  const unsigned char* GetSubComponentRecord(int f) const;
  int GetSubDataType(int f) const;
  int GetSubDataTypeSuffix(int f) const;
  int GetSubMinLength(int f) const;
  int GetSubMaxLength(int f) const;
  int GetSubRequirement(int f) const;
  const char* GetSubTitle(int f) const;  // null when there is no such sub-component

  bool HasCodeList(int n) const;
  void GetCodeList(int n, std::vector<std::string>& out) const;
  int EnumerateCodes(const CodeCallback& callback, int n) const;
  int EnumerateSubCodes(const CodeCallback& callback, int c, int s) const;
  void GetCodeDescription(std::string_view value, std::string& out, int n) const;
  void GetSubCodeDescription(std::string_view value, std::string& out, int c, int s) const;
  // Whether component n's code list holds the code with a description; the list is read into a
  // set on first use, so the element checks do not scan it per value.
  bool HasCode(int n, std::string_view code) const;
  // Component n's codes that have a description (as HasCode reads them), built on first use and
  // kept with the element; null when the component has no code list (HasCodeList false).
  const EDICodeSet* GetCodeSet(int n) const;
  // The element identifier of component n (the element itself for a simple element); empty
  // outside the components.
  std::string_view GetComponentId(int n) const;
  int GetIndex() const { return m_contextIndex; }

 private:
  struct Part {
    const unsigned char* record = nullptr;
    int requirement = 0;
  };
  struct Component : Part {
    std::vector<Part> subs;
  };
  struct CodeSetSlot {
    bool listed = false;  // the component has a code list
    EDICodeSet codes;
  };
  const Part* SubAt(int f) const;
  void LoadComposite(std::span<const unsigned char> composite);
  bool LoadBuiltIn(std::string_view id);

  std::vector<Component> m_comps;
  int m_contextIndex = -1;
  mutable std::vector<std::unique_ptr<CodeSetSlot>> m_codeSets;  // per component, built on first use
};

// One loaded ".dct" file.
class CEDIDictionary {
 public:
  using RecordCallback = std::function<int(std::span<const unsigned char> record)>;

  CEDIDictionary();
  ~CEDIDictionary();
  CEDIDictionary(const CEDIDictionary&) = delete;
  CEDIDictionary& operator=(const CEDIDictionary&) = delete;

  // Reads a file into the dictionary. A file that cannot be read, is not a dictionary or is
  // damaged leaves the dictionary empty; the answer is false and GetLoadError() says why.
  bool ReadFile(const std::string& path);
  // The same for a file image already in memory; path names the file (version, stored name).
  bool ReadImage(const std::string& path, std::vector<unsigned char> bytes);
  const std::string& GetLoadError() const { return m_error; }
  bool IsLoaded() const { return !m_image.empty(); }

  // Texts of the image; an offset outside the image reads as the empty text.
  const char* GetText(std::uint32_t offset) const;

  int GetRecordCount(int t) const;
  // Record n of table t; empty outside the table.
  std::span<const unsigned char> GetRecordSpan(int t, int n) const;
  bool GetRecord(int t, int n, std::vector<unsigned char>& out) const;
  int FindCode(std::string_view name, int t) const;
  int FindRecord(int t, std::string_view name) const;  // record index or -1
  int EnumerateItems(char kind, const RecordCallback& callback) const;

  const CEDIDictHeader& GetHeader() const { return m_header; }
  std::uint32_t GetStandardCode() const { return m_header.standardCode; }
  int GetFormatWord() const { return m_header.format; }
  const std::string& GetDescription() const { return m_description; }
  const std::string& GetVersion() const { return m_version; }
  const std::string& GetStoredFileName() const { return m_storedName; }
  bool IsRepetitionSupported() const { return m_repetition; }
  bool HasRepeatCounts() const { return m_repeatCounts; }
  bool IsHL7() const { return m_header.standardCode == kDctCodeHL7; }
  bool IsCustom() const { return (m_header.format & 1) != 0; }
  void MarkCustom(bool requestedByPath);
  // The manager that loaded this dictionary and keeps it (its settings and per-dictionary
  // tables); null for a dictionary read on its own.
  CEDIDictionaryManager* GetManager() const { return m_manager; }
  void SetManager(CEDIDictionaryManager* manager) { m_manager = manager; }

  static bool IsRepetitionRelease(long number);
  static bool IsRepetitionVersion(std::string_view version);
  static bool SupportsRepetition(const CEDIDictHeader& header);

  bool HasExtendedTables() const { return m_extended; }
  std::span<const unsigned char> GetExtendedSegmentTable() const;
  bool GetSegmentContextRecord(int n, CEDIDictSegContext& out) const;
  bool GetElementContextRecord(int n, CEDIDictElemContext& out) const;
  bool GetCompositeContextRecord(int n, CEDIDictElemContext& out) const;
  // Index of the first segment context record of a transaction; -1 when it has none.
  int FindExtendedSegment(std::string_view txnId) const;
  // Segment context record n read in place; null outside the table. (Inline: the context walk
  // reads records at every step.)
  const CEDIDictSegContextView* GetSegmentContext(int n) const {
    return n >= 0 && static_cast<std::size_t>(n) < m_segContexts.size() ? &m_segContexts[static_cast<std::size_t>(n)]
                                                                         : nullptr;
  }
  // The first segment context record at or after `from` with this tag, transaction and group
  // keys (one lookup, no pass over the table); -1 when there is none.
  int FindSegmentContext(std::string_view tag, std::string_view txnId, std::string_view groupKey,
                         std::string_view groupKey2, int from) const;
  // The next segment context record after record n with its tag, transaction and group keys
  // (FindSegmentContext with n's keys from n + 1, read from an index); -1 when there is none.
  int NextSegmentContext(int n) const {
    return n >= 0 && static_cast<std::size_t>(n) < m_nextSameSegContext.size()
               ? m_nextSameSegContext[static_cast<std::size_t>(n)]
               : -1;
  }

  // The first element (or composite) context record of these keys at or after `from`, as a pass
  // over table kDctElementContexts (kDctCompositeContexts) would find it, read from an index; -1
  // when there is none.
  int FindElementContext(int table, std::string_view id, std::string_view firstKey, int position,
                         std::string_view otherKey, std::string_view txnId, int from = 0) const;

  // Cached definitions; each call adds one reference.
  CEDIDictTxn* GetTransaction(std::string_view id);
  CEDIDictSeg* GetSegment(std::string_view tag);
  CEDIDictElem* GetElementSet(std::string_view id);  // never null
  CEDIDictElem* GetContextElement(std::string_view id, std::string_view firstKey, int position,
                                  std::string_view otherKey, std::string_view txnId);
  CEDIDictElem* GetElementByReference(std::string_view reference);
  std::size_t GetCachedItemCount() const;

 private:
  friend class CEDIDictTxn;
  friend class CEDIDictSeg;
  friend class CEDIDictElem;
  struct Loader;

  CEDIDictionaryManager* m_manager = nullptr;

  void Clear();
  CEDIDictItem* FindItem(char kind, std::string_view id) const;
  // The context element of those keys in chain `chain` (null when none is kept).
  CEDIDictItem* FindContextItem(std::size_t chain, std::string_view id, std::string_view firstKey,
                                int position, std::string_view otherKey, std::string_view txnId) const;
  void AddItem(std::unique_ptr<CEDIDictItem> item, std::string_view key);
  // The chain an item of `kind` is kept in by its key: the sum of its bytes (of the key's parts,
  // one after the other, as the key joined from them).
  static std::size_t Chain(char kind, std::string_view key);
  static std::size_t Chain(char kind, std::initializer_list<std::string_view> parts);
  const unsigned char* ElementRecord(int index) const;  // null outside table 4
  // Reads table 6 once into m_segContexts and its indexes (after the image is in place).
  void IndexSegmentContexts();
  // Reads the element and composite context tables once into m_elemContexts (after the image is in place).
  void IndexElementContexts();

  // The segment context records of one tag in one transaction and group: the keys of a list of
  // record indexes (ascending) in m_segContextsByKey.
  struct SegContextKey {
    std::string_view tag, txnId, groupKey, groupKey2;
    bool operator==(const SegContextKey&) const = default;
  };
  struct SegContextKeyHash {
    std::size_t operator()(const SegContextKey& k) const;
  };
  // A record of an element or composite context table by the digest of its keys: sorted by the
  // digest, then the table, then the record.
  struct ElemContextSlot {
    std::uint64_t digest;
    int table, record;
  };
  bool ElemContextHas(int table, int n, std::string_view id, std::string_view firstKey, int position,
                      std::string_view otherKey, std::string_view txnId) const;

  CEDIDictHeader m_header;
  std::string m_description;
  std::string m_version;
  std::string m_storedName;
  std::string m_error;
  std::vector<unsigned char> m_image;  // the file, followed by one zero byte
  bool m_repetition = false;
  bool m_repeatCounts = false;
  bool m_extended = false;
  bool m_oldFile = false;
  static constexpr std::size_t kChains = 1023;
  std::array<std::vector<std::unique_ptr<CEDIDictItem>>, kChains> m_chains;
  std::vector<CEDIDictSegContextView> m_segContexts;  // texts in m_image
  std::vector<int> m_nextSameSegContext;              // NextSegmentContext of each record
  std::unordered_map<SegContextKey, std::vector<int>, SegContextKeyHash> m_segContextsByKey;
  std::unordered_map<std::string_view, int> m_firstSegContextOfTxn;
  std::vector<ElemContextSlot> m_elemContexts;
};
