#pragma once
// CEDIValidateFA: the validation sink that turns findings into a functional
// acknowledgement. Validating an interchange into it builds a reply file with one
// reply interchange per validated interchange, addressed back to the sender: an X12
// 997 (999 for implementation-guide dictionaries), an EDIFACT CONTRL message or HL7
// ACK messages. The caller reads the reply file after validation and writes it.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "dictionary/edi_validate_context.h"

class CEDIDatabase;
class CEDIDictionaryManager;
struct CEDIDelimiters;
class CEDIEnv;
class CEDIFile;
class CEDIParseMessage;
class CEDIGrp;
class CEDISeg;
class CEDITxn;

// Columns of the acknowledgement code table.
enum class AckCodeColumn { X12, Contrl };

// The X12 (AK403) or CONTRL (UCI05, UCS02, UCD01) code of an engine message code as
// decimal text; "0" for a code the table lacks.
std::string GetAckErrorCode(int code, AckCodeColumn column);

// Printable ASCII is copied; every other byte becomes "\" and two lower-case hex digits.
// Copying stops once the output has 97 characters (at most 99 in all).
void EscapeAckText(std::string_view text, std::string& out);

class CEDIValidateFA : public CEDIValidateContext {
 public:
  // Option flags.
  enum : int {
    kAddResponseAtBegin = 0x1,  // AK2/UCM for every transaction when it begins
    kRejectAsE = 0x2,           // rejection coded "E" instead of "R"
    kNoReplyGroup = 0x4,        // no reply group when a group begins
    kPartialAccept = 0x8,       // AK901 "P" when some but not all were accepted
    kAddTA1 = 0x10,             // TA1 when the source asks for one
    kDropGoodGroups = 0x20,     // reply groups without errors are dropped (not EDIFACT)
    kDropBadGroups = 0x40,      // reply groups with errors are dropped; EDIFACT: no UCS/UCD
    kNoSegmentDetail = 0x100,   // no AK3/AK4
  };

  // manager: the one the replies' transactions are bound with (not owned); null binds none.
  explicit CEDIValidateFA(CEDIDictionaryManager* manager);
  ~CEDIValidateFA() override;

  void Report(char kind, int code, std::string_view text) override;
  void Begin(char kind) override;
  void End(char kind) override;

  // A control-number store to use (not owned) instead of a private one.
  void SetDatabase(CEDIDatabase* store);
  CEDIDatabase* GetDatabase() const { return m_store; }
  void SetOptions(int options) { m_options = options; }
  // X12 replies are 999 documents once the interchange's validation met an
  // implementation-guide dictionary (reply999; never cleared).
  bool Is999() const { return reply999 != 0; }

  // The reply file; owned by the builder.
  CEDIFile* GetReplyFile() const { return m_replyFile.get(); }
  // True when a control number of the reply could not be stored (a read-only or full store):
  // the reply then lacks that number and must not be sent.
  bool ControlStoreFailed() const { return m_controlStoreFailed; }

  void StartReplyGroup();
  void AddTransactionResponse();
  void FinishResponse();
  void SetTA1Note();
  void AddTA1();

 private:
  // X12, EDIFACT and HL7 have acknowledgement messages; an interchange of any other
  // standard gets no reply.
  bool Acknowledges() const;
  void BeginInterchange();
  // An X12 reply of version 00402 or later carries a repetition separator in ISA11.
  void UseRepetitionSeparator(CEDIDelimiters& d);
  // X12: a source read without a sub-element separator (no ISA16) gets one of the reply's own.
  void UseComponentSeparator(CEDIDelimiters& d);
  void BeginGroup();
  void BeginTransaction();
  void EndTransaction();
  void EndGroup();
  void NewReplyGroup();
  void NewResponse();
  void AddGroupResponseSegment();
  void ReportSegment(int code, std::string_view text);
  // The UCS a CONTRL gives a message whose trailer count or reference is wrong.
  void ReportTrailer(int code);
  void ReportElement(int code, std::string_view text);
  // Whether the AK4 of the reply has a component position in its first element.
  bool ComponentPositionAllowed() const;
  CEDISeg* AddAK3(int code, std::string_view findingTag, bool element);
  void CloseX12Response();
  void CloseResponse();
  void BuildHl7Acks();
  // An ERR of an HL7 acknowledgement for one finding (null: none left to name), held by `where`.
  void FillErr(CEDISeg& err, const CEDIParseMessage* finding, const CEDISeg* where, int repeat);
  bool Rejects() const { return (m_options & kRejectAsE) != 0; }
  const char* RejectCode() const { return Rejects() ? "E" : "R"; }
  CEDIDatabase& Store();
  // Notes a failed store after a number was drawn; gives the number back.
  const char* Drawn(const char* number);

  CEDIDictionaryManager* m_manager;
  std::unique_ptr<CEDIFile> m_replyFile;
  CEDIEnv* m_replyEnv = nullptr;            // owned by the reply file
  std::unique_ptr<CEDIGrp> m_replyGroup;
  std::unique_ptr<CEDITxn> m_response;
  int m_ended = 0;
  int m_begun = 0;
  int m_accepted = 0;
  int m_txnErrors = 0;
  int m_groupErrors = 0;
  std::string m_ta1Status = "A";
  std::string m_ta1Note = "000";
  std::array<int, 5> m_txnCodes{};
  int m_txnCodeCount = 0;
  std::array<int, 5> m_groupCodes{};
  int m_groupCodeCount = 0;
  CEDIDatabase* m_store = nullptr;
  std::unique_ptr<CEDIDatabase> m_ownedStore;
  bool m_controlStoreFailed = false;
  int m_standard = 0;
  int m_options = kAddResponseAtBegin;
  int m_ak2Written = 0;
  CEDISeg* m_ucm = nullptr;
  CEDISeg* m_ucf = nullptr;
  CEDISeg* m_uci = nullptr;
};
