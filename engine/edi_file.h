#pragma once
// CEDIFile: the root of the object model, one parsed file. It owns any number of
// interchanges of any standard, one after another, and the records of a mailbag
// (IH header, IA acknowledgements, IT trailer) when the file was wrapped in one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/edi_list.h"
#include "engine/edi_parse_object.h"

class CEDIEnv;
class EDIControlSet;
class CEDITxn;
class CFileStream;
struct CXmlStylesheetRef;
enum class XmlExportStatus : int;
namespace tarn {
class IPartnerSession;
}

// One mailbag acknowledgement (IA) record.
struct CEDIMailbagAck {
  std::string control;              // the mailbag's control number
  std::string status;               // "A" accepted, "C" with a code, "R" rejected
  std::vector<std::string> codes;   // reason codes
};

// What writing a whole file came to; every writer of the file answers with it.
enum class EDIWriteResult { kWritten, kFailed };

class CEDIFile : public CEDIParseObject {
 public:
  // An empty file, not a mailbag, with the mailbag header defaults (date and time in UTC).
  CEDIFile();
  ~CEDIFile() override;

  void ClearMessages() override;
  int GetErrorCount() const override;
  int GetFlaggedCount() const override;

  // Interchanges: owned, linked through each interchange's next field.
  CEDIEnv* GetFirstEnvelope() const { return m_envs.First(); }
  CEDIEnv* GetLastEnvelope() const { return m_envs.Last(); }
  int GetEnvelopeCount() const { return m_envCount; }
  // Appends an interchange and makes the file its parent.
  void AddEnvelope(std::unique_ptr<CEDIEnv> env);
  // Unlinks and deletes an interchange; 1, or 0 when it is not in the list.
  int RemoveEnvelope(CEDIEnv* env);
  void DeleteEnvelopes();
  // Takes an interchange after `after`, one of the file's (null: at the front), and makes the
  // file its parent (an interchange inserting another beside itself).
  void InsertEnvelopeAfter(CEDIEnv* after, std::unique_ptr<CEDIEnv> env);

  // The UTF-8 byte-order mark a file may begin with: written back in front of everything.
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

  bool IsMailbag() const { return m_mailbag != 0; }
  void SetMailbag(bool mailbag) { m_mailbag = mailbag ? 1 : 0; }
  // IA records read from the file (and added by AddMailbagAck).
  const std::vector<CEDIMailbagAck>& GetMailbagAcks() const { return m_acksRead; }
  // Records the parse loop makes for the mailbag.
  const std::vector<CEDIMailbagAck>& GetGeneratedMailbagAcks() const { return m_acksGenerated; }
  void AddMailbagAck(std::string_view control, std::string_view status);

  // Parsing: the file at a path (bytes as they are), or a stream with a limit on the
  // number of interchanges (-1: none). kNotRead when nothing was found, the path cannot be opened,
  // or a bare HL7 message's header could not be read; kDamaged for an incomplete or malformed
  // interchange or mailbag record; kBadMailbagDateTime for a mailbag trailer with a bad date or
  // time; kStopped when the stream's progress answer stopped it. The answer is the outcome of the
  // last interchange or mailbag record read.
  // When the parse stops before the end of the data (an interchange that cannot be used, the
  // scan's error limit, a bad mailbag trailer), the bytes from the end of the last interchange or
  // mailbag record read to the end of the data are kept as the unread tail. Bytes between two
  // interchanges that held a start whose header could not be read are kept with the next
  // interchange (CEDIEnv::GetTextBefore), or as the unread tail after the last.
  // kStopped: what was read so far is in the model, unchecked and incomplete, for the caller to
  // drop.
  EDIParseResult ParseFile(const std::string& path);
  EDIParseResult Parse(CFileStream& stream, int maxInterchanges);
  // 0 end of data, 1 interchange start, 2 mailbag record, 3 bare HL7 message; the
  // three-character tag goes to `tag` (room for 4 bytes).
  int ScanForEnvelope(CFileStream& stream, char* tag);
  static void NoteRepeatedControl(CEDIEnv& env, EDIControlSet& controls);
  // Reads and checks one IH, IA or IT record: kParsed, kDamaged (parsing goes on), or
  // kBadMailbagDateTime (the parse stops).
  EDIParseResult ParseMailbagSegment(CFileStream& stream, const char* tag);

  // Writes the whole file: a mailbag's IH and IA records, every interchange, the mailbag's IT
  // with counts from the model, and the unread tail as it was read (in place of the IT when the
  // parse stopped inside the mailbag). kFailed when the stream reported a write error.
  EDIWriteResult Write(CFileStream& stream);
  // Writes the file to a path: replacing it whole (through a temporary file renamed over it,
  // so a failed write leaves the old file), or appended at its end. kFailed on any failure.
  EDIWriteResult WriteFile(const std::string& path, bool append);
  // Writes the file to an open descriptor (not closed). kFailed on any failure.
  EDIWriteResult WriteHandle(int fd);
  // One mailbag acknowledgement record, with all its codes; and every record read.
  void WriteIA(CFileStream& stream, const CEDIMailbagAck& record);
  void WriteIASegments(CFileStream& stream);

  // The transaction named by "interchange/group/transaction" control numbers,
  // optionally followed by "/sender=ID" and "/receiver=ID" parts (prefixes and
  // ids compared without regard to case); null when none matches.
  CEDITxn* FindTransaction(std::string_view path) const;

  // Deep copy of another file's interchanges and properties (replacing this
  // file's interchanges); returns this file.
  CEDIFile* CopyFrom(const CEDIFile& other);

  // Writes the file into `bytes` and reads them back: true when they read as a whole file with
  // no parse error and the same interchanges, groups and transactions under the same control
  // numbers. A file built by the program (an acknowledgement) whose delimiters collide with its
  // values fails here instead of going out as something its own reader takes otherwise.
  // `dropAfterWrite`: the file's interchanges are deleted once written (a caller that needs only
  // the bytes), so the two models are never held at once.
  bool WriteReadingBackTheSame(std::string& bytes, bool dropAfterWrite = false);

  // The bytes the parse could not use (see Parse), written back unchanged; empty when the whole
  // data was read. `offset` is where they began in the data.
  // Whether the parse met the start of an envelope whose header it could not read (an ISA with a
  // field out of place, a UNB cut short), as opposed to a word that only looks like a start
  // ("VISA ", "UNBEKANNT"): such a file holds EDI, even when no interchange could be taken.
  bool HeldDamagedEnvelope() const { return m_damagedEnvelope; }
  const std::string& GetUnreadTail() const { return m_unreadTail; }
  std::int64_t GetUnreadTailOffset() const { return m_unreadTailOffset; }
  // The bytes after the last interchange read, where no other starts (empty HL7 lines after the
  // last message, more line ends after a trailer than its own, a text), written back after it
  // unchanged.
  const std::string& GetTextAtEnd() const { return m_textAtEnd; }

  // The XML export (edi_xml_export.h): the document into a new (or truncated)
  // file with every LF stored as CR LF; kXmlExportOk, or kXmlExportFailed when
  // the file cannot be created or a write fails. Null stylesheet and name map: none.
  XmlExportStatus ExportXml(const std::string& path, const CXmlStylesheetRef* stylesheet,
                const std::map<std::string, std::string, std::less<>>* names) const;
  // The document to an open stream, line ends as written (LF); 0.
  int WriteXml(CFileStream& stream, const CXmlStylesheetRef* stylesheet,
               const std::map<std::string, std::string, std::less<>>* names) const;

 private:
  EDIOwnedList<CEDIEnv> m_envs;
  std::int32_t m_envCount = 0;
  std::int32_t m_mailbag = 0;
  std::uint8_t m_byteOrderMark = 0;
  std::vector<CEDIMailbagAck> m_acksRead;
  std::vector<CEDIMailbagAck> m_acksGenerated;
  std::string m_unreadTail;
  std::int64_t m_unreadTailOffset = 0;
  std::string m_textAtEnd;         // GetTextAtEnd
  bool m_damagedEnvelope = false;  // HeldDamagedEnvelope
  bool m_recordMalformed = false;  // the last mailbag record read was not of its form
  std::uint8_t m_unreadTailInMailbag = 0;

  // Parse-loop helpers (edi_file.cpp).
  void AddScanLineMessage();
  void ReportFalseStart(const CEDIEnv& env, std::int64_t tagOffset);
  void ReportIncompleteEnvelope(const CEDIEnv& env, std::int64_t tagOffset);
  CEDIMailbagAck& AddGeneratedAck(std::string_view status);
  EDIParseResult CheckMailbagTrailer(int position);
  // Keeps the bytes from `from` to the end of the data as the unread tail; the stream ends up at the end.
  void KeepUnreadTail(CFileStream& stream, std::int64_t from, bool inMailbag);
  // Keeps the bytes from `from` to the end of the data as the text at the end; the stream ends up
  // at the end.
  void KeepTextAtEnd(CFileStream& stream, std::int64_t from);
  // Tells where the unread tail begins (the byte where reading stopped), when there is one.
  void ReportReadingStopped();

  // Scanner state of one parse: the text line that is not EDI and where it began.
  std::string m_scanLine;
  std::int64_t m_scanLineStart = 0;
};
