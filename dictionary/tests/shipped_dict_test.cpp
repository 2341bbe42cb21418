// The standards dictionaries the program ships, found through the dictionary manager in the
// build's copy of the installed data folder, the way a user's request for a version finds them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/registry_store.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_titles.h"
#include "dictionary/edi_validate_context.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "dictionary/tests/model_errors.h"
#include "engine/edi_standard_info.h"
#include "tarnix_build_dirs.h"

namespace {

namespace reg = tarn::reg;

class ShippedDictionaryTest : public dictmgr_test::ShippedDictionariesTest {};

struct Lookup {
  int standard;
  const char* request;   // the version as a document names it
  const char* version;   // the version of the dictionary that answers
  const char* file;      // its file in the data folder
  const char* txn;       // a transaction it defines, with its first segment
  const char* firstTag;
  const char* seg;       // a segment, one of its positions, a code and the code's description
                         // (no code for X12: the base elements carry no code lists;
                         // none for TRADACOMS, whose elements carry none but the VAT rate codes)
  int position;
  int component;
  const char* code;
  const char* description;
};

const Lookup kLookups[] = {
    {3, "2.5.1", "2.5.1", "hl7251.dct", "ADT_A01", "MSH", "PID", 8, 0, "F", "Female"},
    {3, "2.3", "2.3", "hl723.dct", "ORU_R01", "MSH", "PID", 8, 0, "M", "Male"},
    {3, "2.7.1", "2.7.1", "hl7271.dct", "ACK", "MSH", "MSA", 1, 0, "AA", ""},
    {3, "2.7", "2.7", "hl727.dct", "ADT_A01", "MSH", "MSA", 1, 0, "AA", ""},
    {3, "2.2", "2.2", "hl722.dct", "ADT_A01", "MSH", "PID", 8, 0, "F", "Female"},
    {3, "2.1", "2.1", "hl721.dct", "ADT_A01", "MSH", "MSA", 1, 0, "AA", ""},
    {2, "D.96A", "D96A", "und96a.dct", "ORDERS", "UNH", "UNS", 1, 0, "S", "Detail/summary section separation"},
    {2, "D96A", "D96A", "und96a.dct", "CONTRL", "UNH", "UCI", 4, 0, "4", ""},
    {2, "D.08A", "D08A", "und08a.dct", "INVOIC", "UNH", "BGM", 1, 0, "380", ""},
    {2, "D.97A", "D97A", "und97a.dct", "DESADV", "UNH", "BGM", 3, 0, "9", ""},
    {2, "D98B", "D98B", "und98b.dct", "ORDRSP", "UNH", "BGM", 3, 0, "29", ""},
    {2, "D.01B", "D01B", "und01b.dct", "IFTMIN", "UNH", "BGM", 3, 0, "9", ""},
    {2, "D03B", "D03B", "und03b.dct", "PRICAT", "UNH", "BGM", 3, 0, "9", ""},
    // D93A and D94A: structures and records only (no code lists in their source).
    {2, "D.93A", "D93A", "und93a.dct", "ORDERS", "UNH", "BGM", 1, 0, nullptr, nullptr},
    {2, "D94A", "D94A", "und94a.dct", "INVOIC", "UNH", "NAD", 1, 0, nullptr, nullptr},
    {2, "D.92B", "D92B", nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr},  // not in the public sources
    {2, "D94B", "D94B", "und94b.dct", "INVOIC", "UNH", "BGM", 3, 0, "9", ""},
    {2, "D.95B", "D95B", "und95b.dct", "ORDERS", "UNH", "BGM", 3, 0, "9", ""},
    {2, "D97B", "D97B", "und97b.dct", "DESADV", "UNH", "BGM", 3, 0, "9", ""},
    {2, "D.00A", "D00A", "und00a.dct", "ORDERS", "UNH", "BGM", 3, 0, "9", ""},
    {2, "D01A", "D01A", "und01a.dct", "INVOIC", "UNH", "BGM", 3, 0, "9", ""},
    {2, "D.24A", "D24A", "und24a.dct", "ORDERS", "UNH", "BGM", 3, 0, "9", ""},
    {1, "004010", "4010", "ansi4010.dct", "997", "ST", "AK1", 1, 0, nullptr, nullptr},
    {1, "005010", "5010", "ansi5010.dct", "999", "ST", "IK3", 1, 0, nullptr, nullptr},
    {1, "004010", "4010", "ansi4010.dct", "850", "ST", "PO1", 1, 0, nullptr, nullptr},
    {1, "004010", "4010", "ansi4010.dct", "810", "ST", "IT1", 1, 0, nullptr, nullptr},
    {1, "005010", "5010", "ansi5010.dct", "856", "ST", "HL", 1, 0, nullptr, nullptr},
    {1, "003040", "3040", "ansi3040.dct", "850", "ST", "BEG", 1, 0, nullptr, nullptr},
    {1, "004030", "4030", "ansi4030.dct", "753", "ST", "N1", 1, 0, nullptr, nullptr},
    {1, "005030", "5030", "ansi5030.dct", "810", "ST", "BIG", 1, 0, nullptr, nullptr},
    {1, "005010X222A1", "5010X222A1", "ansi5010x222a1.dct", "837", "ST", "CLM", 1, 0, nullptr, nullptr},
    {1, "004010X098A1", "4010X098A1", "ansi4010x098a1.dct", "837", "ST", "CLM", 1, 0, nullptr, nullptr},
    {1, "005010X223A2", "5010X223A2", "ansi5010x223a2.dct", "837", "ST", "CL1", 1, 0, nullptr, nullptr},
    {1, "005010X221A1", "5010X221A1", "ansi5010x221a1.dct", "835", "ST", "CLP", 1, 0, nullptr, nullptr},
    {1, "005010X220A1", "5010X220A1", "ansi5010x220a1.dct", "834", "ST", "INS", 1, 0, nullptr, nullptr},
    {5, "9", "1998", "tr1998.dct", "ORDERS", "MHD", "OLD", 1, 0, nullptr, nullptr},
    {5, "1998", "1998", "tr1998.dct", "PRIINF", "MHD", "PRN", 1, 0, nullptr, nullptr},
    {5, "9", "1998", "tr1998.dct", "PRITLR", "MHD", "PRT", 1, 0, nullptr, nullptr},
    // No dictionary of its own (the public source has no 5010 270 guide): the base answers.
    {1, "005010X279A1", "5010", "ansi5010.dct", "835", "ST", "CLP", 1, 0, nullptr, nullptr},
};

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

TEST_F(ShippedDictionaryTest, EachRequestFindsItsDictionary) {
  for (const Lookup& c : kLookups) {
    SCOPED_TRACE(std::string(c.request) + " -> " + (c.file ? c.file : "none"));
    CEDIDictionary* dict = manager_->GetDictionary(c.standard, c.request);
    if (!c.file) {
      EXPECT_EQ(dict, nullptr);
      continue;
    }
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->GetVersion(), c.version);
    EXPECT_EQ(BaseName(dict->GetStoredFileName()), c.file);
    EXPECT_EQ(manager_->GetDictionary(c.standard, c.request), dict) << "loaded once";

    CEDIDictTxn* txn = dict->GetTransaction(c.txn);
    ASSERT_NE(txn, nullptr) << c.txn;
    ASSERT_GT(txn->GetRowCount(), 0);
    EXPECT_STREQ(txn->GetRowTag(0), c.firstTag);
    txn->Release();

    CEDIDictSeg* seg = dict->GetSegment(c.seg);
    ASSERT_NE(seg, nullptr) << c.seg;
    CEDIDictElem* elem = seg->GetElementDef(c.position - 1);
    ASSERT_NE(elem, nullptr) << c.seg << c.position;
    if (!c.code) {
      seg->Release();
      continue;
    }
    std::string description;
    elem->GetCodeDescription(c.code, description, c.component);
    if (*c.description)
      EXPECT_EQ(description, c.description);
    else
      EXPECT_FALSE(description.empty()) << "code " << c.code << " of " << c.seg << c.position;
    seg->Release();
  }
}

// A guide dictionary carries the guide's code values per usage: NM101 of the submitter (loop
// 1000A, the third row of the 837) takes 41 only, while the plain element has no code list.
TEST_F(ShippedDictionaryTest, GuideDictionaryCarriesCodesPerUsage) {
  CEDIDictionary* dict = manager_->GetDictionary(1, "005010X222A1");
  ASSERT_NE(dict, nullptr);
  ASSERT_TRUE(dict->HasExtendedTables());
  CEDIDictTxn* txn = dict->GetTransaction("837");
  ASSERT_NE(txn, nullptr);
  EXPECT_STREQ(txn->GetRowTag(2), "NM1");
  EXPECT_STREQ(txn->GetRowLoopId(2), "1000A");
  txn->Release();
  std::string description;
  CEDIDictElem* usage = dict->GetContextElement("98", "2", 1, "", "837");
  ASSERT_NE(usage, nullptr);
  // The guide's values carry no description, and none stands in for one.
  EXPECT_TRUE(usage->HasCode(0, "41"));
  usage->GetCodeDescription("41", description, 0);
  EXPECT_EQ(description, "");
  EXPECT_FALSE(usage->HasCode(0, "40")) << "40 is the receiver's code, not the submitter's";
  usage->Release();
}

// The release lists offered to the user follow the installed files.
TEST_F(ShippedDictionaryTest, ReleaseListsNameTheShippedVersions) {
  const std::vector<std::string> hl7 = FindStandardInfo(3)->GetReleases();
  for (const char* v : {"2.1", "2.2", "2.3", "2.3.1", "2.4", "2.5", "2.5.1", "2.6", "2.7", "2.7.1"})
    EXPECT_NE(std::find(hl7.begin(), hl7.end(), v), hl7.end()) << v;
  EXPECT_EQ(hl7.size(), 10u);
  const std::vector<std::string> x12 = FindStandardInfo(1)->GetReleases();
  for (const char* v : {"003040", "003050", "003060", "003070", "004010", "004020", "004030", "004040",
                        "004041", "004042", "004050", "004051", "004052", "004060", "005010", "005011",
                        "005012", "005020", "005030", "005010x222a1", "004010x098a1"})
    EXPECT_NE(std::find(x12.begin(), x12.end(), v), x12.end()) << v;
  EXPECT_EQ(x12.size(), 39u) << "19 base releases and 20 guide dictionaries";
  // Every directory of the public sources, D93A to D24A: 62 of the list's 63 places.
  const std::vector<std::string> edifact = FindStandardInfo(2)->GetReleases();
  for (const char* v : {"D.93A", "D.94A", "D.94B", "D.95B", "D.96A", "D.97A", "D.97B", "D.98B", "D.00A", "D.01A", "D.01B", "D.03B",
                        "D.08A", "D.16A", "D.24A"})
    EXPECT_NE(std::find(edifact.begin(), edifact.end(), v), edifact.end()) << v;
  EXPECT_EQ(edifact.size(), 62u);
}

// A TRADACOMS file of messages is one transaction named by its detail message; the shipped
// dictionary's detail transaction describes the whole file: header message, detail messages,
// trailer messages.
std::string ErrorText(const CEDIFile& file) {
  ErrorList errors;
  errors.Collect(file);
  return errors.Text();
}

const std::string kStx = "STX=ANA:1+5000000000000:SUPPLIER+5010000000000:CUSTOMER+261213:103000+REF1'";
const std::string kOrderHeader = "MHD=1+ORDHDR:9'TYP=0430+NEW-ORDERS'SDT=5000000000000+SUPPLIER LTD'"
                                 "CDT=5010000000000+CUSTOMER PLC'FIL=1+1+261213'MTR=6'";
const std::string kOrder = "MHD=2+ORDERS:9'CLO=5010000000123'ORD=981::261213'DIN=261220'"
                           "OLD=1+5000000000123+50000000001234++12+10++++KETTLE'OTR=1'MTR=7'";
const std::string kOrderTrailer = "MHD=4+ORDTLR:9'OFT=2'MTR=3'";
const std::string kInvoiceHeader = "MHD=1+INVFIL:9'TYP=0700+INVOICES'SDT=5000000000000+SUPPLIER LTD'"
                                   "CDT=5010000000000+CUSTOMER PLC'FIL=1+1+261213'MTR=6'";
const std::string kInvoiceBody = "IRF=INV001+261213+261213'ODD=1+PO1::261210+DN1:261211'"
                                 "ILD=1+1+5000000000123++++10+1500+15000+S+17500++++KETTLE'"
                                 "STL=1+S+17500+1'TLR=1+15000'MTR=7'";
const std::string kInvoice = "MHD=2+INVOIC:9'CLO=5010000000123'" + kInvoiceBody;
const std::string kVatTrailer = "MHD=4+VATTLR:9'VRS=1+S+17500'MTR=3'";
const std::string kInvoiceTrailer = "MHD=5+INVTLR:9'TOT=15000'MTR=3'";

// The file of the text, parsed and bound to the shipped dictionaries; `bound` is what binding
// answered (it fails where the structure does).
std::unique_ptr<CEDIFile> ParseAndBind(CEDIDictionaryManager& manager, const std::string& text, int& bound) {
  dictmgr_test::TempFolder folder;
  const std::string path = folder / "file.edi";
  dictmgr_test::WriteText(path, text);
  auto file = std::make_unique<CEDIFile>();
  EXPECT_EQ(file->ParseFile(path), EDIParseResult::kParsed) << ErrorText(*file);
  bound = LoadFileDictionaries(&manager, *file, 0);
  return file;
}

TEST_F(ShippedDictionaryTest, TradacomsFilesValidateAsWholeFiles) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"order file with two orders", kStx + kOrderHeader + kOrder + kOrder + kOrderTrailer + "END=4'", {}},
      {"invoice file with its VAT and file trailers",
       kStx + kInvoiceHeader + kInvoice + kVatTrailer + kInvoiceTrailer + "END=4'", {}},
      {"order file header without its file details",
       kStx + "MHD=1+ORDHDR:9'TYP=0430+NEW-ORDERS'SDT=5000000000000+SUPPLIER LTD'CDT=5010000000000+CUSTOMER PLC'"
              "MTR=5'" + kOrder + kOrderTrailer + "END=3'",
       {"E1 G1 T1 #303 Mandatory segment 'FIL' missing"}},
      {"order line before the order references",
       kStx + kOrderHeader +
           "MHD=2+ORDERS:9'CLO=5010000000123'OLD=1+5000000000123+50000000001234++12+10'ORD=981::261213'OTR=1'"
           "MTR=6'" + kOrderTrailer + "END=3'",
       {"E1 G1 T1 #307 ORD - is out of order"}},
      // Mandatory segments inside the detail messages are checked too.
      {"order without its order references",
       kStx + kOrderHeader +
           "MHD=2+ORDERS:9'CLO=5010000000123'DIN=261220'OLD=1+5000000000123+50000000001234++12+10'OTR=1'MTR=6'" +
           kOrderTrailer + "END=3'",
       {"E1 G1 T1 #303 Mandatory segment 'ORD' missing"}},
      {"second invoice without its customer",
       kStx + kInvoiceHeader + kInvoice + "MHD=3+INVOIC:9'" + kInvoiceBody + kVatTrailer + kInvoiceTrailer + "END=5'",
       {"E1 G1 T1 #303 Mandatory segment 'CLO' missing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int bound = 0;
    std::unique_ptr<CEDIFile> file = ParseAndBind(*manager_, c.text, bound);
    EXPECT_EQ(bound, c.errors.empty() ? 1 : 0);
    for (CEDIEnv* env = file->GetFirstEnvelope(); env; env = env->GetNext()) {
      CEDIRecordingValidateContext sink;
      ValidateInterchange(*env, sink);
    }
    ErrorList errors;
    errors.Collect(*file);
    EXPECT_EQ(errors.Lines(), c.errors);
  }
}

// Every message of a TRADACOMS file opens with MHD; each MHD is bound to the row of its own
// message, the trailer messages' too (they are not taken for one more detail message).
TEST_F(ShippedDictionaryTest, TradacomsMessagesBindToTheirOwnLoops) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> keys;  // the table key of each MHD
  };
  const Case cases[] = {
      {"two invoices, VAT and file trailers",
       kStx + kInvoiceHeader + kInvoice + kInvoice + kVatTrailer + kInvoiceTrailer + "END=5'",
       {"H.MHD", "B.INVOIC.MHD", "B.INVOIC.MHD", "T.VATTLR.MHD", "T.INVTLR.MHD"}},
      {"file trailer straight after the invoice", kStx + kInvoiceHeader + kInvoice + kInvoiceTrailer + "END=3'",
       {"H.MHD", "B.INVOIC.MHD", "T.INVTLR.MHD"}},
      {"order file", kStx + kOrderHeader + kOrder + kOrderTrailer + "END=3'", {"H.MHD", "B.ORDERS.MHD", "T.ORDTLR.MHD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int bound = 0;
    std::unique_ptr<CEDIFile> file = ParseAndBind(*manager_, c.text, bound);
    EXPECT_EQ(bound, 1) << ErrorText(*file);
    std::vector<std::string> keys;
    for (CEDIEnv* env = file->GetFirstEnvelope(); env; env = env->GetNext())
      for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
        for (const CEDITxn* txn = grp->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn))
          for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext())
            if (std::string_view(seg->GetTag()) == "MHD") keys.push_back(seg->GetTableKey());
    EXPECT_EQ(keys, c.keys);
  }
}

// The data folder carries where every dictionary comes from and the licences it is used under.
TEST_F(ShippedDictionaryTest, DataFolderCarriesSourcesAndLicences) {
  const std::filesystem::path data = TARNIX_SHIPPED_DICTIONARY_DIR;
  EXPECT_TRUE(std::filesystem::is_regular_file(data / "SOURCES.txt"));
  for (const char* licence : {"hl7-dictionary-LICENSE.md", "edifact-mapping-LICENSE.txt", "GPL-3.txt", "pyx12-LICENSE.txt"})
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "licences" / licence)) << licence;
}

// ---- X12 base sets: code values, titles, base structures ----------------------------------

std::string X12Interchange(const char* version, const std::string& group, const std::string& sets) {
  const bool v5010 = std::string(version).rfind("005", 0) == 0;
  return std::string("ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*") +
         (v5010 ? "^*00501" : "U*00401") + "*000000001*0*P*>~\nGS*" + group +
         "*SENDERID*RECEIVERID*20261213*1200*1*X*" + version + "~\n" + sets + "GE*1*1~\nIEA*1*000000001~\n";
}

// A transaction set with its ST and SE around the body segments (one per line).
std::string X12Set(const char* id, const std::vector<std::string>& body) {
  std::string text = std::string("ST*") + id + "*0001~\n";
  for (const std::string& segment : body) text += segment + "~\n";
  return text + "SE*" + std::to_string(body.size() + 2) + "*0001~\n";
}

const std::vector<std::string> kOrder850 = {
    "BEG*00*SA*PO4711**20261213", "REF*DP*038", "DTM*002*20261220", "N1*ST*ACME STORE*92*1234",
    "N3*1 MAIN STREET", "N4*SPRINGFIELD*IL*62701", "PO1*1*10*EA*9.99**BP*W-100", "PID*F****WIDGET", "CTT*1"};
const std::vector<std::string> kInvoice810 = {
    "BIG*20261213*INV0815**PO4711", "N1*BT*ACME STORE*92*1234", "IT1*1*10*EA*9.99**BP*W-100", "TDS*9990",
    "CTT*1"};

// Validates the text with the shipped dictionaries of `manager`, coded values looked up as the
// program's default settings have it (`verifyCodes` 1); the lines of every finding.
std::vector<std::string> ShippedFindings(CEDIDictionaryManager& manager, const std::string& text,
                                         int verifyCodes = 1) {
  manager.SetVerifyCodes(verifyCodes);
  int bound = 0;
  std::unique_ptr<CEDIFile> file = ParseAndBind(manager, text, bound);
  for (CEDIEnv* env = file->GetFirstEnvelope(); env; env = env->GetNext()) {
    CEDIRecordingValidateContext sink;
    ValidateInterchange(*env, sink);
  }
  ErrorList errors;
  errors.Collect(*file);
  return errors.Lines();
}

std::vector<std::string> With(std::vector<std::string> body, std::size_t index, std::string segment) {
  body[index] = std::move(segment);
  return body;
}

// The base sets of 4010 and 5010 check the values of coded elements against the code lists of the
// release; an unknown value gives one finding, on its segment, and a clean set none.
TEST_F(ShippedDictionaryTest, BaseSetsCheckCodeValues) {
  struct Case {
    const char* name;
    const char* version;
    const char* group;
    std::string set;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"clean 850 of 5010", "005010", "PO", X12Set("850", kOrder850), {}},
      {"clean 810 of 5010", "005010", "IN", X12Set("810", kInvoice810), {}},
      {"clean 850 of 4010", "004010", "PO", X12Set("850", kOrder850), {}},
      {"clean 810 of 4010", "004010", "IN", X12Set("810", kInvoice810), {}},
      {"850 purpose Q9", "005010", "PO", X12Set("850", With(kOrder850, 0, "BEG*Q9*SA*PO4711**20261213")),
       {"E1 G1 T1 S2 BEG #407 Invalid code 'Q9'"}},
      {"850 party IZ", "005010", "PO", X12Set("850", With(kOrder850, 3, "N1*IZ*ACME STORE*92*1234")),
       {"E1 G1 T1 S5 N1 #407 Invalid code 'IZ'"}},
      {"810 party IZ", "005010", "IN", X12Set("810", With(kInvoice810, 1, "N1*IZ*ACME STORE*92*1234")),
       {"E1 G1 T1 S3 N1 #407 Invalid code 'IZ'"}},
      // 4010 checks its complete lists too.
      {"4010 850 purpose Q9", "004010", "PO", X12Set("850", With(kOrder850, 0, "BEG*Q9*SA*PO4711**20261213")),
       {"E1 G1 T1 S2 BEG #407 Invalid code 'Q9'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShippedFindings(*manager_, X12Interchange(c.version, c.group, c.set)), c.errors);
  }
}

// The code check is the setting of the manager that bound the file: a manager made after it
// (a tool's, a test's) with the other setting changes nothing.
TEST_F(ShippedDictionaryTest, CodeCheckIsTheSettingOfTheBindingManager) {
  const std::string text =
      X12Interchange("005010", "PO", X12Set("850", With(kOrder850, 0, "BEG*Q9*SA*PO4711**20261213")));
  CEDIDictionaryManager later;
  later.SetVerifyCodes(0);
  EXPECT_EQ(ShippedFindings(*manager_, text), std::vector<std::string>{"E1 G1 T1 S2 BEG #407 Invalid code 'Q9'"});
  later.SetVerifyCodes(1);
  EXPECT_EQ(ShippedFindings(*manager_, text, 0), std::vector<std::string>{});
}

// A 5010 820 that is no HIPAA guide's binds to the base set: references and dates where the
// base set puts them (after the payee's N1, in the remittance detail) are not out of order.
TEST_F(ShippedDictionaryTest, Base820IsTheBaseSetNotTheGuide) {
  const std::string set = X12Set(
      "820", {"BPR*C*1500*C*ACH*CCP*01*011000015*DA*123456*1234567890**01*021000021*DA*654321*20261213",
              "TRN*1*REMIT0815", "CUR*PR*USD", "REF*VR*V100", "DTM*097*20261213", "N1*PR*ACME STORE*92*1234",
              "N1*PE*SUPPLIER LTD*92*5678", "REF*TJ*123456789", "ENT*1", "RMR*IV*INV0815**1500",
              "REF*PO*PO4711", "DTM*003*20261201"});
  EXPECT_EQ(ShippedFindings(*manager_, X12Interchange("005010", "RA", set)), std::vector<std::string>{});
  CEDIDictionary* dict = manager_->GetDictionary(1, "005010");
  ASSERT_NE(dict, nullptr);
  CEDIDictTxn* txn = dict->GetTransaction("820");
  ASSERT_NE(txn, nullptr);
  EXPECT_STREQ(txn->GetTitle(), "Payment Order/Remittance Advice");
  txn->Release();
}

// The base dictionaries and TRADACOMS name their transaction sets; the code values carry no
// descriptions; a release whose sources publish no complete list has no code values.
TEST_F(ShippedDictionaryTest, BaseSetsHaveTitlesAndCodeValues) {
  struct Case {
    int standard;
    const char* version;
    const char* txn;
    const char* title;
  };
  const Case titles[] = {
      {1, "004010", "850", "Purchase Order"},     {1, "004010", "810", "Invoice"},
      {1, "004010", "856", "Ship Notice/Manifest"}, {1, "005010", "850", "Purchase Order"},
      {1, "005010", "810", "Invoice"},            {1, "005010", "856", "Ship Notice/Manifest"},
      {1, "004010", "997", "Functional Acknowledgment"}, {1, "003040", "850", "Purchase Order"},
      {5, "9", "ORDERS", "Order File: ORDHDR header, ORDERS messages, ORDTLR"},
  };
  for (const Case& c : titles) {
    SCOPED_TRACE(std::string(c.version) + " " + c.txn);
    CEDIDictionary* dict = manager_->GetDictionary(c.standard, c.version);
    ASSERT_NE(dict, nullptr);
    CEDIDictTxn* txn = dict->GetTransaction(c.txn);
    ASSERT_NE(txn, nullptr);
    EXPECT_STREQ(txn->GetTitle(), c.title);
    txn->Release();
  }
  struct Codes {
    const char* version;
    const char* element;
    const char* code;     // a code of the list (nullptr: the element has no list)
    const char* notCode;  // a value that is none
  };
  const Codes codes[] = {
      {"005010", "353", "00", "Q9"}, {"005010", "98", "ST", "IZ"}, {"004010", "150", "002", "QQQ"},
      {"004010", "353", "00", "99"}, {"004010", "98", "ST", "I0"}, {"003040", "98", nullptr, nullptr},
  };
  for (const Codes& c : codes) {
    SCOPED_TRACE(std::string(c.version) + " " + c.element);
    CEDIDictionary* dict = manager_->GetDictionary(1, c.version);
    ASSERT_NE(dict, nullptr);
    CEDIDictElem* elem = dict->GetElementSet(c.element);
    ASSERT_EQ(elem->GetComponentCount(), 1);
    EXPECT_EQ(elem->HasCodeList(0), c.code != nullptr);
    if (c.code) {
      EXPECT_TRUE(elem->HasCode(0, c.code));
      EXPECT_FALSE(elem->HasCode(0, c.notCode));
      std::string description = "x";
      elem->GetCodeDescription(c.code, description, 0);
      EXPECT_EQ(description, "");
    }
    elem->Release();
  }
  // BIG-01 and BIG-03 are dates (373), not the invoice due date some sources give.
  for (const char* version : {"004010", "005010", "003040"}) {
    SCOPED_TRACE(version);
    CEDIDictionary* dict = manager_->GetDictionary(1, version);
    ASSERT_NE(dict, nullptr);
    CEDIDictSeg* big = dict->GetSegment("BIG");
    ASSERT_NE(big, nullptr);
    for (int position : {0, 2}) {
      ASSERT_NE(big->GetElementDef(position), nullptr);
      EXPECT_EQ(std::string(big->GetElementDef(position)->GetId()), "373");
      EXPECT_STREQ(big->GetElementDef(position)->GetTitle(), "Date");
    }
    big->Release();
  }
}

// The title tables in the data folder give transactions their titles in the tree: the
// document number of an X12 850, 810 and 856 and of a TRADACOMS order.
TEST_F(ShippedDictionaryTest, TitleTablesNameTransactions) {
  struct Case {
    const char* name;
    std::string text;
    std::string title;
  };
  const Case cases[] = {
      {"850", X12Interchange("005010", "PO", X12Set("850", kOrder850)), "PO4711"},
      {"810", X12Interchange("004010", "IN", X12Set("810", kInvoice810)), "INV0815"},
      {"856", X12Interchange("004010", "SH", X12Set("856", {"BSN*00*SHIP0042*20261213*1200", "HL*1**S", "CTT*1"})),
       "SHIP0042"},
      {"TRADACOMS order", kStx + kOrderHeader + kOrder + kOrderTrailer + "END=3'", "981"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int bound = 0;
    std::unique_ptr<CEDIFile> file = ParseAndBind(*manager_, c.text, bound);
    ASSERT_NE(file->GetFirstEnvelope(), nullptr);
    CEDIGrp* grp = file->GetFirstEnvelope()->GetFirstGroup();
    ASSERT_NE(grp, nullptr);
    ASSERT_NE(grp->GetFirstTransaction(), nullptr);
    std::string title, subtype;
    BuildTransactionTitle(manager_.get(), *grp->GetFirstTransaction(), title, subtype, nullptr);
    EXPECT_EQ(title, c.title);
  }
}

}  // namespace
