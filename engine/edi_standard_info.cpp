/*
 * Answers questions about four EDI standards: their fixed properties, the envelope versions and
 * releases to offer, and the interchange qualifiers that go with an envelope version. The fixed
 * properties sit in a constant table whose row number also indexes the version lists, which the
 * whole process shares under one mutex. Those lists hold built-in contents from their first use; a
 * refresh then replaces them from catalog files and from releases derived from the dictionary file
 * names in the data folder. Readers get copies of the version lists but pointers into the constant
 * tables, which stay valid for the life of the process.
 */
#include "engine/edi_standard_info.h"

#include "engine/dict_text.h"
#include "engine/edi_standard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

using dict_text::EndsWithNoCase;
using dict_text::StartsWithNoCase;
using dict_text::Upper;

// A row's position, not its standard id, is the index into the initial tables and the arrays of
// VersionLists: TRADACOMS has id 5 but row 2, HL7 has id 3 but row 3. A row added or moved here
// needs the same change in both initial tables; one left out at their end still compiles and gives
// that standard an empty list.
const CEDIStandardInfo kStandards[] = {
    {EDIStandard::X12, "ANSI X12", "American National Standards Institute", "ANSI ASC X12", '\x1D', '\x1F',
     '\x1C', '.', "ansi"},
    {EDIStandard::EDIFACT, "UN/EDIFACT", "United Nations",
     "Electronic Data Interchange for Administration, Commerce and Transport", '+', ':', '\'', '.', "un"},
    {EDIStandard::TRADACOMS, "TRADACOMS", "Article Numbering Association", "TRADACOMS", '+', ':', '\'', '.',
     "tr"},
    {EDIStandard::HL7, "HL7", "American National Standards Institute", "Health Level Seven International",
     '|', '^', '\r', '.', "hl7"},
};
constexpr std::size_t kStandardCount = std::size(kStandards);

// Returns kStandardCount, one past the last row, for an id without a row, such as GEIS or
// PrivateFile. Callers must test for it before they index a table.
std::size_t RowIndex(int standard) {
  for (std::size_t i = 0; i < kStandardCount; ++i)
    if (kStandards[i].standard == standard) return i;
  return kStandardCount;
}

// Built-in list contents, in table order.
const std::vector<std::string> kInitialEnvelopes[kStandardCount] = {
    {"00200", "00201", "00204", "00300", "00301", "00302", "00303", "00304", "00305", "00306",
     "00307", "00400", "00401", "00402", "00403", "00404", "00405", "00406"},
    {"1", "2", "3", "4"},
    {"1"},
    {"2.1", "2.2", "2.3", "2.3.1", "2.4", "2.5", "2.5.1", "2.6", "2.7"},
};
// Entries have the form ReleaseFromDictionaryFileName produces ("004010", "D.97A", "2.3.1"), so a
// release looks the same whether it is built in or found in the data folder.
const std::vector<std::string> kInitialReleases[kStandardCount] = {
    {"002000", "002001", "002002", "002003", "002040", "003010", "003020", "003030", "003040",
     "003050", "003060", "003070", "004010", "004020", "004030", "004040", "004050", "004060"},
    {"D.93A", "D.94A", "D.94B", "D.95A", "D.95B", "D.96A", "D.96B", "D.97A", "D.97B", "D.98A",
     "D.98B", "D.99A", "D.00A", "D.00B", "D.01A", "D.01B", "D.01C", "D.02A"},
    {"1998"},
    {"2.1", "2.2", "2.3", "2.3.1", "2.4", "2.5", "2.5.1", "2.6", "2.7"},
};

// The lists the program offers; rebuilt from the data folder, read by the combo boxes.
struct VersionLists {
  // Guards both arrays for all rows; hold it for any read or change once the object is built.
  std::mutex lock;
  std::vector<std::string> envelopes[kStandardCount];
  std::vector<std::string> releases[kStandardCount];
  VersionLists() { Reset(); }
  // Takes no lock itself: the constructor runs before anyone else can reach the object, and
  // ResetStandardVersionLists already holds the mutex, which is not recursive, so locking here
  // would deadlock.
  void Reset() {
    for (std::size_t i = 0; i < kStandardCount; ++i) {
      envelopes[i] = kInitialEnvelopes[i];
      releases[i] = kInitialReleases[i];
    }
  }
};

// Built on first use, by copying the initial tables. Those are filled during static
// initialization, so a call from another source file's static initializer could come too early and
// copy empty lists.
VersionLists& Lists() {
  static VersionLists lists;
  return lists;
}

// The row must be a valid one, since it indexes kStandards. Envelope lists share one limit; among
// release lists only TRADACOMS has its own.
std::size_t Capacity(std::size_t row, CEDIVersionList which) {
  if (which == CEDIVersionList::Envelope) return kEnvelopeListCapacity;
  return kStandards[row].standard == EDIStandard::TRADACOMS ? kTradacomsReleaseListCapacity
                                                            : kReleaseListCapacity;
}

// Replaces one list; entries beyond the list's capacity are dropped.
void StoreList(int standard, CEDIVersionList which, std::vector<std::string> entries) {
  const std::size_t row = RowIndex(standard);
  if (row == kStandardCount) return;
  // The tail is what goes, so for a scanned folder the files sorting last by name lose their
  // place. This works on the caller's own vector and needs no lock yet.
  if (entries.size() > Capacity(row, which)) entries.resize(Capacity(row, which));
  std::lock_guard<std::mutex> guard(Lists().lock);
  (which == CEDIVersionList::Envelope ? Lists().envelopes : Lists().releases)[row] =
      std::move(entries);
}

// The copy is made while the lock is held, so the caller can go through it at leisure even if a
// refresh replaces the list meanwhile. A standard without a row gives an empty list.
std::vector<std::string> ReadList(int standard, CEDIVersionList which) {
  const std::size_t row = RowIndex(standard);
  if (row == kStandardCount) return {};
  std::lock_guard<std::mutex> guard(Lists().lock);
  return (which == CEDIVersionList::Envelope ? Lists().envelopes : Lists().releases)[row];
}

// Character at i, or 0 past the end, so the name rules below never read out of range.
char At(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

// The cast matters for bytes above 127: where char is signed they would reach isalpha as negative
// values, which is undefined behavior.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// "D97A" style: letter, ".", the next three characters, cut to three when the fourth
// character of the result is ".".
std::string DottedDirectory(std::string_view upper, std::size_t start) {
  std::string out(1, upper[start]);
  out += '.';
  // From "UND97A" with start 2 this gives "D." and then "97A", so "D.97A". A shorter name simply
  // ends the loop early.
  for (std::size_t i = start + 1; i < start + 4 && At(upper, i) != '\0'; ++i) out += upper[i];
  // A name with its own dot after one character would otherwise carry the rest along: "UND9.X"
  // gives "D.9.X" here and is cut to "D.9".
  if (At(out, 3) == '.') out.resize(3);
  return out;
}

// The files of the data folder whose names start with the prefix and end in ".dct",
// ignoring case, sorted by name the way the folder listing of the original platform is.
std::vector<std::string> FindDictionaryFiles(const std::string& dataPath, std::string_view prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms keep the scan from throwing on folder errors. A missing or unreadable
  // folder gives no names; an error midway ends the loop and keeps the names found so far.
  for (std::filesystem::directory_iterator it(dataPath, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!StartsWithNoCase(name, prefix) || !EndsWithNoCase(name, ".dct")) continue;
    // Kept apart from ec, because an error there ends the whole scan, while a single entry whose
    // type can't be read should only be skipped.
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    names.push_back(std::move(name));
  }
  // Folder iteration has no defined order, so the sort decides both the order shown in the list
  // and which entries survive the capacity cut.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  return names;
}

// Stores the result even when it is empty, so a folder with no matching dictionaries empties the
// release list rather than leaving the former one. Names that yield no release are skipped; two
// names that yield the same release both stay.
void ListInstalled(int standard, const std::string& dataPath, std::string_view pattern) {
  std::vector<std::string> entries;
  for (const std::string& name : FindDictionaryFiles(dataPath, pattern)) {
    std::string release = ReleaseFromDictionaryFileName(standard, name);
    if (!release.empty()) entries.push_back(std::move(release));
  }
  StoreList(standard, CEDIVersionList::Release, std::move(entries));
}

// Interchange identifier qualifiers: X12 data element I05.
const char* const kX12Qualifiers[] = {
    "01 Duns (Dun & Bradstreet)",
    "02 SCAC (Standard Carrier Alpha Code)",
    "03 FMC (Federal Maritime Commission)",
    "04 IATA (International Air Transport Association)",
    "08 UCC EDI Communications ID (Comm ID)",
    "09 X.121 (CCITT)",
    "10 Department of Defense (DoD) Activity Address Code",
    "11 DEA (Drug Enforcement Administration)",
    "12 Phone (Telephone Companies)",
    "13 UCS Code (The UCS Code is a Code Used for UCS Transmissions; it includes the Area Code and "
    "Telephone Number of a Modem; it Does Not Include Punctuation, Blanks or Access Code)",
    "14 Duns Plus Suffix",
    "15 Petroleum Accountants Society of Canada Company Code",
    "16 Duns Number With 4-Character Suffix",
    "17 American Bankers Association (ABA) Transit Routing Number (Including Check Digit, 9 Digit)",
    "18 Association of American Railroads (AAR) Standard Distribution Code",
    "19 EDI Council of Australia (EDICA) Communications ID Number (COMM ID)",
    "20 Health Industry Number (HIN)",
    "21 Integrated Postsecondary Education Data System, or (IPEDS)",
    "22 Federal Interagency Commission on Education, or FICE",
    "23 National Center for Education Statistics Common Core of Data 12-Digit Number for Pre-K-Grade "
    "12 Institutes, or NCES",
    "24 The College Board's Admission Testing Program 4-Digit Code of Postsecondary Institutes, or ATP",
    "25 American College Testing Program 4-Digit Code of Postsecondary Institutions, or ACT",
    "26 Statistics of Canada List of Postsecondary Institutions",
    "27 Carrier Identification Number as assigned by Health Care Financing Administration (HCFA)",
    "28 Fiscal Intermediary Identification Number as assigned by Health Care Financing Administration "
    "(HCFA)",
    "29 Medicare Provider and Supplier Identification Number as assigned by Health Care Financing "
    "Administration (HCFA)",
    "30 U.S. Federal Tax Identification Number",
    "31 Jurisdiction Identification Number Plus 4 as assigned by the International Association of "
    "Industrial Accident Boards and Commissions (IAIABC)",
    "32 U.S. Federal Employer Identification Number (FEIN)",
    "33 National Association of Insurance Commissioners Company Code (NAIC)",
    "34 Medicaid Provider and Supplier Identification Number as assigned by individual State Medicaid "
    "Agencies in conjunction with Health Care Financing Administration (HCFA)",
    "35 Statistics Canada Canadian College Student Information System Institution Codes",
    "36 Statistics Canada University Student Information System Institution Codes",
    "37 Society of Property Information Compilers and Analysts",
    "AM Association Mexicana del Codigo de Producto (AMECOP) Communication ID",
    "NR National Retail Merchants Association (NRMA) - Assigned",
    "SN Standard Address Number",
    "ZZ Mutually Defined",
};

// EDIFACT data element 0007.
const char* const kEdifactQualifiers[] = {
    "1 DUNS (Data Universal Numbering System)",
    "4 IATA (International Air Transport Association)",
    "5 INSEE (Institut National de la Statistique et des Etudes Economiques) - SIRET",
    "8 UCC Communications ID (Uniform Code Council Communications Identifier)",
    "9 DUNS (Data Universal Numbering System) with 4 digit suffix",
    "12 Telephone number",
    "14 GS1",
    "18 AIAG (Automotive Industry Action Group)",
    "22 INSEE (Institut National de la Statistique et des Etudes Economiques) - SIREN",
    "30 ISO 6523: Organization identification",
    "31 DIN (Deutsches Institut fuer Normung)",
    "33 BfA (Bundesversicherungsanstalt fuer Angestellte)",
    "34 National Statistical Agency",
    "51 GEIS (General Electric Information Services)",
    "52 INS (IBM Network Services)",
    "54 Bundesverband der Deutschen Baustoffhaendler, Germany",
    "55 Bank identifier code",
    "57 KTNet (Korea Trade Network Services)",
    "58 UPU (Universal Postal Union)",
    "59 ODETTE (Organization for Data Exchange through Tele-Transmission in Europe)",
    "61 SCAC (Standard Carrier Alpha Code)",
    "63 ECA (Electronic Commerce Australia)",
    "65 TELEBOX 400 (Deutsche Bundespost)",
    "80 NHS (National Health Service)",
    "82 Statens Teleforvaltning",
    "84 Athens Chamber of Commerce",
    "85 Swiss Chamber of Commerce",
    "86 US Council for International Business",
    "87 National Federation of Chambers of Commerce and Industry",
    "89 Association of British Chambers of Commerce",
    "90 SITA (Societe Internationale de Telecommunications Aeronautiques)",
    "91 Assigned by seller or seller's agent",
    "92 Assigned by buyer or buyer's agent",
    "ZZZ Mutually defined",
};

// The X12 codes a row offers: the fixed leading codes, the two-digit codes from 10 or 11
// up to `last`, then the letter codes.
std::vector<std::string> X12Codes(int first, int last, std::initializer_list<std::string_view> letters) {
  std::vector<std::string> out;
  for (const char* text : kX12Qualifiers) {
    // Relies on every table text starting with a two-character code.
    const std::string_view code(text, 2);
    const bool fixedLead = code == "01" || code == "02" || code == "03" || code == "04" ||
                           code == "08" || code == "09";
    const bool numeric = std::isdigit(static_cast<unsigned char>(code[0])) != 0;
    const int number = numeric ? std::stoi(std::string(code)) : 0;
    // With first 11 and last 25, the row for "00301" gets the six fixed codes, then 11 to 25, then
    // NR and ZZ: 23 texts in table order. Code 10 falls below the range, 26 above it, and AM and
    // SN are not among the letters asked for.
    const bool inRange = numeric && number >= first && number <= last;
    const bool letter = std::find(letters.begin(), letters.end(), code) != letters.end();
    if (fixedLead || inRange || letter) out.emplace_back(text);
  }
  return out;
}

// One set of qualifier texts and the envelope versions it applies to; a standard may have several
// rows.
struct QualifierRow {
  int standard;
  std::vector<std::string> versions;
  std::vector<std::string> codes;
};

// Built once and never changed afterwards, which is what lets GetInterchangeIdQualifiers hand out
// pointers into it. Row order matters when no version is given, as the first row of the standard
// is then used.
const std::vector<QualifierRow>& QualifierRows() {
  static const std::vector<QualifierRow> rows = {
      {EDIStandard::X12, {"00301", "00302", "00303", "00304"}, X12Codes(11, 25, {"NR", "ZZ"})},
      {EDIStandard::X12, {"00305"}, X12Codes(10, 34, {"NR", "ZZ"})},
      {EDIStandard::X12, {"00306", "00307", "00400"}, X12Codes(10, 36, {"NR", "ZZ"})},
      {EDIStandard::X12,
       {"00401", "00402", "00403", "00404", "00405", "00406"},
       X12Codes(10, 37, {"AM", "NR", "SN", "ZZ"})},
      {EDIStandard::EDIFACT,
       {"1", "2", "3", "4"},
       std::vector<std::string>(std::begin(kEdifactQualifiers), std::end(kEdifactQualifiers))},
  };
  return rows;
}

}  // namespace

// Reads the list current at the time of the call, so a later refresh shows up only in a new call.
std::vector<std::string> CEDIStandardInfo::GetEnvelopeVersions() const {
  return ReadList(standard, CEDIVersionList::Envelope);
}

std::vector<std::string> CEDIStandardInfo::GetReleases() const {
  return ReadList(standard, CEDIVersionList::Release);
}

// Null for an id without a row. Otherwise the pointer leads into the constant table, so it never
// expires and must not be freed.
const CEDIStandardInfo* FindStandardInfo(int standard) {
  const std::size_t row = RowIndex(standard);
  return row == kStandardCount ? nullptr : &kStandards[row];
}

// Pointers in table order, X12, EDIFACT, TRADACOMS, HL7, which differs from the order of the ids.
const std::vector<const CEDIStandardInfo*>& AllStandardInfos() {
  static const std::vector<const CEDIStandardInfo*> rows = [] {
    std::vector<const CEDIStandardInfo*> out;
    for (const CEDIStandardInfo& row : kStandards) out.push_back(&row);
    return out;
  }();
  return rows;
}

// An unknown standard gives an empty text rather than null, so the result can be used without a
// test.
const char* GetStandardName(int standard) {
  const CEDIStandardInfo* info = FindStandardInfo(standard);
  return info ? info->shortName : "";
}

const char* GetStandardFilePrefix(int standard) {
  const CEDIStandardInfo* info = FindStandardInfo(standard);
  return info ? info->filePrefix : "";
}

const char* GetComponentBanner() { return "Dravo version 2.2 with VLE,TRADACOMS"; }

const std::vector<std::string>* GetInterchangeIdQualifiers(int standard, const char* envelopeVersion) {
  static const std::vector<std::string> kBanner = {GetComponentBanner()};
  // Id 0 belongs to no standard; it gets a list whose single entry is the component banner.
  if (standard == 0) return &kBanner;
  for (const QualifierRow& row : QualifierRows()) {
    if (row.standard != standard) continue;
    // A null version skips this test and takes the first row of the standard: for X12 that is the
    // one for "00301" to "00304". A version that no row names, such as "00200", falls through to
    // null.
    if (envelopeVersion &&
        std::find(row.versions.begin(), row.versions.end(), envelopeVersion) == row.versions.end())
      continue;
    return &row.codes;
  }
  // Also reached for TRADACOMS and HL7, which have no qualifier rows, so callers must handle null.
  return nullptr;
}

// Reads one entry per line and replaces the whole list with them. A file that can't be opened
// returns false and leaves the list as it was; one that opens but holds no entries empties it and
// still returns true.
bool LoadCatalogFile(int standard, CEDIVersionList list, const std::string& dataPath,
                     std::string_view fileName) {
  std::ifstream in(std::filesystem::path(dataPath) / std::string(fileName), std::ios::binary);
  if (!in) return false;
  std::vector<std::string> entries;
  std::string line;
  while (std::getline(in, line)) {
    // Only the line end goes; a last line without one keeps all its characters.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 254) line.resize(254);
    // Blank lines and lines whose very first character is '#' are not entries; a '#' after a space
    // is kept as text.
    if (line.empty() || line[0] == '#') continue;
    entries.push_back(line);
  }
  StoreList(standard, list, std::move(entries));
  return true;
}

// Expects a name already matched to the standard's prefix: the leading characters are skipped by
// count, not checked. An empty result means the name holds no release, and ListInstalled then
// leaves the file out.
std::string ReleaseFromDictionaryFileName(int standard, std::string_view fileName) {
  // The rules read characters of the name; the ".dct" ending never becomes part of a release.
  const std::string upper = Upper(EndsWithNoCase(fileName, ".dct")
                                      ? fileName.substr(0, fileName.size() - 4)
                                      : fileName);
  std::string out;
  switch (standard) {
    case EDIStandard::X12:
    case EDIStandard::TRADACOMS: {
      // The length of the prefix, "ansi" or "tr".
      const std::size_t skip = standard == EDIStandard::X12 ? 4 : 2;
      if (fileName.size() <= skip) return {};
      std::string_view rest = fileName.substr(skip);
      // Cuts at the first dot, so "ansi4010.dct" leaves "4010", and "ansi.dct" leaves nothing and
      // is refused below. This branch works on the name as given, so letters keep their case,
      // unlike in the EDIFACT and HL7 branches.
      rest = rest.substr(0, rest.find('.'));
      if (rest.empty()) return {};
      // X12 file names lack the two leading zeros of the release: "4010" becomes "004010".
      // TRADACOMS takes the rest unchanged, "tr1998.dct" giving "1998".
      return standard == EDIStandard::X12 ? "00" + std::string(rest) : std::string(rest);
    }
    case EDIStandard::EDIFACT:
      // A letter after "un" marks a directory name, "und97a.dct" giving "D.97A"; otherwise three
      // characters are needed, and "un901.dct" gives "90.1".
      if (IsLetter(At(upper, 2))) return DottedDirectory(upper, 2);
      if (At(upper, 2) == '\0' || At(upper, 3) == '\0' || At(upper, 4) == '\0') return {};
      out = {upper[2], upper[3], '.', upper[4]};
      return out;
    case EDIStandard::HL7:
      if (IsLetter(At(upper, 2))) return DottedDirectory(upper, 2);
      // Index 2 is the '7' of "hl7", so the version digits start at 3. "hl7.dct" has none and is
      // refused.
      if (At(upper, 3) == '\0' || At(upper, 4) == '\0') return {};
      out = {upper[3], '.', upper[4]};
      // The third digit is optional: "hl724.dct" gives "2.4", "hl7231.dct" gives "2.3.1".
      if (At(upper, 5) != '.' && At(upper, 5) != '\0') {
        out += '.';
        out += upper[5];
      }
      return out;
    default:
      return {};
  }
}

void ListInstalledX12Dictionaries(const std::string& dataPath) {
  ListInstalled(EDIStandard::X12, dataPath, "ansi");
}
void ListInstalledEdifactDictionaries(const std::string& dataPath) {
  ListInstalled(EDIStandard::EDIFACT, dataPath, "un");
}
void ListInstalledTradacomsDictionaries(const std::string& dataPath) {
  ListInstalled(EDIStandard::TRADACOMS, dataPath, "tr");
}
// Searches with "hl", shorter than the "hl7" prefix in kStandards, so names with another character
// in third place are found too.
void ListInstalledHL7Dictionaries(const std::string& dataPath) {
  ListInstalled(EDIStandard::HL7, dataPath, "hl");
}

// Only X12 and EDIFACT have envelope catalogs; the envelope lists of TRADACOMS and HL7 are not
// touched. The catalog results are ignored on purpose of the fallback: a missing file keeps the
// current list. Each list is replaced under its own lock, so a reader in between can see some
// lists new and others old.
void RefreshStandardVersionLists(const std::string& dataPath) {
  LoadCatalogFile(EDIStandard::X12, CEDIVersionList::Envelope, dataPath, "ansi_i.cat");
  ListInstalledX12Dictionaries(dataPath);
  LoadCatalogFile(EDIStandard::EDIFACT, CEDIVersionList::Envelope, dataPath, "un_i.cat");
  ListInstalledEdifactDictionaries(dataPath);
  ListInstalledTradacomsDictionaries(dataPath);
  ListInstalledHL7Dictionaries(dataPath);
}

// Brings back the built-in contents of all lists under one lock, so no reader sees a partly reset
// set.
void ResetStandardVersionLists() {
  std::lock_guard<std::mutex> guard(Lists().lock);
  Lists().Reset();
}

// Only builds the path; it neither checks that the folder exists nor creates it.
std::string GetCustomDictionaryFolder(const std::string& dataPath) {
  return (std::filesystem::path(dataPath) / "custom").string();
}
