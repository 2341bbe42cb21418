// A transaction for expression tests, written as EDI text: segments end with "~", elements are
// separated by "*", components by ":", sub-components by "^". A tag written "?XX" is unbound.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "macros/expr_context.h"

// Holds each segment as nested lists: elements, their components, their sub-components. Indexes
// start at 0 and the tag is not an element, so REF*IA:VN has VN at element 0, component 1,
// sub-component 0. Segment positions are not range-checked, so callers must stay below
// GetSegmentCount.
class FakeTxn : public IExprTransaction {
public:
  explicit FakeTxn(const std::string& text) {
    for (const auto& segText : Split(text, '~')) {
      // The closing "~" leaves an empty last piece; skipping it keeps it from counting as a
      // segment.
      if (segText.empty()) continue;
      auto parts = Split(segText, '*');
      Seg seg;
      seg.tag = parts[0];
      // The tag is stored without its "?", but definition tag and table key then read as empty, so
      // a search by name passes the segment by.
      if (!seg.tag.empty() && seg.tag[0] == '?') {
        seg.tag = seg.tag.substr(1);
        seg.bound = false;
      }
      for (std::size_t i = 1; i < parts.size(); ++i) {
        std::vector<std::vector<std::string>> comps;
        for (const auto& c : Split(parts[i], ':')) comps.push_back(Split(c, '^'));
        seg.elements.push_back(comps);
      }
      m_segs.push_back(seg);
    }
  }

  // The data type letter of a position (component 0 and sub-component -1 for a simple element).
  FakeTxn& Type(const std::string& tag, int element, int component, int sub, char type) {
    // Keyed by tag, so one call covers every segment with that tag; setting the same position
    // again replaces the letter.
    m_types[{tag, element, component, sub}] = type;
    return *this;
  }

  // The table key of the segment at a position ("H." and its tag unless set here).
  FakeTxn& Key(int segment, const std::string& key) {
    m_segs[std::size_t(segment)].key = key;
    return *this;
  }

  int GetSegmentCount() const override { return int(m_segs.size()); }
  std::string GetDefinitionTag(int s) const override { return m_segs[std::size_t(s)].bound ? m_segs[std::size_t(s)].tag : ""; }
  std::string GetTableKey(int s) const override {
    const Seg& seg = m_segs[std::size_t(s)];
    if (!seg.bound) return "";
    return seg.key.empty() ? "H." + seg.tag : seg.key;
  }
  int GetElementCount(int s) const override { return int(m_segs[std::size_t(s)].elements.size()); }
  // A missing element still reports one component, whereas GetSubComponentCount reports 0 for it.
  int GetComponentCount(int s, int e) const override {
    const auto& el = m_segs[std::size_t(s)].elements;
    return e < 0 || e >= int(el.size()) ? 1 : int(el[std::size_t(e)].size());
  }
  int GetSubComponentCount(int s, int e, int c) const override {
    const auto& el = m_segs[std::size_t(s)].elements;
    if (e < 0 || e >= int(el.size()) || c < 0 || c >= int(el[std::size_t(e)].size())) return 0;
    return int(el[std::size_t(e)][std::size_t(c)].size());
  }
  // A negative component or sub-component means the first one, and a position past the end reads
  // as empty text.
  std::string GetValue(int s, int e, int c, int sub) const override {
    const auto& el = m_segs[std::size_t(s)].elements;
    if (e < 0 || e >= int(el.size())) return "";
    const auto& comps = el[std::size_t(e)];
    if (c < 0) c = 0;
    if (c >= int(comps.size())) return "";
    if (sub < 0) sub = 0;
    if (sub >= int(comps[std::size_t(c)].size())) return "";
    return comps[std::size_t(c)][std::size_t(sub)];
  }
  // The position must match exactly: a type set for sub-component -1 is not found when asked for
  // 0. No type gives 0.
  char GetDataType(int s, int e, int c, int sub) const override {
    auto it = m_types.find({m_segs[std::size_t(s)].tag, e, c, sub});
    return it == m_types.end() ? 0 : it->second;
  }

private:
  struct Seg {
    std::string tag;
    std::string key;
    bool bound = true;
    std::vector<std::vector<std::vector<std::string>>> elements;
  };

  // Yields one piece more than there are separators, and one empty piece for empty text. That is
  // why parts[0] exists and an empty element still has one component holding one empty value.
  static std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out(1);
    for (char c : s) {
      if (c == sep) out.emplace_back();
      else out.back() += c;
    }
    return out;
  }

  std::vector<Seg> m_segs;
  std::map<std::tuple<std::string, int, int, int>, char> m_types;
};
