#pragma once
#include <QString>
#include <QVariantList>
#include <QVector>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"
#include "trading/whquery_rules.h"

// "WHWARNING": items whose stock is below their minimum. An item with a
// minimum and no stock row at all counts as holding nothing, so an item that
// was never received is warned about too; the main menu's check after login
// asks the same question through FirstLowItemSql.
class TWhWarningRules {
 public:
  explicit TWhWarningRules(KvContext context);

  static const KvTextTable& Texts();
  static QString Text(const char* key);

  // The warning list and the main menu's one-row check.
  static QString SelectSql();
  static QString FirstLowItemSql();

  static QVector<TWhColumn> Columns();

  // Reads the list into the client table, sorted by cname.
  void Load();
  TdbOClientDataset* Items() const { return items_.Shown(); }
  QString RecordCountText() const;
  // itemno, cname, qty, minqty, chaqty per row, for printing.
  QVector<QVariantList> PrintRows() const;

 private:
  KvContext ctx_;
  TWhClientTable items_;
};
