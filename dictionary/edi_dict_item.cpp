// What every definition built from a loaded dictionary shares: its identifier and title.
#include <algorithm>

#include "dictionary/edi_dictionary.h"

// ---- CEDIDictItem ----

CEDIDictItem::~CEDIDictItem() = default;

void CEDIDictItem::SetId(std::string_view id) {
  m_id.fill(0);
  id.copy(m_id.data(), std::min<std::size_t>(id.size(), 12));
}

const char* CEDIDictItem::GetTitle() {
  if (!m_titleRead) {
    m_title = m_dict ? m_dict->GetText(m_titleOffset) : "";
    m_titleRead = true;
  }
  return m_title.c_str();
}
