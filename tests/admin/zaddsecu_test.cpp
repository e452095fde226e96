/*
 * Tests granting program rights to users. TAddSecuRules lists the open users and the programs
 * shown on the menu, reads each program's twelve function captions, and loads and saves a user's
 * ML_SECU row of twelve Y/N flags. Tfrm_zaddsecu shows this as a user list, a program list and
 * twelve captioned boxes. Flags are compared by reading the row with kSecuRow and joining its
 * first twelve columns through Flags. The last test logs a clerk in over the wire client and shows
 * that a grant saved by a lower-level user administrator takes effect on the clerk's next request.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QJsonObject>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractItemView>

#include "CommonPgm/kvui.h"
#include "data/server/kvlogin.h"
#include "admin/frm_zaddsecu.h"
#include "admin/zaddsecu_rules.h"
#include "kvsession.h"

namespace {
// Records every message whatever its kind and always answers 0.
struct ShownUi : kvui::RecordingUi {
  ShownUi() {
    onMessage = [this](const QString& text, int) {
      shown << text;
      return 0;
    };
  }
  QStringList shown;
};

// Joins the first twelve columns of the first row into a string such as "YYYYNYYYYNNY". The caller
// asserts that a row exists before using it.
QString Flags(const QList<QVariantList>& row) {
  QString s;
  for (int i = 0; i < 12; ++i) s += row[0][i].toString();
  return s;
}

// Columns 0 to 11 are the flags, 12 and 13 are the first update date and staff, and 14 and 15 are
// the last ones. %1 is the program and the user is always CLERK.
const char* kSecuRow =
    "select FUNCTION1,FUNCTION2,FUNCTION3,FUNCTION4,FUNCTION5,FUNCTION6,FUNCTION7,FUNCTION8,FUNCTION9,FUNCTION10,"
    "FUNCTION11,FUNCTION12,FIRSTUPDATE,FIRSTSTAFF,LASTUPDATE,LASTSTAFF from ML_SECU where USERID='CLERK' and "
    "PROGRAMID='%1'";
}  // namespace

// Users with status 'X' are left out, and so is SUPERVISOR, the user these tests' saves stamp as
// staff. The list comes back sorted. Programs come only from menu entries marked shown, and a
// program listed twice appears once.
TEST(AddSecurityRules, UsersAndProgramsOffered) {
  KvTestSession s;
  ShownUi ui;
  s.exec("insert into ML_USR (USERID, NAME, STATUS) values ('CLERK', 'Clerk', 'O')");
  s.exec("insert into ML_USR (USERID, NAME, STATUS) values ('GONE', 'Left', 'X')");
  s.exec("insert into ML_PGM (PROGRAMID, DESCRIPTION, DESCRIPTION_C) values ('HIDDEN', 'Hidden', '隐藏')");
  s.exec("insert into ML_MENUOPTION (PROGRAMID, ISSHOWONMENU, MENUID, PARENTMENUID) values ('HIDDEN', 'N', '9998', '90')");
  // A second shown entry of one program still gives one choice.
  s.exec("insert into ML_MENUOPTION (PROGRAMID, ISSHOWONMENU, MENUID, PARENTMENUID) values ('ZCURMAS', 'Y', '9999', '90')");
  TAddSecuRules r(KvContext::Framework());
  const QStringList users = r.Users();
  EXPECT_TRUE(users.contains("CLERK"));
  EXPECT_TRUE(users.contains("ADMIN"));
  EXPECT_FALSE(users.contains("SUPERVISOR"));
  EXPECT_FALSE(users.contains("GONE"));
  QStringList sorted = users;
  sorted.sort();
  EXPECT_EQ(users, sorted);

  QStringList ids;
  QString curZh;
  for (const auto& p : r.Programs()) {
    ids << p.id;
    if (p.id == "ZCURMAS") curZh = p.descriptionC;
  }
  EXPECT_FALSE(ids.contains("HIDDEN"));
  EXPECT_EQ(ids.count("ZCURMAS"), 1);
  EXPECT_EQ(curZh, "货币资料");
}

TEST(AddSecurityRules, SaveInsertsThenUpdatesKeepingHiddenSlots) {
  KvTestSession s;
  ShownUi ui;
  s.exec("insert into ML_USR (USERID, NAME, STATUS) values ('CLERK', 'Clerk', 'O')");
  TAddSecuRules r(KvContext::Framework());
  const QDate today = QDate::currentDate();
  // ZCURMAS has no caption in slots 5, 10 and 11.
  const QStringList captions = r.Captions("ZCURMAS");
  ASSERT_EQ(captions.size(), 12);
  // A slot is selected only where the program has a caption. ZCURMAS has none in one-based slots
  // 5, 10 and 11, which are indices 4, 9 and 10 here.
  const QVector<bool> all = TAddSecuRules::SelectAll(captions);
  QString allFlags;
  for (bool b : all) allFlags += b ? "Y" : "N";
  EXPECT_EQ(allFlags, "YYYYNYYYYNNY");

  // With no row yet, the grant reports nothing granted and offers the current user and today's
  // date, formatted yyyy/MM/dd, as the last update.
  TAddSecuRules::Grant g = r.LoadGrant("CLERK", "ZCURMAS", today);
  EXPECT_FALSE(g.exists);
  EXPECT_EQ(g.granted, QVector<bool>(12, false));
  EXPECT_EQ(g.lastStaff, "SUPERVISOR");
  EXPECT_EQ(g.lastUpdate, today.toString("yyyy/MM/dd"));

  const struct {
    QVector<bool> boxes;
    const char* flags;
  } steps[] = {
      {all, "YYYYNYYYYNNY"},
      // a hidden slot is stored as it stands
      {{false, true, false, false, true, false, false, false, false, false, true, false}, "NYNNYNNNNNYN"},
  };
  // The first step inserts the row and the second updates it. Both keep FIRSTUPDATE and FIRSTSTAFF
  // from the insert, and each stores the boxes exactly as passed, hidden slots included.
  for (const auto& step : steps) {
    // The last argument picks the language of the reply: "C" gives the Chinese message and "E" the
    // English one.
    EXPECT_EQ(r.Save("CLERK", "ZCURMAS", step.boxes, today, "C"),
              "模块[ ZCURMAS ] 的授权已经保存,请继续授权其他模块...");
    const auto row = s.rows(QString(kSecuRow).arg("ZCURMAS"));
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(Flags(row), step.flags);
    EXPECT_EQ(row[0][12].toDate(), today);
    EXPECT_EQ(row[0][13].toString(), "SUPERVISOR");
    EXPECT_EQ(r.LoadGrant("CLERK", "ZCURMAS", today).granted, step.boxes);
  }

  // An existing row: the update stamps the last staff and date only.
  s.ownerExec("insert into ML_SECU (USERID, PROGRAMID, FUNCTION1, FIRSTUPDATE, FIRSTSTAFF, LASTUPDATE, LASTSTAFF) "
              "values ('CLERK', 'ZPGMMAS', 'Y', '2020-01-02', 'OLD', '2020-01-02', 'OLD')");
  g = r.LoadGrant("CLERK", "ZPGMMAS", today);
  EXPECT_TRUE(g.exists);
  EXPECT_TRUE(g.granted[0]);
  EXPECT_EQ(g.lastStaff, "OLD");
  // A stored date is read back as yyyy/MM/dd.
  EXPECT_EQ(g.lastUpdate, "2020/01/02");
  EXPECT_EQ(r.Save("CLERK", "ZPGMMAS", QVector<bool>(12, true), today, "E"), "Program ZPGMMAS security is saved.");
  const auto row = s.rows(QString(kSecuRow).arg("ZPGMMAS"));
  ASSERT_EQ(row.size(), 1);
  EXPECT_EQ(Flags(row), "YYYYYYYYYYYY");
  // The update leaves the first date and staff as they were and stamps only the last ones.
  EXPECT_EQ(row[0][12].toDate(), QDate(2020, 1, 2));
  EXPECT_EQ(row[0][13].toString(), "OLD");
  EXPECT_EQ(row[0][14].toDate(), today);
  EXPECT_EQ(row[0][15].toString(), "SUPERVISOR");
}

TEST(AddSecurityWindow, ChosenProgramShowsItsBoxesAndSelectAllSavesHiddenAsN) {
  KvTestSession s;
  ShownUi ui;
  s.exec("insert into ML_USR (USERID, NAME, STATUS) values ('CLERK', 'Clerk', 'O')");
  // Slots 6 and 12 not in use.
  s.exec("insert into ML_PGM (PROGRAMID, DESCRIPTION, DESCRIPTION_C, FUNCTION1, FUNCTION2, FUNCTION3, FUNCTION4, "
         "FUNCTION5, FUNCTION7, FUNCTION8, FUNCTION9, FUNCTION10, FUNCTION11) values ('TENFN', 'Ten', '十个', "
         "'a', 'b', 'c', 'd', 'e', 'g', 'h', 'i', 'j', 'k')");
  // The menu entry makes TENFN appear in the program list.
  s.exec("insert into ML_MENUOPTION (PROGRAMID, ISSHOWONMENU, MENUID, PARENTMENUID) values ('TENFN', 'Y', '9997', '90')");
  // A grant on slot 6 from earlier is cleared by Select All.
  s.exec("insert into ML_SECU (USERID, PROGRAMID, FUNCTION6) values ('CLERK', 'TENFN', 'Y')");

  Tfrm_zaddsecu w;
  EXPECT_EQ(w.DesignCaption(), "给用户授权");
  EXPECT_EQ(w.btn_selectall->text(), "选择全部");
  // The function panel stays hidden until a program is chosen.
  EXPECT_FALSE(w.Panel_function->isVisibleTo(&w));
  EXPECT_EQ(w.cbo_user->findText("SUPERVISOR"), -1);
  ASSERT_GE(w.cbo_user->findText("CLERK"), 0);
  w.cbo_user->setCurrentIndex(w.cbo_user->findText("CLERK"));
  const int i = w.cbo_program->findText("TENFN");
  ASSERT_GE(i, 0);
  w.cbo_program->setCurrentIndex(i);
  EXPECT_TRUE(w.Panel_function->isVisibleTo(&w));
  EXPECT_EQ(w.edt_description->text(), "十个");
  EXPECT_EQ(w.StatusText(0), "模块[ TENFN ] 被选中授权中.");
  int visible = 0;
  for (QCheckBox* c : w.chk_function) visible += c->isVisibleTo(&w) ? 1 : 0;
  // Only the ten slots with captions get a visible box. Indices 5 and 11 are hidden, yet index 5
  // still carries the stored grant.
  EXPECT_EQ(visible, 10);
  EXPECT_FALSE(w.chk_function[5]->isVisibleTo(&w));
  EXPECT_FALSE(w.chk_function[11]->isVisibleTo(&w));
  EXPECT_TRUE(w.chk_function[5]->isChecked());  // loaded from the row
  EXPECT_EQ(w.lbl_function[6]->text(), "g");

  // Select All ticks only the captioned boxes and clears the hidden one, so the save stores "N" in
  // slots 6 and 12.
  w.btn_selectall->click();
  w.btn_save->click();
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("\n").toStdString();
  EXPECT_EQ(w.StatusText(0), "模块[ TENFN ] 的授权已经保存,请继续授权其他模块...");
  EXPECT_EQ(Flags(s.rows(QString(kSecuRow).arg("TENFN"))), "YYYYYNYYYYYN");
  EXPECT_EQ(w.edt_laststaff->text(), "SUPERVISOR");

  // Another user reloads the grant: none yet.
  w.cbo_user->setCurrentIndex(w.cbo_user->findText("ADMIN"));
  for (QCheckBox* c : w.chk_function) EXPECT_FALSE(c->isChecked());
}

// Looks: each box sits right beside its caption, and the window and its
// program list fit a 1280x1024 screen and a smaller one. KV_SCREENSHOTS=folder
// keeps the pictures.
TEST(AddSecurityWindow, BoxesBesideTheirCaptionsAndTheListFitsTheScreen) {
  KvTestSession s;
  ShownUi ui;
  const QString shots = qEnvironmentVariable("KV_SCREENSHOTS");
  // Each size creates a fresh window and selects ZPASS so its boxes are shown. The window's
  // natural size must fit the screen, and each visible box must end within 12 pixels of its
  // caption's left edge with vertical centres no more than 4 pixels apart.
  for (const QSize screen : {QSize(1280, 1024), QSize(1024, 768)}) {
    SCOPED_TRACE(screen.width());
    Tfrm_zaddsecu w;
    w.show();
    w.cbo_program->setCurrentIndex(w.cbo_program->findText("ZPASS"));
    w.adjustSize();
    EXPECT_LE(w.frameGeometry().width(), screen.width());
    EXPECT_LE(w.frameGeometry().height(), screen.height());
    for (int n = 0; n < 12; ++n) {
      if (!w.chk_function[n]->isVisible()) continue;
      const QRect box = w.chk_function[n]->geometry(), caption = w.lbl_function[n]->geometry();
      EXPECT_LE(caption.left() - box.right(), 12) << n;
      EXPECT_LE(std::abs(caption.center().y() - box.center().y()), 4) << n;
    }
    w.cbo_program->showPopup();
    QWidget* popup = w.cbo_program->view()->window();
    EXPECT_LE(popup->width(), screen.width());
    // The program list popup is capped at 600 pixels high on both sizes.
    EXPECT_LE(popup->height(), 600);
    if (!shots.isEmpty()) {
      w.grab().save(QStringLiteral("%1/zaddsecu_%2.png").arg(shots).arg(screen.width()));
      popup->grab().save(QStringLiteral("%1/zaddsecu_list_%2.png").arg(shots).arg(screen.width()));
    }
    w.cbo_program->hidePopup();
  }
}

// A user administrator below level 99 (the users program: new, edit, view)
// grants a clerk the currency list under its own database rights; the
// clerk's next request already holds it.
TEST(AddSecurityRules, AUserAdministratorGrantsUnderItsOwnRights) {
  KvTestSession s;
  ShownUi ui;
  s.exec("insert into ML_USR (USERID, NAME, LEVELNO, STATUS) values ('CLERK', 'Clerk', 0, 'O')");
  KvLoginService(s.server().db().config()).SetPassword("CLERK", "clerk", {}, false);
  KvWireClient clerk;
  clerk.setEndpoint("127.0.0.1", s.server().port(), s.server().db().secret());
  clerk.setCertificate(s.server().db().certificate());
  // LoginAs must return a non-empty result for the clerk's wire requests to count.
  ASSERT_FALSE(LoginAs(clerk, "CLERK", "clerk").isEmpty());
  const QJsonObject meta{{"function", "MetaSql"}, {"sql", "select count(*) from ML_CUR"}};
  // Before any grant, the clerk's read of ML_CUR is answered with status 500.
  EXPECT_EQ(clerk.request(meta).value("status").toInt(), 500);

  // From here on, saves run as USERADM at level 50, holding only the ZUSRMAS flags given.
  s.actAs("USERADM", 50, {{"ZUSRMAS", "YYYNNYNNNNNN"}});
  TAddSecuRules r(KvContext::Framework());
  QVector<bool> boxes(12, false);
  boxes[0] = boxes[5] = true;  // help, view
  EXPECT_EQ(r.Save("CLERK", "ZCURMAS", boxes, QDate::currentDate(), "C"),
            "模块[ ZCURMAS ] 的授权已经保存,请继续授权其他模块...");
  // The saved row is stamped with USERADM, the user acting at save time.
  EXPECT_EQ(s.rows("select FUNCTION1, FUNCTION6, LASTSTAFF from ML_SECU where USERID = 'CLERK'"),
            (QList<QVariantList>{{"Y", "Y", "USERADM"}}));
  // The same connection now gets 200 without a new login.
  EXPECT_EQ(clerk.request(meta).value("status").toInt(), 200);
  clerk.disconnectFromServer();
}
