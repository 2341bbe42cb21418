#include "engine/edi_header_as_read.h"

#include "engine/edi_parse_object.h"

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

CEDIHeaderAsRead::CEDIHeaderAsRead(const CEDISeg& segment, std::span<const EDIHeaderField> fields,
                                   const CEDIParseObject& owner)
    : m_fields(fields) {
  m_segment.CopyFrom(segment);
  m_values.reserve(fields.size());
  for (const EDIHeaderField& f : fields) m_values.push_back(owner.GetProperty(f.key));
}

const std::string* CEDIHeaderAsRead::ValueRead(std::string_view key) const {
  for (std::size_t i = 0; i < m_fields.size(); ++i)
    if (key == m_fields[i].key) return &m_values[i];
  return nullptr;
}

std::optional<std::string> CEDIHeaderAsRead::ChangedOnly(const EDIHeaderField& field, const std::string& value,
                                                         bool changed) {
  if (!changed) return std::nullopt;
  return field.upperCase ? Upper(value) : value;
}

void CEDIHeaderAsRead::Write(CFileStream& stream, const CEDIDelimiters& d, const CEDIParseObject& owner,
                             const FieldForm& form) const {
  CEDISeg patched;
  bool copied = false;
  for (std::size_t i = 0; i < m_fields.size(); ++i) {
    const EDIHeaderField& f = m_fields[i];
    const std::string& value = owner.GetProperty(f.key);
    const std::optional<std::string> text = form(f, value, value != m_values[i]);
    if (!text) continue;
    const bool whole = f.component == 0;
    if (*text == (whole ? m_segment.GetElementWhole(f.element - 1, d)
                        : std::string(m_segment.GetComponent(f.element - 1, f.component - 1))))
      continue;
    if (!copied) patched.CopyFrom(m_segment);
    copied = true;
    if (whole)
      patched.SetElementWhole(f.element - 1, *text, d);
    else
      patched.SetValue(f.element - 1, f.component - 1, 0, *text);
  }
  (copied ? patched : m_segment).Write(stream, d);
}
