#pragma once
// CEDIEnv: one interchange of any standard. It owns its delimiter record and
// segment pool, its groups, the TA1 records of an X12 interchange and the raw
// body of a GEIS or private-file envelope. The header readers live in
// edi_headers.cpp; the parse driver, body parser, writers and copies beside.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/edi_list.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"

class CEDIGrp;
class CEDIHeaderAsRead;
class CFileStream;
namespace tarn {
class IPartnerSession;
}

// A TA1 record kept by an X12 interchange.
struct CEDIInterchangeAck {
  std::string control;   // TA101
  std::string date;      // TA102
  std::string time;      // TA103
  std::string ackCode;   // TA104
  std::string noteCode;  // TA105
};

// An X12 interchange service or security segment (ISB, ISE, TA3, S1S, S1E, ...) read
// between the groups: kept so that it is written back where it stood, after
// `groupsBefore` groups. The segment comes from the interchange's pool.
struct CEDIServiceSegment {
  CEDISeg* segment;
  int groupsBefore;
};

class CEDIEnv : public CEDIParseObject {
 public:
  // A new interchange in X12 with "date", "time" and "control" from the clock,
  // "test" "P", "ack" "0" and "envelope" "ISA".
  CEDIEnv();
  // An interchange whose ISA a file's reader reads next: X12's delimiters, no values. Reading the
  // ISA sets every value the constructor above gives but "envelope" (the reader sets that), on
  // every way out, so the clock and the defaults are not asked for values nobody reads.
  struct ReadingISA {};
  explicit CEDIEnv(ReadingISA);
  ~CEDIEnv() override;

  // A different standard writes its delimiter defaults and header properties;
  // the decimal mark becomes '.' in every case.
  void SetStandard(int standard) override;
  void ClearMessages() override;
  int GetErrorCount() const override;
  int GetFlaggedCount() const override;

  // The file's list of interchanges runs through this link.
  CEDIEnv* GetNext() const { return m_next.Get(); }
  void SetNext(CEDIEnv* next) { m_next.Set(next); }

  // Groups: owned, linked through each group's next field.
  CEDIGrp* GetFirstGroup() const { return m_groups.First(); }
  CEDIGrp* GetLastGroup() const { return m_groups.Last(); }
  int GetGroupCount() const { return m_ownCount; }
  // Appends a group: its parent becomes the interchange, its delimiters the interchange's record.
  void AddGroup(std::unique_ptr<CEDIGrp> group);
  // Unlinks, destroys and deletes a group of this interchange; a group not in the list is left alone.
  void RemoveGroup(CEDIGrp* group);

  // TA1 records read from the file or added by the acknowledgement builder.
  void AddInterchangeAck(std::unique_ptr<CEDIInterchangeAck> record);
  int GetInterchangeAckCount() const { return GetRare() ? static_cast<int>(GetRare()->interchangeAcks.size()) : 0; }
  const CEDIInterchangeAck& GetInterchangeAck(int index) const { return *GetRare()->interchangeAcks[index]; }

  // Interchange service and security segments, in the order read; the interchange
  // takes the segment, which must come from its own pool.
  void AddServiceSegment(CEDISeg* segment, int groupsBefore);
  int GetServiceSegmentCount() const { return GetRare() ? static_cast<int>(GetRare()->serviceSegments.size()) : 0; }
  const CEDIServiceSegment& GetServiceSegment(int index) const { return GetRare()->serviceSegments[index]; }

  // Bytes that stood before the interchange in its file and that the parse could not use, kept
  // only when they held a start whose header could not be read (a damaged header): the file
  // writes them back in front of the interchange. Copies of the interchange alone leave them.
  const std::string& GetTextBefore() const { return GetRare() ? GetRare()->textBefore : EDIEmptyText(); }
  void SetTextBefore(std::string text) {
    if (!text.empty() || GetRare()) MakeRare().textBefore = std::move(text);
  }

  // Bytes of the interchange that the model does not hold (a damaged segment skipped, a segment
  // outside of any transaction, a trailer without its header): the parse notes them, and the
  // file then keeps the interchange's bytes as read. While the model is as it was read, the
  // interchange is written back as those bytes; once it is edited, the bytes it dropped are lost
  // on a write, which a caller asks about first (EditedSinceRead).
  void NoteBytesDropped() { MakeRare().droppedBytes = true; }
  bool DroppedBytes() const { return GetRare() && GetRare()->droppedBytes; }
  // Keeps the interchange's bytes as read, with a digest of the model as it is now written.
  void KeepBytesAsRead(std::string bytes);
  // Whether writing the model gives back the bytes [from, to) of `stream` (read a piece at a time
  // beside the writing, no copy of them made): such bytes need not be kept to be written as read.
  // The stream is left where it was.
  bool ModelWritesBytesOf(CFileStream& stream, std::int64_t from, std::int64_t to);
  bool HasBytesAsRead() const { return GetRare() && !GetRare()->bytesAsRead.empty(); }
  // Whether the model now writes other bytes than it did when the bytes as read were kept.
  bool EditedSinceRead();

  // The unparsed body of a GEIS or private-file interchange.
  bool HasRawBody() const { return HasFlag(kRawBody); }
  void SetRawBodyFlag(bool raw) { SetFlag(kRawBody, raw); }
  const std::string& GetRawBody() const { return GetRare() ? GetRare()->rawBody : EDIEmptyText(); }
  void SetRawBody(std::string body) {
    if (!body.empty() || GetRare()) MakeRare().rawBody = std::move(body);
  }

  // Reads one interchange from the stream: `startTag` is the three characters the file's
  // scanner has consumed ("MSH" for a bare HL7 message), or null to read them here.
  // kParsed (checks done), kNotRead when no interchange could be read, kDamaged when one started
  // but was not read to its end.
  // When the data ended before the trailer (IsTrailerMissing), the interchange holds what was
  // read and the stream stands where the bytes it did not take begin (a segment cut short).
  // `alike` (or null) is the interchange read before this one from the same data: a group whose
  // header is read alike but for its control number takes that one's group header as read
  // (see CEDIGrp::ShareHeaderAsReadWith) rather than keeping one of its own.
  EDIParseResult Parse(CFileStream& stream, const char* startTag, const CEDIEnv* alike = nullptr);

  // Writes the interchange in its standard's syntax: header (X12: then its TA1 records), the
  // raw body of a GEIS or private-file envelope, the groups, the trailer; every count in a
  // trailer is taken from the model. 1, or 0 when the stream reported a write error.
  int Write(CFileStream& stream);
  // Header and trailer writers, each writing one complete segment (the BG and EG lines of the
  // older X12 envelope included).
  void WriteISA(CFileStream& stream);
  void WriteUNA(CFileStream& stream);
  void WriteUNB(CFileStream& stream);
  void WriteSTX(CFileStream& stream);
  void WriteFHS(CFileStream& stream);
  void WriteGES(CFileStream& stream);
  void WriteIEA(CFileStream& stream);
  void WriteUNZ(CFileStream& stream);
  void WriteEND(CFileStream& stream);
  void WriteFTS(CFileStream& stream);
  void WriteGEE(CFileStream& stream);
  // Trailing optional elements of UNB and STX: an empty value adds E to `pending`; a value
  // writes the pending separators, E and itself. "ack" counts only as "1"; "test" "T" is
  // written "1" and "P" counts as empty.
  void AppendOptionalElement(const char* key, std::string& out, std::string& pending) const;
  // Whether the first transaction of the first group has an "RSG" segment just before its
  // last one (a TRADACOMS reconciliation file).
  bool IsReconciliationFile() const;
  // Whether an HL7 interchange is written with its file header and trailer (FHS, FTS) and its
  // batches with theirs (BHS, BTS): unless its "visible" is "false" (the implicit envelope around
  // bare messages), so a file read from an FHS header is saved with every header it had.
  bool WritesHL7Envelope() const;
  // Deep copy of groups, transactions, segments, delimiters and properties (not service segments,
  // TA1 records or messages); returns this interchange.
  CEDIEnv* CopyFrom(const CEDIEnv& source);
  // The same without groups: standard, delimiters, dictionary and properties, so that groups
  // added afterwards are written in the source's syntax (the split of one interchange into one
  // interchange per transaction); returns this interchange.
  CEDIEnv* CopyHeaderFrom(const CEDIEnv& source);
  // Lets the interchange, its groups and their transactions read the property arrays of an
  // alike neighbour (the interchange read before it in the same file), and the groups its
  // group headers as read: a file of many small interchanges that differ in their control
  // numbers only holds their other values once.
  // Nothing that can be read changes; a later change stays with its object.
  void SharePropertiesAlikeWith(const CEDIEnv& neighbour);
  // Copies the header keys of the target's standard into the target with
  // sender and receiver exchanged (a reply's header).
  void CopySwappedHeader(CEDIEnv& target) const;
  // Links another interchange into this one's file before / after this one; 1,
  // or 0 (nothing changes, `other` kept) when this one is not in a file.
  int InsertBefore(std::unique_ptr<CEDIEnv>& other);
  int InsertAfter(std::unique_ptr<CEDIEnv>& other);
  void SetVersion(std::string_view version);
  // Segments the interchange writes: its header and trailer, those of its
  // visible groups and every transaction's segments.
  int GetSegmentCount() const;
  // A test interchange: X12 unless "test" begins with 'P'; other standards when "test" is set.
  bool IsTest() const;

  CEDIDelimiters& Delimiters() { return m_delimiterRecord; }
  const CEDIDelimiters& Delimiters() const { return m_delimiterRecord; }
  CEDISegPool& SegmentPool() { return m_segPool; }
  bool HadUNA() const { return HasFlag(kHadUNA); }
  void SetHadUNA(bool had) { SetFlag(kHadUNA, had); }
  // The bytes written after the interchange trailer's terminator: the line end that followed it
  // in the file it was read from (none, LF, CR LF or CR), else the delimiter record's line end.
  std::string_view TrailerLineEnd() const;

  // Header readers: each is called after the start tag has been consumed,
  // fills the delimiter record and the header properties, attaches messages to
  // the interchange and answers 1 to go on or 0 to stop.
  int ParseISA(CFileStream& stream) { return ParseISA(stream, nullptr); }
  // `alike`: the interchange read before, whose array an ISA alike but for its control number reads.
  int ParseISA(CFileStream& stream, const CEDIEnv* alike);
  int ParseUNA(CFileStream& stream);
  int ParseUNB(CFileStream& stream);
  int ParseSTX(CFileStream& stream);
  int ParseFHS(CFileStream& stream);
  // After a UNA: the next three characters, one line end (CR LF, LF or a blank)
  // accepted before them; true when they are "UNB".
  bool ReadTagAfterUNA(CFileStream& stream);
  // The older X12 "BG" envelope (after "BG*"): standard X12, '*' and LF, the
  // properties from the BG segment, "envelope" "BG".
  int ParseBG(CFileStream& stream);
  // A bare HL7 message (after "MSH"): standard HL7, "envelope" "FHS",
  // "visible" "false", delimiters from MSH-1 and MSH-2, and the stream set back
  // to the first encoding character so that the body parser reads the MSH
  // segment itself. The caller adds the implicit batch group ("version" "2.1").
  // 0 when the stream ends inside the encoding characters.
  int ParseBareMSH(CFileStream& stream);
  // Line-oriented envelopes whose bodies are kept as raw bytes (edi_env_raw.cpp):
  // GEIS after "GES", the private file envelope after "PRH". The header
  // fields become properties, the trailer gives "trailer-count" and
  // "trailer-control", and `count` what the trailer count is checked against:
  // the lines from GES through GEE, or 1 for a private file. kParsed when the
  // trailer was read, kDamaged (with a message) when it was not.
  EDIParseResult ParseGEIS(CFileStream& stream, int& count);
  EDIParseResult ParsePrivateFile(CFileStream& stream, int& count);

  // The body up to the interchange trailer (groups, transactions, segments, TA1
  // records, group and transaction trailer checks). `count` gets the contained
  // objects the trailer must report: groups, or transactions when they stand in
  // an implicit group, or HL7 messages. `firstTag` is a tag already read ("MSH"
  // of a bare HL7 message) or null. kParsed when a trailer ended the body (or
  // the stream ended bare HL7 messages), kDamaged when it could not be read to its end.
  EDIParseResult ParseBody(CFileStream& stream, int& count, const char* firstTag, const CEDIEnv* alike);
  // One segment tag (room for 6 bytes in `tag`) and the separator that ended
  // it, copied to `sink` when one is given. 1 read; 0 at the end of the stream
  // or after five characters without a separator (`tag` holds what was read).
  // The line-end bytes skipped before the tag are appended to `lineEnds` when one is given.
  int ReadSegmentTag(CFileStream& stream, char* tag, char& separator, CFileStream* sink = nullptr,
                     std::string* lineEnds = nullptr);
  // ReadSegmentTag byte by byte: blanks, NULs and line ends before a tag, a tag across buffers.
  int ReadSegmentTagBytes(CFileStream& stream, char* tag, char& separator, CFileStream* sink,
                          std::string* lineEnds);
  // Interchange trailers: read the rest of the segment into "trailer-count" and
  // "trailer-control"; 1, or CEDISeg::kDataEnded when the data ended inside the trailer.
  int ParseIEA(CFileStream& stream);
  int ParseUNZ(CFileStream& stream);
  int ParseEND(CFileStream& stream);
  // Segments met outside any transaction: 1 when the interchange kept the segment
  // (a service or security segment), else 0 and the caller returns it to the pool.
  int HandleStrayX12Segment(CEDISeg& segment);
  int ReportStraySegment(CEDISeg& segment);

 private:
  friend class CEDIBodyParser;
  // After the trailer (or, when the data ended before it, the last whole segment): notes the line
  // end that follows its terminator in the file (the segment reader may have taken one byte of it)
  // and leaves the stream behind that line end.
  void NoteTrailerLineEnd(CFileStream& stream);
  // Reads the rest of a trailer segment (unless its tag ended at the
  // terminator) and stores two of its elements; 1, or CEDISeg::kDataEnded.
  int ReadTrailer(CFileStream& stream, const char* tag, int countElement, int controlElement);

  // Stores the values of a header segment under its keys.
  void StoreHeaderSegment(CEDISeg& segment, int standard);
  // Moves the messages the segment reader attached to a header segment to the interchange.
  void TakeSegmentMessages(CEDISeg& segment);

  // A digest of the model's bytes (what Write writes from the model, WriteModel), taken as they
  // are written: no copy of them is made.
  std::size_t ModelDigest();
  int WriteModel(CFileStream& stream);
  // The writer behind Write: header, body and trailer.
  int WriteInterchange(CFileStream& stream);
  void DestroyGroups();
  // Standard, delimiter record, line-end state and dictionary of a copy.
  void CopySyntaxFrom(const CEDIEnv& source);
  void ReleaseServiceSegments();
  // Writes the service segments that stood after `groupsBefore` groups.
  void WriteServiceSegments(CFileStream& stream, int groupsBefore) const;
  // Appends E, the id in upper case, and as components the qualifier (in upper case when a
  // return-address key is given; as it is otherwise) and the return address; an empty
  // qualifier before a return address stays an empty component.
  void AppendParty(std::string& text, const char* idKey, const char* qualKey,
                   const char* returnKey) const;
  int InsertNear(std::unique_ptr<CEDIEnv>& other, bool before);

  // What few interchanges hold, out of line: a file of many small interchanges holds none of it.
  struct Rare {
    std::vector<std::unique_ptr<CEDIInterchangeAck>> interchangeAcks;
    std::vector<CEDIServiceSegment> serviceSegments;
    std::string rawBody;
    std::string textBefore;  // GetTextBefore
    std::unique_ptr<CEDIHeaderAsRead> headerAsRead;  // while the interchange holds a Rare
    bool droppedBytes = false;                      // NoteBytesDropped
    std::string bytesAsRead;                        // KeepBytesAsRead
    std::size_t modelDigest = 0;                    // of the model's bytes when they were kept
    // From the model's small objects, as the interchange is: its link is a near one.
    static void* operator new(std::size_t size);
    static void operator delete(void* rare, std::size_t size);
  };
  const Rare* GetRare() const { return m_extra.GetSpare() ? static_cast<const Rare*>(m_extra.Get()) : nullptr; }
  Rare* GetRare() { return m_extra.GetSpare() ? static_cast<Rare*>(m_extra.Get()) : nullptr; }
  Rare& MakeRare();
  // The UNB or STX segment as read, written back with only the changed fields put in.
  const CEDIHeaderAsRead* HeaderAsRead() const;
  void SetHeaderAsRead(std::unique_ptr<CEDIHeaderAsRead> header);
  void DropExtra();

  // Flags in the base's own flags (a file of many small interchanges holds one object for each):
  // the reader's state and what was read, and in bits 4 to 6 the line end read after the trailer.
  static constexpr std::uint8_t kCrLf = 1;          // CR LF terminators: a CR before an LF is skipped
  static constexpr std::uint8_t kNewlineNoted = 2;  // a line end inside a segment was reported
  static constexpr std::uint8_t kHadUNA = 4;
  static constexpr std::uint8_t kRawBody = 8;
  static constexpr int kTrailerEndShift = 4;
  static constexpr std::uint8_t kTrailerEndBits = 0x70;
  static_assert(((kCrLf | kNewlineNoted | kHadUNA | kRawBody | kTrailerEndBits) & kTrailerMissing) == 0,
                "the base keeps its own flag beside these");
  bool HasFlag(std::uint8_t flag) const { return (m_ownFlags & flag) != 0; }
  void SetFlag(std::uint8_t flag, bool on) {
    m_ownFlags = static_cast<std::uint8_t>(on ? m_ownFlags | flag : m_ownFlags & ~flag);
  }
  // The line end read after the trailer (TrailerLineEnd); kLineEndOfRecord: none noted.
  enum TrailerEnd : std::uint8_t { kLineEndOfRecord, kNoLineEnd, kLF, kCRLF, kCR };
  TrailerEnd GetTrailerEnd() const { return static_cast<TrailerEnd>((m_ownFlags & kTrailerEndBits) >> kTrailerEndShift); }
  void SetTrailerEnd(TrailerEnd end) {
    m_ownFlags = static_cast<std::uint8_t>((m_ownFlags & ~kTrailerEndBits) | (end << kTrailerEndShift));
  }

  // The standard's delimiters and the header values it starts with, the one place of each
  // standard's defaults (SetStandard when the standard changes, and the constructor's X12).
  void TakeStandard(int standard);

  // The ISA's fields, ISA01 to ISA15, stored at once (values in the order of the fields); with
  // the repeat support a header read whole sets ("X12RepeatSupport" 1 or 0).
  static constexpr std::size_t kISAFieldCount = 15;
  void SetISAFields(const std::array<std::string_view, kISAFieldCount>& values);
  // A header read whole sets its envelope ("ISA") with them too, and an interchange whose ISA
  // reads as the one before it (`alike`) but for its control number reads that one's array
  // (CEDIParseObject::SetMapPropertiesAlike) in place of building its own.
  void SetISAFields(const std::array<std::string_view, kISAFieldCount>& values, bool repeats, const CEDIEnv* alike);

  // The keys an X12 interchange holds once its ISA is read (a UNB's 21 grow the map once).
  static constexpr std::size_t kHeaderKeys = 19;

  // 128 bytes an interchange (a file of small interchanges holds one for each): the links to the
  // next interchange, to the groups and to its header or rare part are near ones (the model's
  // objects are carved from its regions).
  EDINearLink<CEDIEnv> m_next;
  // Owned: the header as read (an EDIFACT or TRADACOMS interchange), or (the spare bit set) the
  // Rare part, which then holds it; none: neither. Both come from the model's small objects.
  EDINearLinkAndBits<void, std::uint32_t, 31, 2> m_extra;
  CEDIDelimiters m_delimiterRecord;
  EDIOwnedList<CEDIGrp, EDINearLink<CEDIGrp>> m_groups;  // the number of groups is the base's own count
  // Declared last so that it outlives nothing that returns segments to it: the
  // destructor deletes the groups first.
  CEDISegPool m_segPool;
};
