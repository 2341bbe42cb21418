#pragma once
// The dictionary source text (see docs/dictionary-source.md): parsed into a model, compiled into
// a ".dct" image, and printed back from a ".dct" image.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dct {

struct SrcRow {
  char area = '1';
  int level = 0;
  std::string tag;
  char requirement = 'O';
  int maxUse = 1;
  std::string loopId;
  int loopRepeat = 0;
  int link = -1;
  // Segment context of the row (dictionaries with extended tables only).
  std::string ctxFirst, ctxGroup, ctxOther, ctxGroup2;
  // The segment's name at this row (files with row titles only); empty: the segment's own title.
  std::string title;
  int line = 0;
};

struct SrcTxn {
  std::string id, group, title;
  std::vector<SrcRow> rows;
  int line = 0;
};

struct SrcPos {
  std::string element;
  char requirement = 'O';
  int maxRepeat = 1;
  int line = 0;
};

struct SrcSeg {
  std::string tag, title, notes;
  std::vector<SrcPos> positions;
  int line = 0;
};

struct SrcElem {
  std::string id;
  char type = 'A', suffix = 0;
  int minLength = 0, maxLength = 0;
  std::string title;
  std::vector<std::string> codes;
  bool hasContext = false;  // a context usage (dictionaries with extended tables)
  std::string ctxFirst, ctxTxn, ctxOther;
  int ctxPosition = 0;
  // A component usage: the element is component ctxComponent (from 1) of the composite that
  // stands at ctxPosition in that context (0: the element stands at ctxPosition itself).
  int ctxComponent = 0;
  int line = 0;
};

struct SrcComp {
  std::string id, title;
  std::vector<SrcPos> components;  // maxRepeat unused
  int line = 0;
};

struct Source {
  int standardId = 0;             // 1 X12, 2 EDIFACT, 3 HL7, 5 TRADACOMS; 0 when given as a code
  std::uint32_t standardCode = 0;
  std::string version;
  bool versionMarked = false;
  int format = 0;
  std::string description;
  bool hasDescription = false;
  int descriptionLine = 0;
  std::vector<SrcTxn> txns;
  std::vector<SrcSeg> segs;
  std::vector<SrcElem> elems;
  std::vector<SrcComp> comps;

  bool IsHL7() const;
  bool HasExtendedTables() const;
};

// Parses source text; on failure answers false with "file:line: reason" in error.
bool ParseSource(std::string_view text, const std::string& fileName, Source& out, std::string& error);
// Builds the ".dct" image of a source; on failure answers false with "file:line: reason".
bool BuildImage(const Source& src, const std::string& fileName, std::vector<unsigned char>& out,
                std::string& error);
// Reads a ".dct" image back into a source; on failure answers false with the reader's message.
bool ReadSource(const std::string& path, std::vector<unsigned char> image, Source& out, std::string& error);
// Prints a source in the canonical form that ParseSource reads.
std::string PrintSource(const Source& src);
// Data types as the source writes them: AN, ID, DT, TM, N0..N9 or one type letter.
bool TypeFromName(std::string_view name, char& type, char& suffix);
std::string TypeName(char type, char suffix);
// The normalised version name ("004010" -> "4010", "d.96a" -> "D96A", "2.5.1" stays).
std::string NormaliseVersion(int standardId, std::string_view version);

}  // namespace dct
