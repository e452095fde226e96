/*
 * Tests the voucher selection rules and the window that uses them. TVoSelectRules::BuildFilter
 * turns an Input into a filter string. The Input holds voucher, date and batch ranges plus a
 * status. The filter starts with "1=1" and gains one "and (...)" clause for each bound that takes
 * part. The window's OK handler stores that filter in ResultFilter and clears ResultOrderBy. The
 * second test seeds VOUCHERH and drives the controls, then runs the stored filter against the
 * database to check it selects the expected row.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>

#include "CommonPgm/kvui.h"
#include "admin/frm_zvoselect.h"
#include "forms/qveditors.h"
#include "kvsession.h"

using Status = TVoSelectRules::Status;

// When from and to are equal, they collapse into one "=" clause, and when both are empty, nothing
// is added. A text range with only an upper end still gets ">=''", while an empty date is skipped.
// Dates are written month/day/year. Status All adds nothing, and Open, Post and Cancel become O, P
// and X. A single quote is doubled, so O'K becomes 'O''K'.
TEST(VoucherSelectFilter, ConditionsInOrder) {
  const QDate d1(2026, 12, 1), d14(2026, 12, 14);
  struct Case {
    const char* name;
    TVoSelectRules::Input in;
    QString filter;
  };
  const Case cases[] = {
      {"all empty, All", {"", "", QDate(), QDate(), "", "", Status::All}, "1=1"},
      {"defaults, All", TVoSelectRules::Defaults(d14),
       "1=1 and (BookDate>='12/01/2026') and (BookDate<='12/14/2026')"},
      {"one voucher, one day, open", {"JV001", "", d1, d1, "", "", Status::Open},
       "1=1 and (VoucherNo='JV001') and (BookDate='12/01/2026') and (Status='O')"},
      {"every range, posted", {"JV001", "JV009", d1, d14, "B1", "B2", Status::Post},
       "1=1 and (VoucherNo>='JV001') and (VoucherNo<='JV009') and (BookDate>='12/01/2026') and "
       "(BookDate<='12/14/2026') and (BatchNo>='B1') and (BatchNo<='B2') and (Status='P')"},
      {"only the upper ends, cancelled", {"", "JV009", QDate(), d14, "", "B2", Status::Cancel},
       "1=1 and (VoucherNo>='') and (VoucherNo<='JV009') and (BookDate<='12/14/2026') and (BatchNo>='') and "
       "(BatchNo<='B2') and (Status='X')"},
      {"quote in a number", {"O'K", "O'K", QDate(), QDate(), "", "", Status::All}, "1=1 and (VoucherNo='O''K')"},
  };
  // The case name is streamed into the failure message so it shows which row broke.
  for (const Case& c : cases) EXPECT_EQ(TVoSelectRules::BuildFilter(c.in), c.filter) << c.name;
}

// The window opens on this month, answers OK with an empty order-by and a
// filter the database takes.
TEST(VoucherSelectWindow, OkReturnsTheFilterOfItsControls) {
  KvTestSession s;
  kvui::RecordingUi ui;
  // Any prompt is answered Yes, so no message box blocks the test.
  ui.onMessage = [](const QString&, int) { return int(QMessageBox::Yes); };
  s.exec("insert into VOUCHERH (KEYNO, VOUCHERNO, BOOKDATE, BATCHNO, STATUS) values ('K1', 'JV1', '2026-03-02', 'B1', 'P')");
  s.exec("insert into VOUCHERH (KEYNO, VOUCHERNO, BOOKDATE, BATCHNO, STATUS) values ('K2', 'JV2', '2026-03-05', 'B1', 'O')");
  s.exec("insert into VOUCHERH (KEYNO, VOUCHERNO, BOOKDATE, BATCHNO, STATUS) values ('K3', 'JV3', '2026-04-01', 'B2', 'P')");

  QPointer<Tfrm_zvoselect> w = new Tfrm_zvoselect;
  const QDate today = QDate::currentDate();
  EXPECT_EQ(w->DesignCaption(), "Voucher Advance Select");
  // The window opens on the first of the current month through today, like Defaults in the case
  // above.
  EXPECT_EQ(w->dte_datefrom->Value(), QDate(today.year(), today.month(), 1));
  EXPECT_EQ(w->dte_dateto->Value(), today);
  EXPECT_TRUE(w->rb_all->isChecked());

  w->dte_datefrom->SetValue(QDate(2026, 3, 1));
  w->dte_dateto->SetValue(QDate(2026, 4, 30));
  w->edt_batchfrom->setText("B1");
  w->rb_post->setChecked(true);
  // The stale value shows that OK actively clears the order-by rather than leaving it alone.
  w->ResultOrderBy = "stale";
  EXPECT_TRUE(w->RunAction([&] { w->btn_okClick(); }));
  EXPECT_EQ(w->result(), int(QDialog::Accepted));
  EXPECT_EQ(w->ResultOrderBy, "");
  // A batch with only its lower end filled comes out as an equality clause, not a ">=" clause.
  EXPECT_EQ(w->ResultFilter,
            "1=1 and (BookDate>='03/01/2026') and (BookDate<='04/30/2026') and (BatchNo='B1') and (Status='P')");
  // Only K1 passes: K2 is open rather than posted, and K3 is in batch B2.
  const auto rows = s.rows("select KEYNO from VOUCHERH where " + w->ResultFilter);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0].toString(), "K1");
  delete w.data();
}
