/*
 * Tests the main menu window: its captions in both session languages, the menu bar and tree built
 * from menu rows and user rights, and program launches from the program box, menu entries, tree
 * nodes and diagram buttons. It also covers the About, clear-temp, quit, stock-warning and
 * parameter-export actions. Each test opens a KvTestSession, seeds rows with the SQL builders
 * below, and only then builds a Tfrm_mainmenu. Message boxes and window openings go through the
 * scoped hooks in Boxes and Opened, which record the text or program ID and return a fixed answer,
 * so no test waits for input. Hooks replaced with the Set...Hook functions are put back from the
 * value each call returned.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "CommonPgm/zsub_ui.h"
#include "forms/zlstcomp.h"
#include "forms/zregistry.h"
#include "kvsession.h"
#include "shell/frm_zkvabort.h"
#include "shell/zlauncher.h"
#include "shell/frm_mainmenu.h"
#include "reports/frm_rptsel.h"

namespace {

// Every message box, answered with `answer`.
struct Boxes {
  // The hook lambda captures this, so a Boxes must not be copied or moved while alive. Every box
  // text is appended to texts and answered with the same value, e.g. Boxes(QMessageBox::No) turns
  // the clear-temp question into a refusal; the message kind argument is ignored.
  explicit Boxes(int answer = QMessageBox::Yes)
      : hook([this, answer](const QString& t, int) {
          texts << t;
          return answer;
        }) {}
  // Declared before hook, so it is constructed before the hook starts recording and destroyed only
  // after the hook is gone.
  QStringList texts;
  zsub::ScopedShowMsgHook hook;
};

// Windows the launcher would open.
struct Opened {
  QStringList programs;
  // Returning QDialog::Accepted lets the launcher treat each captured program as a window that ran
  // and closed normally; programs is declared first for the same lifetime reason as in Boxes.
  ScopedOpenWindowHook hook{[this](const QString& p) {
    programs << p;
    return int(QDialog::Accepted);
  }};
};

// Builds one quoted value per character of flags, so flags needs twelve characters to fill
// FUNCTION1 to FUNCTION12, e.g. "YNNNNNNNNNNN" gives 'Y','N',...,'N'. Values are pasted in as they
// are, so IDs must not contain quotes.
QString Rights(const QString& user, const QString& program, const QString& flags) {
  QStringList v;
  for (QChar c : flags) v << "'" + QString(c) + "'";
  return QString("insert into ML_SECU (USERID, PROGRAMID, FUNCTION1, FUNCTION2, FUNCTION3, FUNCTION4, FUNCTION5, "
                 "FUNCTION6, FUNCTION7, FUNCTION8, FUNCTION9, FUNCTION10, FUNCTION11, FUNCTION12) values ('%1', "
                 "'%2', %3)")
      .arg(user, program, v.join(","));
}

// An empty group writes SQL NULL rather than an empty string: Program("ZMDOC", "N", "pgm2") stores
// REPORTGROUP 'pgm2', Program("ZMLST") stores NULL.
QString Program(const QString& id, const QString& isReport = "N", const QString& group = "") {
  return QString("insert into ML_PGM (PROGRAMID, DESCRIPTION, DESCRIPTION_C, ISREPORT, REPORTGROUP, FUNCTION1) "
                 "values ('%1', 'Test %1', '测试 %1', '%2', %3, 'Help')")
      .arg(id, isReport, group.isEmpty() ? "NULL" : "'" + group + "'");
}

// Name equals the ID; rights are granted separately with Rights.
void AddUser(KvTestSession& s, const QString& user) {
  s.exec(QString("insert into ML_USR (USERID, NAME, LEVELNO, STATUS) values ('%1', '%1', 0, 'O')").arg(user));
}

// Captions of the menu bar, one level deeper per ">".
QStringList BarCaptions(const QList<QAction*>& actions, int level = 0) {
  QStringList out;
  for (QAction* a : actions) {
    // Separators become "-" with the depth prefix, so expected lists can place them exactly.
    if (a->isSeparator()) {
      out << QString(level, '>') + "-";
      continue;
    }
    out << QString(level, '>') + a->text();
    // Sub-menus are walked in place at level + 1, e.g. a sub-menu "更多" holding ZPASS yields ">更多"
    // then ">>修改密码 - ZPASS".
    if (a->menu()) out += BarCaptions(a->menu()->actions(), level + 1);
  }
  return out;
}

// Same depth prefix as BarCaptions, depth first; the item passed in is not listed, only its
// descendants. Separator nodes carry their own dashes as text, so there is no special case.
QStringList TreeCaptions(QTreeWidgetItem* parent, int level = 0) {
  QStringList out;
  for (int i = 0; i < parent->childCount(); ++i) {
    out << QString(level, '>') + parent->child(i)->text(0);
    out += TreeCaptions(parent->child(i), level + 1);
  }
  return out;
}

// Searches every QAction under the menu bar at any depth by exact text and returns the first
// match, or nullptr when no caption matches.
QAction* BarAction(Tfrm_zmainmenu& w, const QString& text) {
  for (QAction* a : w.MainMenu_apps->findChildren<QAction*>())
    if (a->text() == text) return a;
  return nullptr;
}

void Press(QWidget* window, int key) {
  // Goes to the focused widget when there is one, else to the window, which is where the key would
  // land; only a KeyPress is sent, no release.
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

void Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  for (QChar c : text) {
    // Each character is a KeyPress with key code 0 and the character as text, so the line edit's
    // own input handling runs, e.g. "zpass" is shown as "ZPASS", which setText would bypass.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}

// A tiny program window: counts its openings and closes itself.
int gProbeShown = 0;
class Tfrm_zmprobe : public Tfrm_zform {
 public:
  explicit Tfrm_zmprobe(QWidget* parent = nullptr) : Tfrm_zform(parent, "ZMPROBE") {}

 protected:
  void showEvent(QShowEvent* e) override {
    Tfrm_zform::showEvent(e);
    ++gProbeShown;
    // The zero-delay timer fires on the next event-loop pass after showEvent returns, so the
    // window accepts and closes without any input.
    QTimer::singleShot(0, this, &QDialog::accept);
  }
};

// Extra menu rows under System: CHECK (supervisor only), a separator, a
// sub-menu with a program and a row hanging from a third-level item.
void AddMenuRows(KvTestSession& s) {
  // Order matters: the inserts come after both deletes, or the first delete would remove the new
  // rows, which are not 9010 or 9090. 9040 has a NULL program and acts as a sub-menu holding ZPASS
  // (904010), and KVABORT hangs from 904010.
  const char* rows[] = {
      // The seed's own programs under System make way for these; the other
      // top-level menus go.
      "delete from ML_MENUOPTION where PARENTMENUID = '90' and MENUID not in ('9010', '9090')",
      "delete from ML_MENUOPTION where MENUID not starting with '90'",
      "insert into ML_MENUOPTION (PROGRAMID, ISSHOWONMENU, MENUID, PARENTMENUID, MENUTITLE, MENUTITLE_C) values "
      "('CHECK', 'Y', '9020', '90', 'Data Check', '数据检查')",
      "insert into ML_MENUOPTION (PROGRAMID, ISSHOWONMENU, MENUID, PARENTMENUID) values ('-', 'Y', '9030', '90')",
      "insert into ML_MENUOPTION (PROGRAMID, ISSHOWONMENU, MENUID, PARENTMENUID, MENUTITLE, MENUTITLE_C) values "
      "(NULL, 'Y', '9040', '90', 'More', '更多')",
      "insert into ML_MENUOPTION (PROGRAMID, ISSHOWONMENU, MENUID, PARENTMENUID) values ('ZPASS', 'Y', '904010', "
      "'9040')",
      "insert into ML_MENUOPTION (PROGRAMID, ISSHOWONMENU, MENUID, PARENTMENUID) values ('KVABORT', 'Y', "
      "'90401010', '904010')",
  };
  for (const char* r : rows) s.exec(r);
}

}  // namespace

// Runs once per session language. The exec button, its tooltip and the vendor button keep the same
// text in both languages.
TEST(MainMenu, ControlsAndCaptionsInBothLanguages) {
  struct Case {
    QString language, quick, screen, menu, z, quit;
  } cases[] = {
      {"C", "快速执行", "屏幕式", "菜单式", "(&Z)关于", "(&Q) 退出"},
      {"E", "Quick Execute", "Screen", "Menu", "(&Z)Abort", "(&Q) Quit"},
  };
  for (const Case& c : cases) {
    // A fresh session per case, with the language set before the window is built.
    KvTestSession s;
    s.m1().SessionLanguage = c.language;
    Tfrm_mainmenu w;
    EXPECT_EQ(w.DesignCaption(), "Main Menu");
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    // KV_VERSION is a string-literal macro, joined to "Ver: " at compile time.
    EXPECT_EQ(w.StatusText(0), "Ver: " KV_VERSION);
    EXPECT_EQ(w.lbl_QuickExecute->text(), c.quick);
    EXPECT_EQ(w.pageMain->tabText(0), c.screen);
    EXPECT_EQ(w.pageMain->tabText(1), c.menu);
    EXPECT_EQ(w.pageMain->currentWidget(), w.screenSheet);
    EXPECT_EQ(w.btn_exec->text(), "执行");
    EXPECT_EQ(w.btn_exec->toolTip(), "执行前面框框中的模块( Execute the input program )");
    EXPECT_EQ(w.TrVFunctList->toolTip(), "Double-click to run the program");
    EXPECT_EQ(w.mnu_Z->title(), c.z);
    EXPECT_EQ(w.mnu_Quit->text(), c.quit);
    // The "(&Z)" menu comes last, after the menu rows.
    EXPECT_EQ(w.MainMenu_apps->actions().last(), w.mnu_Z->menuAction());
    EXPECT_EQ(w.btn_Vendor->text(), "供应商信息");
    // isVisibleTo(&w) judges visibility relative to w, so it works although the window is never
    // shown.
    EXPECT_FALSE(w.btn_ProdIn->isVisibleTo(&w));
    EXPECT_FALSE(w.btn_Letter2->isVisibleTo(&w));
    EXPECT_TRUE(w.BTN_ZUSRMAS->isVisibleTo(&w));
  }
}

// The supervisor sees every row. The tree drops the '&' from the top caption and draws the
// separator as 73 dashes. CLERK sees only the KVABORT path.
TEST(MainMenu, MenuBarAndTreeFollowTheUsersPrograms) {
  struct Case {
    QString user;
    QStringList bar, tree;
  } cases[] = {
      {"SUPERVISOR",
       {"(&S)系统管理", ">修改密码 - ZPASS", ">系统检查 - CHECK", ">-", ">更多", ">>修改密码 - ZPASS",
        ">关于本系统 - KVABORT"},
       {"(S)系统管理", ">修改密码 - ZPASS", ">系统检查 - CHECK", ">" + QString(73, '-'), ">更多",
        ">>修改密码 - ZPASS", ">关于本系统 - KVABORT"}},
      // KVABORT only: no CHECK, no ZPASS, and a separator is no program of his.
      {"CLERK", {"(&S)系统管理", ">更多", ">关于本系统 - KVABORT"}, {"(S)系统管理", ">更多", ">关于本系统 - KVABORT"}},
  };
  for (const Case& c : cases) {
    // The session user differs per case, while CLERK is always added and granted KVABORT with a
    // single Y flag.
    KvTestSession s(c.user);
    AddUser(s, "CLERK");
    s.exec(Rights("CLERK", "KVABORT", "NNNNNYNNNNNN"));
    AddMenuRows(s);
    Tfrm_mainmenu w;
    QStringList bar = BarCaptions(w.MainMenu_apps->actions());
    // The "(&Z)" menu and its entries are fixed rather than built from the rows, so they are cut
    // from the captured bar; its entries sit at level 1, hence the ">" prefix.
    bar.removeAll(w.mnu_Z->title());
    for (QAction* a : w.mnu_Z->actions()) bar.removeAll(">" + a->text());
    EXPECT_EQ(bar, c.bar) << c.user.toStdString();
    EXPECT_EQ(TreeCaptions(w.TrVFunctList->invisibleRootItem()), c.tree) << c.user.toStdString();
  }
}

// AddSecurity is enabled for SUPERVISOR and ADMIN; history log, parameters and clear temp only for
// SUPERVISOR.
TEST(MainMenu, OtherFunctionsPerUser) {
  struct Case {
    QString user;
    bool addSecurity, supervisorOnly;
  } cases[] = {{"SUPERVISOR", true, true}, {"ADMIN", true, false}, {"CLERK", false, false}};
  for (const Case& c : cases) {
    KvTestSession s(c.user);
    Tfrm_mainmenu w;
    EXPECT_EQ(w.mnu_AddSecurity->isEnabled(), c.addSecurity) << c.user.toStdString();
    EXPECT_EQ(w.mnu_AddSecurity->toolTip(), "Add User Security");
    for (QAction* a : {w.mnu_HistoryLog, w.mnu_PgmParameter, w.mnu_ClearTemp})
      EXPECT_EQ(a->isEnabled(), c.supervisorOnly) << c.user.toStdString() << " " << a->text().toStdString();
  }
  // Windows not installed yet say so instead of failing silently.
  KvTestSession s;
  Tfrm_mainmenu w;
  // The message check applies only while no Tfrm_zhistlog class is registered.
  if (!kvforms::TWindowRegistry::Instance().IsRegistered("Tfrm_zhistlog")) {
    Boxes boxes;
    w.mnu_HistoryLog->trigger();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("Tfrm_zhistlog")) << boxes.texts[0].toStdString();
  }
}

// Four refusals: an unknown program, missing rights in Chinese and in English, and a program with
// an ML_PGM row but no window class.
TEST(MainMenu, LaunchErrors) {
  struct Case {
    QString user, language, typed, message;
  } cases[] = {
      {"SUPERVISOR", "C", "NOSUCH", "No Program definition, Call Administrator!"},
      {"CLERK", "C", "ZPASS", "您没有权限使用该模块,请与管理员联系 !"},
      {"CLERK", "E", "ZPASS", "User has no Security!"},
      // The registry's error for a program without a window.
      {"SUPERVISOR", "C", "ZMNONE", "Class Tfrm_ZMNONE not found"},
  };
  for (const Case& c : cases) {
    KvTestSession s(c.user);
    s.m1().SessionLanguage = c.language;
    AddUser(s, "CLERK");
    // A rights row with all twelve flags N exists but grants nothing, so CLERK is refused ZPASS.
    s.exec(Rights("CLERK", "ZPASS", "NNNNNNNNNNNN"));
    s.exec(Program("ZMNONE"));
    Tfrm_mainmenu w;
    Boxes boxes;
    w.EditPgmID->setText(c.typed);
    w.btn_exec->click();
    // Exactly one box per refusal, with nothing else shown.
    EXPECT_EQ(boxes.texts, QStringList{c.message}) << c.typed.toStdString();
    // A refused launch is not reported as a success.
    EXPECT_EQ(w.StatusText(0), "Program " + c.typed + " was not run.");
  }
}

TEST(MainMenu, ProgramBoxForcesUpperCaseAndEnterRunsIt) {
  KvTestSession s;
  Tfrm_mainmenu w;
  w.show();
  Boxes boxes;
  Opened opened;
  // Enter with an empty box runs nothing.
  Press(&w, Qt::Key_Return);
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_TRUE(opened.programs.isEmpty());

  Type(w.EditPgmID, "zpass");
  EXPECT_EQ(w.EditPgmID->text(), "ZPASS");
  Press(&w, Qt::Key_Return);
  EXPECT_EQ(opened.programs, QStringList{"ZPASS"});
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
  // The launch leaves the program's function flags and function captions in the global state.
  EXPECT_EQ(s.global().PgmFunkey(), "YYYYYYYYYYYY");
  EXPECT_TRUE(s.global().PgmFunList().startsWith("帮助,新增,"));
  w.hide();
}

TEST(MainMenu, LauncherOpensTheRegisteredWindowModally) {
  KvTestSession s("CLERK");
  AddUser(s, "CLERK");
  s.exec(Program("ZMPROBE"));
  s.exec(Rights("CLERK", "ZMPROBE", "YNNNNNNNNNNN"));
  // Registers the probe under the class name the registry resolves for ZMPROBE; it is unregistered
  // at the end so later tests do not see it.
  kvforms::RegisterWindowClass<Tfrm_zmprobe>("Tfrm_zmprobe");
  gProbeShown = 0;
  Tfrm_mainmenu w;
  Boxes boxes;
  QStringList statuses;
  TLaunchContext context;
  // Collects the launcher's status texts: one before the window opens and one after it closes.
  context.status = [&](const QString& t) { statuses << t; };
  LaunchProgram("ZMPROBE", context);
  EXPECT_EQ(gProbeShown, 1);
  EXPECT_EQ(statuses, (QStringList{"Program ZMPROBE is executing...", "Program ZMPROBE is completed."}));
  // The flags are exactly the ones Rights gave CLERK for ZMPROBE.
  EXPECT_EQ(s.global().PgmFunkey(), "YNNNNNNNNNNN");
  EXPECT_TRUE(boxes.texts.isEmpty());
  kvforms::TWindowRegistry::Instance().Unregister("Tfrm_zmprobe");
}

TEST(MainMenu, LauncherChoosesTheKindOfWindow) {
  KvTestSession s;
  s.exec(Program("ZMRPT", "Y"));
  s.exec("insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('ZMRPT', 'TABLENAME', 'KVITEM')");
  s.exec(Program("ZMLST"));
  s.exec("insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('ZMLST', 'TABLENAME', 'KVITEM')");
  s.exec(Program("ZMDOC", "N", "pgm2"));
  Tfrm_mainmenu w;
  Opened opened;
  {
    // A report with list parameters is still a report: the center opens it.
    QStringList reports;
    // The setter returns the hook it replaced; it is put back right after the call so later
    // launches use the normal path.
    const OpenWindowHook before = SetOpenReportCenterHook([&](const QString& p) {
      reports << p;
      return 1;
    });
    Boxes boxes;
    // ISREPORT 'Y' sends ZMRPT to the report centre even though it also has a TABLENAME parameter.
    EXPECT_TRUE(w.RunProgram("ZMRPT"));
    SetOpenReportCenterHook(before);
    EXPECT_EQ(reports, QStringList{"ZMRPT"});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
  }
  // None of these launches went through the generic window hook.
  EXPECT_TRUE(opened.programs.isEmpty());
  {
    // Report group "pgm2" (any case) opens the second list window.
    QStringList second;
    const OpenWindowHook before = SetOpenSecondListHook([&](const QString& p) {
      second << p;
      return 1;
    });
    Boxes boxes;
    EXPECT_TRUE(w.RunProgram("ZMDOC"));
    SetOpenSecondListHook(before);
    EXPECT_EQ(second, QStringList{"ZMDOC"});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
  }
  {
    // A program with list parameters opens the list window; its set-up
    // errors reach the user.
    Boxes boxes;
    // Without a list hook the list window set-up runs for real, fails on the missing FORMCAPTION
    // parameter, shows that message and returns false.
    EXPECT_FALSE(w.RunProgram("ZMLST"));
    EXPECT_EQ(boxes.texts, QStringList{"Parameter: FORMCAPTION setup Error."});
  }
  Tfrm_zlstcomp* shown = nullptr;
  // With the list hook in place the same program returns true with no box; the hook receives the
  // list window object.
  const OpenListHook previous = SetOpenListHook([&](Tfrm_zlstcomp* c) {
    shown = c;
    return 1;
  });
  {
    Boxes boxes;
    EXPECT_TRUE(w.RunProgram("ZMLST"));
    EXPECT_TRUE(boxes.texts.isEmpty());
  }
  SetOpenListHook(previous);
  // The object handed to the hook is the main menu's own listcomp member.
  EXPECT_EQ(shown, w.listcomp);
  // The list configuration is prepared for the list program.
  EXPECT_EQ(w.listcomp->Pgm->LstFormPgmID, "ZMLST");
  EXPECT_EQ(w.listcomp->MasterData->DataSet, s.zdm().cds_MasterList);
  EXPECT_EQ(w.listcomp->DetailData->DataSet, s.zdm().cds_DetailList);
}

TEST(MainMenu, EntriesRunTheirPrograms) {
  KvTestSession s;
  AddMenuRows(s);
  Tfrm_mainmenu w;
  Opened opened;
  {
    Boxes boxes;
    BarAction(w, "修改密码 - ZPASS")->trigger();
    // mnu_Abort launches KVABORT through the same Opened hook as the bar entry.
    w.mnu_Abort->trigger();  // "(&Y)关于 - KVABORT"
    // SALE2 has no ML_PGM row, giving the one "No Program definition" box and the "was not run"
    // status.
    w.DiagramButtonClick(w.btn_Sale2);  // no SALE2 program
    EXPECT_EQ(opened.programs, (QStringList{"ZPASS", "KVABORT"}));
    EXPECT_EQ(boxes.texts, QStringList{"No Program definition, Call Administrator!"});
    EXPECT_EQ(w.StatusText(0), "Program SALE2 was not run.");
  }
  {
    // Tree: leaves run, a separator asks for the program named by its dashes.
    Boxes boxes;
    opened.programs.clear();
    QTreeWidgetItem* system = w.TrVFunctList->topLevelItem(0);
    // From AddMenuRows: child 0 is ZPASS, child 1 CHECK and child 2 the separator.
    w.TrVFunctListDblClick(system);  // has children: nothing
    w.TrVFunctListDblClick(system->child(0));
    w.TrVFunctListDblClick(system->child(2));
    EXPECT_EQ(opened.programs, QStringList{"ZPASS"});
    EXPECT_EQ(boxes.texts, QStringList{"No Program definition, Call Administrator!"});
    EXPECT_EQ(w.StatusText(0), "Program " + QString(73, '-') + " was not run.");
  }
  {
    Boxes boxes;
    // A diagram button whose object name does not follow the BTN_ pattern gets the naming error
    // rather than a launch.
    QPushButton wrong("x", w.diagram);
    wrong.setObjectName("button1");
    w.DiagramButtonClick(&wrong);
    EXPECT_EQ(boxes.texts, QStringList{"按钮的名称必须是 BTN_+单元名称\n\r如BTN_LETTER2 单元名:LETTER2,窗体名:frm_letter2 !"});
  }
}

TEST(MainMenu, AboutWindowShowsProgramVersionAndCompany) {
  KvTestSession s;
  s.global().setCompName("Acme Trading");
  Tfrm_mainmenu w;
  QString seen;
  // Close the About window as soon as it is up (requests run event loops
  // before it exists), noting what it shows.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* about = qobject_cast<Tfrm_kvabort*>(QApplication::activeModalWidget())) {
      seen = about->lbl_Program->text() + "|" + about->lbl_Version->text() + "|" + about->lbl_Company->text();
      about->accept();
      watch.stop();
    }
  });
  watch.start(10);
  Boxes boxes;
  w.mnu_Abort->trigger();
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
  // Program name, version and company label, joined by "|".
  EXPECT_EQ(seen, "Kelvora单机版|Ver: " KV_VERSION "|公司: Acme Trading");
}

TEST(MainMenu, ClearTempTables) {
  struct Case {
    int answer;
    QStringList boxes;
    int rowsLeft;
  } cases[] = {
      {QMessageBox::Yes, {"Clear Temp Tables Now?", "Clear Temp Tables is completed"}, 0},
      {QMessageBox::No, {"Clear Temp Tables Now?"}, 2},
  };
  for (const Case& c : cases) {
    KvTestSession s;
    // Rows go in through ownerExec: one in Z_CHECKLIST and one in ML_LOCK.
    s.ownerExec("insert into Z_CHECKLIST (STAFF, SEQNO) values ('S1', 1)");
    s.ownerExec("insert into ML_LOCK (WORKSTATIONID, LOCKTABLENAME, KEYNO, KEYNO2) values ('W', 'SALEH', 'K', 'K')");
    Tfrm_mainmenu w;
    Boxes boxes(c.answer);
    w.mnu_ClearTemp->trigger();
    EXPECT_EQ(boxes.texts, c.boxes);
    // Sum of both table counts: 0 after Yes, and both rows (2) left after No.
    EXPECT_EQ(s.scalar("select (select count(*) from Z_CHECKLIST) + (select count(*) from ML_LOCK) from SETUP")
                  .toInt(),
              c.rowsLeft);
  }
  // Without the procedure nothing is asked.
  KvTestSession s;
  // With SP_HOUSEKEEPING dropped, triggering clear temp shows no box at all.
  s.exec("drop procedure SP_HOUSEKEEPING");
  Tfrm_mainmenu w;
  Boxes boxes;
  w.mnu_ClearTemp->trigger();
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
}

TEST(MainMenu, StatusBarDoubleClickWritesParmXml) {
  QTemporaryDir home;
  // isNull distinguishes an unset variable from an empty one, so the end of the test can restore
  // either case.
  const QByteArray savedHome = qgetenv("KELVORA_HOME");
  qputenv("KELVORA_HOME", home.path().toUtf8());
  {
    KvTestSession s;
    s.exec("delete from ML_PARAMETER");  // only the rows below, not the seed's lists
    s.exec("insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('B', 'K', 'x')");
    s.exec("insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('A', 'K1', '1')");
    QFile old(home.filePath("parm.xml"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the new content, so a write that does not truncate would leave trailing text and
    // fail the exact comparison.
    old.write("an older and much longer file that must be replaced entirely");
    old.close();
    Tfrm_mainmenu w;
    emit w.StatusBar()->DoubleClicked();
    // The base window's capture ran first.
    EXPECT_EQ(w.StatusText(0), "Form image is saved to Clipboard.");
    QFile f(home.filePath("parm.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Sections are ordered by KEY1ID (A before B although B was inserted first); each line is
    // quoted and joined with '+', and the last ends with ';'.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "'<PgmParameter>'+\n"
              "'  <A'+\n"
              "'    K1=\"1\"'+\n"
              "'    />'+\n"
              "'  <B'+\n"
              "'    K=\"x\"'+\n"
              "'    />'+\n"
              "'</PgmParameter>';\n");
  }
  if (savedHome.isNull())
    qunsetenv("KELVORA_HOME");
  else
    qputenv("KELVORA_HOME", savedHome);
}

// Each answer is tried both with Escape and with the menu entry. Terminate is replaced by a flag
// so the application keeps running; a refusal leaves the window visible.
TEST(MainMenu, QuitAsksAndTerminatesOnYes) {
  struct Case {
    int answer;
    bool terminated;
  } cases[] = {{QMessageBox::Yes, true}, {QMessageBox::Cancel, false}};
  for (const Case& c : cases) {
    for (bool byMenu : {false, true}) {
      KvTestSession s;
      Tfrm_mainmenu w;
      bool terminated = false;
      w.Terminate = [&] { terminated = true; };
      w.show();
      Boxes boxes(c.answer);
      if (byMenu)
        w.mnu_Quit->trigger();
      else
        Press(&w, Qt::Key_Escape);
      EXPECT_EQ(boxes.texts, QStringList{"Quit Now?"});
      EXPECT_EQ(terminated, c.terminated);
      EXPECT_EQ(w.isVisible(), !c.terminated);
      w.hide();
    }
  }
}

TEST(MainMenu, SetupParametersAndStockWarning) {
  KvTestSession s;
  s.exec("update SETUP set PGMPARAMETER = '<PgmParameter><X K=\"1\"/></PgmParameter>'");
  s.exec("insert into KVITEM (ITEMNO, MINWHQTY) values ('NOSTOCK', 5)");  // no stock row: nothing on hand
  // The warning window arrives with later work; stand in for it if needed.
  auto& registry = kvforms::TWindowRegistry::Instance();
  // A probe stands in under Tfrm_whwarning only when no real class is registered, and is
  // unregistered at the end.
  const bool standIn = !registry.IsRegistered("Tfrm_whwarning");
  if (standIn) kvforms::RegisterWindowClass<Tfrm_zmprobe>("Tfrm_whwarning");
  Opened opened;
  // Steps share one session and run in order, so the SQL builds on earlier steps. No stock row
  // warns; flag N warns of nothing; stock equal to MINWHQTY 5 does not warn; QTY 1 below it warns
  // again.
  struct Step {
    const char* flag;
    const char* sql;
    QStringList opened;
  } steps[] = {
      {"Y", nullptr, {"WHWARNING"}},
      {"N", nullptr, {}},
      {"Y", "insert into WHH (ITEMNO, QTY) values ('NOSTOCK', 5)", {}},  // at its minimum
      {"Y", "update WHH set QTY = 1 where ITEMNO = 'NOSTOCK'", {"WHWARNING"}},
  };
  for (const Step& st : steps) {
    if (st.sql) s.ownerExec(st.sql);  // stock is the database's own bookkeeping
    s.m1().ShowWHWarning = st.flag;
    opened.programs.clear();
    Tfrm_mainmenu w;
    // Built from the SETUP row, the window puts PGMPARAMETER into the global state.
    EXPECT_EQ(s.global().PgmParameter(), "<PgmParameter><X K=\"1\"/></PgmParameter>");
    w.CheckStockWarning();
    EXPECT_EQ(opened.programs, st.opened) << st.flag;
  }
  if (standIn) registry.Unregister("Tfrm_whwarning");
}

// RPTSEL typed on its own opens the report centre on its job page, for the
// supervisor and for ADMIN (who holds only the rights he was given).
TEST(MainMenu, ProgramBoxOpensTheReportCentreJobPage) {
  for (const QString user : {"SUPERVISOR", "ADMIN"}) {
    SCOPED_TRACE(user.toStdString());
    KvTestSession s(user);
    Tfrm_mainmenu w;
    w.show();
    // Made the active window so key events reach the program box.
    QApplication::setActiveWindow(&w);
    Boxes boxes;
    bool onJobPage = false;
    QTimer poll;
    poll.setInterval(10);
    // Every 10 ms, looks for a visible modal report centre. It records whether the job tab is
    // current and the report tab hidden, then rejects the centre to end its modal loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* centre = qobject_cast<Tfrm_rptsel*>(QApplication::activeModalWidget());
      if (!centre || !centre->isVisible()) return;
      poll.stop();
      onJobPage = centre->PageControl->currentWidget() == centre->tabJob &&
                  !centre->PageControl->isTabVisible(centre->PageControl->indexOf(centre->tabReport));
      centre->reject();
    });
    poll.start();
    Type(w.EditPgmID, "rptsel");
    Press(&w, Qt::Key_Return);
    // Stopped here as well in case the centre never appeared.
    poll.stop();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
    EXPECT_TRUE(onJobPage);
    EXPECT_EQ(w.StatusText(0), "Program RPTSEL is completed.");
    w.hide();
  }
}

// The program box after a run, and when the user comes back to it: what is
// typed replaces the old program ID.
TEST(MainMenu, ProgramBoxTextIsReplacedByTheNextProgram) {
  KvTestSession s;
  Tfrm_mainmenu w;
  w.show();
  QApplication::setActiveWindow(&w);
  Opened opened;
  Boxes boxes;
  Type(w.EditPgmID, "zpass");
  Press(&w, Qt::Key_Return);
  Type(w.EditPgmID, "kvabort");
  EXPECT_EQ(w.EditPgmID->text(), "KVABORT");
  // Gone to the diagram and back.
  w.btn_exec->setFocus();
  Type(w.EditPgmID, "zpass");
  EXPECT_EQ(w.EditPgmID->text(), "ZPASS");
  // Run, then a click into the box that kept the focus: the click selects too.
  Press(&w, Qt::Key_Return);
  w.EditPgmID->setFocus();
  // A point 5 pixels in at mid-height, inside the text area.
  const QPointF at(5, w.EditPgmID->height() / 2);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent click(type, at, w.EditPgmID->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.EditPgmID, &click);
  }
  // Runs anything the click queued before the next typing starts.
  QApplication::processEvents();
  Type(w.EditPgmID, "kvabort");
  EXPECT_EQ(w.EditPgmID->text(), "KVABORT");
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
  w.hide();
}
