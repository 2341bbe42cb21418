// The fixed table of the standards that have dictionaries, their version and release
// lists for the combo boxes, and the interchange identifier qualifier table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One row of the standards table. The version and release lists live beside the table
// (they are rebuilt from the data folder) and are read through the row's accessors.
struct CEDIStandardInfo {
  int standard;                // EDIStandard number: 1 X12, 2 EDIFACT, 5 TRADACOMS, 3 HL7
  const char* shortName;       // "ANSI X12"
  const char* organisation;
  const char* fullName;
  char element;                // default delimiters
  char component;
  char terminator;
  char decimal;
  const char* filePrefix;      // "ansi", "un", "tr", "hl7"

  std::vector<std::string> GetEnvelopeVersions() const;
  std::vector<std::string> GetReleases() const;
};

// Capacities of the lists, the terminating slot not counted.
inline constexpr std::size_t kEnvelopeListCapacity = 31;
inline constexpr std::size_t kReleaseListCapacity = 63;
inline constexpr std::size_t kTradacomsReleaseListCapacity = 31;

// The row of a standard id, or null for an id not in the table.
const CEDIStandardInfo* FindStandardInfo(int standard);
// The rows in table order (X12, EDIFACT, TRADACOMS, HL7).
const std::vector<const CEDIStandardInfo*>& AllStandardInfos();
// Short name and file prefix; the empty text for an unknown id.
const char* GetStandardName(int standard);
const char* GetStandardFilePrefix(int standard);

// The qualifier list ("code description" texts) of the first row for the standard
// (and the envelope version when one is given), or null. Standard 0 answers a list holding
// the component banner.
const std::vector<std::string>* GetInterchangeIdQualifiers(int standard, const char* envelopeVersion);
const char* GetComponentBanner();

// Rebuilds the envelope and release lists from the catalogs and the ".dct" files of the
// data folder.
void RefreshStandardVersionLists(const std::string& dataPath);

// Which list of a standard a fill operation replaces.
enum class CEDIVersionList { Envelope, Release };

// Fills a list from a catalog file of the data folder; a file that cannot be opened
// leaves the list as it was. Answers whether the file was read.
bool LoadCatalogFile(int standard, CEDIVersionList list, const std::string& dataPath,
                     std::string_view fileName);
void ListInstalledX12Dictionaries(const std::string& dataPath);
void ListInstalledEdifactDictionaries(const std::string& dataPath);
void ListInstalledTradacomsDictionaries(const std::string& dataPath);
void ListInstalledHL7Dictionaries(const std::string& dataPath);

// Puts the lists back to their built-in contents (start of a test, or a fresh session).
void ResetStandardVersionLists();

// The release text a dictionary file name stands for ("ansi4010.dct" gives "004010",
// "UND97A.DCT" gives "D.97A"); empty when the name is not one of the standard's files.
std::string ReleaseFromDictionaryFileName(int standard, std::string_view fileName);

// Data folder + "/custom".
std::string GetCustomDictionaryFolder(const std::string& dataPath);
