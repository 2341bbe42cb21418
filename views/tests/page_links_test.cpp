/*
 * Tests what happens to a link in one of the app's pages, in three steps. A URL is sorted into app
 * link, page to show, outside address or refusal. The name of an app link is then parsed into an
 * action, a row title and a number. That number is finally looked up in the model as a group or a
 * transaction. The steps share plain values: the text after app: is what the parser takes, and its
 * number is what the lookups count by.
 */
#include "views/page_links.h"

#include <gtest/gtest.h>

#include "app/ui/tests/model_fixture.h"

namespace tarn {
namespace {

using ui::test::AddEnv;
using ui::test::AddGrp;
using ui::test::AddTxn;

TEST(PageLinks, NavigationStaysOnThePageItsLinksAndLeavesForWebAddressesOnly) {
  // The own page is matched by its decoded path and without the fragment: %2D counts as the hyphen
  // and #seg3 is ignored, while tarnix-file9-2.htm in the same folder is refused.
  const std::string own = "/run/user/1000/tarnwell/tarnix-file1-2.htm";
  const struct {
    const char* url;
    PageNavigation expected;
    const char* link;
  } cases[] = {
      {"app:env-date", PageNavigation::AppLink, "env-date"},
      {"APP:grp-trans:id=2", PageNavigation::AppLink, "grp-trans:id=2"},
      {"about:blank", PageNavigation::Show, ""},
      {"file:///run/user/1000/tarnwell/tarnix-file1-2.htm", PageNavigation::Show, ""},
      {"file:///run/user/1000/tarnwell/tarnix-file1-2.htm#seg3", PageNavigation::Show, ""},
      {"file:///run/user/1000/tarnwell/tarnix%2Dfile1-2.htm", PageNavigation::Show, ""},
      {"file:///run/user/1000/tarnwell/tarnix-file9-2.htm", PageNavigation::Refuse, ""},
      {"file:///etc/passwd", PageNavigation::Refuse, ""},
      {"https://example.com/x", PageNavigation::External, ""},
      {"http://example.com/", PageNavigation::External, ""},
      {"mailto:edi@example.com", PageNavigation::External, ""},
      {"javascript:alert(1)", PageNavigation::Refuse, ""},
      {"data:text/html,<b>x</b>", PageNavigation::Refuse, ""},
      {"ftp://example.com/", PageNavigation::Refuse, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Starts empty in each pass, so the check below also shows that a URL other than an app link
    // leaves it empty. From APP:grp-trans:id=2 it gets grp-trans:id=2, the scheme being cut off in
    // upper case too.
    std::string link;
    EXPECT_EQ(ClassifyNavigation(c.url, own, &link), c.expected);
    EXPECT_EQ(link, c.link);
  }
  // A view without a page file stays on no file at all.
  EXPECT_EQ(ClassifyNavigation("file:///", "", nullptr), PageNavigation::Refuse);
}

// Exact names are compared with their case, and the prefixes env- and grp- catch other names in
// either case. A select name without its id= gives None and does not fall back to the sheet,
// although env-trans also starts with env-.
TEST(PageLinks, LinkNamesGiveTheActionTheRowAndTheNumber) {
  const struct {
    const char* link;
    PageLinkAction action;
    const char* row;
    long number;
  } cases[] = {
      {"env-sender", PageLinkAction::EnvelopeSheet, "Interchange Sender", 0},
      {"env-date", PageLinkAction::EnvelopeSheet, "Interchange Date", 0},
      {"env-control", PageLinkAction::EnvelopeSheet, "Interchange Control Number (ICN)", 0},
      {"env-security", PageLinkAction::EnvelopeSheet, "Security Information", 0},
      // Another env- name, also in other letter case, opens the sheet without a row.
      {"env-other", PageLinkAction::EnvelopeSheet, "", 0},
      {"ENV-Date", PageLinkAction::EnvelopeSheet, "", 0},
      {"grp-agency", PageLinkAction::GroupSheet, "Responsible Agency Code", 0},
      {"grp-control", PageLinkAction::GroupSheet, "Functional Group Control Number", 0},
      {"Grp-x", PageLinkAction::GroupSheet, "", 0},
      {"env-grp:id=2", PageLinkAction::SelectGroup, "", 2},
      {"env-trans:id=3", PageLinkAction::SelectEnvTransaction, "", 3},
      {"grp-trans:id=12", PageLinkAction::SelectGrpTransaction, "", 12},
      {"grp-trans:id=-1", PageLinkAction::SelectGrpTransaction, "", -1},
      // The select links need "id=" (in this case).
      {"grp-trans:ID=1", PageLinkAction::None, "", 0},
      {"env-trans", PageLinkAction::None, "", 0},
      // The exact names are compared with their case: this is a sheet link.
      {"ENV-GRP:id=1", PageLinkAction::EnvelopeSheet, "", 0},
      {"seg-n1", PageLinkAction::None, "", 0},
      {"", PageLinkAction::None, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    // A negative id comes through unchanged, -1 for grp-trans:id=-1, so the range check rests with
    // the lookups tested below.
    const PageLinkTarget t = ParsePageLink(c.link);
    EXPECT_EQ(t.action, c.action);
    EXPECT_EQ(t.focusRow, c.row);
    EXPECT_EQ(t.number, c.number);
  }
}

TEST(PageLinks, NumbersCountGroupsAndTransactionsFromOne) {
  CEDIFile file;
  CEDIEnv* env = AddEnv(file, EDIStandard::X12, "ZZ", "A", "01", "B", "1");
  CEDIGrp* g1 = AddGrp(*env, "A", "B", "1");
  CEDITxn* t1 = AddTxn(*g1, "850", "0001");
  CEDITxn* t2 = AddTxn(*g1, "850", "0002");
  CEDIGrp* g2 = AddGrp(*env, "A", "B", "2");
  CEDITxn* t3 = AddTxn(*g2, "810", "0003");
  CEDIGrp* g3 = AddGrp(*env, "A", "B", "3");  // empty

  // A group counts even when it holds no transactions: number 3 is the empty one.
  EXPECT_EQ(NthGroupOf(*env, 1), g1);
  EXPECT_EQ(NthGroupOf(*env, 3), g3);
  EXPECT_EQ(NthGroupOf(*env, 4), nullptr);
  EXPECT_EQ(NthGroupOf(*env, 0), nullptr);
  EXPECT_EQ(NthGroupOf(*env, -2), nullptr);

  EXPECT_EQ(NthTransactionOf(*g1, 2), t2);
  EXPECT_EQ(NthTransactionOf(*g1, 3), nullptr);
  EXPECT_EQ(NthTransactionOf(*g1, 0), nullptr);
  EXPECT_EQ(NthTransactionOf(*g3, 1), nullptr);

  // Transaction 3 of the interchange is the first of the second group.
  const struct {
    // Counts on through the groups in their order. They hold 2, 1 and 0 transactions, so 4 is
    // already past the end.
    long n;
    CEDIGrp* group;
    CEDITxn* txn;
  } cases[] = {{1, g1, t1}, {2, g1, t2}, {3, g2, t3}, {4, nullptr, nullptr}, {0, nullptr, nullptr},
               {-1, nullptr, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    CEDIGrp* group = nullptr;
    CEDITxn* txn = nullptr;
    EXPECT_EQ(NthTransactionOf(*env, c.n, &group, &txn), c.txn != nullptr);
    EXPECT_EQ(txn, c.txn);
    // The group is compared for a hit only; this test leaves open what a miss puts there.
    if (c.txn) {
      EXPECT_EQ(group, c.group);
    }
  }
  // An interchange without groups has no transaction to give.
  CEDIEnv* bare = AddEnv(file, EDIStandard::X12, "ZZ", "C", "01", "D", "2");
  CEDIGrp* group = nullptr;
  CEDITxn* txn = nullptr;
  EXPECT_FALSE(NthTransactionOf(*bare, 1, &group, &txn));
}

}  // namespace
}  // namespace tarn
