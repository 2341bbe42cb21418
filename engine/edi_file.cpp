#include "engine/edi_file.h"

#include "engine/edi_clock.h"
#include "engine/edi_env.h"
#include "engine/edi_keys.h"

CEDIFile::CEDIFile() : CEDIParseObject(CEDINodeKind::File, nullptr, nullptr) {
  // The mailbag header's values in record order, then the trailer's.
  SetProperty(EDIKey::kVersion, "00304");
  for (const char* key : {"logon-id", "logon-password", EDIKey::kSenderQual, EDIKey::kSenderId,
                          EDIKey::kReceiverQual, EDIKey::kReceiverId}) {
    SetProperty(key, "");
  }
  SetProperty(EDIKey::kDate, EDIClock::FormatUtc("%y%m%d"));
  SetProperty(EDIKey::kTime, EDIClock::FormatUtc("%H%M%S"));
  SetProperty("tz", "UT");
  SetProperty(EDIKey::kControl, "");
  SetProperty(EDIKey::kTest, "P");
  SetProperty(EDIKey::kTrailerControl, "");
  SetProperty(EDIKey::kTrailerCount, "");
  SetProperty("trailer-ack-count", "");
}

CEDIFile::~CEDIFile() { DeleteEnvelopes(); }

void CEDIFile::DeleteEnvelopes() {
  CEDIEnv* env = m_firstEnv;
  while (env) {
    CEDIEnv* next = env->GetNext();
    delete env;
    env = next;
  }
  m_firstEnv = m_lastEnv = nullptr;
  m_envCount = 0;
}

void CEDIFile::AddEnvelope(std::unique_ptr<CEDIEnv> owned) {
  CEDIEnv* env = owned.release();
  env->SetParent(this);
  env->SetNext(nullptr);
  if (m_lastEnv) {
    m_lastEnv->SetNext(env);
  } else {
    m_firstEnv = env;
  }
  m_lastEnv = env;
  ++m_envCount;
}

int CEDIFile::RemoveEnvelope(CEDIEnv* env) {
  CEDIEnv* previous = nullptr;
  for (CEDIEnv* e = m_firstEnv; e; previous = e, e = e->GetNext()) {
    if (e != env) continue;
    if (previous) {
      previous->SetNext(e->GetNext());
    } else {
      m_firstEnv = e->GetNext();
    }
    if (m_lastEnv == e) m_lastEnv = previous;
    --m_envCount;
    delete e;
    return 1;
  }
  return 0;
}

void CEDIFile::NoteInsertedEnvelope(CEDIEnv* inserted, CEDIEnv* after) {
  inserted->SetParent(this);
  if (!after) {
    m_firstEnv = inserted;
  } else if (m_lastEnv == after) {
    m_lastEnv = inserted;
  }
  ++m_envCount;
}

void CEDIFile::AddMailbagAck(std::string_view control, std::string_view status) {
  m_acksRead.push_back({std::string(control), std::string(status), {}});
}

void CEDIFile::ClearMessages() {
  m_messages.Clear();
  for (CEDIEnv* e = m_firstEnv; e; e = e->GetNext()) e->ClearMessages();
}

int CEDIFile::GetErrorCount() const {
  int count = m_messages.GetErrorCount();
  for (const CEDIEnv* e = m_firstEnv; e; e = e->GetNext()) count += e->GetErrorCount();
  return count;
}

int CEDIFile::GetFlaggedCount() const {
  int count = m_messages.GetFlaggedCount();
  for (const CEDIEnv* e = m_firstEnv; e; e = e->GetNext()) count += e->GetFlaggedCount();
  return count;
}
