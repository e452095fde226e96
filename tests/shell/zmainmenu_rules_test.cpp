/*
 * Checks the menu rules: how flat rows become a menu tree filtered by the visible-program list and
 * the user, how tree captions and program IDs are derived, and how program parameters are written
 * as text lines. sampleRows gives one set of rows, with a separator, a fourth-level row and a row
 * whose parent is never placed, and flatten turns the resulting tree into one caption per entry
 * with its depth marked, so that a whole menu can be compared as one list.
 */
#include <gtest/gtest.h>

#include "CommonPgm/zsub_error.h"
#include "kvtest.h"
#include "shell/zmainmenu_rules.h"

namespace {
// Row 0102 has the program "-", which makes it a separator; CHECK is the program the CLERK case
// must hide.
QVector<TMenuRow> sampleRows() {
  return {
      {"01", "&System", "", "", ""},
      {"0101", "", "ZPASS", "01", "Change Password"},
      {"0102", "", "-", "01", ""},
      {"0103", "", "CHECK", "01", "Data Check"},
      {"0104", "Reports", "", "01", ""},
      {"010401", "", "AP1", "0104", "Payables"},
      {"01040101", "", "SALE", "010401", "Too deep"},  // parent is third level: dropped
      {"0105", "", "ZPGMMAS", "99", "Orphan"},         // parent never placed: dropped
      {"02", "Trading", "", "", ""},
      {"0201", "", "SALE", "02", "Sales"},
  };
}

// Walks the tree depth first and puts one '>' per level below the top before each caption, so
// Payables at level 3 reads ">>Payables - AP1".
QStringList flatten(const QVector<TMenuEntry>& entries, int level = 1) {
  QStringList out;
  for (const TMenuEntry& e : entries) {
    out << QString(level - 1, '>') + e.caption;
    out += flatten(e.children, level + 1);
  }
  return out;
}
}  // namespace

TEST(MenuRules, PlacementFilteringAndSeparators) {
  struct Case {
    QString visible, user;
    QStringList expected;
  } cases[] = {
      {"*", "SUPERVISOR",
       {"&System", ">Change Password - ZPASS", ">-", ">Data Check - CHECK", ">Reports", ">>Payables - AP1", "Trading",
        ">Sales - SALE"}},
      // CHECK is the supervisor's only; an ordinary user sees the rest.
      {"*", "CLERK",
       {"&System", ">Change Password - ZPASS", ">-", ">Reports", ">>Payables - AP1", "Trading", ">Sales - SALE"}},
      // Only visible programs; sub-menus stay, a separator is a program "-" that
      // a comma list does not name.
      {"ZPASS,SALE", "CLERK", {"&System", ">Change Password - ZPASS", ">Reports", "Trading", ">Sales - SALE"}},
  };
  // The rows are built fresh for each case, so one case's menu cannot leak into another's.
  for (const Case& c : cases)
    EXPECT_EQ(flatten(TMenuRules::BuildMenu(sampleRows(), c.visible, c.user)), c.expected)
        << c.visible.toStdString() << " " << c.user.toStdString();
}

TEST(MenuRules, CaptionsAndProgramIds) {
  // At level 2 a separator's caption becomes a line of 73 dashes.
  TMenuEntry sep{"x", "-", "-", {}};
  EXPECT_EQ(TMenuRules::TreeCaption(sep, 2), QString(73, '-'));
  TMenuEntry top{"01", "&Sys&tem", "", {}};
  // At level 1 the first '&' is removed and the second kept; at level 3 the caption stays as
  // given.
  EXPECT_EQ(TMenuRules::TreeCaption(top, 1), "Sys&tem");
  EXPECT_EQ(TMenuRules::TreeCaption(top, 3), "&Sys&tem");

  const QPair<QString, QString> programs[] = {
      {"Change Password - ZPASS", "ZPASS"},
      {"(&Y)Abort - KVABORT", "KVABORT"},
      {"NoDash", "NoDash"},
      // A separator line asks for the program named by its dashes.
      {QString(73, '-'), QString(73, '-')},
  };
  for (const auto& p : programs) EXPECT_EQ(TMenuRules::ProgramOfCaption(p.first), p.second) << p.first.toStdString();

  // Spaces are trimmed, the "btn_" prefix is matched in any case and the rest is upper-cased.
  EXPECT_EQ(TMenuRules::ProgramOfButton(" btn_Sale "), "SALE");
  EXPECT_EQ(TMenuRules::ProgramOfButton("BTN_KVCASH"), "KVCASH");
  // A name without the prefix names no program and is refused with a UserError.
  EXPECT_THROW(TMenuRules::ProgramOfButton("button1"), zsub::UserError);
}

TEST(MenuRules, ParameterXmlLines) {
  // Consecutive pairs with the same element name share one element, so A gets both keys before B
  // begins.
  const QString xml = TMenuRules::ParameterXml({{"A", "K1=\"1\""}, {"A", "K2=\"2\""}, {"B", "K=\"x\""}});
  EXPECT_EQ(xml,
            "'<PgmParameter>'+\n"
            "'  <A'+\n"
            "'    K1=\"1\"'+\n"
            "'    K2=\"2\"'+\n"
            "'    />'+\n"
            "'  <B'+\n"
            "'    K=\"x\"'+\n"
            "'    />'+\n"
            "'</PgmParameter>';\n");
}
