#pragma once
#include <QDate>
#include <QString>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// The receipt report: saved receipt lines of open receipts by booking date
// and text filters.
struct TStockin1Filter {
  QDate from, to;
  QString vtxno, itemno, itemcname, vendorid, vendorcname;
};

class TStockin1Rules {
 public:
  explicit TStockin1Rules(KvContext context) : ctx_(context) {}
  static const KvTextTable& Texts();

  // From the first day of the month of `today` to `today`, texts empty.
  static TStockin1Filter Defaults(const QDate& today);
  // "进货日期设置不对!" for a bound more than 8000 days back or to before from.
  static void CheckDates(const TStockin1Filter& f, const QDate& today);
  // The select; every text filter trimmed, quoted and matched anywhere.
  static QString Query(const TStockin1Filter& f);
  // The rows, ordered by booking date, item and vendor (checks first).
  KvContext::Query Run(const TStockin1Filter& f, const QDate& today) const;

  static QString GridView(bool pricesShown);
  static QString GridTitles(bool pricesShown);
  // "记录数=1,234"
  static QString CountText(int count);
  // " 从2024/05/01 到 2024/05/31 采购进货报表 "
  static QString Title(const QDate& from, const QDate& to);

 private:
  KvContext ctx_;
};
