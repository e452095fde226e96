#pragma once
#include <QDate>
#include <QString>

#include "forms/kvtexts.h"

// The User Message Log List: its parameters and its query.
class TZmsgmas1Rules {
 public:
  static const KvTextTable& Texts();

  enum Status { All = 0, Unread = 1, Read = 2 };
  // Messages written from `from` to `to` (both days included) of the status,
  // oldest first. Throws UserError "Input Range Error!" when from > to.
  static QString QuerySql(const QDate& from, const QDate& to, int status);
};
