// The window's open parses from the file's bytes it holds, and a segment whose values read back
// as they stand there keeps them there: the segment checks and the walk's digest read such values
// in that form. Binding and validating a model read that way finds, reports and places exactly
// what the same work finds on a model parsed from a copy (whose values are all packed): for every
// sample, and for files whose values differ between the two forms (release characters, HL7
// escapes, repeats, components and sub-components, with faults inside them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_seg_checks.h"
#include "dictionary/tests/model_errors.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"

namespace fs = std::filesystem;

namespace {

// X12 5010 with repeats ('^'), components (':'): a repeat where the element allows none, a
// component in a simple element, a bad date, a code not in its list, a value too long inside a
// composite and a mandatory component left empty.
const char* const kX12 =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *210101*1200*^*00501*000000001*0*P*:~"
    "GS*PO*SENDER*RECEIVER*20210101*1200*1*X*005010~ST*850*0001~BEG*00*SA*PO1**20210101~"
    "REF*ZZ*A^B^^C:D:~N1*ST*NAME:X:Y*92*123~PER*IC*JOHN*TE*5551234^5550000~"
    "PO1*1*10*EA*9.5**BP*ITEM1:SUB*VP*ITEM-TWO-WHOSE-NUMBER-IS-FAR-TOO-LONG-FOR-ITS-ELEMENT~"
    "DTM*002*2021013X~DTM*ZZZ*20210101~CTT*1~SE*11*0001~GE*1*1~IEA*1*000000001~";

// X12 5010 837P claim: HI composites (one with a repeat), an SV1 composite missing its mandatory
// procedure code, a clean claim around them.
const char* const kX12Claim =
    "ISA*00*          *00*          *ZZ*SUBMITTER      *ZZ*RECEIVER       *210101*1200*^*00501*000000002*0*P*:~"
    "GS*HC*SUBMITTER*RECEIVER*20210101*1200*2*X*005010X222A1~ST*837*0001*005010X222A1~"
    "BHT*0019*00*0123*20210101*1200*CH~NM1*41*2*SUBMITTER*****46*12345~PER*IC*CONTACT*TE*5551234567~"
    "NM1*40*2*RECEIVER*****46*67890~HL*1**20*1~NM1*85*2*BILLING*****XX*1234567893~N3*1 MAIN ST~"
    "N4*TOWN*NY*12345~REF*EI*123456789~HL*2*1*22*0~SBR*P*18*******CI~NM1*IL*1*DOE*JOHN****MI*ABC123~"
    "NM1*PR*2*PAYER*****PI*PAYER1~CLM*CLAIM1*100***11:B:1*Y*A*Y*Y~"
    "HI*ABK:J449*ABF:R0600^XYZ:R05*ABF:THISCODEISFARTOOLONGFORITS~LX*1~SV1*HC:99213*100*UN*1***1~"
    "DTP*472*D8*20210101~LX*2~SV1*:25*50*UN*1***1~DTP*472*D8*2021013X~SE*25*0001~GE*1*2~IEA*1*000000002~";

// EDIFACT D96A with release characters (kept packed) beside segments without them, a date that
// is none inside a composite, an item number composite of too many components and a quantity
// that is no number.
const char* const kEdifact =
    "UNA:+.? 'UNB+UNOA:2+SENDER+RECEIVER+210101:1200+1'UNH+1+ORDERS:D:96A:UN'BGM+220+PO?+1+9'"
    "DTM+137:2021013X:102'NAD+BY+123::9++NAME?:X+STREET'LIN+1++ITEM:IN:EXTRA:MORE:AGAIN'QTY+21:1X0'"
    "UNS+S'UNT+8+1'UNZ+1+1'";

// HL7 2.5 with escapes (kept packed), repeats ('~') and sub-components ('&') beside plain fields.
const char* const kHl7 =
    "MSH|^~\\&|APP|FAC|APP2|FAC2|20210101120000||ADT^A01^ADT_A01|1|P|2.5\r"
    "EVN|A01|2021013X\r"
    "PID|1||123^^^HOSP&1.2&ISO~456^^^OTHER||DOE^JOHN\\S\\X||19700101|Q\r"
    "PV1|1|I|WARD^ROOM^BED||||DOC^WHO|||||||||||VISIT1\r";

struct Parsed {
  std::unique_ptr<CEDIFile> file = std::make_unique<CEDIFile>();
  int inInput = 0;  // segments of transactions that keep their values in the bytes
};

int CountInInput(const CEDIFile& file) {
  int count = 0;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      for (CEDITxn* txn : grp->Transactions())
        for (CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) count += seg->ValuesInInput() ? 1 : 0;
  return count;
}

// Parsed from bytes held with the stream (values kept there where they read back alike) or from
// a copy (values packed).
std::unique_ptr<CEDIFile> ParsedFrom(const std::string& text, bool held) {
  auto file = std::make_unique<CEDIFile>();
  CFileStream stream;
  if (held) {
    stream.OpenHeldMemory(std::make_shared<const std::string>(text));
  } else {
    stream.OpenMemory(text);
  }
  file->Parse(stream, -1);
  return file;
}

// Parsed as ParsedFrom, then bound to the shipped dictionaries as opening does.
Parsed ParseAndBind(CEDIDictionaryManager& manager, const std::string& text, bool held) {
  Parsed p;
  p.file = ParsedFrom(text, held);
  p.inInput = CountInInput(*p.file);
  LoadFileDictionaries(&manager, *p.file, 0);
  return p;
}

// Everything binding left and validating tells, for both forms; the number of segments the held
// form kept in the bytes and the errors found.
struct Compared {
  int inInput = 0;
  int errors = 0;
};

Compared ExpectSameChecks(CEDIDictionaryManager& manager, const std::string& text) {
  Parsed held = ParseAndBind(manager, text, true);
  Parsed copy = ParseAndBind(manager, text, false);
  EXPECT_EQ(copy.inInput, 0);
  ErrorList boundHeld, boundCopy;
  boundHeld.Collect(*held.file);
  boundCopy.Collect(*copy.file);
  EXPECT_EQ(boundHeld.Text(), boundCopy.Text()) << "after binding";
  const std::string told = ValidationTranscript(*held.file);
  EXPECT_EQ(told, ValidationTranscript(*copy.file)) << "validating";
  // Validating again answers from the walks' memos (their digests): the same again.
  EXPECT_EQ(ValidationTranscript(*held.file), told) << "validating again";
  ErrorList after;
  after.Collect(*held.file);
  return {held.inInput, after.Count()};
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ChecksInInputTest : public dictmgr_test::ShippedDictionariesTest {};

TEST_F(ChecksInInputTest, FilesWhoseValuesDifferBetweenTheFormsCheckAlike) {
  struct Case {
    const char* name;
    const char* text;
    int inInputAtLeast;
    int errors;  // among them faults found inside composites of values kept in the bytes
  };
  const Case cases[] = {
      // SE01; N1 and PO1 with a component where none belongs; PO1 too long; DTM's date
      {"x12 with repeats and components", kX12, 8, 5},
      // SE01; SV1's procedure composite without its mandatory code (too short)
      {"x12 837P claim", kX12Claim, 20, 2},
      // LIN's composite with too many components; QTY's number inside its composite
      {"edifact with releases", kEdifact, 5, 2},
      // EVN's date; PV1's field too long
      {"hl7 with escapes", kHl7, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Compared got = ExpectSameChecks(*manager_, c.text);
    // Most segments took the form read from the bytes, and the faults were found in it.
    EXPECT_GE(got.inInput, c.inInputAtLeast);
    EXPECT_EQ(got.errors, c.errors);
  }
}

// The order with `invalid` in place of BEG03's second character ("P?1" once replaced).
std::string OrderWithInvalidInBeg03(char invalid) {
  std::string text = kX12;
  const std::size_t order = text.find("BEG*00*SA*PO1");
  if (order == std::string::npos) {
    ADD_FAILURE() << "the order has no BEG*00*SA*PO1";
  } else {
    text[order + 11] = invalid;
  }
  return text;
}

// Parsed as ParsedFrom, its first envelope with the partner's "replace invalid characters" on
// and '?' in their place (none when the text gave no envelope).
std::unique_ptr<CEDIFile> ParsedReplacingInvalid(const std::string& text, bool held) {
  auto file = ParsedFrom(text, held);
  if (CEDIEnv* env = file->GetFirstEnvelope()) {
    env->Delimiters().SetReplaceInvalid(1);
    env->Delimiters().SetReplacement('?');
  }
  return file;
}

// With the partner's "replace invalid characters" on, the checks overwrite an invalid character
// in the value checked and say it was changed: the model keeps the replacement and writes it,
// whether the segment read its values from the file's bytes or from a copy.
TEST_F(ChecksInInputTest, ReplacedInvalidCharactersAreKeptInTheModel) {
  const std::string text = OrderWithInvalidInBeg03('\x01');  // BEG03 P\x011
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held bytes" : "copy");
    auto file = ParsedReplacingInvalid(text, held);
    CEDIEnv* env = file->GetFirstEnvelope();
    ASSERT_NE(env, nullptr);
    LoadFileDictionaries(manager_.get(), *file, 0);
    ValidationTranscript(*file);
    CEDITxn* txn = *env->GetFirstGroup()->Transactions().begin();
    CEDISeg* beg = txn->FindSegment("BEG");
    ASSERT_NE(beg, nullptr);
    EXPECT_EQ(std::string(beg->GetComponent(2, 0)), "P?1");
    ASSERT_NE(beg->Messages().GetFirst(), nullptr);
    EXPECT_NE(beg->Messages().GetFirst()->GetText().find("changed to '?'"), std::string::npos);
    std::string bytes;
    file->WriteReadingBackTheSame(bytes);
    EXPECT_NE(bytes.find("BEG*00*SA*P?1**20210101~"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find('\x01'), std::string::npos);
  }
}

// The form a segment keeps its values in.
enum class Form { kInInput, kNarrow, kWide };

Form FormOf(const CEDISeg& seg) {
  return seg.ValuesInInput() ? Form::kInInput : seg.ValuesNarrow() ? Form::kNarrow : Form::kWide;
}

std::vector<Form> FormsOf(CEDITxn& txn) {
  std::vector<Form> forms;
  for (CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) forms.push_back(FormOf(*seg));
  return forms;
}

// Replacing invalid characters changes only the segments that hold one: every other segment is
// checked where its values stand and keeps the form it was read in, while the one with the
// invalid character (a byte a narrow segment can hold) keeps its replacement in the model.
TEST_F(ChecksInInputTest, ReplacingLeavesSegmentsWithoutInvalidCharactersAsTheyWereRead) {
  const std::string text = OrderWithInvalidInBeg03('\x7F');  // BEG03 P\x7F1
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held bytes" : "copy");
    auto file = ParsedReplacingInvalid(text, held);
    CEDIEnv* env = file->GetFirstEnvelope();
    ASSERT_NE(env, nullptr);
    CEDITxn* txn = *env->GetFirstGroup()->Transactions().begin();
    CEDISeg* beg = txn->FindSegment("BEG");
    ASSERT_NE(beg, nullptr);
    const Form read = held ? Form::kInInput : Form::kNarrow;
    ASSERT_EQ(FormOf(*beg), read);
    std::vector<Form> expected = FormsOf(*txn);
    EXPECT_GE(std::count(expected.begin(), expected.end(), read), 8);
    LoadFileDictionaries(manager_.get(), *file, 0);
    ValidationTranscript(*file);
    EXPECT_EQ(std::string(beg->GetComponent(2, 0)), "P?1");
    ASSERT_NE(beg->Messages().GetFirst(), nullptr);
    EXPECT_NE(beg->Messages().GetFirst()->GetText().find("changed to '?'"), std::string::npos);
    // The segment replaced in holds its own values now; every other one is as it was read.
    int at = 0;
    for (CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext(), ++at) {
      if (seg == beg) expected[static_cast<std::size_t>(at)] = FormOf(*seg);
    }
    EXPECT_NE(FormOf(*beg), Form::kInInput);
    EXPECT_EQ(FormsOf(*txn), expected);
    std::string bytes;
    file->WriteReadingBackTheSame(bytes);
    EXPECT_NE(bytes.find("BEG*00*SA*P?1**20210101~"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find('\x7F'), std::string::npos);
  }
}

// The syntax notes read which elements have a first value the same in every form of the values:
// kept in the bytes read, narrow, and the two-byte form. Elements opening with a component or a
// repeat separator have none; positions after 25 are not named by notes.
TEST_F(ChecksInInputTest, SyntaxNotesReadTheFilledPositionsOfEveryForm) {
  std::string segment = "MSG*A*:B*^C**D";
  for (int p = 6; p <= 26; ++p) segment += p == 24 ? "*X:Y" : p == 25 ? "*Z" : p == 26 ? "*W" : "*";
  const std::string text = std::string(kX12).insert(std::string(kX12).find("CTT*"), segment + "~");
  const std::vector<int> filled = {1, 5, 24, 25};
  for (const Form form : {Form::kInInput, Form::kNarrow, Form::kWide}) {
    SCOPED_TRACE(static_cast<int>(form));
    auto file = ParsedFrom(text, form == Form::kInInput);
    CEDIEnv* env = file->GetFirstEnvelope();
    ASSERT_NE(env, nullptr);
    CEDISeg* seg = (*env->GetFirstGroup()->Transactions().begin())->FindSegment("MSG");
    ASSERT_NE(seg, nullptr);
    if (form == Form::kWide) seg->OwnValues();
    ASSERT_EQ(FormOf(*seg), form);
    ASSERT_EQ(seg->GetElementCount(), 26);
    for (int p = 1; p <= 25; ++p) {
      SCOPED_TRACE(p);
      char note[8];
      std::snprintf(note, sizeof note, "R%02d", p);
      const bool expected = std::find(filled.begin(), filled.end(), p) != filled.end();
      EXPECT_EQ(CheckSegmentSyntaxNotes(*seg, note, nullptr, false), expected);
    }
    // Two positions in one note, one past the segment's count of note positions.
    EXPECT_TRUE(CheckSegmentSyntaxNotes(*seg, "P0125", nullptr, false));
    EXPECT_FALSE(CheckSegmentSyntaxNotes(*seg, "P0124|P0102", nullptr, false));
  }
}

TEST_F(ChecksInInputTest, EverySampleChecksAlike) {
  const fs::path dir = samples::Dir();
  if (!fs::is_directory(dir)) GTEST_FAIL() << "no samples folder " << dir;
  int compared = 0, inInput = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "MANIFEST.tsv") continue;
    if (entry.file_size() > (std::uintmax_t{4} << 20)) continue;
    SCOPED_TRACE(entry.path().string());
    inInput += ExpectSameChecks(*manager_, ReadAll(entry.path())).inInput;
    ++compared;
  }
  EXPECT_GT(compared, 20);
  EXPECT_GT(inInput, 1000);
}

}  // namespace
