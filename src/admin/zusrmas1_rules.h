#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// The User List: its range check, its query over sp_zusrmas1 and the rows
// it prints (one per user and program).
class TZusrmas1Rules {
 public:
  explicit TZusrmas1Rules(KvContext context) : ctx_(context) {}
  static const KvTextTable& Texts();

  enum UserStatus { ActiveUsers = 0, InactiveUsers = 1, AllUsers = 2 };

  // UserError "Input Range Error!" when both ends are given and from > to.
  static void CheckRange(const QString& from, const QString& to, const QString& language);
  // An empty "to" is "from", or with both empty the highest character, so
  // that an empty range covers every user.
  static QString RangeTo(const QString& from, const QString& to);
  static QString QuerySql(const QString& from, const QString& to, int status);

  // The printed columns: the procedure's values split per function slot,
  // plus TMARK ("*" for an inactive user) and for each slot n TCAPTIONn, the
  // function's caption numbered "n." (empty on the line of a user without
  // programs). TFUNCTIONAUTHn is "Y" when the function is granted.
  static QStringList Columns();
  QVector<QVariantList> Load(const QString& from, const QString& to, int status) const;

 private:
  KvContext ctx_;
};
