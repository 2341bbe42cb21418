#pragma once
// The lookup of the trading partner that owns an interchange identification (qualifier,
// identifier, functional group, standard). Callers create one on the stack for one lookup.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarn {

class CPartnerDatabase;

// What the unknown-partner question is asked with. The window layer answers it; the standard
// is the partner database's number (HL7 as 6).
struct UnknownPartnerRequest {
  std::string qualifier;
  std::string identifier;
  std::string group;
  std::string text;
  long standard = 0;
  int direction = 1;                 // 1 the sender ("from"), 0 the receiver ("to")
  int* prompting_flag = nullptr;     // when set, "Don't show this again" writes 0 through it
};

// The answer: -2 when the user cancelled, else the result of creating or attaching a partner.
using UnknownPartnerPrompt = std::function<int(const UnknownPartnerRequest&)>;

class CPartnerLookup {
 public:
  static constexpr int kNoSession = -1;
  static constexpr int kCancelled = -2;

  CPartnerLookup() = default;

  // Binds the lookup to the open database (CPartnerDatabase::GetSession; may be null).
  void SetSession(CPartnerDatabase* db) { db_ = db; }
  // Who asks the user about an identification no partner owns; without one nothing is asked
  // and an unknown identification gives kPartnerFail as with no_prompt.
  void SetPrompt(UnknownPartnerPrompt prompt) { prompt_ = std::move(prompt); }

  // The partner id (0 or more; 0 when the query failed), kNoSession without a session,
  // kPartnerFail when not found and no_prompt is set (or nobody can be asked), kCancelled
  // when the user cancelled, or the prompt's result. `standard` is the program's number.
  int FindPartner(std::string_view qualifier, std::string_view identifier, bool no_prompt,
                  std::string_view group, std::string_view title, std::string_view text,
                  long standard);

  int direction = 1;       // 1: the identification is the sender, 0: the receiver
  int prompting_flag = 0;  // not 0: the question offers "Don't show this again"

 private:
  CPartnerDatabase* db_ = nullptr;
  UnknownPartnerPrompt prompt_;
};

// The label text of the unknown-partner question: "This envelope is from an unknown trading
// partner:\n\n\tQual,Id: ZZ,ACME (Group=PO)\n".
std::string UnknownPartnerMessage(const UnknownPartnerRequest& request);

}  // namespace tarn
