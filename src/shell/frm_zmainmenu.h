#pragma once
#include <QString>
#include <QVector>

#include <functional>

#include "forms/zform.h"
#include "shell/zmainmenu_rules.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class Tfrm_zlstcomp;

// Opens the main menu modally over the active window and returns when it
// closes. Quitting it (answered Yes) terminates the application.
void RunMainMenu();

// The framework's main menu: the menu bar and tree built from the menu rows
// the user may see, the program box, the "(&Z)" menu, the popup of other
// functions and the two tabs. The application's main menu fills the
// "Screen" tab with its process diagram.
class Tfrm_zmainmenu : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_zmainmenu(QWidget* parent = nullptr, const QString& unitName = QStringLiteral("ZMAINMENU"));
  ~Tfrm_zmainmenu() override;

  QMenuBar* MainMenu_apps = nullptr;
  QTabWidget* pageMain = nullptr;
  QWidget* screenSheet = nullptr;
  QWidget* menuSheet = nullptr;
  QTreeWidget* TrVFunctList = nullptr;
  QLabel* Image_menu = nullptr;
  QLabel* lbl_QuickExecute = nullptr;
  QLineEdit* EditPgmID = nullptr;
  QPushButton* btn_exec = nullptr;
  QMenu* PopupMenu_otherfunction = nullptr;
  QAction *mnu_AddSecurity = nullptr, *mnu_HistoryLog = nullptr, *mnu_PgmParameter = nullptr,
          *mnu_ClearTemp = nullptr;
  QMenu* mnu_Z = nullptr;
  QAction *mnu_Abort = nullptr, *mnu_Calc = nullptr, *mnu_Quit = nullptr;
  Tfrm_zlstcomp* listcomp = nullptr;

  // The menu as built for the user (the bar and the tree show it).
  const QVector<TMenuEntry>& Menu() const { return menu_; }

  // Runs a program through the launcher; an error is shown and false returned.
  bool RunProgram(const QString& programId);
  // The program of a clicked menu entry or tree node caption.
  void MenuCaptionClick(const QString& caption);
  void TrVFunctListDblClick(QTreeWidgetItem* item);
  // Runs the program box's trimmed text.
  void btn_execClick();
  // "Quit Now?": Yes closes the menu and terminates the application.
  void QuitClick();
  void ClearTempTablesClick();
  void AddSecurityClick();
  void HistoryLogClick();
  void PgmParameterClick();
  // Writes parm.xml into the program folder.
  void ExportParameters();

  void StatusBarDblClick() override;
  void ApplyTexts() override;

  // What Yes to "Quit Now?" does after closing the menu; tests replace it.
  std::function<void()> Terminate;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenuBar();
  void buildTree();
  QVector<TMenuEntry> menu_;
  // The box still holds the program last run (not text being typed): a click
  // into it selects that text whether or not the box had the focus.
  bool pgmBoxHoldsLastRun_ = false;
};

// Yes/Cancel question; answered by the message hook in tests (kind 2).
bool AskYesCancel(const QString& text, const QString& language);
