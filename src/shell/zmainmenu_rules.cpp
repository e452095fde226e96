/*
 * Turns the SP_GETMENUITEM rows into a menu tree filtered by the user's visible programs, maps
 * captions and button names back to program IDs, renders ML_PARAMETER rows as the parm.xml text,
 * and decides what a launch opens. The TMenuRules members only work on the data they are given.
 * The free functions run each read on a dataset of its own through the framework connection and
 * then hand the rows to TMenuRules. PlanLaunch also stores the user's rights for the program in
 * MLglobal.
 */
#include "shell/zmainmenu_rules.h"

#include <optional>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/kvsql.h"
#include "data/client/zrequest.h"
#include "shell/kvcontext.h"
#include "trading/dm_master1.h"
#include "trading/whwarning_rules.h"

QVector<TMenuEntry> TMenuRules::BuildMenu(const QVector<TMenuRow>& rows, const QString& visiblePrograms,
                                          const QString& userCode) {
  QVector<TMenuEntry> top;
  // Only the exact code "SUPERVISOR" sees the CHECK and ZPGMMAS programs.
  const bool supervisor = userCode == QLatin1String("SUPERVISOR");
  for (const TMenuRow& r : rows) {
    const QString pid = r.programid.trimmed();
    if (!supervisor && (pid == QLatin1String("CHECK") || pid == QLatin1String("ZPGMMAS"))) continue;
    // Rows without a program ID (sub-menus and top entries) always pass. The visibility test is a
    // plain text search, so any occurrence of the ID inside visiblePrograms counts.
    if (!pid.isEmpty() && visiblePrograms != QLatin1String("*") && !visiblePrograms.contains(pid)) continue;
    const QString parent = r.parentmenuid.trimmed();
    TMenuEntry e;
    e.menuid = r.menuid.trimmed();
    e.programid = pid;
    // A row without a parent is a top-level entry captioned with its menutitle, whatever its
    // program ID is.
    if (parent.isEmpty()) {
      e.caption = r.menutitle;
      top << e;
      continue;
    }
    // A child caption is "-" for a separator, the title for a sub-menu, else description and ID,
    // e.g. "Stock List - STK01", which ProgramOfCaption reads back as "STK01".
    if (pid == QLatin1String("-"))
      e.caption = QStringLiteral("-");
    else if (pid.isEmpty())
      e.caption = r.menutitle;
    else
      e.caption = r.description + QStringLiteral(" - ") + pid;
    // Under a top-level entry, else under a second-level item; anything
    // deeper, or a parent not placed yet, is dropped.
    bool placed = false;
    // Top-level parents are searched first, and the second level only when none matched. Rows are
    // handled in input order, so a parent must come before its children.
    for (TMenuEntry& t : top) {
      if (t.menuid == parent) {
        t.children << e;
        placed = true;
        break;
      }
    }
    for (int i = 0; !placed && i < top.size(); ++i) {
      for (TMenuEntry& second : top[i].children) {
        if (second.menuid == parent) {
          second.children << e;
          placed = true;
          break;
        }
      }
    }
  }
  return top;
}

QString TMenuRules::TreeCaption(const TMenuEntry& e, int level) {
  // Third-level captions are returned unchanged. Only the first "&" is removed below that, so
  // "A&&B" becomes "A&B".
  if (level >= 3) return e.caption;
  if (level == 2 && e.isSeparator()) return QString(73, QLatin1Char('-'));
  QString c = e.caption;
  const int amp = c.indexOf(QLatin1Char('&'));
  if (amp >= 0) c.remove(amp, 1);
  return c;
}

QString TMenuRules::ProgramOfCaption(const QString& caption) {
  // The first "- " decides the split, so a description that itself contains "- " shifts the
  // result.
  const int i = caption.indexOf(QLatin1String("- "));
  QString p = i < 0 ? caption : caption.mid(i + 2);
  p.remove(QLatin1Char('&'));
  return p;
}

QString TMenuRules::ProgramOfButton(const QString& buttonName) {
  // The name is trimmed and upper-cased before the test, so "btn_letter2 " gives "LETTER2".
  const QString n = buttonName.trimmed().toUpper();
  if (!n.startsWith(QLatin1String("BTN_")))
    throw zsub::UserError(QStringLiteral(
        "按钮的名称必须是 BTN_+单元名称\n\r如BTN_LETTER2 单元名:LETTER2,窗体名:frm_letter2 !"));
  return n.mid(4);
}

// Consecutive rows with the same key1id share one element, opened with "  <KEY" and closed with "
// />". A key that reappears later opens a second element, so the rows must be in key order. Every
// line is wrapped as 'line'+ and the text ends with '</PgmParameter>';. With no rows only the two
// PgmParameter lines are produced.
QString TMenuRules::ParameterXml(const QVector<QPair<QString, QString>>& rows) {
  QStringList lines;
  lines << QStringLiteral("<PgmParameter>");
  QString current;
  bool open = false;
  for (const auto& r : rows) {
    if (!open || r.first != current) {
      if (open) lines << QStringLiteral("    />");
      lines << QStringLiteral("  <") + r.first;
      current = r.first;
      open = true;
    }
    lines << QStringLiteral("    ") + r.second;
  }
  if (open) lines << QStringLiteral("    />");
  QString out;
  for (const QString& l : lines) out += QLatin1Char('\'') + l + QStringLiteral("'+\n");
  out += QStringLiteral("'</PgmParameter>';\n");
  return out;
}

TMenuRules::OtherFunctions TMenuRules::OtherFunctionsFor(const QString& userCode) {
  const bool supervisor = userCode == QLatin1String("SUPERVISOR");
  OtherFunctions f;
  // SUPERVISOR gets all four items, ADMIN only user security, and every other user none.
  f.addSecurity = supervisor || userCode == QLatin1String("ADMIN");
  f.historyLog = f.pgmParameter = f.clearTemp = supervisor;
  return f;
}

namespace {
// Each read on a dataset of its own, through the framework's connection.
KvContext::Query Select(const QString& sql) { return KvContext::Framework().Select(sql); }
}  // namespace

QVector<TMenuRow> ReadMenuRows(const QString& language) {
  // The order by menuid is what lets BuildMenu find each parent before its children.
  const auto q = Select(QStringLiteral(" select menuid,menutitle,programid,parentmenuid,description from SP_GETMENUITEM(") +
                 kvsql::Quote(language) + QStringLiteral(" ) order by menuid"));
  QVector<TMenuRow> rows;
  // Without rows the menu is empty.
  if (!q->HasRows()) return rows;
  for (q->First(); !q->Eof(); q->Next())
    rows.push_back({q->AsString(QStringLiteral("menuid")), q->AsString(QStringLiteral("menutitle")),
                    q->AsString(QStringLiteral("programid")), q->AsString(QStringLiteral("parentmenuid")),
                    q->AsString(QStringLiteral("description"))});
  return rows;
}

QVector<TMenuEntry> LoadUserMenu() {
  const QString user = MLglobal().UserCode();
  const QString visible = zsub::GetUserDisplayPrograms(user);
  // The session language chooses the captions, and GetUserDisplayPrograms gives the visibility
  // text for the user.
  return TMenuRules::BuildMenu(ReadMenuRows(SessionLanguage()), visible, user);
}

void LoadPgmParameter() {
  const auto q = Select(QStringLiteral("select pgmparameter from setup"));
  // Only the first setup row is read.
  if (q->HasRows()) {
    q->First();
    MLglobal().setPgmParameter(q->AsString(QStringLiteral("pgmparameter")));
  }
}

QString FindLowStockItem() {
  // The same question the warning window asks.
  const auto q = Select(TWhWarningRules::FirstLowItemSql());
  QString item;
  // Only the first row's itemno is used.
  if (q->HasRows()) {
    q->First();
    item = q->AsString(QStringLiteral("itemno"));
  }
  return item;
}

QString ReadParameterXml() {
  // The parmstring is built by the database as key2id="pvalue", e.g. WIDTH="80". The key1id order
  // is what ParameterXml needs for grouping.
  const auto q = Select(QStringLiteral("select key1id,key2id,key2id||'=\"'||pvalue||'\"' parmstring from ml_parameter order by key1id"));
  QVector<QPair<QString, QString>> rows;
  if (q->HasRows())
    for (q->First(); !q->Eof(); q->Next())
      rows.push_back({q->AsString(QStringLiteral("key1id")), q->AsString(QStringLiteral("parmstring"))});
  return TMenuRules::ParameterXml(rows);
}

bool ClearTempTables(const std::function<bool()>& confirm) {
  // The procedure is checked before the user is asked, so no question comes up when there is
  // nothing to run. Both refusals return false.
  if (!zsub::ProcedureExists(QStringLiteral("SP_HOUSEKEEPING"), false)) return false;
  if (!confirm()) return false;
  KvContext::Framework().Select(QStringLiteral("EXECUTE PROCEDURE SP_HOUSEKEEPING null"));
  return true;
}

TLaunchPlan PlanLaunch(const QString& programId) {
  TLaunchPlan plan;
  plan.programId = programId;
  // The left join still finds a program that has no parameter rows. Then key1id is empty and the
  // program does not count as a list.
  const auto q = Select(QStringLiteral("select p.programid,p.isreport, r.key1id, p.reportgroup from ml_pgm p left join ml_parameter r "
                            "on p.programid=r.key1id where p.programid=") +
                 kvsql::Quote(programId));
  if (!q->HasRows())
    throw zsub::UserError(QStringLiteral("No Program definition, Call Administrator!"));
  q->First();
  // The kinds are chosen by priority: report group PGM2 first, then isreport "Y", then existing
  // parameter rows, else a window.
  const bool secondList = q->AsString(QStringLiteral("reportgroup")).trimmed().toUpper() == QLatin1String("PGM2");
  const bool report = q->AsString(QStringLiteral("isreport")).trimmed() == QLatin1String("Y");
  const bool list = !q->AsString(QStringLiteral("key1id")).trimmed().isEmpty();
  // The rights are checked only when a user is logged in. Without one, the plan's rights and
  // functions stay empty and MLglobal is left unchanged.
  if (!MLglobal().UserCode().isEmpty()) {
    const zsub::UserRights r = zsub::GetUserRights(programId, MLglobal().UserCode());
    // Any "Y" in the rights text allows the launch.
    if (!r.rights.contains(QLatin1Char('Y')))
      throw zsub::UserError(IsEnglish() ? QStringLiteral("User has no Security!")
                                        : QStringLiteral("您没有权限使用该模块,请与管理员联系 !"));
    plan.rights = r.rights;
    plan.functions = r.functions;
    // The rights are stored in the session before the plan is returned, so they are already set
    // when the launcher opens the program.
    MLglobal().setPgmFunkey(r.rights);
    MLglobal().setPgmFunList(r.functions);
  }
  plan.kind = secondList ? TLaunchKind::SecondList
              : report   ? TLaunchKind::Report
              : list     ? TLaunchKind::List
                         : TLaunchKind::Window;
  return plan;
}
