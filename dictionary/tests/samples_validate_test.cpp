// The real-world samples (folder from TARNIX_SAMPLES_DIR, default ../shared/samples; skipped
// when absent) validated against the shipped standards dictionaries, bound through the
// dictionary manager the way the program binds them. Every sample whose standard and version a
// shipped dictionary answers is listed with the number of errors a careful reader expects of it;
// a sample that binds a dictionary but is not listed fails, so a new sample is looked at too.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/registry_store.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_structure_validator.h"
#include "dictionary/edi_validate_context.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "dictionary/tests/model_errors.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard_info.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tarnix_build_dirs.h"

namespace fs = std::filesystem;

namespace {

namespace reg = tarn::reg;

fs::path SamplesDir() { return samples::Dir(); }

// The files MANIFEST.tsv lists, in its order.
std::vector<std::string> ManifestFiles(const fs::path& dir) {
  std::vector<std::string> files;
  std::ifstream in(dir / "MANIFEST.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    const std::string name = line.substr(0, line.find('\t'));
    if (!name.empty()) files.push_back(name);
  }
  return files;
}

// A sample and the errors its validation gives, with why.
struct Expected {
  const char* file;
  int errors;
  const char* why;
};

const std::vector<Expected> kExpected = {
    // X12
    {"x12/edifabric__Hipaa_837P_00401.txt", 2,
     "the 4010 guide's header REF (transmission type, REF*87) is missing, and ST03 is sent though "
     "4010 has no ST03"},
    {"x12/edinet__204-MGCTLYST-SAMPLE.EDI", 1, "SE01 says 41, there are 38"},
    {"x12/imsweb__x12_multiple_gs.txt", 52,
     "IEA01 1 for 3 groups, SE01 25 for 34 in each of 3 claims, and 4 HI values each (BK and its "
     "code sent as two elements, so the code stands in the qualifier: too long, and not one of the "
     "qualifier codes ABF or BF) plus the code each of the 8 split HI elements lacks (a mandatory "
     "component)"},
    {"x12/imsweb__x12_multiple_isa.txt", 34,
     "per interchange: SE01 25 for 34, the 4 split HI values (too long and no qualifier code) and "
     "the code each of the 8 split HI elements lacks"},
    {"x12/imsweb__x270.txt", 3, "ISA13/IEA02, SE01 and SE02 disagree"},
    {"x12/pyx12__834_lui_id_5010.999.txt", 0, "well-formed"},
    {"x12/pyx12__835_mult_loops.txt", 0, "well-formed"},
    {"x12/pyx12__example834_5010.txt", 2,
     "INS06-1 'C   ' with trailing blanks in a one-character code: too long, and not the code C"},
    {"x12/pyx12__multiple_st_loops.txt", 0, "well-formed"},
    {"x12/staedi__optionalInterchangeServices.edi", 0,
     "well-formed (ISB and ISE interchange service segments stay with the interchange)"},
    {"x12/staedi__sample275_with_HL7_valid_BIN01.edi", 0,
     "well-formed (the 5010 base's 275: BIN02 is binary data, so the ':' of its XML are not components)"},
    {"x12/nodex12__856.edi", 0, "well-formed 856 with an HL hierarchy (base 4060 dictionary)"},
    {"x12/staedi__sample837-HL-nested.edi", 4, "two bare HL segments: HL01 and HL03 missing in each"},
    {"x12/staedi__sample837-original.edi", 0,
     "well-formed (GS08 005010X222, checked against the X222A1 guide shipped under that name)"},
    {"x12/staedi__simple997-multiple-interchanges.edi", 0, "well-formed"},
    {"x12/staedi__simple999.edi", 0, "well-formed"},
    // EDIFACT
    {"edifact/edinet__edifact.01.edi", 2, "UNZ02 differs from UNB05, and UNT01 says 158 for 31"},
    {"edifact/edinet__edifact.Issue188.edi", 18,
     "UNZ01, four UNT01 and two UNT02 wrong; the messages are cut down to UNH/UNT around one "
     "segment, so BGM (and UNS) are missing, and so are the mandatory NAD and MOA groups; the "
     "fourth message repeats the control number 44"},
    {"edifact/edireader__ORDERS-D01B-UNOC.edi", 0,
     "well-formed EANCOM order: the public source gives C502 (MEA, CCI) as 6313 6321 from D00A on; "
     "D01B lists codes for 6155 and holds neither 6155 nor 6154 anywhere, so C502 is completed to "
     "its four components from D99A (und01b.report), and the 12 MEA02 and 1 CCI02 that send four "
     "are valid. C829 (LIN04) is completed to 5495 1082 in the same way"},
    {"edifact/edireader__ORDERS-D01B-UNOD.edi", 0, "the same interchange in ISO 8859-2"},
    {"edifact/edifabric__Edifact_INVOIC_D00A_BOM.txt", 0, "well-formed INVOIC D00A with a UTF-8 BOM"},
    {"edifact/edifabric__Edifact_INVOIC_D00A_DefaultUNA.txt", 0, "well-formed"},
    {"edifact/edifabric__Edifact_INVOIC_D00A_EscapedEscape.txt", 1,
     "FTX01 'AAI?\?' is 'AAI?' released: four characters where 4451 is an..3"},
    {"edifact/edifabric__Edifact_INVOIC_D00A_NonDefaultSeparators.txt", 0, "well-formed"},
    {"edifact/edifabric__Edifact_INVOIC_D00A_RepeatingSegment.txt", 0, "well-formed"},
    {"edifact/edinet__edifact.D95B.CUSCAR.EDI", 1, "UNT01 53 for 52"},
    {"edifact/edinet__edifact.Issue149.SegmentGroups.edi", 1, "UNT01 91 for 9 (the message is cut down)"},
    {"edifact/edinet__edifact.Paiement.Issue139.EDI", 2,
     "UNT01 100 for 10 (the message is cut down, without its mandatory SEQ group)"},
    {"edifact/phpedifact__D95BCOARRI.edi", 0, "well-formed COARRI D95B"},
    {"edifact/phpedifact__example_multiline.edi", 9,
     "UNB date 999818 and time 999 are not a date and a time; a line break inside FTX ends the "
     "segment early (a damaged segment, then line feeds taken as terminators), so UNT01 10 is for 7 "
     "and UNT02 reads \"0001'\"; the UNZ is no trailer then, and the interchange, ended by the data, "
     "is kept with its missing trailer reported (its findings stay on it: the file says that it is "
     "incomplete and at which byte reading stopped, the rest kept as read)"},
    {"edifact/medici__invtax.edi", 0,
     "well-formed (C082 and C509 of the public D97A source completed from D96A, D98B and D01B)"},
    {"edifact/medici__pricat.edi", 0, "well-formed"},
    {"edifact/pydifact__aperak_rejected.edi", 1, "UNT01 8 for 7"},
    {"edifact/smooks__INVOIC_D.03B_Interchange_with_UNA.txt", 1, "UNT01 36 for 35"},
    {"edifact/staedi__orders-with-group.edi", 2, "UNT01 21 for 18; message version D96B is not shipped"},
    // HL7
    {"hl7/hapi__adt_a03.txt", 0, "well-formed"},
    {"hl7/hapi__cv.04_001_chem.hl7", 3,
     "a 2.3.1 ERP^Z99^ERP_R09 (MSH MSA [ERR] QAK ERQ [DSC]): MSH-10 is 36 characters, its ST "
     "is at most 20; PID and NTE are no part of that structure (306 each); ZNT is a Z segment; "
     "the empty last fields of QAK and ERQ are no fields (HL7: an empty field is not present)"},
    // TRADACOMS
    {"tradacoms/edinet__tradacoms.order9.edi", 0, "well-formed order file"},
    // Odd
    {"odd/edinet__x12.214.edi", 4,
     "the line break inside the ISA; and N1, N3, N4 before LX: from 4020 on the 214's heading holds "
     "ST, B10 and MS3 only, its N1 loop (at most 5) moved inside the LX loop (the 4010 214 had it "
     "in the heading), so these 4010-style parties do not belong in a 4030 214"},
    {"odd/hapi__messages.txt", 44,
     "18 HL7 2.1 to 2.4 messages of 1993-94 with comment lines between them: the comments are "
     "not EDI, NK1 and GT1 stand outside their definition's order, GT1-1 is empty, and several "
     "messages send components in fields that their version defines as simple; the ORU's three "
     "order groups each begin with their OBR (ORC is optional), and its MSA is no part of an ORU; "
     "the third message repeats the second's control id; the ORU's MSH-7 has 16 digits "
     "(1994050216163360) and its OBR, run on into the next line, has ' OBX' where a time stamp goes"},
    {"odd/staedi__ts210_80char.edi", 1,
     "the interchange is wrapped at 80 columns: the line ends inside the ISA are reported, the "
     "segments read whole"},
    // Damaged on purpose
    {"bad/imsweb__x12_segments_out_of_order.txt", 19,
     "SE01 wrong and two segments out of place: the REF of 2010AA before its N4, and the N4 of "
     "2010AB before its N3 (the walk keeps its place: every other segment is placed); the split HI "
     "values (too long and no qualifier code) and the code each of the 8 split HI elements lacks"},
    {"bad/edifabric__Edifact_INVOIC_D00A_BadSegment.txt", 2, "BGM misspelt BGL: unknown, and BGM missing"},
    {"bad/edifabric__Edifact_INVOIC_D00A_MultipleInvalidInterchanges.txt", 3,
     "a LIN outside any message, UNZ01 1 for 2 messages, and the second message repeats the "
     "first's control number"},
    // HL7 2.2 messages damaged by a fuzzer: the findings follow the damage (spliced segments,
    // cut fields).
    {"bad/nhapi__id_000087,sig_02,src_000967+001832,op_splice,rep_2", 11, "fuzzer damage (MSH-7 '0')"},
    {"bad/nhapi__id_000092,sig_02,src_001582+001861,op_splice,rep_16", 18, "fuzzer damage (MSH-7 '0')"},
    {"bad/nhapi__id_000119,sig_02,src_001911,op_havoc,rep_64", 10, "fuzzer damage (MSH-7 '0')"},
    {"bad/nhapi__id_000146,sig_02,src_000682+002159,op_splice,rep_4", 8,
     "fuzzer damage: an unknown segment and five MSH findings (MSH-7 '0' among them); nothing but the MSH is left of the "
     "ADT^A60, so its mandatory EVN and PID are missing at the message end"},
    {"bad/nhapi__id_000172,sig_02,src_001146+002011,op_splice,rep_16", 8,
     "fuzzer damage: an unknown segment, an ORC outside ADT^A20 and four MSH findings (MSH-7 '0' "
     "among them); the "
     "message's mandatory EVN and NPU are missing at its end"},
    {"bad/nhapi__id_000176,sig_02,src_002656+002699,op_splice,rep_32", 10, "fuzzer damage"},
    {"bad/nhapi__id_000205,sig_02,src_001449,op_havoc,rep_2", 0,
     "what is left after the damage is a well-formed message"},
    {"bad/nhapi__id_000125,sig_02,src_004230+004691,op_splice,rep_16", 5,
     "a header without its message type (MSH-9), time (MSH-7), control id (MSH-10) and processing id "
     "(MSH-11), whose encoding characters are four '0's (MSH-2 read as components)"},
    {"bad/smooks__bad-paxlst.txt", 2, "the extra RFF and UNT01 16 for 17"},
    {"bad/staedi__invalid997.edi", 3, "AK101 too long, AK402 too long and not numeric"},
    {"bad/staedi__invalid997_min.edi", 4, "GS04 date, GS05 time, GE02, AK101 too long"},
    {"bad/staedi__invalid999.edi", 8,
     "SE01, IK5 before AK2's end (and a second one), extra AK2 elements, bad codes and CTX; the "
     "second CTX of the IK3 loop is a usage of its own"},
    // Large
    {"big/edifabric__Hipaa_837P_00501_LF.txt", 2160,
     "placeholder values 'D_<element>_<name>' in every element and component: codes, dates and "
     "lengths fail; each segment is reported in the usage its qualifiers name (no segment is left "
     "unplaced, so the elements of every segment are checked): the CRCs whose CRC01 names their "
     "usage (07, 09, E1-E3) there, with its condition codes, no CRC or HI beyond its maximum use"},
    {"big/imsweb__x12_many_claims.txt", 6561,
     "SE01 25 for 11486, and 4 split HI values in each of 410 claims (too long and no qualifier "
     "code), with the code each of their 8 split HI elements lacks"},
};

class SamplesValidateTest : public dictmgr_test::ShippedDictionariesTest {};

// Binds the dictionaries of every interchange; true when at least one group found one.
bool BindShippedDictionaries(CEDIDictionaryManager& manager, CEDIFile& file) {
  LoadFileDictionaries(&manager, file, 0);
  bool bound = false;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      if (grp->GetDictionary()) bound = true;
  return bound;
}

TEST_F(SamplesValidateTest, EachSampleGivesTheErrorsItShould) {
  const fs::path dir = SamplesDir();
  if (!fs::is_directory(dir)) GTEST_FAIL() << "no samples folder " << dir;
  std::map<std::string, const Expected*> table;
  for (const Expected& e : kExpected) table[e.file] = &e;

  int validated = 0;
  for (const std::string& name : ManifestFiles(dir)) {
    SCOPED_TRACE(name);
    CEDIFile file;
    file.ParseFile((dir / name).string());
    const bool bound = BindShippedDictionaries(*manager_, file);
    auto row = table.find(name);
    if (!bound) {
      EXPECT_EQ(row, table.end()) << "listed, but no shipped dictionary answers it";
      continue;
    }
    for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
      CEDIRecordingValidateContext sink;
      ValidateInterchange(*env, sink);
    }
    ErrorList errors;
    errors.Collect(file);
    ++validated;
    if (row == table.end()) {
      ADD_FAILURE() << "a shipped dictionary answers it but it has no row: " << errors.Count() << " errors\n"
                    << errors.Text();
      continue;
    }
    EXPECT_EQ(errors.Count(), row->second->errors) << row->second->why << "\n" << errors.Text();
    table.erase(row);
  }
  for (const auto& [file, row] : table) ADD_FAILURE() << "listed but not in the samples folder: " << file;
  EXPECT_GT(validated, 0);
}

// Opening a file binds it, and binding walks every transaction; validation after it tells the
// sink a clean walk it remembers instead of walking again. Every sample validated that way
// shows its sink and its model exactly what it shows them when every walk runs.
TEST_F(SamplesValidateTest, RememberedWalksTellWhatFullWalksTell) {
  const fs::path dir = SamplesDir();
  if (!fs::is_directory(dir)) GTEST_FAIL() << "no samples folder " << dir;
  int remembered = 0, compared = 0;
  for (const std::string& name : ManifestFiles(dir)) {
    SCOPED_TRACE(name);
    CEDIFile told, walked;
    told.ParseFile((dir / name).string());
    walked.ParseFile((dir / name).string());
    if (!BindShippedDictionaries(*manager_, told) || !BindShippedDictionaries(*manager_, walked)) continue;
    remembered += ForgetStructureMemos(walked);
    EXPECT_EQ(ValidationTranscript(told), ValidationTranscript(walked));
    ++compared;
  }
  EXPECT_GT(compared, 0);
  EXPECT_GT(remembered, 0);  // some walks were answered from their memo
}

// The walks remember the answers of their look-ahead probes and answer the same question from
// them later (in the same walk, a later one, another file's). Every sample opened and validated
// with them and without (every walk run, the binding's and validation's) shows its sink, its rows
// and its model the same.
TEST_F(SamplesValidateTest, RememberedProbesAnswerWhatProbingAgainAnswers) {
  const fs::path dir = SamplesDir();
  if (!fs::is_directory(dir)) GTEST_FAIL() << "no samples folder " << dir;
  const std::uint64_t answeredBefore = EDIRememberedLookAheadProbes();
  int compared = 0;
  for (const std::string& name : ManifestFiles(dir)) {
    SCOPED_TRACE(name);
    CEDIFile remembered, probed;
    remembered.ParseFile((dir / name).string());
    const bool bound = BindShippedDictionaries(*manager_, remembered);
    ForgetStructureMemos(remembered);
    const std::string text = ValidationTranscript(remembered);
    const bool was = EDIRememberLookAheadProbes(false);
    probed.ParseFile((dir / name).string());
    BindShippedDictionaries(*manager_, probed);
    ForgetStructureMemos(probed);
    const std::string expected = ValidationTranscript(probed);
    EDIRememberLookAheadProbes(was);
    EXPECT_EQ(text, expected);
    if (bound) ++compared;
  }
  EXPECT_GT(compared, 0);
  EXPECT_GT(EDIRememberedLookAheadProbes(), answeredBefore);  // the walks did answer from them
}

// Binding a group's transactions one at a time (the window's steps, OpenGroupDictionary and
// BindGroupTransaction) as LoadInterchangeDictionaries does it: a group that fails does not
// keep the groups after it from being bound.
void BindStepByStep(CEDIDictionaryManager* manager, CEDIFile& file) {
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
      CEDIDictionary* dictionary = OpenGroupDictionary(manager, *grp);
      if (!dictionary) continue;
      for (CEDITxn* txn : grp->Transactions()) BindGroupTransaction(manager, dictionary, *txn, 0);
    }
  }
}

// Every transaction's and segment's definition (by address: the manager's dictionaries are the
// same objects for both files) and row.
std::string Bindings(CEDIFile& file) {
  std::string out;
  char line[64];
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      for (CEDITxn* txn : grp->Transactions()) {
        std::snprintf(line, sizeof line, "T %p\n", static_cast<const void*>(DefinitionOf(*txn)));
        out += line;
        for (CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) {
          std::snprintf(line, sizeof line, "%s %p %d\n", seg->GetTag(), static_cast<const void*>(DefinitionOf(*seg)),
                        seg->GetRowIndex());
          out += line;
        }
      }
  return out;
}

// A group's binding keeps the segment definitions it found from one transaction to the next.
// Every sample bound that way and one transaction at a time (as the window binds) gets the same
// definitions and rows, and validates the same.
TEST_F(SamplesValidateTest, GroupBindingBindsAsEachTransactionAlone) {
  const fs::path dir = SamplesDir();
  if (!fs::is_directory(dir)) GTEST_FAIL() << "no samples folder " << dir;
  int compared = 0;
  for (const std::string& name : ManifestFiles(dir)) {
    SCOPED_TRACE(name);
    CEDIFile together, alone;
    together.ParseFile((dir / name).string());
    alone.ParseFile((dir / name).string());
    const bool bound = BindShippedDictionaries(*manager_, together);
    BindStepByStep(manager_.get(), alone);
    EXPECT_EQ(Bindings(together), Bindings(alone));
    EXPECT_EQ(ValidationTranscript(together), ValidationTranscript(alone));
    if (bound) ++compared;
  }
  EXPECT_GT(compared, 0);
}

// The ordinary walks remember where a clean walk placed the segments of a transaction and place
// a later one of the same tags and rows there again (in the same file, or another's). Every
// sample opened and validated with that memo and without tells its sink, its rows and its model
// the same, and leaves the same transactions with the memo of a clean walk.
TEST_F(SamplesValidateTest, RememberedWalkShapesPlaceWhatWalkingAgainPlaces) {
  const fs::path dir = SamplesDir();
  if (!fs::is_directory(dir)) GTEST_FAIL() << "no samples folder " << dir;
  const std::uint64_t placedBefore = EDIRememberedWalkShapes();
  auto memos = [](CEDIFile& file) {
    std::string out;
    for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
      for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
        for (CEDITxn* txn : grp->Transactions()) out += txn->GetStructureMemo() != 0 ? '1' : '0';
    return out + "\n";
  };
  int compared = 0;
  for (const std::string& name : ManifestFiles(dir)) {
    SCOPED_TRACE(name);
    std::string texts[2];
    bool bound = false;
    for (const bool remember : {true, false}) {
      const bool was = EDIRememberWalkShapes(remember);
      CEDIFile file;
      file.ParseFile((dir / name).string());
      bound = BindShippedDictionaries(*manager_, file);
      std::string& text = texts[remember ? 0 : 1];
      text = memos(file);
      ForgetStructureMemos(file);
      text += ValidationTranscript(file) + memos(file);
      EDIRememberWalkShapes(was);
    }
    EXPECT_EQ(texts[0], texts[1]);
    if (bound) ++compared;
  }
  EXPECT_GT(compared, 0);
  EXPECT_GT(EDIRememberedWalkShapes(), placedBefore);  // some transactions were placed from it
}

// The sample the program opens on its first start: two 850s of X12 4010, bound to the shipped
// base 4010 dictionary (PO1 loop, PID within it, CTT in the summary), and an ORDERS D96A. Its
// one finding is real: the second 850's SE01 says 7 for its 5 segments.
TEST_F(SamplesValidateTest, BundledSampleValidatesAgainstItsBaseDictionaries) {
  CEDIFile file;
  ASSERT_EQ(file.ParseFile(TARNIX_DICT_SOURCE_DIR "/../samples/sample.edi"), EDIParseResult::kParsed);
  ASSERT_TRUE(BindShippedDictionaries(*manager_, file));
  std::vector<std::string> versions;
  int transactions = 0;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
      ASSERT_NE(grp->GetDictionary(), nullptr);
      versions.push_back(grp->GetDictionary()->GetVersion());
      for (CEDITxn* txn = grp->GetFirstTransaction(); txn; txn = txn->GetNext()) ++transactions;
    }
    CEDIRecordingValidateContext sink;
    ValidateInterchange(*env, sink);
  }
  EXPECT_EQ(versions, (std::vector<std::string>{"4010", "D96A"}));
  EXPECT_EQ(transactions, 3);
  ErrorList errors;
  errors.Collect(file);
  EXPECT_EQ(errors.Text(), "  E1 G1 T2 #204 The trailer reports 7 segments but there are really 5.\n");
}

}  // namespace
