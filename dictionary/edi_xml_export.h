#pragma once
// The XML export of a parsed file: Batch, Interchange, FunctionalGroup,
// Document, Loop, RepeatingSegment, Segment, Element and Error elements, in
// single-byte text declared as "iso-8859-1". The engine's only XML writer; it
// builds the text itself.
//
// Every text that goes into the document is escaped, attribute values and
// names included: & < > " become entities; the control characters XML 1.0
// does not allow (bytes 0x01-0x08, 0x0B, 0x0C, 0x0E-0x1F) become the
// character reference of U+E000 plus the byte (0x1D gives "&#xE01D;"), which
// no iso-8859-1 byte can stand for, so a reader maps them back; a carriage
// return becomes "&#13;", and in attribute values tab and line feed become
// "&#9;" and "&#10;", so that a reader sees every byte as it was.

#include <functional>
#include <map>
#include <string>
#include <string_view>

class CEDIFile;
class CEDIParseObject;
class CEDISeg;
class CEDITxn;
class CFileStream;

// The result of CEDIFile::ExportXml, with the values callers of the export have always seen
// (S_OK and E_FAIL).
enum class XmlExportStatus : int { Ok = 0, Failed = static_cast<int>(0x80004005u) };
inline constexpr XmlExportStatus kXmlExportOk = XmlExportStatus::Ok;
inline constexpr XmlExportStatus kXmlExportFailed = XmlExportStatus::Failed;

// A stylesheet reference: without an href no stylesheet line is written; an
// empty type means "text/xsl".
struct CXmlStylesheetRef {
  std::string type;
  std::string href;
};

// Element names chosen by the caller, keyed by the tag and the two-digit
// element number (1-based), for components after the first followed by the
// two-digit component number: N102, SV10102.
using CXmlNameMap = std::map<std::string, std::string, std::less<>>;

// Appends the escaped text (content form, or attribute-value form).
void XmlEscape(std::string_view text, std::string& out, bool attribute = false);
// Appends key="escaped value" and one blank; nothing for an empty value.
void WriteXmlAttribute(std::string_view key, std::string_view value, std::string& out);
// The error blocks of an interchange, group or transaction and of everything
// inside it (lines end in CR LF); empty when there are none.
std::string WriteErrorsXml(const CEDIParseObject& object);
// Receives an export piece by piece (about 64 KB each, in order); answers false when a piece
// could not be taken, which ends the export.
using XmlPieceSink = std::function<bool(std::string_view piece)>;
// The XML export of a file as a document stores it: CEDIFile::WriteXml's text with every LF
// not after a CR written as CR LF (the error blocks' CR LF stay, a line feed of content becomes
// CR LF). Handed to `sink` as it is made, so that it needs no memory of its size; false when
// the sink refused a piece.
bool WriteXmlPieces(const CEDIFile& file, const XmlPieceSink& sink, const CXmlStylesheetRef* stylesheet,
                    const CXmlNameMap* names);
// One Document element with its loops, repeating segments and segments.
void WriteTransactionXml(CFileStream& stream, const CEDITxn& txn, const CXmlNameMap* names);
// One Segment element with its element lines.
void WriteSegmentXml(CFileStream& stream, const CEDISeg& segment, const CXmlNameMap* names);
