// The standards dictionaries the program ships, found through the dictionary manager in the
// build's copy of the installed data folder, the way a user's request for a version finds them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/registry_store.h"
#include "dictionary/dct_format.h"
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
    // The guides from stupidedi and the guides before their addenda (their addenda's
    // dictionaries under the older names).
    {1, "005010X279A1", "5010X279A1", "ansi5010x279a1.dct", "271", "ST", "EB", 1, 0, nullptr, nullptr},
    {1, "005010X279", "5010X279", "ansi5010x279.dct", "270", "ST", "EQ", 1, 0, nullptr, nullptr},
    {1, "005010X223A3", "5010X223A3", "ansi5010x223a3.dct", "837", "ST", "CL1", 1, 0, nullptr, nullptr},
    {1, "005010X222", "5010X222", "ansi5010x222.dct", "837", "ST", "CLM", 1, 0, nullptr, nullptr},
    {1, "005010X220", "5010X220", "ansi5010x220.dct", "834", "ST", "INS", 1, 0, nullptr, nullptr},
    {1, "005010X221", "5010X221", "ansi5010x221.dct", "835", "ST", "CLP", 1, 0, nullptr, nullptr},
    {1, "003010", "3010", nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr},  // no base set source
    // No dictionary of its own: the base answers.
    {1, "005010X217", "5010", "ansi5010.dct", "278", "ST", "UM", 1, 0, nullptr, nullptr},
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
  for (const char* v : {"005010x279a1", "005010x279", "005010x223a3", "005010x222", "005010x220", "005010x221"})
    EXPECT_NE(std::find(x12.begin(), x12.end(), v), x12.end()) << v;
  EXPECT_EQ(x12.size(), 45u) << "19 base releases and 26 guide dictionaries";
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
                           "OLD=1+5000000000123+5000000000124++12+10++++KETTLE'OTR=1'MTR=7'";
const std::string kOrderTrailer = "MHD=4+ORDTLR:9'OFT=2'MTR=3'";
// The order StAEDI's tests read, as it is.
const std::string kStaediOrder =
    "STX=ANA:1+5000000000000:SOME STORES LTD+5010000000000:SUPPLIER UK LTD+070315:130233+000007+PASSW+ORDHDR+B'\n"
    "MHD=1+ORDHDR:9'\nTYP=0430+NEW-ORDERS'\nSDT=5010000000000:000030034'\nCDT=5000000000000'\nFIL=1630+1+070315'\n"
    "MTR=6'\nMHD=2+ORDERS:9'\nCLO=5000000000283:89828+EAST SOMEWHERE DEPOT'\nORD=70970::070315'\n"
    "DIN=070321++0000'\nOLD=1+5010210000000++:00893592+12+60++++CRUSTY ROLLS:4 PACK'\nOTR=1'\nMTR=7'\n"
    "MHD=3+ORDTLR:9'\nOFT=1'\nMTR=3'\nEND=3'\n";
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
           "MHD=2+ORDERS:9'CLO=5010000000123'OLD=1+5000000000123+5000000000124++12+10'ORD=981::261213'OTR=1'"
           "MTR=6'" + kOrderTrailer + "END=3'",
       {"E1 G1 T1 #307 ORD - is out of order"}},
      // Mandatory segments inside the detail messages are checked too.
      {"order without its order references",
       kStx + kOrderHeader +
           "MHD=2+ORDERS:9'CLO=5010000000123'DIN=261220'OLD=1+5000000000123+5000000000124++12+10'OTR=1'MTR=6'" +
           kOrderTrailer + "END=3'",
       {"E1 G1 T1 #303 Mandatory segment 'ORD' missing"}},
      // The published files' shapes: StAEDI's order (an empty SACU, the customer's own code in
      // CPRO-2, the description in two lines at OLD-10), EDI.Net's order file (SACU given, the
      // delivery instructions at DIN-4), a delivery file (Lobster's: DLD with its SACU slot, a
      // unit of ordering of three components), an invoice line with its quantity and price in
      // components (IBM's), and narratives with their registered text and four lines.
      {"StAEDI's order", kStaediOrder, {}},
      {"order file of two orders",
       kStx + "MHD=1+ORDHDR:9'TYP=0430+NEW-ORDERS'SDT=5000100001014:7215+XYZ MANUFACTURING PLC+LEEDS'"
              "CDT=5000600003101:68100+ANY SHOP PLC+HEAD OFFICE:72 KING STREET:LONDON EC2'FIL=1+1+940321'MTR=6'"
              "MHD=2+ORDERS:9'CLO=5000600003240::68322'ORD=981::940321'DIN=940328+++RING BEFORE DELIVERY'"
              "OLD=1+5000100481452+5000100074326++12+10++++PRODUCT A'OLD=2+5000100350666+5000100068271++6+10++++PRODUCT B'"
              "OTR=2+20'MTR=8'MHD=3+ORDERS:9'CLO=5000600003282::68347'ORD=982::940321'"
              "OLD=1+5000100769680+5000100769673++6+5++++PRODUCT K'OTR=1+5'MTR=6'MHD=4+ORDTLR:9'OFT=2'MTR=3'END=4'",
       {}},
      {"delivery file",
       kStx + "MHD=1+DELHDR:9'TYP=0600+DELIVERIES'SDT=5000000000000+EXAMPLE VENDOR+ADDRESS1:ADDRESS2:POSTCODE'"
              "CDT=5000128000017+CO-OPERATIVE GROUP LIMITED+1 ANGEL SQUARE:MANCHESTER'FIL=830+1+190911'MTR=6'"
              "MHD=2+DELIVR:9'CLO=5000128910095+NORTH EAST+UNIT 2 DRUM PARK:CHESTER LE STREET'DEL=ASN4500000001:190911'"
              "DNA=1+1:ZZ+ABC:FIRST TEXT:DEF:SECOND TEXT+LINE ONE:LINE TWO:LINE THREE:LINE FOUR'"
              "ORF=1+4500000001::190911'DLD=1+1+5000128000000:70000001+++10+5'"
              "DLD=1+2+5000128000001:70000002:15000128000001+5000128000018++12:4000:KG+5'"
              "DNC=1+2++ABC:LINE TEXT+NARRATIVE'DTR=2'MTR=10'MHD=3+DELTLR:9'DFT=1'MTR=3'END=3'",
       {}},
      {"invoice lines with quantities and prices in components",
       kStx + kInvoiceHeader +
           "MHD=2+INVOIC:9'CLO=5010000000123'IRF=INV001+261213+261213'ODD=1+PO1::261210+DN1:261211'"
           "ILD=1+1+:240100752+++1::M2+51:45900:M+81338:M2+3733400+S+17500+++COOLAG STANDARD ROOFBOARD:75MM X 750MM'"
           "STL=1+S+17500+1'TLR=1+15000'MTR=8'" + kVatTrailer + kInvoiceTrailer + "END=4'",
       {}},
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
         (v5010 ? "^*00501" : std::string(version).rfind("003", 0) == 0 ? "U*00301" : "U*00401") +
         "*000000001*0*P*>~\nGS*" + group +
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

// A transaction set sent in an interchange of the version and group, and the findings it gives.
struct X12Case {
  const char* name;
  const char* version;
  const char* group;
  std::string set;
  std::vector<std::string> errors;
};

void ExpectX12Findings(CEDIDictionaryManager& manager, const std::vector<X12Case>& cases) {
  for (const X12Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShippedFindings(manager, X12Interchange(c.version, c.group, c.set)), c.errors);
  }
}

std::vector<std::string> With(std::vector<std::string> body, std::size_t index, std::string segment) {
  body[index] = std::move(segment);
  return body;
}

// The base sets of 4010 and 5010 check the values of coded elements against the code lists of the
// release; an unknown value gives one finding, on its segment, and a clean set none.
TEST_F(ShippedDictionaryTest, BaseSetsCheckCodeValues) {
  const std::vector<X12Case> cases = {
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
  ExpectX12Findings(*manager_, cases);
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

// The guides users send that come from stupidedi (270 and 271 of X279A1 and X279, the
// institutional 837 of X223A3): a file of the guide's shape validates clean against its own
// dictionary, and a value the guide does not allow at that place (where the base set allows it)
// is found.
TEST_F(ShippedDictionaryTest, GuidesUsersSendValidateAgainstTheirOwnDictionaries) {
  const std::vector<std::string> k270 = {
      "BHT*0022*13*10001234*20261213*1319", "HL*1**20*1", "NM1*PR*2*ABC COMPANY*****PI*842610001",
      "HL*2*1*21*1", "NM1*1P*2*BONE AND JOINT CLINIC*****XX*1234567893", "HL*3*2*22*0",
      "TRN*1*93175-012547*9877281234", "NM1*IL*1*SMITH*ROBERT****MI*11122333301", "DMG*D8*19430519",
      "DTP*291*D8*20261213", "EQ*30"};
  const std::vector<std::string> k271 = {
      "BHT*0022*11*10001234*20261213*1319", "HL*1**20*1", "NM1*PR*2*ABC COMPANY*****PI*842610001",
      "HL*2*1*21*1", "NM1*1P*2*BONE AND JOINT CLINIC*****XX*1234567893", "HL*3*2*22*0",
      "TRN*2*93175-012547*9877281234", "NM1*IL*1*SMITH*ROBERT****MI*11122333301",
      "N3*15197 BROADWAY AVENUE", "N4*KANSAS CITY*MO*64108", "DMG*D8*19430519*M", "DTP*346*D8*20260101",
      "EB*1**30**GOLD 123 PLAN", "EB*C*IND*30***23*500"};
  // A set with the guide's version in ST03 (the guides require it).
  const auto guideSet = [](const char* id, const char* version, const std::vector<std::string>& body) {
    std::string text = std::string("ST*") + id + "*0001*" + version + "~\n";
    for (const std::string& segment : body) text += segment + "~\n";
    return text + "SE*" + std::to_string(body.size() + 2) + "*0001~\n";
  };
  const std::vector<std::string> k837I = {
      "BHT*0019*00*9320869*20261213*1200*CH", "NM1*41*2*BILLING SERVICE*****46*277943081",
      "PER*IC*JANE*TE*5555551234", "NM1*40*2*PAYER NAME*****46*58356", "HL*1**20*1",
      "NM1*85*2*HOSPITAL 14*****XX*9677197024", "N3*1 HEALTH WAY", "N4*CITY*NY*10001", "REF*EI*892178135",
      "HL*2*1*22*0", "SBR*P*18*******CI", "NM1*IL*1*DOE*JOHN****MI*143428946", "NM1*PR*2*INSURER*****PI*32183",
      "CLM*54500440*852.00***11>A>1**A*Y*Y", "DTP*434*RD8*20261201-20261205", "CL1*1*1*01", "HI*ABK>J209",
      "LX*1", "SV2*0450*HC>99213*852.00*UN*1", "DTP*472*D8*20261201"};
  const std::vector<X12Case> cases = {
      {"270 of X279A1", "005010X279A1", "HS", guideSet("270", "005010X279A1", k270), {}},
      {"271 of X279A1", "005010X279A1", "HB", guideSet("271", "005010X279A1", k271), {}},
      {"270 of X279", "005010X279", "HS", guideSet("270", "005010X279", k270), {}},
      {"271 of X279", "005010X279", "HB", guideSet("271", "005010X279", k271), {}},
      {"837I of X223A3", "005010X223A3", "HC", guideSet("837", "005010X223A3", k837I), {}},
      // The subscriber of a 270 is IL: the base set's 98 list allows 'QC', the guide does not.
      {"270 subscriber QC", "005010X279A1", "HS",
       guideSet("270", "005010X279A1", With(k270, 7, "NM1*QC*1*SMITH*ROBERT****MI*11122333301")),
       {"E1 G1 T1 S9 NM1 #407 Invalid code 'QC'"}},
      {"837I billing provider 41", "005010X223A3", "HC",
       guideSet("837", "005010X223A3", With(k837I, 5, "NM1*41*2*HOSPITAL 14*****XX*9677197024")),
       {"E1 G1 T1 S7 NM1 #407 Invalid code '41'"}},
  };
  ExpectX12Findings(*manager_, cases);
}

// Every message of every shipped EDIFACT directory has its title, the name the directory's code
// list 0065 gives it (D93A and D94A as D94B names them; D17B on, which list none, as the last
// directory that does).
TEST_F(ShippedDictionaryTest, EveryEdifactMessageHasItsTitle) {
  int directories = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TARNIX_SHIPPED_DICTIONARY_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("und", 0) != 0 || entry.path().extension() != ".dct") continue;
    std::string version = "D" + name.substr(3, 3);
    for (char& ch : version) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    SCOPED_TRACE(version);
    CEDIDictionary* dict = manager_->GetDictionary(2, version);
    ASSERT_NE(dict, nullptr);
    ++directories;
    std::vector<std::string> ids;
    dict->EnumerateItems('T', [&](std::span<const unsigned char> record) {
      ids.emplace_back(dct::Text(record.data(), 8));
      return 0;
    });
    EXPECT_GT(ids.size(), 50u);
    for (const std::string& id : ids) {
      CEDIDictTxn* txn = dict->GetTransaction(id);
      ASSERT_NE(txn, nullptr) << id;
      EXPECT_STRNE(txn->GetTitle(), "") << id;
      txn->Release();
    }
  }
  EXPECT_EQ(directories, 62);
  struct Case {
    const char* version;
    const char* txn;
    const char* title;
  } cases[] = {
      {"D96A", "ORDERS", "Purchase order message"},
      {"D96A", "APERAK", "Application error and acknowledgement message"},
      {"D96A", "CONTRL", "Syntax and service report message"},
      {"D93A", "ORDERS", "Purchase order message"},
      {"D01B", "INVOIC", "Invoice message"},
      {"D10A", "DESADV", "Despatch advice message"},
      {"D24A", "ORDERS", "Purchase order message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.txn);
    CEDIDictTxn* txn = manager_->GetDictionary(2, c.version)->GetTransaction(c.txn);
    ASSERT_NE(txn, nullptr);
    EXPECT_STREQ(txn->GetTitle(), c.title);
    txn->Release();
  }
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
