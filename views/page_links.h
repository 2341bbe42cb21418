#pragma once
// What the HTML and XML views do with the addresses their pages navigate to, without a window:
// which addresses stay in the view, which go to the user's browser, and what a page's own
// "app:" links ask for (a property sheet on a row, or a group or transaction to select).
#include <string>
#include <string_view>

class CEDIEnv;
class CEDIGrp;
class CEDITxn;

namespace tarn {

// Where a navigation goes. Pages show EDI data, so nothing but the page itself, an empty page
// and the program's own links is shown inside the view.
enum class PageNavigation {
  Show,      // the page's own file or "about:blank": navigate
  AppLink,   // "app:" followed by a link: handled by the view, never navigated
  External,  // http, https or mailto: opened in the user's browser instead
  Refuse,    // anything else: dropped
};

// Decides a navigation to `url` from a view that shows the file `ownFile` (a path); for an
// app link `link` gets the text after "app:".
PageNavigation ClassifyNavigation(std::string_view url, std::string_view ownFile, std::string* link);

// What an app link asks for.
enum class PageLinkAction {
  None,                 // an unknown name: nothing happens
  EnvelopeSheet,        // the interchange's property sheet
  GroupSheet,           // the group's property sheet
  SelectGroup,          // "env-grp": the n-th group of the interchange
  SelectEnvTransaction, // "env-trans": the n-th transaction of the interchange, over its groups
  SelectGrpTransaction, // "grp-trans": the n-th transaction of the group
};

struct PageLinkTarget {
  PageLinkAction action = PageLinkAction::None;
  std::string focusRow;  // the sheet's row to focus; empty: none
  long number = 0;       // the n of a select link (from 1); 0 when "id=" is missing
};

// Reads the text after "app:": the name up to the first ':' and, for the select links, the
// number after "id=". Names are compared case-sensitively, the "env-" and "grp-" prefixes of
// the sheet links without regard to case.
PageLinkTarget ParsePageLink(std::string_view link);

// The n-th group of an interchange (n from 1); null when there is none such.
CEDIGrp* NthGroupOf(const CEDIEnv& env, long n);
// The n-th transaction of an interchange counted over its groups, with its group; false when
// there is none such.
bool NthTransactionOf(const CEDIEnv& env, long n, CEDIGrp** group, CEDITxn** txn);
// The n-th transaction of a group; null when there is none such.
CEDITxn* NthTransactionOf(const CEDIGrp& group, long n);

}  // namespace tarn
