#pragma once
// CEDITxn: one transaction (X12 transaction set, EDIFACT message, HL7 message,
// TRADACOMS message, or the body of a GEIS or private-file envelope). It holds
// its header values as properties, its segments as a doubly linked list of
// pooled CEDISeg records (the interchange's pool, reached through the
// delimiter record) and its bound transaction definition.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/edi_near_link.h"
#include "engine/edi_parse_object.h"

class CEDIDefinition;
class CEDIGrp;
class CEDISeg;
class CEDISegPool;
class CFileStream;
class IEDIBinder;

class CEDITxn : public CEDIParseObject {
 public:
  // A transaction of the type: "control" from the clock, EDIFACT defaults
  // ("version" "D", "release" "98B", "standard" "UN"), no segments.
  CEDITxn(std::string_view type, CEDIDictionary* dictionary, CEDIDelimiters* delimiters);
  ~CEDITxn() override;

  void SetStandard(int standard) override;
  const std::string& GetProperty(std::string_view key) const override;
  void SetProperty(std::string_view key, std::string_view value) override;
  void ClearMessages() override;
  int GetErrorCount() const override;
  int GetFlaggedCount() const override;

  void SetType(std::string_view type) { SetText(kType, type); }
  // The trailer's segment count and control number as read, kept as SetProperty keeps
  // "trailer-count" and "trailer-control"; whether the control number is the transaction's.
  bool SetTrailerValues(std::string_view count, std::string_view control);
  // Takes the header segment's values into properties; 0 for GEIS and private files.
  int ParseHeader(const CEDISeg& header);
  // A transaction of the standard read from a file: typed `type`, the header's values taken
  // (ParseHeader) and the header noted as read (NoteHeaderRead); its control number comes from
  // the clock only when the header gives none.
  static std::unique_ptr<CEDITxn> FromHeader(std::string_view type, int standard, const CEDISeg& header,
                                             CEDIDelimiters* delimiters);
  // The same typed as the header names it (X12, EDIFACT), else by its first element whole.
  static std::unique_ptr<CEDITxn> FromHeader(int standard, const CEDISeg& header, CEDIDelimiters* delimiters);
  // Header, segments and trailer (counts and control computed from the model); 1.
  // TRADACOMS numbers its messages through the transmission: `messagesWritten`
  // is the number written before this transaction and is advanced (null: counted
  // from the transactions before it in its interchange).
  int Write(CFileStream& stream, int* messagesWritten = nullptr);
  // The definition the dictionary layer bound (BindTransaction,
  // dictionary/edi_dictionary_binding.h; read as the dictionary's with DefinitionOf,
  // dictionary/edi_bound_definitions.h); null when unbound.
  CEDIDefinition* GetDefinition() const { return m_definition; }
  // Takes over one reference of the definition the caller got from a dictionary.
  void SetDefinition(CEDIDefinition* definition);
  // What the structure check remembers of its last run over this transaction
  // (0: nothing); the check alone reads and writes it.
  std::uint64_t GetStructureMemo() const { return m_structureMemo; }
  void SetStructureMemo(std::uint64_t memo) { m_structureMemo = memo; }

  // --- Segment list ---
  // A new unlinked segment for a tag or a row path ("B.N1.N1"); null when a
  // path names no row of the bound definition. A segment made for a row is bound by the
  // binder (null: left unbound).
  CEDISeg* CreateSegment(std::string_view key, const IEDIBinder* binder = nullptr);
  CEDISeg* AddSegment(std::string_view key, const IEDIBinder* binder = nullptr);
  void AppendSegment(CEDISeg* segment);
  // Links a segment (with a non-null `after`: a chain linked by next) after
  // `after`, or as the first segment; 1.
  int InsertSegment(CEDISeg* segment, CEDISeg* after);
  // Unlinks the segment and gives it back to the pool; 0 when it is not in the list.
  int DeleteSegment(CEDISeg* segment);
  CEDISeg* GetFirstSegment() const { return m_first.Get(); }
  // The interchange's delimiter record. A transaction put into an interchange of another segment
  // pool first gives segments that read their values from the bytes they were parsed from their
  // own copies (those bytes are read through the pool).
  void SetDelimiters(CEDIDelimiters* delimiters);
  CEDISeg* GetLastSegment() const { return m_last.Get(); }
  int GetSegmentCount() const { return m_ownCount; }
  // The first segment with the tag from `start` (or the first segment) on; a
  // key holding a "." is a segment path (CSegmentPath, edi_search.h). Null
  // when none.
  CEDISeg* FindSegment(std::string_view key, CEDISeg* start = nullptr) const;
  CEDISeg* NewSegment(std::string_view tag);
  void ReleaseSegment(CEDISeg* segment);
  CEDISeg* CloneSegment(const CEDISeg& segment);
  // Inserts a bound segment in row order from `start` (or the first segment).
  void InsertSegmentByRow(CEDISeg* segment, CEDISeg* start);

  // --- Order in the group ---
  // The next transaction of the group; null for the last.
  CEDITxn* GetNext() const { return m_next.Get(); }
  void SetNext(CEDITxn* next) { m_next.Set(next); }
  // Links another transaction before / after this one in this one's group; 0
  // when this one is not in a group (or, before, not found in it). The group
  // takes ownership on success; on failure `other` is left as it was. With a binder, `other`
  // is bound when the group has a dictionary.
  int InsertBefore(std::unique_ptr<CEDITxn>& other, const IEDIBinder* binder = nullptr);
  int InsertAfter(std::unique_ptr<CEDITxn>& other, const IEDIBinder* binder = nullptr);

  // --- Searches, parameters and titles (edi_search.cpp) ---
  // 1 when every item of a parameter list ("txn.control=0001;BEG03!=PO*")
  // holds; else 0, with a line appended to `failure` when `mapName` is not empty.
  int MatchesParams(std::string_view params, std::string& failure, std::string_view mapName) const;
  // Appends the value of a reference specification ("BEG03 - BEG05",
  // "REF02$REF01='IA'"); 1 when any reference had a value.
  int EvaluateReference(std::string_view specification, std::string& out) const;
  // The first segment with the tag, at least as many elements as values, each
  // non-empty value equal to its element and, when qualifierTag is the tag,
  // element qualifierPosition - 1 equal to qualifierValue; null when none.
  CEDISeg* FindSegmentWhere(std::string_view tag, const std::vector<std::string>& values,
                            std::string_view qualifierTag, int qualifierPosition,
                            std::string_view qualifierValue) const;
  // The definition rows that may be inserted after the segment (null: at the start).
  void GetInsertableSegments(const CEDISeg* segment, std::vector<int>& rows) const;
  // Free-text blocks: element `element` (0-based) of the consecutive segments
  // that match a segment pattern (edi_search.h), after the anchor segment
  // named after "@" when there is one. GetTextBlock appends one line per
  // segment, each ended by CR LF ("." reads as an empty line); the number of lines.
  int GetTextBlock(std::string_view pattern, std::string& out, int element) const;
  // Writes the text's lines into those segments, broken at the element's
  // maximum length (after a blank, comma or hyphen when there is one), "."
  // for an empty line; creates segments in row order as needed (with the
  // pattern's values, or `firstValue` in element 0 when the pattern has none, bound by the
  // binder) and deletes matching segments left over. 0 when a segment cannot be created.
  int SetTextBlock(std::string_view pattern, std::string_view text, int element, std::string_view firstValue,
                   const IEDIBinder* binder = nullptr);
  // The segment right after the stored header (the first segment when there is none).
  CEDISeg* GetFirstBodySegment() const;

  void CopyFrom(const CEDITxn& other);
  int GetTrailerSegmentCount() const {
    return (m_ownFlags & kTrailerCountSet) ? std::atoi(Text(kTrailerCount).c_str()) : -1;
  }
  // True for the stored header and trailer tags the writer writes itself.
  static bool IsHeaderOrTrailer(int standard, std::string_view tag);

  // The parser read the header segment (UNH) from a file: it is written back as read, with only
  // the properties changed since put in. Copies and built transactions are written from their
  // properties.
  void NoteHeaderRead() { m_ownFlags |= kHeaderRead; }
  // Empty lines that stood before an HL7 message in its file (their line-end bytes), written
  // back in front of it. Copies leave them.
  const std::string& GetLinesBefore() const { return GetRare() ? GetRare()->linesBefore : EDIEmptyText(); }
  void SetLinesBefore(std::string_view lines) {
    if (!lines.empty() || GetRare()) MakeRare().linesBefore.assign(lines.data(), lines.size());
  }

 private:
  void AppendSegmentSlow(CEDISeg* segment);  // AppendSegment's every case
  // Without a type or a control number yet (FromHeader).
  explicit CEDITxn(CEDIDelimiters* delimiters);
  // FromHeader's steps after the type: the standard, the header's values, the clock's control
  // number when the header gives none.
  static std::unique_ptr<CEDITxn> Started(std::unique_ptr<CEDITxn> txn, int standard, const CEDISeg& header);
  // ParseHeader's reading of the header's values one by one.
  int ParseHeaderValues(const CEDISeg& header);
  // Sets a property kept in the map (not one of the transaction's own texts, no delimiter key).
  void SetMapProperty(std::string_view key, std::string_view value);
  CEDISegPool* Pool() const;
  CEDIGrp* Group() const;
  int InsertNear(std::unique_ptr<CEDITxn>& other, bool before, const IEDIBinder* binder);
  void UpdateHeaderSegment(std::string_view key, std::string_view value);
  void WriteX12Header(CFileStream& stream, const CEDIDelimiters& d);
  void WriteUNH(CFileStream& stream, const CEDIDelimiters& d);
  void ReleaseAllSegments();
  // The interchange goes away and its pool with it, every record at once: only the segments
  // bound to a definition are given back one by one.
  void ReleaseBoundSegments();

  // A big file makes many transactions: the fields every one of them uses
  // are kept here, values few have out of line. The trailer's control number
  // mostly equals the control number: then it is not stored again (the
  // kTrailerIsControl flag) and reads as "control".
  struct Rare {
    std::string trailerControl;
    std::string messageCount;
    std::string linesBefore;  // GetLinesBefore
  };
  static constexpr std::uint8_t kTrailerIsControl = 1;
  static constexpr std::uint8_t kHeaderRead = 2;  // the header segment came from a file
  static constexpr std::uint8_t kTrailerCountSet = 4;  // the trailer's count was given (it may be empty)
  Rare* GetRare() const;
  Rare& MakeRare();
  const std::string& TrailerControl() const;
  void SetControl(std::string_view control);
  void SetTrailerControl(std::string_view control);

  // The type, the trailer's segment count and the control number as read ("850", "3", "0001")
  // are alike in most transactions of a file (a group of small interchanges numbers each
  // "0001"): while the process's table of such texts (EDICommonText) has room for them, one
  // word holds the three numbers of their copies, 21 bits each. A text that is long or new to a
  // full table, or a rare value (Rare), moves all of them out of line (Own), where each is
  // still the process's copy when it can be. The segment count is the base's own count, the
  // trailer's count as a number is read from its text.
  static constexpr int kType = 0;
  static constexpr int kTrailerCount = 1;
  static constexpr int kControl = 2;
  struct Own;
  Own* GetOwn() const {
    return (m_texts & 1) ? reinterpret_cast<Own*>(static_cast<std::uintptr_t>(m_texts & ~std::uint64_t{1})) : nullptr;
  }
  Own& MakeOwn();
  void DropOwn();
  const std::string& Text(int which) const;
  void SetText(int which, std::string_view text);

  // 72 bytes a transaction: the segment links are near ones (the segments and the transactions
  // are carved from the model's regions), paired so that the words sit whole; the definition is
  // the dictionary's, outside the model's memory, so its link is a far one whose number every
  // transaction of its kind shares.
  EDINearLink<CEDITxn> m_next;  // not owned: the group owns its transactions
  EDINearLink<CEDISeg> m_first;
  std::uint64_t m_texts = 0;    // three numbers (the low bit clear), or Own (the low bit set)
  EDINearLink<CEDISeg> m_last;
  EDINearPointer<CEDIDefinition> m_definition;
  std::uint64_t m_structureMemo = 0;
};

