#pragma once
// The split engine: every transaction of one interchange written as an interchange of its own
// (split by transaction), or every interchange of a file written to a file of its own (split by
// envelope). File names come from a split pattern: a folder, "/", and a file-name pattern whose
// tokens name the date and time, the interchange's receiver and control number, the
// transaction's control number and a running number. No window code; the Split Envelope dialog
// and the batch job /SPLIT drive it.
//
// Every name built from EDI values stays inside the output folder: the values lose the
// characters a path could use, and a name of dots alone is not taken as a folder. Every file is
// written to a temporary file renamed over its target once it is on disk (in batches that share
// one flush), and a file that cannot be written fails the split; the files written before it
// stay, as do those written before a Cancel.
#include <cstddef>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CEDIEnv;
class CEDIFile;

namespace tarn {

// A split pattern cut at its last "/": the folder with its "/" (empty without one) and the
// file-name pattern after it.
struct SplitPatternParts {
  std::string folder;
  std::string name;
};
SplitPatternParts SplitSplitPattern(std::string_view pattern);

// The default pattern for a document: its folder, then
// "/split{seq}_env={env}_txn={txn}_tp={qual},{id}.edi".
std::string DefaultSplitPattern(const std::string& documentPath);
// The stored pattern ("Settings" "SplitPattern"), else the default for the document.
std::string ReadSplitPattern(const std::string& documentPath);
void WriteSplitPattern(const std::string& pattern);

// The file-name pattern with the time and date tokens, "{qual}", "{id}" and "{env}" replaced
// (in that order) and every < > / : * ? " | of the result turned into "_"; "{txn}" and "{seq}"
// stay. `now` is the local time to use (null: time unknown: second, minute and hour -1, day,
// month and year 0); the first form takes the current local time.
std::string ExpandSplitPattern(std::string_view namePattern, const CEDIEnv& env);
std::string ExpandSplitPattern(std::string_view namePattern, const CEDIEnv& env, const std::tm* now);

// The output file name of one transaction: "{txn}" of the expanded name replaced by the
// transaction's control number (cleaned as the other values are), then "{seq}" by `seq`. A
// name left empty or of dots alone has its dots turned into "_".
std::string SplitFileName(std::string_view expanded, std::string_view txnControl, int seq);
// A name of dots alone (or none) made a plain file name; other names are returned as they are.
std::string SafeSplitName(std::string name);

// The names of a split by transaction of one interchange, one per transaction in group and
// transaction order; `seq` is the running number of the last name before them (it advances).
std::vector<std::string> BuildTransactionNames(const CEDIEnv& env, std::string_view expanded, int& seq);
// The names of a split by envelope, one per interchange of the file; "{seq}" is the
// interchange's number from 1.
std::vector<std::string> BuildEnvelopeNames(const CEDIFile& file, std::string_view namePattern,
                                            const std::tm* now);

// The first path that two of `names` would both be written to in `folder` (the second would
// replace the first), or empty when every name has a path of its own. An empty folder is the
// current one.
std::string FirstRepeatedSplitPath(const std::string& folder, const std::vector<std::string>& names);

// Progress of a split: called before each file with the files written so far and the total;
// answering false cancels the split before that file.
using SplitProgress = std::function<bool(std::size_t done, std::size_t total)>;

enum class SplitResult {
  kDone,
  kWriteFailed,  // a file could not be written (named in the error)
  kCancelled,    // the progress callback stopped it
  kBadNames,     // the names do not match the transactions or interchanges
};

// Control numbers a split by transaction must not hand out: those the file's interchanges and
// groups carry, and those given to the pieces written so far. One object serves every
// interchange of a file, so no two pieces and no piece and source share a number.
struct SplitControlsInUse {
  std::set<long long> interchanges;
  std::set<long long> groups;
};
SplitControlsInUse ControlsOfFile(const CEDIFile& file);

// Writes every transaction of `env` (an interchange of `file`) as an interchange of its own to
// folder + names[k]. Each new interchange keeps the source's syntax, header and group header;
// its interchange and group control numbers are the receiver's next stored ones, else the
// source interchange's (and first group's) number plus 1, plus 2, ...; both zero-filled to the
// source number's width (a fixed-width field such as X12's ISA13 stays valid). A number in
// `inUse` (none given: those of `file`) is passed over for the next one; every number handed
// out joins it. An empty folder is the current folder. `error` (when given) names the file that
// failed.
SplitResult SplitFileByTransaction(const CEDIFile& file, const CEDIEnv& env, const std::string& folder,
                                   const std::vector<std::string>& names, const SplitProgress& progress = {},
                                   std::string* error = nullptr, SplitControlsInUse* inUse = nullptr);
// Writes every interchange of `file` to folder + names[k].
SplitResult SplitFileByEnvelope(const CEDIFile& file, const std::string& folder,
                                const std::vector<std::string>& names, const SplitProgress& progress = {},
                                std::string* error = nullptr);

}  // namespace tarn
