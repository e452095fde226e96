/*
 * Reads and writes the ML_SECU grants that pair one user with one program, each row holding twelve
 * Y/N flags in FUNCTION1 to FUNCTION12. Users and Programs fill the window's choices, and Captions
 * gives the labels of the twelve slots from ML_PGM. LoadGrant fills the boxes for a user and
 * program, and Save writes them back as an insert or an update, depending on whether the row
 * exists. Every slot column name comes from Slot, so the twelve columns line up across all these
 * statements.
 */
#include "admin/zaddsecu_rules.h"

#include <QDateTime>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "forms/zform_rules.h"
#include "shell/kvsession.h"

namespace {
// Column name of function slot n, counted from 1: Slot(3) gives FUNCTION3.
QString Slot(int n) { return QStringLiteral("FUNCTION%1").arg(n); }
}  // namespace

const KvTextTable& TAddSecuRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "给用户授权", "Add User Security"},
      {"lbl_user", "授权用户", "User"},
      {"lbl_program", "授权模块", "Program"},
      {"lbl_description", "模块说明", "Description"},
      {"lbl_lastupdate", "最后修改时间", "Last Update"},
      {"lbl_laststaff", "最后修改人", "Staff"},
      {"col_programid", "模块编号", "模块编号"},
      {"col_description_c", "中文名称", "中文名称"},
      {"col_description", "英文名称", "英文名称"},
      {"btn_selectall", "选择全部", "Select &All"},
      {"btn_save", "保存", "&Save"},
      {"btn_close", "关闭", "&Close"},
      {"selected", "模块[ %1 ] 被选中授权中.", "Program %1 is selected."},
      {"saved", "模块[ %1 ] 的授权已经保存,请继续授权其他模块...", "Program %1 security is saved."},
  };
  return texts;
}

QStringList TAddSecuRules::Users() const {
  const KvContext::Query q =
      ctx_.Select(QStringLiteral("select UserID from ml_usr where status='O' and UserID<>'SUPERVISOR' order by UseriD"));
  QStringList users;
  for (q->First(); !q->Eof(); q->Next()) users << q->AsString(QStringLiteral("USERID"));
  return users;
}

QList<TAddSecuRules::Program> TAddSecuRules::Programs() const {
  // distinct: a program with two shown menu entries is still one choice.
  const KvContext::Query q = ctx_.Select(
      QStringLiteral("select distinct p.programid,p.description_c,p.description from ml_pgm p inner join "
                     "ml_menuoption m on p.programid=m.programid where m.isshowonmenu='Y' order by p.programid"));
  QList<Program> programs;
  for (q->First(); !q->Eof(); q->Next())
    programs.append({q->AsString(QStringLiteral("PROGRAMID")), q->AsString(QStringLiteral("DESCRIPTION_C")),
                     q->AsString(QStringLiteral("DESCRIPTION"))});
  return programs;
}

QStringList TAddSecuRules::Captions(const QString& program) const {
  QStringList columns;
  for (int n = 1; n <= 12; ++n) columns << Slot(n);
  // One select of the twelve FUNCTIONn columns, with the program ID quoted through kvsql::Quote.
  const KvContext::Query q = ctx_.Select(QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
                                         QStringLiteral(" from ml_pgm where programid=") + kvsql::Quote(program));
  QStringList captions;
  // There are always twelve entries. When the program has no ML_PGM row, every caption is empty,
  // so every slot counts as unused.
  for (int n = 1; n <= 12; ++n) captions << (q->HasRows() ? q->AsString(Slot(n)) : QString());
  return captions;
}

TAddSecuRules::Grant TAddSecuRules::LoadGrant(const QString& user, const QString& program, const QDate& today) const {
  Grant g;
  const QString format = ctx_.Session().RptDateFormat();
  const KvContext::Query q = ctx_.Select(QStringLiteral("select * from ml_secu where userid=") + kvsql::Quote(user) +
                                         QStringLiteral(" and programid=") + kvsql::Quote(program));
  // With no row yet, the Grant defaults stay: nothing is granted and exists is false. The stamp
  // shows today at midnight and the signed-in user.
  if (!q->HasRows()) {
    g.lastUpdate = kvforms::FormatSessionDate(QDateTime(today, QTime(0, 0)), format);
    g.lastStaff = ctx_.Session().UserCode();
    return g;
  }
  g.exists = true;
  // Only an exact 'Y' counts as granted; 'N', a blank or any other value leaves the box off. Slot
  // n fills index n-1.
  for (int n = 1; n <= 12; ++n) g.granted[n - 1] = q->AsString(Slot(n)) == QLatin1String("Y");
  const QDateTime last = q->AsDateTime(QStringLiteral("LASTUPDATE"));
  // A null LASTUPDATE gives an invalid date time, so the label stays empty instead of showing a
  // formatted null.
  g.lastUpdate = last.isValid() ? kvforms::FormatSessionDate(last, format) : QString();
  g.lastStaff = q->AsString(QStringLiteral("LASTSTAFF"));
  return g;
}

QVector<bool> TAddSecuRules::SelectAll(const QStringList& captions) {
  QVector<bool> granted(12, false);
  // A slot is set when its caption is non-empty. A list shorter than twelve leaves the remaining
  // slots false, and a longer one is cut at twelve.
  for (int i = 0; i < 12 && i < captions.size(); ++i) granted[i] = !captions[i].isEmpty();
  return granted;
}

QString TAddSecuRules::Save(const QString& user, const QString& program, const QVector<bool>& granted,
                            const QDate& today, const QString& language) const {
  const QString staff = kvsql::Quote(ctx_.Session().UserCode());
  const QString day = zsub::QuoteDate(today);
  // Gives the flag of slot n as a quoted 'Y' or 'N'. A granted vector shorter than n counts that
  // slot as not granted, so it is never indexed past its end.
  auto flag = [&](int n) { return kvsql::Quote(n <= granted.size() && granted[n - 1] ? QStringLiteral("Y") : QStringLiteral("N")); };
  QString sql;
  // A separate lookup of the (userid, programid) pair chooses between insert and update. A new row
  // gets the same day and staff as both its first and its last stamp.
  if (!ctx_.Exists(QStringLiteral("select userid from ml_secu where userid=") + kvsql::Quote(user) +
                   QStringLiteral(" and programid=") + kvsql::Quote(program))) {
    QStringList columns{QStringLiteral("USERID"), QStringLiteral("PROGRAMID")};
    QStringList values{kvsql::Quote(user), kvsql::Quote(program)};
    for (int n = 1; n <= 12; ++n) {
      columns << Slot(n);
      values << flag(n);
    }
    columns << QStringLiteral("FIRSTUPDATE") << QStringLiteral("FIRSTSTAFF") << QStringLiteral("LASTUPDATE")
            << QStringLiteral("LASTSTAFF");
    values << day << staff << day << staff;
    sql = QStringLiteral("insert into ml_secu (") + columns.join(QLatin1Char(',')) + QStringLiteral(") values (") +
          values.join(QLatin1Char(',')) + QStringLiteral(")");
  } else {
    QStringList sets;
    for (int n = 1; n <= 12; ++n) sets << Slot(n) + QStringLiteral("=") + flag(n);
    // An update leaves FIRSTUPDATE and FIRSTSTAFF as they are and changes only the last stamp.
    sets << QStringLiteral("LASTUPDATE=") + day << QStringLiteral("LASTSTAFF=") + staff;
    sql = QStringLiteral("update ml_secu set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where userid=") +
          kvsql::Quote(user) + QStringLiteral(" and programid=") + kvsql::Quote(program);
  }
  ctx_.Exec(sql);
  // The status line is built only after Exec has returned.
  return Texts().Get("saved", language).arg(program);
}

QString TAddSecuRules::SelectedText(const QString& program, const QString& language) {
  return Texts().Get("selected", language).arg(program);
}
