// A group bound through the dictionary manager takes its X12 partner's flags
// and invalid-character settings into the interchange's delimiter record.
#include <gtest/gtest.h>

#include <optional>

#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/check_fixture.h"
#include "dictionary/partner_services.h"
#include "tarnix_build_dirs.h"

namespace {

// Answers partner queries from public fields, so a test can pick each reply, including a failed
// one. The test fills these fields, hands the session to a dictionary manager and binds one X12
// 850 group. It then reads the outcome from the envelope's delimiter record, whose address the
// group and transaction were also given. The fields must be set before the bind, because the
// checks look at the record only afterwards.
class FakeSession : public tarn::IPartnerSession {
 public:
  std::optional<std::int32_t> flags;
  bool charsRead = true;
  tarn::PartnerCharSettings chars;
  std::optional<std::int32_t> GetPartnerFlags(long tpid) override {
    EXPECT_EQ(tpid, 7);
    return flags;
  }
  bool GetInvalidCharSettings(long, tarn::PartnerCharSettings& out) override {
    // On failure the caller's settings stay untouched, so '#' cannot leak into the record.
    if (charsRead) out = chars;
    return charsRead;
  }
  bool ListCustomDictionaries(std::vector<tarn::CustomDictionaryRow>& rows) override {
    rows.clear();
    return true;
  }
  long FindInterchangePartner(std::string_view, std::string_view id, long, std::string_view) override {
    // Only this sender id resolves, to the 7 that GetPartnerFlags expects and the note's text
    // repeats.
    return id == "SENDER" ? 7 : -1;
  }
};

TEST(PartnerFlags, FlagsAndCharacterSettingsReachTheDelimiterRecord) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> flags;
    bool charsRead;
    // Bit 0x40 turns restrict off and bit 0x80 turns verify on: 0xC0 gives 0 and 1, while 0x80
    // alone gives 1 and 1.
    int restrict, verify, replace;
    char replacement;
    bool note;
  } cases[] = {
      {"extended characters and codes", 0xC0, true, 0, 1, 1, '#', false},
      {"no flag bits", 0, true, 1, 0, 1, '#', false},
      {"flags query fails: no flags, a note", std::nullopt, true, 1, 0, 1, '#', true},
      {"character query fails: settings kept", 0x80, false, 1, 1, 0, '?', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSession session;
    session.flags = c.flags;
    session.charsRead = c.charsRead;
    session.chars.replace_invalid = true;
    session.chars.replacement = '#';
    CEDIDictionaryManager manager;
    manager.SetDataPath(TARNIX_DICTIONARY_DIR);
    manager.SetSession(&session, 0);
    CEDIEnv env;
    SetSyntax(env, EDIStandard::X12, '*', ':', '~');
    env.SetProperty(EDIKey::kSenderQual, "ZZ");
    env.SetProperty(EDIKey::kSenderId, "SENDER");
    CEDIGrp grp(nullptr, &env.Delimiters());
    grp.SetParent(&env);
    CEDISeg gs("GS");
    ReadSegment(gs, "PO*S*R*20240101*1200*1*X*004010~", env.Delimiters());
    grp.ParseHeader(gs);
    auto txn = std::make_unique<CEDITxn>("850", nullptr, &env.Delimiters());
    AddSegments(*txn, "ST*850*0001~BEG*00*SA*1**20240101~SE*3*0001");
    grp.AddTransaction(std::move(txn), 0);
    // A failed flags or character query must not stop the bind, so this holds in all four cases.
    EXPECT_EQ(LoadGroupDictionary(&manager, grp, 0) >= 0, true);
    ASSERT_NE(grp.GetDictionary(), nullptr);
    const CEDIDelimiters& d = env.Delimiters();
    EXPECT_EQ(d.restrictExtended, c.restrict);
    EXPECT_EQ(d.verifyPartnerCodes, c.verify);
    EXPECT_EQ(d.replaceInvalid, c.replace);
    EXPECT_EQ(d.replacement, c.replacement);
    // The note counts as a flagged message on the group.
    EXPECT_EQ(grp.GetFlaggedCount() > 0, c.note);
    if (c.note) {
      EXPECT_EQ(grp.Messages().GetFirst()->GetText(),
                "The flags of trading partner 7 could not be read; validated without partner flags.");
    }
  }
}

}  // namespace
