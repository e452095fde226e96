#pragma once
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// The main menu's rules, without widgets: which menu rows show, where they
// hang, which program a caption or button starts, and how the launcher
// decides what to open.

struct TMenuRow {
  QString menuid, menutitle, programid, parentmenuid, description;
};

struct TMenuEntry {
  QString menuid;
  QString caption;    // as shown in the menu bar
  QString programid;  // empty for a sub-menu, "-" for a separator
  QVector<TMenuEntry> children;
  bool isSeparator() const { return programid == QLatin1String("-"); }
};

class TMenuRules {
 public:
  // Builds the menu bar: top-level entries with up to two levels below.
  // visiblePrograms is "*" or a text containing every visible program ID.
  static QVector<TMenuEntry> BuildMenu(const QVector<TMenuRow>& rows, const QString& visiblePrograms,
                                       const QString& userCode);

  // Tree node text of a first- or second-level caption: the first "&"
  // removed; a second-level separator becomes 73 dashes.
  static QString TreeCaption(const TMenuEntry& e, int level);

  // The program a caption starts: the text after the first "- " (the whole
  // caption without one), every "&" removed.
  static QString ProgramOfCaption(const QString& caption);

  // The program a diagram button starts: the rest of "BTN_" + program ID;
  // throws zsub::UserError with the fixed message otherwise.
  static QString ProgramOfButton(const QString& buttonName);

  // The text of parm.xml from rows (key1id, parmstring) in key order.
  static QString ParameterXml(const QVector<QPair<QString, QString>>& rows);

  // Which items of the diagram's popup menu a user may use.
  struct OtherFunctions {
    bool addSecurity = false;   // "给用户授权"
    bool historyLog = false;    // "System History Log"
    bool pgmParameter = false;  // "Program Parameter Setup"
    bool clearTemp = false;     // "Clear Temp Tables"
  };
  static OtherFunctions OtherFunctionsFor(const QString& userCode);
};

// ---- Requests of the main menu, through the framework data module ----------

// The menu rows of SP_GETMENUITEM in the language, in menu-ID order.
QVector<TMenuRow> ReadMenuRows(const QString& language);
// The menu bar of the logged-in user in the session language.
QVector<TMenuEntry> LoadUserMenu();
// setup.pgmparameter into PgmParameter; left as it is without a setup row.
void LoadPgmParameter();
// The first item below its minimum stock; empty when there is none.
QString FindLowStockItem();
// The parm.xml text of every ML_PARAMETER row.
QString ReadParameterXml();
// Clears the temporary tables when SP_HOUSEKEEPING exists and `confirm`
// agrees; true when it ran. A failed request throws (reported already).
bool ClearTempTables(const std::function<bool()>& confirm);

// What the launcher opens for a program.
enum class TLaunchKind { SecondList, Report, List, Window };

struct TLaunchPlan {
  QString programId;
  TLaunchKind kind = TLaunchKind::Window;
  QString rights;     // PgmFunkey
  QString functions;  // PgmFunList
};

// Looks the program up and checks the user's rights; throws zsub::UserError
// with the messages of the launcher. Runs its requests through the framework
// data module.
TLaunchPlan PlanLaunch(const QString& programId);
