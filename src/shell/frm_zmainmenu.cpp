/*
 * Builds the main menu window: a menu bar and an expanded tree from the user's menu rows, a
 * program box with its run button, the "(&Z)" menu and a popup of other functions whose items are
 * enabled per user. Menu clicks, tree double-clicks and the program box all end in RunProgram,
 * which hands the program ID to LaunchProgram inside RunAction. An application-wide event filter
 * gives the window Esc (quit) and Enter (run the box) before its controls see them, and keeps the
 * box's text selected after a run. The constructor's order matters: actions have empty text until
 * the final ApplyTexts.
 */
#include "shell/frm_zmainmenu.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "CommonPgm/zsub_util.h"
#include "forms/zlstcomp.h"
#include "forms/zregistry.h"
#include "shell/kvpaths.h"
#include "shell/zlauncher.h"
#include "shell/kvsession.h"

namespace {
// The "z.abort" text also decides which program the Abort item runs, because its click passes the
// item's text to TMenuRules::ProgramOfCaption.
const KvTextTable kTexts = {
    {"caption", "Main Menu", "Main Menu"},
    {"quick", "快速执行", "Quick Execute"},
    {"screen", "屏幕式", "Screen"},
    {"menu", "菜单式", "Menu"},
    {"exec", "执行", "执行"},
    {"exec.hint", "执行前面框框中的模块( Execute the input program )",
     "执行前面框框中的模块( Execute the input program )"},
    {"tree.hint", "Double-click to run the program", "Double-click to run the program"},
    {"z", "(&Z)关于", "(&Z)Abort"},
    {"z.abort", "(&Y)关于 - KVABORT", "(&Y)Abort - KVABORT"},
    {"z.calc", "(&J) 计算器", "(&J) Calc"},
    {"z.quit", "(&Q) 退出", "(&Q) Quit"},
    {"ask_quit", "Quit Now?", "Quit Now?"},
    {"addsecu", "给用户授权", "给用户授权"},
    {"addsecu.hint", "Add User Security", "Add User Security"},
    {"histlog", "System History Log", "System History Log"},
    {"pgmparm", "Program Parameter Setup", "Program Parameter Setup"},
    {"cleartemp", "Clear Temp Tables", "Clear Temp Tables"},
    {"ask_cleartemp", "Clear Temp Tables Now?", "Clear Temp Tables Now?"},
    {"cleartemp_done", "Clear Temp Tables is completed", "Clear Temp Tables is completed"},
    {"not_installed", "窗口 %1 (%2) 尚未安装!", "The window %1 (%2) is not installed yet!"},
};

// Opens a framework window that is not a program (no launcher, no rights
// check: the menu decided who may open it).
void OpenFrameworkWindow(const QString& className, const QString& title, const QString& language,
                         const std::function<void(QDialog*)>& setup = {}) {
  // A name that is not registered ends in a UserError. For example, a missing "Tfrm_zhistlog"
  // gives, in English, "The window Tfrm_zhistlog (System History Log) is not installed yet!".
  const kvforms::TWindowRegistry& registry = kvforms::TWindowRegistry::Instance();
  if (!registry.IsRegistered(className))
    throw zsub::UserError(kTexts.Get("not_installed", language).arg(className, title));
  // The factory lets the caller's setup set properties on the new dialog before ShowModalForm
  // receives it.
  zsub::ShowModalForm([&] {
    QDialog* d = registry.Create(className);
    if (setup) setup(d);
    return d;
  });
}

// Draws the picture beside the menu tree: a 220 by 360 vertical gradient with the name in bold
// 20-point white type. The text is wrapped and centred inside a margin of 10 at the sides and
// bottom and 20 at the top.
QPixmap MenuPicture() {
  QPixmap pix(220, 360);
  QPainter p(&pix);
  QLinearGradient g(0, 0, 0, pix.height());
  g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
  g.setColorAt(1, QColor(0x9c, 0xc3, 0xe6));
  p.fillRect(pix.rect(), g);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPointSize(20);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pix.rect().adjusted(10, 20, -10, -10), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
             QStringLiteral("Kelvora"));
  return pix;
}
}  // namespace

// Returns true only for Yes. The widget box makes Cancel the Escape button, so Esc or closing the
// box counts as no.
bool AskYesCancel(const QString& text, const QString& language) {
  // Other UIs (tests) answer it as any confirmation.
  if (!dynamic_cast<zsub::KvWidgetUi*>(&kvui::Current())) return kvui::Current().ShowMsg(text, 2, language) == KvUi::Yes;
  const zsub::MsgBoxSpec look = zsub::MsgBoxForKind(2, language);
  QMessageBox box(look.icon, look.title, text, QMessageBox::Yes | QMessageBox::Cancel, QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Yes;
}

Tfrm_zmainmenu::Tfrm_zmainmenu(QWidget* parent, const QString& unitName) : Tfrm_zform(parent, unitName) {
  setObjectName(QStringLiteral("frm_zmainmenu"));
  // By default, Yes to the quit question leaves the Qt event loop with code 0.
  Terminate = [] { QApplication::exit(0); };
  listcomp = new Tfrm_zlstcomp(this);
  listcomp->setObjectName(QStringLiteral("listcomp"));

  // Menu bar over the program box, the tabs below.
  MainMenu_apps = new QMenuBar(this);
  MainMenu_apps->setObjectName(QStringLiteral("MainMenu_apps"));
  // Keeps the bar inside the window on platforms that would otherwise move it into the system menu
  // bar.
  MainMenu_apps->setNativeMenuBar(false);
  AddTopPanel(MainMenu_apps);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("Panel_quick"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(6, 4, 6, 4);
  lbl_QuickExecute = new QLabel(bar);
  lbl_QuickExecute->setObjectName(QStringLiteral("lbl_QuickExecute"));
  EditPgmID = new QLineEdit(bar);
  EditPgmID->setObjectName(QStringLiteral("EditPgmID"));
  EditPgmID->setMaxLength(10);
  EditPgmID->setFixedWidth(140);
  lbl_QuickExecute->setBuddy(EditPgmID);
  // Program IDs are upper case: the box forces it as the user types.
  connect(EditPgmID, &QLineEdit::textEdited, this, [this] { pgmBoxHoldsLastRun_ = false; });
  // setText emits textChanged again, but the second pass finds the text already in upper case and
  // returns, so there is no loop. The cursor is saved first because setText moves it to the end.
  // For example, typing "a" after "ZP" gives "ZPA" with the cursor still after "A".
  connect(EditPgmID, &QLineEdit::textChanged, this, [this](const QString& t) {
    const QString up = t.toUpper();
    if (up == t) return;
    const int pos = EditPgmID->cursorPosition();
    EditPgmID->setText(up);
    EditPgmID->setCursorPosition(pos);
  });
  btn_exec = new QPushButton(bar);
  btn_exec->setObjectName(QStringLiteral("btn_exec"));
  btn_exec->setAutoDefault(false);
  connect(btn_exec, &QPushButton::clicked, this, [this] { btn_execClick(); });
  barLayout->addWidget(lbl_QuickExecute);
  barLayout->addWidget(EditPgmID);
  barLayout->addWidget(btn_exec);
  barLayout->addStretch(1);
  AddTopPanel(bar);

  pageMain = new QTabWidget(ClientArea());
  pageMain->setObjectName(QStringLiteral("pageMain"));
  screenSheet = new QWidget(pageMain);
  screenSheet->setObjectName(QStringLiteral("screenSheet"));
  menuSheet = new QWidget(pageMain);
  menuSheet->setObjectName(QStringLiteral("menuSheet"));
  pageMain->addTab(screenSheet, QString());
  pageMain->addTab(menuSheet, QString());
  pageMain->setCurrentWidget(screenSheet);
  auto* client = new QVBoxLayout(ClientArea());
  client->setContentsMargins(0, 0, 0, 0);
  client->addWidget(pageMain);

  auto* menuLayout = new QHBoxLayout(menuSheet);
  TrVFunctList = new QTreeWidget(menuSheet);
  TrVFunctList->setObjectName(QStringLiteral("TrVFunctList"));
  TrVFunctList->setHeaderHidden(true);
  connect(TrVFunctList, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { TrVFunctListDblClick(item); });
  Image_menu = new QLabel(menuSheet);
  Image_menu->setObjectName(QStringLiteral("Image_menu"));
  Image_menu->setPixmap(MenuPicture());
  Image_menu->setAlignment(Qt::AlignTop);
  menuLayout->addWidget(Image_menu);
  menuLayout->addWidget(TrVFunctList, 1);

  // Popup of other functions; the application attaches it to its diagram.
  PopupMenu_otherfunction = new QMenu(this);
  PopupMenu_otherfunction->setObjectName(QStringLiteral("PopupMenu_otherfunction"));
  PopupMenu_otherfunction->setToolTipsVisible(true);
  // Each popup item runs its handler inside RunAction, so an error from the handler is dealt with
  // there rather than leaving the slot.
  auto addItem = [this](const char* name, void (Tfrm_zmainmenu::*handler)()) {
    QAction* a = PopupMenu_otherfunction->addAction(QString());
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, handler] { RunAction([this, handler] { (this->*handler)(); }); });
    return a;
  };
  mnu_AddSecurity = addItem("mnu_AddSecurity", &Tfrm_zmainmenu::AddSecurityClick);
  mnu_HistoryLog = addItem("mnu_HistoryLog", &Tfrm_zmainmenu::HistoryLogClick);
  mnu_PgmParameter = addItem("mnu_PgmParameter", &Tfrm_zmainmenu::PgmParameterClick);
  mnu_ClearTemp = addItem("mnu_ClearTemp", &Tfrm_zmainmenu::ClearTempTablesClick);

  // Creation, in order.
  SetDesignCaption(kTexts.Get("caption", FormLanguage()));
  setWindowState(Qt::WindowMaximized);
  SetStatusText(0, zsub::GetExeVersion());
  // Rights are read once, for the user code at creation; the items are not checked again later.
  const TMenuRules::OtherFunctions allowed = TMenuRules::OtherFunctionsFor(MLglobal().UserCode());
  mnu_AddSecurity->setEnabled(allowed.addSecurity);
  mnu_HistoryLog->setEnabled(allowed.historyLog);
  mnu_PgmParameter->setEnabled(allowed.pgmParameter);
  mnu_ClearTemp->setEnabled(allowed.clearTemp);
  // menu_ must be filled before buildMenuBar and buildTree, which read only menu_. If the load
  // does not finish, menu_ stays empty and so do the bar and the tree.
  RunAction([this] { menu_ = LoadUserMenu(); });
  buildMenuBar();
  buildTree();

  // This menu is added after buildMenuBar, so the "(&Z)" menu is the last one on the bar.
  mnu_Z = MainMenu_apps->addMenu(QString());
  mnu_Z->setObjectName(QStringLiteral("mnu_Z"));
  mnu_Abort = mnu_Z->addAction(QString());
  mnu_Abort->setObjectName(QStringLiteral("mnu_Abort"));
  // Abort runs no fixed ID: it runs the program named in its own text, so it depends on ApplyTexts
  // having set that text.
  connect(mnu_Abort, &QAction::triggered, this, [this] { MenuCaptionClick(mnu_Abort->text()); });
  mnu_Calc = mnu_Z->addAction(QString());
  mnu_Calc->setObjectName(QStringLiteral("mnu_Calc"));
  connect(mnu_Calc, &QAction::triggered, this, [this] { RunAction([this] { CalculatorClick(); }); });
  mnu_Quit = mnu_Z->addAction(QString());
  mnu_Quit->setObjectName(QStringLiteral("mnu_Quit"));
  connect(mnu_Quit, &QAction::triggered, this, [this] { QuitClick(); });

  RunAction([] { LoadPgmParameter(); });
  // Texts are applied last, once every widget and action they name exists.
  ApplyTexts();

  // The window sees keys before its controls.
  qApp->installEventFilter(this);
}

// Removes the application-wide filter installed by the constructor.
Tfrm_zmainmenu::~Tfrm_zmainmenu() { qApp->removeEventFilter(this); }

void Tfrm_zmainmenu::ApplyTexts() {
  const QString lang = FormLanguage();
  lbl_QuickExecute->setText(kTexts.Get("quick", lang));
  btn_exec->setText(kTexts.Get("exec", lang));
  btn_exec->setToolTip(kTexts.Get("exec.hint", lang));
  pageMain->setTabText(pageMain->indexOf(screenSheet), kTexts.Get("screen", lang));
  pageMain->setTabText(pageMain->indexOf(menuSheet), kTexts.Get("menu", lang));
  TrVFunctList->setToolTip(kTexts.Get("tree.hint", lang));
  mnu_AddSecurity->setText(kTexts.Get("addsecu", lang));
  mnu_AddSecurity->setToolTip(kTexts.Get("addsecu.hint", lang));
  mnu_HistoryLog->setText(kTexts.Get("histlog", lang));
  mnu_PgmParameter->setText(kTexts.Get("pgmparm", lang));
  mnu_ClearTemp->setText(kTexts.Get("cleartemp", lang));
  mnu_Z->setTitle(kTexts.Get("z", lang));
  mnu_Abort->setText(kTexts.Get("z.abort", lang));
  mnu_Calc->setText(kTexts.Get("z.calc", lang));
  mnu_Quit->setText(kTexts.Get("z.quit", lang));
}

void Tfrm_zmainmenu::buildMenuBar() {
  // Each program entry keeps its menuid in the action's data and in the object name "mnu_" plus
  // menuid; menuid "A01", for example, gives "mnu_A01". An entry with an empty programid gets an
  // action that does nothing when clicked.
  auto addProgram = [this](QMenu* parent, const TMenuEntry& e) {
    QAction* a = parent->addAction(e.caption);
    a->setObjectName(QStringLiteral("mnu_") + e.menuid);
    a->setData(e.menuid);
    if (!e.programid.isEmpty()) connect(a, &QAction::triggered, this, [this, a] { MenuCaptionClick(a->text()); });
  };
  // Only three levels are built. Each top entry is a menu. A second-level entry becomes a
  // separator, a submenu when it has children, or a program action. Third-level entries become
  // separators or program actions, and their children are ignored.
  for (const TMenuEntry& top : menu_) {
    QMenu* m = MainMenu_apps->addMenu(top.caption);
    m->setObjectName(QStringLiteral("mnu_") + top.menuid);
    m->menuAction()->setData(top.menuid);
    for (const TMenuEntry& second : top.children) {
      if (second.isSeparator()) {
        m->addSeparator()->setData(second.menuid);
      } else if (!second.children.isEmpty()) {
        QMenu* sub = m->addMenu(second.caption);
        sub->setObjectName(QStringLiteral("mnu_") + second.menuid);
        sub->menuAction()->setData(second.menuid);
        for (const TMenuEntry& third : second.children) {
          if (third.isSeparator())
            sub->addSeparator()->setData(third.menuid);
          else
            addProgram(sub, third);
        }
      } else {
        addProgram(m, second);
      }
    }
  }
}

void Tfrm_zmainmenu::buildTree() {
  TrVFunctList->clear();
  for (const TMenuEntry& top : menu_) {
    // Unlike the bar, separators and entries without a program also become nodes here;
    // TMenuRules::TreeCaption formats each one by its level, 1 to 3.
    auto* n1 = new QTreeWidgetItem(TrVFunctList, {TMenuRules::TreeCaption(top, 1)});
    for (const TMenuEntry& second : top.children) {
      auto* n2 = new QTreeWidgetItem(n1, {TMenuRules::TreeCaption(second, 2)});
      for (const TMenuEntry& third : second.children) new QTreeWidgetItem(n2, {TMenuRules::TreeCaption(third, 3)});
    }
  }
  // The tree is the whole menu at a glance.
  TrVFunctList->expandAll();
}

bool Tfrm_zmainmenu::RunProgram(const QString& programId) {
  // The launcher writes its status texts into status panel 0 and receives the window's list
  // component.
  TLaunchContext context;
  context.status = [this](const QString& text) { SetStatusText(0, text); };
  context.listcomp = listcomp;
  return RunAction([&] { LaunchProgram(programId, context); });
}

// The displayed caption is turned back into a program ID by TMenuRules::ProgramOfCaption; both the
// bar's actions and the tree's leaves pass their text.
void Tfrm_zmainmenu::MenuCaptionClick(const QString& caption) { RunProgram(TMenuRules::ProgramOfCaption(caption)); }

void Tfrm_zmainmenu::TrVFunctListDblClick(QTreeWidgetItem* item) {
  // Only leaves run a program. A null item, or a node with children, is left to the tree's own
  // double-click handling.
  if (item && item->childCount() == 0) MenuCaptionClick(item->text(0));
}

void Tfrm_zmainmenu::btn_execClick() {
  // The Enter shortcut reaches this method only with non-empty text (see eventFilter); the button
  // calls it with the text as it is.
  const QString p = EditPgmID->text().trimmed();
  RunProgram(p);
  // The next program typed replaces this one.
  EditPgmID->selectAll();
  // Marks the box for eventFilter, so the next click into it selects this ID again.
  pgmBoxHoldsLastRun_ = true;
}

void Tfrm_zmainmenu::QuitClick() {
  if (!AskYesCancel(kTexts.Get("ask_quit", FormLanguage()), FormLanguage())) return;
  // The menu is closed before Terminate runs; after Cancel, neither happens.
  done(QDialog::Accepted);
  if (Terminate) Terminate();
}

void Tfrm_zmainmenu::ClearTempTablesClick() {
  const QString lang = FormLanguage();
  // ClearTempTables asks its question through the callback; the done message appears only when it
  // returns true.
  if (ClearTempTables([&] { return AskYesCancel(kTexts.Get("ask_cleartemp", lang), lang); }))
    zsub::ShowMsg(kTexts.Get("cleartemp_done", lang), 0, lang);
}

void Tfrm_zmainmenu::AddSecurityClick() {
  // The menu's own unit name, "ZMAINMENU" unless a derived menu passes another, is given to the
  // security window as its ProgramID property before it opens.
  const QString program = UnitName();
  OpenFrameworkWindow(QStringLiteral("Tfrm_zaddsecu"), kTexts.Get("addsecu.hint", FormLanguage()), FormLanguage(),
                      [&](QDialog* d) { d->setProperty("ProgramID", program); });
}

void Tfrm_zmainmenu::HistoryLogClick() {
  OpenFrameworkWindow(QStringLiteral("Tfrm_zhistlog"), kTexts.Get("histlog", FormLanguage()), FormLanguage());
}

void Tfrm_zmainmenu::PgmParameterClick() {
  OpenFrameworkWindow(QStringLiteral("Tfrm_zpgmparm"), kTexts.Get("pgmparm", FormLanguage()), FormLanguage());
}

void Tfrm_zmainmenu::ExportParameters() {
  const QString text = ReadParameterXml();
  // Writes into the program folder, replacing any existing parm.xml. A file that cannot be opened
  // ends in a UserError naming the file and Qt's reason.
  QFile f(kvpaths::ProgramFolder() + QStringLiteral("/parm.xml"));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw zsub::UserError(f.fileName() + QStringLiteral(": ") + f.errorString());
  f.write(text.toUtf8());
}

void Tfrm_zmainmenu::StatusBarDblClick() {
  // The base double-click behaviour runs first, then the export; an export error propagates from
  // here.
  Tfrm_zform::StatusBarDblClick();
  ExportParameters();
}

bool Tfrm_zmainmenu::eventFilter(QObject* watched, QEvent* event) {
  // Coming back to the program box selects its text, so typing replaces it;
  // a click places the cursor after the focus arrives, hence once more later.
  if (watched == EditPgmID && event->type() == QEvent::FocusIn) {
    EditPgmID->selectAll();
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
      QTimer::singleShot(0, EditPgmID, &QLineEdit::selectAll);
  }
  // After a run, the first click that releases in the box selects the last ID again, even if the
  // box already had focus. The flag is then cleared, so later clicks place the cursor normally.
  if (watched == EditPgmID && event->type() == QEvent::MouseButtonRelease && pgmBoxHoldsLastRun_) {
    pgmBoxHoldsLastRun_ = false;
    QTimer::singleShot(0, EditPgmID, &QLineEdit::selectAll);
  }
  // The filter sees every object's events in the application. A key press travels up from the
  // focus widget to its parents, so only the first receiver acts on the key, and each key is
  // handled once.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    // Only the first receiver of a key in this window.
    QWidget* first = focusWidget() ? focusWidget() : this;
    // Keys meant for other windows, such as an open program's dialog, are ignored.
    if (watched == first && static_cast<QWidget*>(watched)->window() == this) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Esc always opens the quit question, whatever control has focus.
      if (key == Qt::Key_Escape) {
        QuitClick();
        return true;
      }
      // Enter with an empty box falls through to the control's normal handling.
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !EditPgmID->text().trimmed().isEmpty()) {
        btn_execClick();
        return true;
      }
    }
  }
  return Tfrm_zform::eventFilter(watched, event);
}
