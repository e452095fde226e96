/*
 * Drives the currency entry window inside its host window, and the currency rate window, against a
 * test session database. Each test builds a session, a recording `Ui` and a host prepared from a
 * `HandOver`, then runs the host modally through `ExecuteWith` while typing, pressing keys or
 * clicking. Afterwards it checks the host's result code (1 when a record was saved or deleted, 2
 * otherwise), the messages the `Ui` recorded and the rows left in ML_CUR and ML_RATE. One test
 * registers a window subclass by name and removes it again. Another changes the rights of the
 * acting user partway through.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ini.h"
#include <QDir>
#include "admin/frm_zcurdtl.h"
#include "admin/frm_zcurrate.h"
#include "forms/frm_zdtl.h"
#include "forms/frm_zlst.h"
#include "forms/qvdbgrid.h"
#include "forms/zregistry.h"
#include "kvsession.h"
#include "kvwidgettest.h"

namespace {

// Records what is shown and answers questions with `answer`.
struct Ui : kvui::RecordingUi {
  // Messages of kind 2 are questions and go to `asked`; all other kinds go to `shown`. Every
  // message returns the current `answer`, so a test can change its reply between two steps.
  Ui() {
    onMessage = [this](const QString& text, int kind) {
      if (kind == 2) asked << text;
      else shown << text;
      return answer;
    };
  }
  // Yes by default, so save, delete and cancel questions go ahead unless a test sets No.
  int answer = QMessageBox::Yes;
  QStringList asked, shown;
};

// Builds the hand-over for the currency program: key and link field are both CURRENCYID and
// details are ordered by REFDATE. `docId` names the entry window; the missing-window test passes
// "NOSUCH" and expects a message naming Tfrm_NOSUCH.
TDtlHandOver HandOver(Tdostatus status, const QVariant& key = {}, const QString& docId = "ZCURDTL") {
  TDtlHandOver h;
  h.PgmID = "ZCURMAS";
  h.DocID = docId;
  h.Status = status;
  h.KeyFieldName = "CURRENCYID";
  h.KeyValue = key;
  h.LinkFieldName = "CURRENCYID";
  h.DetailOrderBy = "REFDATE";
  h.Caption = "Currency Maintenance - New";
  return h;
}

// An entry window that keeps Esc for itself.
class KeepEscWindow : public Tfrm_zcurdtl {
 public:
  using Tfrm_zcurdtl::Tfrm_zcurdtl;
  // Setting `KeyHandled` tells the host the key was used, so the host runs no Esc handling of its
  // own. The keep-Esc test relies on that: the host stays open and asks nothing.
  void FormKeyDown(int& key, Qt::KeyboardModifiers) override {
    if (key == Qt::Key_Escape) {
      KeyHandled = true;
      ++escapes;
    }
  }
  int escapes = 0;
};

}  // namespace

TEST(CurrencyEntryWindow, NewCurrencyTypedAndSavedWithCtrlEnter) {
  KvTestSession s;
  Ui ui;
  Tfrm_zdtl host;
  // An insert hand-over with no key value opens an empty record with an editable key box.
  host.Prepare(HandOver(Tdostatus::doInsert));
  auto* w = qobject_cast<Tfrm_zcurdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(host.DesignCaption(), "Currency Maintenance - New");
  EXPECT_EQ(host.btn_ok->text(), "保存");
  EXPECT_EQ(host.btn_ok->toolTip(), "Ctrl-Enter: 保存并退出( Accept )");
  EXPECT_EQ(host.btn_cancel->text(), "退出");
  EXPECT_EQ(host.StatusText(host.LastPanel()), "ZCURDTL");
  EXPECT_FALSE(w->edt_currency->isReadOnly());

  QString fieldInfo;
  // `ExecuteWith` runs the lambda while the host is shown modally, and returns the host's result
  // code once it closes.
  const int result = ExecuteWith(host, [&] {
    EXPECT_TRUE(host.btn_ok->isVisible());
    Type(w->edt_currency, "usd");
    // Read right after typing in the key box, so the first status panel shows that field's name,
    // size and required flag.
    fieldInfo = host.StatusText(0);
    Type(w->edt_description, "美元");
    // Ctrl+Return asks the save question, the `Ui` answers Yes, and the host closes with result 1.
    Press(w->edt_description, Qt::Key_Return, Qt::ControlModifier);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(fieldInfo, "Field Name: CURRENCYID     Size: 3 (Required)");
  EXPECT_EQ(ui.asked, QStringList{"你确定要保存当前记录吗?"});
  // "usd" was typed but "USD" is stored, so the key is upper-cased before saving.
  EXPECT_EQ(host.SavedKeyValue().toString(), "USD");
  EXPECT_EQ(s.scalar("select DESCRIPTION from ML_CUR where CURRENCYID='USD'").toString(), "美元");
}

// The currency's button picks one through the currency list; the pick goes
// into the record like typed text.
TEST(CurrencyEntryWindow, CurrencyButtonPicksThroughTheList) {
  KvTestSession s;
  Ui ui;
  s.exec("insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('EUR', '欧元')");
  Tfrm_zdtl host;
  host.Prepare(HandOver(Tdostatus::doInsert));
  auto* w = qobject_cast<Tfrm_zcurdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  QString listCaption;
  ExecuteWith(host, [&] {
    // `click()` on the currency button blocks in the list's modal loop. This timer fires inside
    // that loop every 20 ms until the list is visible, then accepts its current row with
    // Ctrl+Return so `click()` can return.
    QTimer* poll = new QTimer(&host);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, &host, [&, poll] {
      auto* list = qobject_cast<Tfrm_zlst*>(QApplication::activeModalWidget());
      if (!list || !list->isVisible()) return;
      poll->stop();
      listCaption = list->DesignCaption();
      QApplication::setActiveWindow(list);
      Press(list, Qt::Key_Return, Qt::ControlModifier);
    });
    poll->start();
    Type(w->edt_currency, "e");
    w->btn_currency->click();
    // The list's pick, EUR (inserted above), replaces the typed "e" in the box and in the master
    // record alike.
    EXPECT_EQ(w->edt_currency->text(), "EUR");
    EXPECT_EQ(w->Rules().Master()->AsString("CURRENCYID"), "EUR");
    // Result 2 closes the host without saving, so only the pick is tested here.
    host.done(2);
  });
  EXPECT_EQ(listCaption, "Currency Search");
}

TEST(CurrencyEntryWindow, RefusedSaveKeepsTheWindowOpen) {
  KvTestSession s;
  Ui ui;
  Tfrm_zdtl host;
  host.Prepare(HandOver(Tdostatus::doInsert));
  auto* w = qobject_cast<Tfrm_zcurdtl*>(host.EntryWindow());
  bool stillOpen = false, buttonsBack = false;
  const int result = ExecuteWith(host, [&] {
    Type(w->edt_currency, "CNY");  // exists already
    // CNY already exists in the session's data, so the save is refused after the save question.
    // The host must stay open with its buttons and the entry window enabled again.
    host.btn_ok->click();
    stillOpen = host.isVisible();
    buttonsBack = host.btn_ok->isEnabled() && host.btn_cancel->isEnabled() && w->isEnabled();
    ui.answer = QMessageBox::Yes;
    host.btn_cancel->click();
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(buttonsBack);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(ui.shown, QStringList{"Input Field: 'CurrencyID' value already exists, try again!"});
  EXPECT_EQ(ui.asked, QStringList({"你确定要保存当前记录吗?", "你确定要取消当前的操作吗?"}));
}

TEST(CurrencyEntryWindow, ViewHasNoSaveAndEscClosesWithoutAQuestion) {
  KvTestSession s;
  Ui ui;
  Tfrm_zdtl host;
  // View mode loads CNY read-only and hides the OK button, so Esc closes at once with result 2 and
  // no question.
  host.Prepare(HandOver(Tdostatus::doView, "CNY"));
  auto* w = qobject_cast<Tfrm_zcurdtl*>(host.EntryWindow());
  EXPECT_EQ(w->edt_currency->text(), "CNY");
  EXPECT_TRUE(w->edt_description->isReadOnly());
  const int result = ExecuteWith(host, [&] {
    EXPECT_FALSE(host.btn_ok->isVisible());
    Press(w->edt_description, Qt::Key_Escape);
  });
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(ui.asked.isEmpty());
}

TEST(CurrencyEntryWindow, EditKeepsTheKeyAndNoToTheCancelQuestionKeepsEditing) {
  KvTestSession s;
  Ui ui;
  Tfrm_zdtl host;
  host.Prepare(HandOver(Tdostatus::doEdit, "CNY"));
  auto* w = qobject_cast<Tfrm_zcurdtl*>(host.EntryWindow());
  // In edit mode the key box is either disabled or read-only.
  EXPECT_FALSE(w->edt_currency->isEnabled() && !w->edt_currency->isReadOnly());
  bool openAfterNo = false;
  const int result = ExecuteWith(host, [&] {
    Type(w->edt_description, "X");
    // Answering No to the cancel question must leave the host open. The second Esc, answered Yes,
    // closes it with result 2, and the stored description keeps its seeded value.
    ui.answer = QMessageBox::No;
    Press(w->edt_description, Qt::Key_Escape);
    openAfterNo = host.isVisible();
    ui.answer = QMessageBox::Yes;
    Press(w->edt_description, Qt::Key_Escape);
  });
  EXPECT_TRUE(openAfterNo);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(s.scalar("select DESCRIPTION from ML_CUR where CURRENCYID='CNY'").toString(), "人民币 Renminbi");
}

TEST(CurrencyEntryWindow, DeleteAsksFirst) {
  KvTestSession s;
  Ui ui;
  s.exec("insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('HKD', 'HK')");
  // Each round uses a fresh host on the same record. No keeps HKD and returns 2; Yes deletes it
  // and returns 1, so HKD is gone when the loop ends.
  for (int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
    ui.answer = answer;
    Tfrm_zdtl host;
    host.Prepare(HandOver(Tdostatus::doDel, "HKD"));
    EXPECT_EQ(host.Execute(), answer == QMessageBox::Yes ? 1 : 2);
  }
  EXPECT_EQ(ui.asked, QStringList({"你确定要删除当前记录吗?", "你确定要删除当前记录吗?"}));
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID='HKD'").toInt(), 0);
}

TEST(CurrencyEntryWindow, CurrenciesHaveNoStatusToCancel) {
  KvTestSession s;
  Ui ui;
  s.exec("insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('HKD', 'HK')");
  Tfrm_zdtl host;
  // Currencies have no status, so a status change is refused with a message, asks nothing and
  // leaves the row as it was.
  host.Prepare(HandOver(Tdostatus::doChgStatus, "HKD"));
  EXPECT_EQ(host.Execute(), 2);
  EXPECT_TRUE(ui.asked.isEmpty());
  EXPECT_EQ(ui.shown, QStringList{"该资料没有状态, 不能作废!"});
  EXPECT_EQ(s.scalar("select DESCRIPTION from ML_CUR where CURRENCYID='HKD'").toString(), "HK");
}

TEST(CurrencyEntryWindow, MissingEntryWindowIsReported) {
  KvTestSession s;
  Ui ui;
  QVariant saved;
  // `Run` returns 2 when the DocID names no entry window. The message is built as "Tfrm_" plus the
  // DocID.
  EXPECT_EQ(Tfrm_zdtl::Run(HandOver(Tdostatus::doInsert, {}, "NOSUCH"), nullptr, &saved), 2);
  // A registered window that is no entry window is refused the same way.
  EXPECT_EQ(Tfrm_zdtl::Run(HandOver(Tdostatus::doInsert, {}, "ZPASS"), nullptr, &saved), 2);
  EXPECT_EQ(ui.shown, QStringList({"录入窗口 Tfrm_NOSUCH 不存在, 请检查程序参数 CHILDFORM!",
                                   "录入窗口 Tfrm_ZPASS 不存在, 请检查程序参数 CHILDFORM!"}));
}

TEST(CurrencyEntryWindow, EntryWindowThatHandlesEscKeepsTheHostOpen) {
  KvTestSession s;
  Ui ui;
  // Registered under the name "Tfrm_" plus the DocID, so the hand-over's DocID "TESTKEEPESC" makes
  // the host create a `KeepEscWindow`. That is why the `static_cast` below holds.
  kvforms::RegisterWindowClass<KeepEscWindow>("Tfrm_TESTKEEPESC");
  Tfrm_zdtl host;
  host.Prepare(HandOver(Tdostatus::doEdit, "CNY", "TESTKEEPESC"));
  auto* w = static_cast<KeepEscWindow*>(host.EntryWindow());
  bool open = false;
  const int result = ExecuteWith(host, [&] {
    Press(w->edt_description, Qt::Key_Escape);
    open = host.isVisible();
    host.btn_cancel->click();
  });
  // Removed again so later tests in the same process do not find this test's window class.
  kvforms::TWindowRegistry::Instance().Unregister("Tfrm_TESTKEEPESC");
  EXPECT_TRUE(open);
  EXPECT_EQ(w->escapes, 1);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(ui.asked, QStringList{"你确定要取消当前的操作吗?"});  // from the button only
}

TEST(CurrencyRateWindow, StoresTodaysRateAndRefusesWrongOnes) {
  KvTestSession s;
  Ui ui;
  // Makes CNY the company currency, which the rate window holds to a rate of exactly 1.
  MLglobal().setCompCur("CNY");
  s.exec("insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('USD', 'US')");
  {
    QPointer<Tfrm_zcurrate> w = new Tfrm_zcurrate;
    // With no `ProcessKey` the window reports that no currency was chosen and sets `ShowRequested`
    // to "N".
    w->SetupForm();
    EXPECT_EQ(w->ShowRequested, "N");
    EXPECT_EQ(ui.shown, QStringList{"No Currency is selected, exit."});
    delete w.data();
  }
  const struct {
    const char* currency;
    const char* rate;
    const char* refusal;  // null: stored
  } cases[] = {
      {"CNY", "1.5", "Original Currency Rate must be 1!"},
      {"USD", "7,2", "汇率必须是数字!"},
      {"USD", "1e999", "汇率必须是数字!"},
      {"CNY", "1", nullptr},
      {"USD", "7.25", nullptr},
  };
  for (const auto& c : cases) {
    ui.shown.clear();
    QPointer<Tfrm_zcurrate> w = new Tfrm_zcurrate;
    w->ProcessKey = c.currency;
    w->SetupForm();
    EXPECT_EQ(w->ShowRequested, "Y");
    EXPECT_EQ(w->edt_currency->text(), c.currency);
    w->edt_rate->setText(c.rate);
    // `RunAction` returns whether the OK action went through without a refusal.
    const bool ok = w->RunAction([&] { w->btn_okClick(); });
    EXPECT_EQ(ok, c.refusal == nullptr) << c.currency << " " << c.rate;
    if (c.refusal) {
      EXPECT_EQ(ui.shown, QStringList{c.refusal});
      EXPECT_EQ(w->RefreshList, "N");
    } else {
      EXPECT_EQ(w->RefreshList, "Y");
    }
    delete w.data();
  }
  {  // A second rate on the same day is refused before the database sees it.
    ui.shown.clear();
    QPointer<Tfrm_zcurrate> w = new Tfrm_zcurrate;
    w->ProcessKey = "USD";
    w->SetupForm();
    // USD already has today's 7.25 from the loop, so a second rate for today is refused, and the
    // message names the currency and today's date.
    w->edt_rate->setText("7.30");
    EXPECT_FALSE(w->RunAction([&] { w->btn_okClick(); }));
    EXPECT_EQ(ui.shown, QStringList{"货币 [USD] 在 " + QDate::currentDate().toString("yyyy/MM/dd") + " 已经有汇率, 不能重复!"});
    delete w.data();
  }
  // Only the two accepted cases were stored: CNY at 1 and USD at 7.25, with REFDATE being today at
  // midnight.
  const auto rates = s.rows("select CURRENCYID, REFDATE, RATE from ML_RATE order by CURRENCYID");
  ASSERT_EQ(rates.size(), 2);
  EXPECT_EQ(rates[0][0].toString(), "CNY");
  EXPECT_EQ(rates[0][1].toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
  EXPECT_DOUBLE_EQ(rates[1][2].toDouble(), 7.25);
}

// The key box stops at the column's length, so does the description; a blank
// key is refused by the caption of its label, and nothing is saved.
TEST(CurrencyEntryWindow, LengthsAndABlankKeyAreHeldBeforeSaving) {
  KvTestSession s;
  Ui ui;
  Tfrm_zdtl host;
  host.Prepare(HandOver(Tdostatus::doInsert));
  auto* w = qobject_cast<Tfrm_zcurdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  QString typedKey, typedText, focusAfter;
  const int result = ExecuteWith(host, [&] {
    // Typing stops at the column's length and upper-cases: "gbpxyz" leaves "GBP". The description
    // keeps 30 of 76 characters.
    Type(w->edt_currency, "gbpxyz");
    typedKey = w->edt_currency->text();
    Type(w->edt_description, QString(76, 'x'));
    typedText = w->edt_description->text();
    w->edt_currency->clear();
    // A single space counts as blank. Saving is refused with the label caption "Currency" in the
    // message, and focus goes back to the key box.
    Type(w->edt_currency, " ");
    host.btn_ok->click();
    focusAfter = host.focusWidget() ? host.focusWidget()->objectName() : QString();
    host.done(2);
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(typedKey, "GBP");
  EXPECT_EQ(typedText, QString(30, 'x'));
  EXPECT_EQ(ui.shown, QStringList{"Currency 不能为空!"});
  EXPECT_EQ(focusAfter, "edt_currency");
  // Only the one row that was there before remains; nothing was inserted.
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR").toInt(), 1);
}

// The company's currency and one the books use stay; a deleted currency
// takes its rates along, so adding it again starts without the old ones.
TEST(CurrencyEntryWindow, BaseAndUsedCurrenciesStayAndRatesGoAlong) {
  KvTestSession s;
  Ui ui;
  s.exec("insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('EUR', 'Euro')");
  s.exec("insert into ACCM (ACCOUNTNO, DESCRIPTION, CURRENCYID) values ('1001', 'Bank EUR', 'EUR')");
  s.exec("insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('GBP', 'Pound')");
  s.exec("insert into ML_RATE (CURRENCYID, REFDATE, RATE) values ('GBP', '2024-03-01', 9.15)");
  s.exec("insert into ML_RATE (CURRENCYID, REFDATE, RATE) values ('CNY', '2024-03-01', 1)");
  // CNY is refused as the company's currency and EUR because account 1001 uses it. Neither is
  // asked about. Only GBP gets the delete question, and deleting it also removes its ML_RATE row
  // while CNY's rate stays.
  for (const char* id : {"CNY", "EUR", "GBP"}) {
    Tfrm_zdtl host;
    host.Prepare(HandOver(Tdostatus::doDel, id));
    host.Execute();
  }
  EXPECT_EQ(ui.shown, QStringList({"货币 [CNY] 是公司的本位币, 不能删除!", "货币 [EUR] 已经被账户或单据使用, 不能删除!"}));
  EXPECT_EQ(ui.asked, QStringList{"你确定要删除当前记录吗?"});  // GBP only
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR").toInt(), 2);
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID in ('CNY', 'EUR')").toInt(), 2);
  EXPECT_EQ(s.scalar("select count(*) from ML_RATE where CURRENCYID='GBP'").toInt(), 0);
  EXPECT_EQ(s.scalar("select count(*) from ML_RATE where CURRENCYID='CNY'").toInt(), 1);

  // The database holds to the same, whoever deletes.
  ui.shown.clear();
  // A raw delete through the framework, outside the window, still throws `zsub::Abort` and shows
  // the database's own message, so the base-currency rule holds below the window too.
  EXPECT_THROW(KvContext::Framework().Exec("delete from ML_CUR where CURRENCYID='CNY'"), zsub::Abort);
  EXPECT_EQ(ui.shown, QStringList{"错误:货币[ CNY ]是公司的本位币,不能删除!"});
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID='CNY'").toInt(), 1);
}

// A two-field window opens at the size its fields ask for; a size the user
// gives it is kept for the next time (default.ini of the work folder).
TEST(CurrencyEntryWindow, OpensAtItsFieldsSizeAndKeepsTheUsersSize) {
  KvTestSession s;
  Ui ui;
  QSize first;
  {
    Tfrm_zdtl host;
    host.Prepare(HandOver(Tdostatus::doEdit, "CNY"));
    // Read right after `Prepare`, before any resize, so it is the size computed from the window's
    // two fields.
    first = host.size();
    ExecuteWith(host, [&] {
      host.resize(640, 360);
      // Cancel is answered Yes by default; the 640x360 size is written on close.
      host.btn_cancel->click();
    });
  }
  EXPECT_LT(first.height(), 300);
  EXPECT_LT(first.width(), 800);
  Tfrm_zdtl again;
  again.Prepare(HandOver(Tdostatus::doView, "CNY"));
  EXPECT_EQ(again.size(), QSize(640, 360));
  // The size is stored under the section named by the DocID, ZCURDTL, in default.ini of the
  // session's work folder.
  EXPECT_EQ(zsub::ReadIniValue(QDir(s.workFolder()).filePath("default.ini"), "ZCURDTL", "Width"), "640");
}

// A clerk holding only the currency list (new, edit, view) adds a currency
// through the window, under the clerk's own database rights; with "edit"
// taken away, an edit the window was made to allow anyway is refused by
// the database and the clerk reads why.
TEST(CurrencyEntryWindow, AClerkWorksInTheCurrencyListUnderItsOwnRights) {
  KvTestSession s;
  // The clerk acts with a rights string for ZCURMAS only.
  s.actAs("CLERK", 0, {{"ZCURMAS", "YYYNNYNNNNNN"}});
  Ui ui;
  {
    Tfrm_zdtl host;
    host.Prepare(HandOver(Tdostatus::doInsert));
    auto* w = qobject_cast<Tfrm_zcurdtl*>(host.EntryWindow());
    ASSERT_NE(w, nullptr);
    const int result = ExecuteWith(host, [&] {
      Type(w->edt_currency, "usd");
      Type(w->edt_description, "美元");
      Press(w->edt_description, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(result, 1);
    // No message at all: the insert passed both the window's and the database's rights checks.
    EXPECT_EQ(ui.shown, QStringList());
  }
  // FIRSTSTAFF and LASTSTAFF are stamped with the acting user, so the row was written under the
  // clerk's own name.
  EXPECT_EQ(s.rows("select DESCRIPTION, FIRSTSTAFF, LASTSTAFF from ML_CUR where CURRENCYID='USD'"),
            (QList<QVariantList>{{"美元", "CLERK", "CLERK"}}));

  // Clears the clerk's FUNCTION3 flag directly in ML_SECU; the window still opens in edit mode.
  s.exec("update ML_SECU set FUNCTION3 = 'N' where USERID = 'CLERK'");
  ui.shown.clear();
  {
    Tfrm_zdtl host;
    host.Prepare(HandOver(Tdostatus::doEdit, "USD"));
    auto* w = qobject_cast<Tfrm_zcurdtl*>(host.EntryWindow());
    ASSERT_NE(w, nullptr);
    ExecuteWith(host, [&] {
      Type(w->edt_description, "X");
      Press(w->edt_description, Qt::Key_Return, Qt::ControlModifier);
      ui.answer = QMessageBox::Yes;
      // The refused save leaves the host open, so Esc with a Yes answer closes it. The `isVisible`
      // check keeps the test from pressing into a closed window.
      if (host.isVisible()) Press(w->edt_description, Qt::Key_Escape);
    });
  }
  EXPECT_EQ(ui.shown, QStringList{"权限不足: 您没有修改 [ML_CUR] 的权限, 请联系系统管理员!"});
  EXPECT_EQ(s.scalar("select DESCRIPTION from ML_CUR where CURRENCYID='USD'").toString(), "美元");
}
