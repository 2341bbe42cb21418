#pragma once
// The arguments of the dictionary browsing tool, as the segment list's and the tree's View
// Dictionary pass them: the standard's name, the dictionary and the message (set identifier).
#include <string>
#include <vector>

class CEDIParseObject;
class CEDITxn;

namespace tarn {

struct DictionaryToolArgs {
  std::string standard;
  std::string dictionary;
  std::string message;
};

// "ANSI" for X12, "EDIFACT", "HL7", "TRADACOM" for every other standard.
const char* DictionaryToolStandardName(int standard);
// The transaction's dictionary as the tool names it: the dictionary's version name, or for a
// custom dictionary its file without the ".dct" ending; empty without a dictionary.
std::string DictionaryToolVersion(const CEDITxn& txn);
// The transaction's set identifier: its definition's, else its "txn".
std::string DictionaryToolMessage(const CEDITxn& txn);
// A transaction: its standard, dictionary and set identifier.
DictionaryToolArgs DictionaryToolArgsOf(const CEDITxn& txn);
// An interchange, group or transaction of the tree. An interchange or group names its
// standard and "version", or the dictionary of the first transaction of its (first) group when
// there is one (then, for a custom dictionary, that transaction's set identifier as message).
// Null or another object: all three empty.
DictionaryToolArgs DictionaryToolArgsFor(const CEDIParseObject* object);
// The argument text: /S:"ANSI" /D:"4010" /M:"850" (a blank at the end).
std::string DictionaryToolArgumentText(const DictionaryToolArgs& args);
// The arguments as the tool's command line hands them to it, one per switch ("/S:ANSI",
// "/D:4010", "/M:850"): the program is started with this list, never through a shell.
std::vector<std::string> DictionaryToolArgv(const DictionaryToolArgs& args);

}  // namespace tarn
