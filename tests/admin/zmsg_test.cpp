/*
 * Tests user messages in ML_USERMSG: TMsgDtlRules and the Tfrm_zmsgdtl entry window write, copy
 * and answer messages, TMsgSelectRules and Tfrm_zmsgselect build the advanced filter, and
 * TZmsgmas1Rules with Tfrm_zmsgmas1 print the message list. Each test opens a KvTestSession whose
 * user is SUPERVISOR, as the staff columns show, seeds rows with direct SQL and reads them back,
 * often as one string from a list() aggregate. Entry windows are reached through a Tfrm_zdtl host
 * prepared with a hand-over, and the list and preview are caught through hooks that are restored
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "admin/frm_zmsgdtl.h"
#include "admin/frm_zmsgmas1.h"
#include "admin/frm_zmsgselect.h"
#include "admin/zmsgdtl_rules.h"
#include "admin/zmsgmas1_rules.h"
#include "admin/zmsgselect_rules.h"
#include "data/client/dbclient.h"
#include "forms/frm_zdtl.h"
#include "forms/frm_zlst.h"
#include "forms/zlstcomp.h"
#include "forms/qveditors.h"
#include "forms/zregistry.h"
#include "kvsession.h"
#include "kvwidgettest.h"
#include "reports/frm_kvpreview.h"
#include "shell/zlauncher.h"

namespace {

// Returns the text of any UserError the action throws, or an empty string when it finishes; any
// other exception passes through and fails the test.
QString Refusal(const std::function<void()>& action) {
  try {
    action();
  } catch (const zsub::UserError& e) {
    return e.text();
  }
  return {};
}

// Builds the hand-over a list gives a detail window: program ZMSGMAS, document ZMSGDTL, keyed on
// KEYNO, with the status choosing insert, copy, edit or view.
TDtlHandOver HandOver(Tdostatus status, const QString& key = {}) {
  TDtlHandOver h;
  h.PgmID = "ZMSGMAS";
  h.DocID = "ZMSGDTL";
  h.Status = status;
  h.KeyFieldName = "KEYNO";
  h.KeyValue = key;
  h.Caption = "User Message Log";
  return h;
}

// Inserts a message directly; the defaults give an unread message with a fixed send time.
void AddMessage(KvTestSession& s, const QString& key, const QString& from, const QString& to, const QString& msg,
                const QString& when = "2026-03-05 10:00:00", const QString& status = "U") {
  s.exec(QStringLiteral("insert into ML_USERMSG (KEYNO, STATUS, SENDDATE, SENDFROMUSERID, SENDTOUSERID, MSG) "
                        "values ('%1', '%2', '%3', '%4', '%5', '%6')")
             .arg(key, status, when, from, to, msg));
}

// Each row becomes KEYNO:STATUS:action:MSG, with '-' for a null action, joined by commas in key
// order, so a change to any row gives a different string.
const char* const kMessages = "select cast(list(KEYNO || ':' || STATUS || ':' || coalesce(USERACTION, '-') || ':' || MSG, ',') "
                              "as varchar(2000)) from (select * from ML_USERMSG order by KEYNO)";

}  // namespace

// A new message: new key, unread, sent now by the current user, stamped.
TEST(UserMessageRules, NewMessageIsSentByTheCurrentUserAndStamped) {
  KvTestSession s;
  kvui::RecordingUi ui;
  TMsgDtlRules r(KvContext::Framework());
  r.Prepare(HandOver(Tdostatus::doInsert));
  TdbOClientDataset* m = r.Master();
  // Prepare stamped SENDDATE before this line read the clock, so one second of slack covers a
  // stamp taken slightly earlier.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  EXPECT_FALSE(m->AsString("KEYNO").isEmpty());
  EXPECT_EQ(m->AsString("STATUS"), "U");
  EXPECT_EQ(m->AsString("SENDFROMUSERID"), "SUPERVISOR");
  EXPECT_GE(m->AsDateTime("SENDDATE"), before);
  // The key, send time and sender are locked; only the receiver and the text stay editable.
  for (const char* f : {"KEYNO", "SENDDATE", "SENDFROMUSERID"}) EXPECT_TRUE(m->IsReadOnlyField(f)) << f;
  EXPECT_FALSE(m->IsReadOnlyField("SENDTOUSERID"));
  EXPECT_FALSE(m->IsReadOnlyField("MSG"));
  m->SetFieldValue("SENDTOUSERID", "ADMIN");
  m->SetFieldValue("MSG", "请回电话 call back");
  r.Save();
  // SavedKeyValue holds the key the save wrote, used below to read the row back.
  const QString key = r.SavedKeyValue.toString();
  const QList<QVariantList> rows =
      s.rows("select STATUS, SENDFROMUSERID, SENDTOUSERID, MSG, FIRSTSTAFF, LASTSTAFF from ML_USERMSG where KEYNO='" +
             key + "'");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0], (QVariantList{"U", "SUPERVISOR", "ADMIN", "请回电话 call back", "SUPERVISOR", "SUPERVISOR"}));

  // A copy is a new unread message with its own key.
  s.exec("update ML_USERMSG set STATUS='R' where KEYNO='" + key + "'");
  TMsgDtlRules c(KvContext::Framework());
  c.Prepare(HandOver(Tdostatus::doCopy, key));
  EXPECT_EQ(c.Master()->AsString("STATUS"), "U");
  EXPECT_NE(c.Master()->AsString("KEYNO"), key);
  EXPECT_EQ(c.Master()->AsString("MSG"), "请回电话 call back");
  c.Save();
  // Only the copy is unread, so one U row remains.
  EXPECT_EQ(s.scalar("select count(*) from ML_USERMSG where STATUS='U'").toInt(), 1);
}

// Bad input is refused with its message and writes nothing.
TEST(UserMessageRules, RefusedNewMessagesWriteNothing) {
  KvTestSession s;
  // The English session language selects the English refusal texts compared below.
  s.m1().SessionLanguage = "E";
  kvui::RecordingUi ui;
  struct Case {
    const char* to;
    QString msg;
    QString message;
  } cases[] = {
      {"", "hello", "Please choose the receiver!"},
      {"NOBODY", "hello", "The receiver is not a user of the system!"},
      {"ADMIN", "  ", "The message cannot be blank!"},
      {"ADMIN", QString(61, QChar(u'信')), "The message may have at most 60 characters!"},
  };
  for (const Case& c : cases) {
    TMsgDtlRules r(KvContext::Framework());
    r.Prepare(HandOver(Tdostatus::doInsert));
    // An empty receiver, an unknown user, blank text and text one character over the limit are
    // each refused before any write.
    r.Master()->SetFieldValue("SENDTOUSERID", QString::fromLatin1(c.to));
    r.Master()->SetFieldValue("MSG", c.msg);
    EXPECT_EQ(Refusal([&] { r.Save(); }), c.message) << c.to;
    // The row is back for the user to correct.
    EXPECT_EQ(r.Master()->State(), TDataSetState::dsInsert);
  }
  EXPECT_EQ(s.scalar("select count(*) from ML_USERMSG").toInt(), 0);
  // Sixty characters are fine.
  TMsgDtlRules r(KvContext::Framework());
  r.Prepare(HandOver(Tdostatus::doInsert));
  r.Master()->SetFieldValue("SENDTOUSERID", "ADMIN");
  r.Master()->SetFieldValue("MSG", QString(60, QChar(u'信')));
  r.Save();
  // char_length counts characters, so sixty non-Latin characters are accepted even though they
  // take more bytes.
  EXPECT_EQ(s.scalar("select char_length(MSG) from ML_USERMSG").toInt(), 60);
}

// Only the addressee marks a message read or answers it; a sent message keeps
// its receiver and text. The data module's message dataset keeps the same rules.
TEST(UserMessageRules, OnlyTheReceiverAnswers) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  kvui::RecordingUi ui;
  AddMessage(s, "M1", "SUPERVISOR", "ADMIN", "to admin");
  AddMessage(s, "M2", "ADMIN", "SUPERVISOR", "to supervisor");
  // A snapshot of the whole table, so the refusals below can be shown to write nothing.
  const QString table = s.scalar(kMessages).toString();
  const QString receiverOnly = "Only the receiver may change the message status and the receiver action!";
  const QString fixed = "The message was sent: its receiver and text cannot be changed!";
  struct Case {
    const char* key;
    const char* field;
    QString value;
    QString message;
  } cases[] = {
      {"M1", "STATUS", "R", receiverOnly},
      {"M1", "USERACTION", "done", receiverOnly},
      {"M2", "MSG", "changed", fixed},
      {"M2", "SENDTOUSERID", "ADMIN", fixed},
      {"M2", "USERACTION", QString(61, QChar('x')),
       "The receiver action may have at most 60 characters!"},
  };
  for (const Case& c : cases) {
    TMsgDtlRules r(KvContext::Framework());
    r.Prepare(HandOver(Tdostatus::doEdit, c.key));
    r.Master()->SetFieldValue(c.field, c.value);
    EXPECT_EQ(Refusal([&] { r.Save(); }), c.message) << c.key << " " << c.field;
  }
  // The data module's shared dataset, opened with an SQL filter on M1, refuses the same post;
  // after Cancel the table string is unchanged.
  TdbOClientDataset& cds = *s.zdm().cds_usermsg;
  cds.Close();
  cds.FunctionCode = "SQL";
  cds.Filter = "KEYNO='M1'";
  ASSERT_TRUE(cds.Open());
  cds.Edit();
  cds.SetFieldValue("STATUS", "R");
  EXPECT_EQ(Refusal([&] { cds.Post(); }), receiverOnly);
  cds.Cancel();
  EXPECT_EQ(s.scalar(kMessages).toString(), table);

  // The receiver may.
  TMsgDtlRules r(KvContext::Framework());
  r.Prepare(HandOver(Tdostatus::doEdit, "M2"));
  r.Master()->SetFieldValue("STATUS", "R");
  r.Master()->SetFieldValue("USERACTION", "已处理");
  r.Save();
  // M1 is untouched; M2 is read and carries the receiver's action.
  EXPECT_EQ(s.scalar(kMessages).toString(), "M1:U:-:to admin,M2:R:已处理:to supervisor");
  EXPECT_EQ(s.scalar("select LASTSTAFF from ML_USERMSG where KEYNO='M2'").toString(), "SUPERVISOR");
}

// The window: the receiver's group is open only to the addressee; focus on
// the receiver when writing, on the action when answering.
TEST(UserMessageWindow, ReceiverGroupFollowsTheAddressee) {
  KvTestSession s;
  // An extra user gives three receivers, listed in key order.
  s.exec("insert into ML_USR (USERID, NAME, STATUS) values ('CLERK', 'Clerk', 'O')");
  AddMessage(s, "M1", "SUPERVISOR", "ADMIN", "to admin");
  AddMessage(s, "M2", "ADMIN", "SUPERVISOR", "to supervisor");
  kvui::RecordingUi ui;
  {
    Tfrm_zdtl host;
    host.Prepare(HandOver(Tdostatus::doInsert));
    auto* w = qobject_cast<Tfrm_zmsgdtl*>(host.EntryWindow());
    ASSERT_NE(w, nullptr);
    QStringList receivers;
    for (int i = 0; i < w->cbo_sendto->count(); ++i) receivers << w->cbo_sendto->itemText(i);
    EXPECT_EQ(receivers, (QStringList{"ADMIN", "CLERK", "SUPERVISOR"}));
    // While writing, the receiver's group is closed and the receiver choice is open.
    EXPECT_FALSE(w->grp_receiver->isEnabled());
    EXPECT_TRUE(w->cbo_sendto->isEnabled());
    EXPECT_EQ(w->btn_send->text(), "&Send Msg");
    EXPECT_EQ(w->FirstInsertControl, w->cbo_sendto);
    // "Send" alone writes nothing.
    w->btn_send->click();
    // The two seeded rows are still the only ones.
    EXPECT_EQ(s.scalar("select count(*) from ML_USERMSG").toInt(), 2);
  }
  for (const char* key : {"M1", "M2"}) {
    Tfrm_zdtl host;
    host.Prepare(HandOver(Tdostatus::doEdit, key));
    auto* w = qobject_cast<Tfrm_zmsgdtl*>(host.EntryWindow());
    ASSERT_NE(w, nullptr);
    // Only M2 is addressed to the session user, so only its receiver group opens; the receiver and
    // text stay locked for both messages.
    const bool mine = QString(key) == "M2";
    EXPECT_EQ(w->grp_receiver->isEnabled(), mine) << key;
    EXPECT_FALSE(w->cbo_sendto->isEnabled()) << key;
    EXPECT_FALSE(w->edt_msg->isEnabled() && !w->edt_msg->isReadOnly()) << key;
    EXPECT_EQ(w->FirstEditControl, w->edt_useraction);
  }
}

// Writing a message through the window: choose, type, Ctrl+Enter.
TEST(UserMessageWindow, SavingSendsTheMessage) {
  KvTestSession s;
  kvui::RecordingUi ui;
  // Every question is answered Yes, so the save goes through.
  ui.onMessage = [](const QString&, int) { return int(QMessageBox::Yes); };
  Tfrm_zdtl host;
  host.Prepare(HandOver(Tdostatus::doInsert));
  auto* w = qobject_cast<Tfrm_zmsgdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  // ExecuteWith runs the host window with these steps; Ctrl+Return saves and closes it with result
  // 1.
  const int result = ExecuteWith(host, [&] {
    w->cbo_sendto->setCurrentIndex(w->cbo_sendto->findText("ADMIN"));
    // setCurrentIndex alone does not emit textActivated, so the signal a user's choice would give
    // is raised here.
    emit w->cbo_sendto->textActivated("ADMIN");
    Type(w->edt_msg, "Meeting at 3");
    Press(w->edt_msg, Qt::Key_Return, Qt::ControlModifier);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(s.rows("select SENDFROMUSERID, SENDTOUSERID, MSG, STATUS from ML_USERMSG"),
            (QList<QVariantList>{{"SUPERVISOR", "ADMIN", "Meeting at 3", "U"}}));
}

TEST(UserMessageSelect, FilterOfTheChosenFields) {
  // The defaults run from the first of January of the given day's year up to that day.
  TMsgSelectRules::Criteria base = TMsgSelectRules::Defaults(QDate(2026, 3, 15));
  EXPECT_EQ(base.from, QDate(2026, 1, 1));
  // The upper bound is the day after 'to' with a strict less-than, so the whole of the last day is
  // included; dates are written month/day/year.
  const QString dates = "1=1 and SendDate>='01/01/2026' and SendDate<'03/16/2026'";
  struct Case {
    std::function<void(TMsgSelectRules::Criteria&)> set;
    QString filter;
  } cases[] = {
      {[](auto&) {}, dates},
      {[](auto& c) { c.sender = "ADMIN"; }, dates + " and SendFromUserID='ADMIN'"},
      {[](auto& c) { c.receiver = "O'NEIL"; }, dates + " and SendToUserID='O''NEIL'"},
      {[](auto& c) {
         c.sender = "A";
         c.receiver = "B";
         c.msg = "it's";
         c.status = TMsgSelectRules::Unread;
         c.userAction = "done";
       },
       dates + " and SendFromUserID='A' and SendToUserID='B' and Msg containing 'it''s' and Status='U' and "
               "userAction containing 'done'"},
      {[](auto& c) { c.status = TMsgSelectRules::Read; }, dates + " and Status='R'"},
      {[](auto& c) { c.to = QDate(2026, 12, 31); }, "1=1 and SendDate>='01/01/2026' and SendDate<'01/01/2027'"},
  };
  for (const Case& c : cases) {
    TMsgSelectRules::Criteria k = base;
    c.set(k);
    EXPECT_EQ(TMsgSelectRules::BuildFilter(k), c.filter);
  }
  EXPECT_EQ(TMsgSelectRules::OrderBy(), "SendFromUserID");
}

// The window's choices, and its filter run against the table.
TEST(UserMessageSelect, WindowFilterSelectsTheMessages) {
  KvTestSession s;
  kvui::RecordingUi ui;
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  // A message at 23:59 today checks that the whole of the 'to' day is included.
  AddMessage(s, "M1", "SUPERVISOR", "ADMIN", "Stock count on Friday", today + " 23:59:00");
  AddMessage(s, "M2", "ADMIN", "SUPERVISOR", "Lunch?", today + " 08:00:00", "R");
  AddMessage(s, "M3", "ADMIN", "SUPERVISOR", "Stock report", "2001-01-01 08:00:00");
  Tfrm_zmsgselect w;
  EXPECT_EQ(w.DesignCaption(), "User Message Log Advance Select");
  EXPECT_EQ(w.dte_from->Value(), QDate(QDate::currentDate().year(), 1, 1));
  EXPECT_EQ(w.dte_to->Value(), QDate::currentDate());
  EXPECT_EQ(w.cbo_sender->itemText(0), "");
  EXPECT_EQ(w.cbo_sender->count(), 3);
  EXPECT_EQ(w.cbo_status->currentText(), "All");
  // Builds the window's filter, checks its ordering, and runs the filter as the where clause,
  // returning the matching keys in order.
  auto keys = [&] {
    QString order, filter;
    w.Build_Filter(order, filter);
    EXPECT_EQ(order, "SendFromUserID");
    return s.scalar("select cast(list(KEYNO, ',') as varchar(200)) from (select KEYNO from ML_USERMSG where " +
                    filter + " order by KEYNO)").toString();
  };
  EXPECT_EQ(keys(), "M1,M2");  // the day "to" is included; last year's is not
  w.edt_msg->setText("stock");
  // containing matches regardless of case, so 'stock' finds M1; M3 also mentions stock but lies
  // outside the date range.
  EXPECT_EQ(keys(), "M1");
  w.edt_msg->clear();
  // The status list's index equals the rules' status value, so Read selects only the read message.
  w.cbo_status->setCurrentIndex(TMsgSelectRules::Read);
  EXPECT_EQ(keys(), "M2");
}

TEST(UserMessageList, QueryOfTheParameters) {
  // The query uses the same range rule as the filter: the day after 'to' is the strict upper
  // bound, and a status condition is added only for a chosen status.
  EXPECT_EQ(TZmsgmas1Rules::QuerySql(QDate(2026, 3, 1), QDate(2026, 3, 31), TZmsgmas1Rules::All),
            "select * from ML_USERMSG where SendDate>='03/01/2026' and SendDate<'04/01/2026' order by SendDate");
  EXPECT_EQ(TZmsgmas1Rules::QuerySql(QDate(2026, 3, 1), QDate(2026, 3, 1), TZmsgmas1Rules::Unread),
            "select * from ML_USERMSG where SendDate>='03/01/2026' and SendDate<'03/02/2026' and Status='U' "
            "order by SendDate");
  // A 'from' later than 'to' is refused with the range error.
  EXPECT_EQ(Refusal([] { TZmsgmas1Rules::QuerySql(QDate(2026, 3, 2), QDate(2026, 3, 1), 0); }),
            "Input Range Error!");
}

// A run to the screen: the messages of the range and status, oldest first,
// in the page frame with the report's ID.
TEST(UserMessageList, PrintsTheMessagesOfTheRange) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  kvui::RecordingUi ui;
  AddMessage(s, "M1", "SUPERVISOR", "ADMIN", "Second message", "2026-03-05 10:00:00");
  AddMessage(s, "M2", "ADMIN", "SUPERVISOR", "First message", "2026-03-04 09:00:00", "R");
  s.exec("update ML_USERMSG set USERACTION='Called back' where KEYNO='M2'");
  AddMessage(s, "M3", "ADMIN", "SUPERVISOR", "Too late", "2026-04-01 00:00:00");
  QList<kvreport::KvReportPages> shown;
  // The hook replaces the preview display and returns the previous hook, restored below; each
  // preview's pages are kept and 0 is returned.
  const auto previous = Tfrm_kvpreview::SetShowHook([&](const kvreport::KvReportPages& p, const QString&) {
    shown << p;
    return 0;
  });
  Tfrm_zmsgmas1 w;
  EXPECT_EQ(w.DesignCaption(), "User Message Log List");
  EXPECT_EQ(w.dte_from->Value(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
  w.dte_from->SetValue(QDate(2026, 3, 1));
  w.dte_to->SetValue(QDate(2026, 3, 31));
  // Output 0 sends the report to the screen, so it goes through the preview hook.
  w.SelectOutput(0);
  ASSERT_TRUE(w.Produce());
  w.cmb_status->setCurrentIndex(TZmsgmas1Rules::Unread);
  ASSERT_TRUE(w.Produce());
  w.dte_from->SetValue(QDate(2026, 4, 2));
  EXPECT_FALSE(w.Produce());  // range in the wrong order
  Tfrm_kvpreview::SetShowHook(previous);
  // The third run was refused, so only two previews were shown.
  ASSERT_EQ(shown.size(), 2);
  // The text items of the first page of the first run.
  const QStringList all = shown[0].texts.value(0);
  EXPECT_TRUE(all.contains("USER MESSAGE LOG LIST"));
  EXPECT_TRUE(all.contains("Report ID: ZUSERMSG1"));
  EXPECT_TRUE(all.contains("Called back"));
  EXPECT_FALSE(all.contains("Too late"));
  EXPECT_LT(all.indexOf("First message"), all.indexOf("Second message"));
  // Send times are printed as year/month/day with the time.
  EXPECT_TRUE(all.contains("2026/03/04 09:00:00"));
  const QStringList unread = shown[1].texts.value(0);
  EXPECT_TRUE(unread.contains("Second message"));
  EXPECT_FALSE(unread.contains("First message"));
  ASSERT_FALSE(ui.messages.empty());
  // The refused run shows the range error as its last message.
  EXPECT_EQ(ui.messages.back().text, "Input Range Error!");
}

// Registered, on the system menu in both languages, and granted to the two
// administrators.
TEST(UserMessageList, ProgramsAreOnTheMenu) {
  KvTestSession s;
  for (const char* lang : {"C", "E"}) {
    // The menu items of the three programs in the given language, each as PROGRAMID=DESCRIPTION.
    const QString menu = s.scalar(QStringLiteral("select cast(list(PROGRAMID || '=' || DESCRIPTION, ',') as varchar(2000)) from "
                                                 "SP_GETMENUITEM('%1') where PROGRAMID in ('ZMSGMAS', 'ZMSGMAS1', "
                                                 "'ZRTFMAS')").arg(lang)).toString();
    // Each item found gives one '=', so three means every program is on the menu.
    EXPECT_EQ(menu.count('='), 3) << lang << " " << menu.toStdString();
  }
  EXPECT_TRUE(s.scalar("select cast(list(DESCRIPTION) as varchar(200)) from SP_GETMENUITEM('E') where PROGRAMID='ZMSGMAS1'")
                  .toString().contains("User Message Log List"));
  EXPECT_EQ(s.scalar("select count(*) from ML_SECU where PROGRAMID in ('ZMSGMAS', 'ZMSGMAS1', 'ZRTFMAS') "
                     "and USERID in ('SUPERVISOR', 'ADMIN')").toInt(), 6);
  for (const char* window : {"Tfrm_zmsgdtl", "Tfrm_zmsgselect", "Tfrm_zmsgmas1", "Tfrm_zrtfdtl"})
    EXPECT_TRUE(kvforms::TWindowRegistry::Instance().IsRegistered(window)) << window;
}

// From the menu: the list shows the user's own messages (sent or received)
// and offers the advanced selection and the report.
TEST(UserMessageList, OpensFromTheLauncherWithOwnMessages) {
  KvTestSession s;
  s.exec("insert into ML_USR (USERID, NAME, STATUS) values ('CLERK', 'Clerk', 'O')");
  AddMessage(s, "M1", "SUPERVISOR", "ADMIN", "mine, sent");
  AddMessage(s, "M2", "ADMIN", "SUPERVISOR", "mine, received");
  AddMessage(s, "M3", "ADMIN", "CLERK", "not mine");
  kvui::RecordingUi ui;
  bool opened = false;
  // The hook takes the place of showing the list window: it builds the list over the component,
  // checks its rows and buttons, and returns 0.
  const auto previous = SetOpenListHook([&](Tfrm_zlstcomp* comp) {
    opened = true;
    Tfrm_zlst w(comp);
    TdbOClientDataset* m = comp->MasterData->DataSet;
    QStringList keys;
    for (m->First(); !m->Eof(); m->Next()) keys << m->AsString("KEYNO");
    keys.sort();
    // M3 is between two other users, so the list leaves it out.
    EXPECT_EQ(keys, (QStringList{"M1", "M2"}));
    EXPECT_TRUE(w.btn_advancesearch->isEnabled());
    EXPECT_TRUE(w.btn_report->isEnabled());
    return 0;
  });
  LaunchProgram("ZMSGMAS");
  SetOpenListHook(previous);
  EXPECT_TRUE(opened);
}
