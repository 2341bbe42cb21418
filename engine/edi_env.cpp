#include "engine/edi_env.h"

#include <string>

#include "engine/edi_clock.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"

CEDIEnv::CEDIEnv() : CEDIParseObject(CEDINodeKind::Interchange, nullptr, nullptr) {
  SetDelimiters(&m_delimiterRecord);
  m_delimiterRecord.segPool = &m_segPool;
  SetStandard(EDIStandard::X12);
  SetProperty(EDIKey::kDate, EDIClock::Format("%y%m%d"));
  SetProperty(EDIKey::kTime, EDIClock::Format("%H%M"));
  std::string control = std::to_string(static_cast<long long>(EDIClock::Now()));
  if (control.size() > 9) control.erase(0, control.size() - 9);
  SetProperty(EDIKey::kControl, control);
  SetProperty(EDIKey::kTest, "P");
  SetProperty(EDIKey::kAck, "0");
  SetProperty(EDIKey::kEnvelope, "ISA");
}

CEDIEnv::~CEDIEnv() = default;

void CEDIEnv::SetStandard(int standard) {
  if (standard != m_envStandard) {
    m_envStandard = static_cast<std::uint8_t>(standard);
    m_delimiterRecord.SetStandardDefaults(standard);
    switch (standard) {
      case EDIStandard::X12:
        SetProperty(EDIKey::kStandard, "U");
        SetProperty(EDIKey::kVersion, "00307");
        break;
      case EDIStandard::EDIFACT:
        SetProperty(EDIKey::kVersion, "3");
        SetProperty(EDIKey::kStandard, "UNOA");
        break;
      case EDIStandard::HL7:
        SetProperty(EDIKey::kDate, EDIClock::Format("%Y%m%d%H%M"));
        SetProperty(EDIKey::kVersion, "3");
        SetProperty(EDIKey::kStandard, "UNOA");
        break;
      case EDIStandard::TRADACOMS:
        SetProperty(EDIKey::kTime, EDIClock::Format("%H%M%S"));
        SetProperty(EDIKey::kVersion, "1");
        SetProperty(EDIKey::kStandard, "ANA");
        break;
      default:
        break;
    }
  }
  m_delimiterRecord.decimal = '.';
}

// Groups add their counts here once the interchange holds them.
void CEDIEnv::ClearMessages() { m_messages.Clear(); }
int CEDIEnv::GetErrorCount() const { return m_messages.GetErrorCount(); }
int CEDIEnv::GetFlaggedCount() const { return m_messages.GetFlaggedCount(); }
