/*
 * Sorts the addresses a page navigates to and resolves the program's own links. ClassifyNavigation
 * decides where an address goes and hands out the text of an "app:" link; ParsePageLink turns that
 * text into an action with a row or a number; the Nth functions then find the group or transaction
 * the number means. All numbers count from 1, and a number that leads nowhere gives null or false.
 */
#include "views/page_links.h"

#include <cstdlib>

#include "common/control_logic.h"
#include "common/string_util.h"
#include "document/doc_util.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "views/view_texts.h"

namespace tarn {
namespace {

// The path of a "file://" address: escapes decoded, the fragment and query cut off.
std::string FilePathOf(std::string_view url) {
  // The caller must have checked the prefix, since seven characters are removed blindly. The cut
  // below comes before decoding, so that an escaped "#" or "?" in a file name remains part of the
  // name.
  url.remove_prefix(7);  // "file://"
  if (const auto cut = url.find_first_of("#?"); cut != std::string_view::npos) url = url.substr(0, cut);
  return PercentDecoded(url);
}

struct SheetRow {
  const char* name;
  const char* row;
};

constexpr SheetRow kEnvelopeRows[] = {
    {"env-sender", viewtext::kRowInterchangeSender},   {"env-receiver", viewtext::kRowInterchangeReceiver},
    {"env-version", viewtext::kRowInterchangeVersion}, {"env-date", viewtext::kRowInterchangeDate},
    {"env-time", viewtext::kRowInterchangeTime},       {"env-test", viewtext::kRowInterchangeTest},
    {"env-ack", viewtext::kRowInterchangeAck},         {"env-control", viewtext::kRowInterchangeControl},
    {"env-auth", viewtext::kRowInterchangeAuth},       {"env-security", viewtext::kRowSecurity},
};

constexpr SheetRow kGroupRows[] = {
    {"grp-group", viewtext::kRowGroupType},     {"grp-version", viewtext::kRowGroupVersion},
    {"grp-date", viewtext::kRowGroupDate},      {"grp-time", viewtext::kRowGroupTime},
    {"grp-control", viewtext::kRowGroupControl}, {"grp-agency", viewtext::kRowGroupAgency},
};

// Exact, case-sensitive lookup. An unknown name gives an empty row, so the sheet link stays valid
// but focuses nothing.
template <std::size_t N>
std::string RowOf(const SheetRow (&rows)[N], std::string_view name) {
  for (const SheetRow& r : rows)
    if (name == r.name) return r.row;
  return {};
}

// The number after "id=" (as atol reads it); 0 without "id=".
long IdNumber(std::string_view argument) {
  if (argument.substr(0, 3) != "id=") return 0;
  // atol needs a terminated string, which a string_view does not promise. It reads "12x" as 12 and
  // "x" as 0.
  const std::string digits(argument.substr(3));
  return std::atol(digits.c_str());
}

}  // namespace

PageNavigation ClassifyNavigation(std::string_view url, std::string_view ownFile, std::string* link) {
  // `link` may be null when the caller only wants the classification.
  if (StartsWithNoCase(url, "app:")) {
    if (link) *link = std::string(url.substr(4));
    return PageNavigation::AppLink;
  }
  if (url == "about:blank") return PageNavigation::Show;
  if (StartsWithNoCase(url, "file://"))
    return !ownFile.empty() && FilePathOf(url) == ownFile ? PageNavigation::Show : PageNavigation::Refuse;
  return IsOpenableLink(url) ? PageNavigation::External : PageNavigation::Refuse;
}

// "env-grp:id=3" splits into the name "env-grp" and the argument "id=3", giving SelectGroup with
// number 3. Without a colon the whole text is the name.
PageLinkTarget ParsePageLink(std::string_view link) {
  PageLinkTarget target;
  const auto colon = link.find(':');
  const std::string_view name = link.substr(0, colon);
  const std::string_view argument = colon == std::string_view::npos ? std::string_view() : link.substr(colon + 1);
  // The exact names must be tested before the prefixes, or "env-grp" would be taken for an
  // envelope sheet link.
  if (name == "env-grp") {
    target.action = PageLinkAction::SelectGroup;
  } else if (name == "env-trans") {
    target.action = PageLinkAction::SelectEnvTransaction;
  } else if (name == "grp-trans") {
    target.action = PageLinkAction::SelectGrpTransaction;
  } else if (StartsWithNoCase(name, "env-")) {
    target.action = PageLinkAction::EnvelopeSheet;
    target.focusRow = RowOf(kEnvelopeRows, name);
    return target;
  } else if (StartsWithNoCase(name, "grp-")) {
    target.action = PageLinkAction::GroupSheet;
    target.focusRow = RowOf(kGroupRows, name);
    return target;
  } else {
    return target;
  }
  // The select links need "id=" and a number.
  if (argument.substr(0, 3) != "id=") target.action = PageLinkAction::None;
  // With "id=" but no number after it, the action stays and the number is 0, for which the Nth
  // functions find nothing.
  target.number = IdNumber(argument);
  return target;
}

CEDIGrp* NthGroupOf(const CEDIEnv& env, long n) {
  if (n < 1) return nullptr;
  CEDIGrp* group = env.GetFirstGroup();
  // The null test ends the walk when the interchange has fewer than n groups.
  for (long i = 1; group && i < n; ++i) group = group->GetNext();
  return group;
}

CEDITxn* NthTransactionOf(const CEDIGrp& group, long n) {
  if (n < 1 || n > group.GetTransactionCount()) return nullptr;
  CEDITxn* txn = group.GetFirstTransaction();
  for (long i = 1; txn && i < n; ++i) txn = CEDIGrp::NextOf(txn);
  return txn;
}

// Passes over whole groups by their counts: with groups of 3 and 2 transactions, n = 4 leaves 4 -
// 3 = 1, the first of the second group. If no group reaches n, the output pointers are not
// written.
bool NthTransactionOf(const CEDIEnv& env, long n, CEDIGrp** group, CEDITxn** txn) {
  if (n < 1) return false;
  for (CEDIGrp* g = env.GetFirstGroup(); g; g = g->GetNext()) {
    if (n <= g->GetTransactionCount()) {
      *group = g;
      *txn = NthTransactionOf(*g, n);
      return *txn != nullptr;
    }
    n -= g->GetTransactionCount();
  }
  return false;
}

}  // namespace tarn
