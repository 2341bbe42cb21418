#pragma once
// CEDIEnv: one interchange. This header holds what the delimiter record,
// segment pool and envelope header readers need of it: the embedded delimiter
// record and segment pool, the interchange's own standard, the per-standard
// defaults and the header readers (implemented in edi_headers.cpp). Groups,
// the parse driver, the body parser, trailers, writers and copies are added
// beside these members.

#include <cstdint>

#include "engine/edi_delimiters.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"

class CFileStream;

class CEDIEnv : public CEDIParseObject {
 public:
  // A new interchange in X12 with "date", "time" and "control" from the clock,
  // "test" "P", "ack" "0" and "envelope" "ISA".
  CEDIEnv();
  ~CEDIEnv() override;

  // The interchange answers from a standard of its own (the base field is not used).
  int GetStandard() const override { return m_envStandard; }
  // A different standard writes its delimiter defaults and header properties;
  // the decimal mark becomes '.' in every case.
  void SetStandard(int standard) override;
  void ClearMessages() override;
  int GetErrorCount() const override;
  int GetFlaggedCount() const override;

  CEDIDelimiters& Delimiters() { return m_delimiterRecord; }
  const CEDIDelimiters& Delimiters() const { return m_delimiterRecord; }
  CEDISegPool& SegmentPool() { return m_segPool; }
  bool HadUNA() const { return m_hadUNA != 0; }
  void SetHadUNA(bool had) { m_hadUNA = had ? 1 : 0; }

  // Header readers: each is called after the start tag has been consumed,
  // fills the delimiter record and the header properties, attaches messages to
  // the interchange and answers 1 to go on or 0 to stop.
  int ParseISA(CFileStream& stream);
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

 private:
  // Stores the values of a header segment under its keys.
  void StoreHeaderSegment(CEDISeg& segment, int standard);
  // Moves the messages the segment reader attached to a header segment to the interchange.
  void TakeSegmentMessages(CEDISeg& segment);

  CEDIDelimiters m_delimiterRecord;
  std::int32_t m_hadUNA = 0;
  std::uint8_t m_envStandard = 0;
  CEDISegPool m_segPool;
};
