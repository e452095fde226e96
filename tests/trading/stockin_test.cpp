#include <gtest/gtest.h>

#include <QMessageBox>

#include <functional>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "kvsession.h"
#include "trading/dm_master1.h"
#include "trading/stockin_rules.h"

namespace {

struct Ui : kvui::RecordingUi {
  Ui() {
    onMessage = [this](const QString& text, int kind) {
      if (kind == 2) asked << text;
      else shown << text;
      return answer;
    };
  }
  QStringList asked, shown;
  int answer = QMessageBox::Yes;
};

QString ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const zsub::UserError& e) {
    return e.text();
  }
  return QString();
}

void Arrange(KvTestSession& s) {
  s.exec("insert into kvitem (ITEMNO, CNAME, WHVNO, STATUS) values ('I1', '螺丝''钉', 'W1', 'O')");
  s.exec("insert into kvitem (ITEMNO, CNAME, WHVNO, STATUS) values ('I2', '螺母', 'W2', 'O')");
  s.exec("insert into Vendor (VENDORID, CNAME, STATUS) values ('V1', '供应商一', 'O')");
}

// A confirmed line of item/vendor/qty/price.
void AddLine(TStockinRules& r, const QString& item, double qty, double price) {
  r.NewLine();
  r.ChooseItem(item, item == "I1" ? "螺丝'钉" : "螺母", item == "I1" ? "W1" : "W2");
  r.ChooseVendor("V1", "供应商一");
  r.Lines()->SetFieldValue("QTY", qty);
  r.Lines()->SetFieldValue("UNITPRICE", price);
  r.ConfirmLine();
}

}  // namespace

// Line numbers: a new line takes the next number, a cancelled new line and
// a deleted highest line give theirs back, a deleted middle line leaves a gap.
TEST(StockinRules, LineNumbering) {
  KvTestSession s;
  Arrange(s);
  Ui ui;
  TStockinRules r(KvContext::Framework());
  r.SetRights("YYYYYYYYYYYY");
  r.Open(TDocRules::ModeNew, QString());
  AddLine(r, "I1", 1, 1);
  AddLine(r, "I1", 1, 1);
  AddLine(r, "I1", 1, 1);
  EXPECT_EQ(r.LastLineNo(), 3);

  r.NewLine();
  EXPECT_EQ(r.Lines()->AsInteger("ISEQ"), 4);
  r.CancelLine();
  EXPECT_EQ(r.LastLineNo(), 3);

  r.Lines()->Last();  // the highest line
  ASSERT_TRUE(r.DeleteLine());
  EXPECT_EQ(r.LastLineNo(), 2);
  AddLine(r, "I1", 1, 1);
  EXPECT_EQ(r.Lines()->AsInteger("ISEQ"), 3);

  r.Lines()->First();
  r.Lines()->Next();  // the middle line (2)
  ASSERT_TRUE(r.DeleteLine());
  EXPECT_EQ(r.LastLineNo(), 3);
  AddLine(r, "I1", 1, 1);
  EXPECT_EQ(r.Lines()->AsInteger("ISEQ"), 4);
  r.Close();
}
