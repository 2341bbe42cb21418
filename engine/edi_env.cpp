#include "engine/edi_env.h"

#include <string>

#include "engine/edi_clock.h"
#include "engine/edi_grp.h"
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

CEDIEnv::~CEDIEnv() { DestroyGroups(); }

void CEDIEnv::DestroyGroups() {
  CEDIGrp* group = m_firstGroup;
  while (group) {
    CEDIGrp* next = group->GetNext();
    delete group;
    group = next;
  }
  m_firstGroup = m_lastGroup = nullptr;
  m_groupCount = 0;
}

void CEDIEnv::AddGroup(std::unique_ptr<CEDIGrp> owned) {
  CEDIGrp* group = owned.release();
  group->SetParent(this);
  group->SetDelimiters(&m_delimiterRecord);
  group->SetNext(nullptr);
  if (m_lastGroup) {
    m_lastGroup->SetNext(group);
  } else {
    m_firstGroup = group;
  }
  m_lastGroup = group;
  ++m_groupCount;
}

void CEDIEnv::RemoveGroup(CEDIGrp* group) {
  CEDIGrp* previous = nullptr;
  for (CEDIGrp* g = m_firstGroup; g; previous = g, g = g->GetNext()) {
    if (g != group) continue;
    if (previous) {
      previous->SetNext(g->GetNext());
    } else {
      m_firstGroup = g->GetNext();
    }
    if (m_lastGroup == g) m_lastGroup = previous;
    --m_groupCount;
    delete g;
    return;
  }
}

void CEDIEnv::AddInterchangeAck(std::unique_ptr<CEDIInterchangeAck> record) {
  m_interchangeAcks.push_back(std::move(record));
}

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

void CEDIEnv::ClearMessages() {
  m_messages.Clear();
  for (CEDIGrp* g = m_firstGroup; g; g = g->GetNext()) g->ClearMessages();
}

int CEDIEnv::GetErrorCount() const {
  int count = m_messages.GetErrorCount();
  for (const CEDIGrp* g = m_firstGroup; g; g = g->GetNext()) count += g->GetErrorCount();
  return count;
}

int CEDIEnv::GetFlaggedCount() const {
  int count = m_messages.GetFlaggedCount();
  for (const CEDIGrp* g = m_firstGroup; g; g = g->GetNext()) count += g->GetFlaggedCount();
  return count;
}
