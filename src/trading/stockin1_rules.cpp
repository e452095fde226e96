/*
 * Report logic for receipt lines of receipts whose status is not X, selected by a booking-date
 * range and optional text filters. `Defaults` seeds the filter, `CheckDates` validates its dates,
 * and `Query` builds the select. `Run` performs the date check first and then fills a new dataset
 * through a "MetaSql" request on the context's connection. The remaining static functions supply
 * grid columns, captions, the record count text and the report title.
 */
#include "trading/stockin1_rules.h"

#include <QLocale>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/client/zrequest.h"
#include "data/kvsql.h"

namespace {
// Neither bound may lie more than this many days before `today`.
constexpr int kOldestDays = 8000;
}

const KvTextTable& TStockin1Rules::Texts() {
  static const KvTextTable texts = {
      {"caption", "采购进货报表", ""},
      {"lbl_date", "进货日期", ""},
      {"lbl_to", "到", ""},
      {"lbl_vtxno", "进货编号", ""},
      {"lbl_item", "物品编号 , 名称", ""},
      {"lbl_vendor", "供应商编号 , 名称", ""},
      {"btn_query", "查询", ""},
      {"btn_print", "打印", ""},
      {"err_dates", "进货日期设置不对!", ""},
      {"count", "记录数=", ""},
      {"col_vtxno", "进货编号", ""},
      {"col_bookdate", "日期", ""},
      {"col_itemno", "物品编号", ""},
      {"col_itemcname", "物品名称", ""},
      {"col_vendorid", "供应商编号", ""},
      {"col_vendorcname", "供应商名称", ""},
      {"col_qty", "数量", ""},
      {"col_useqty", "已用数量", ""},
      {"col_unitprice", "单价", ""},
      {"col_amount", "金额", ""},
      {"total_count", "总条数 =", ""},
      {"total", "加总 ", ""},
  };
  return texts;
}

TStockin1Filter TStockin1Rules::Defaults(const QDate& today) {
  TStockin1Filter f;
  // Starts on the first day of the current month, so on the 1st the range is a single day.
  f.from = QDate(today.year(), today.month(), 1);
  f.to = today;
  return f;
}

void TStockin1Rules::CheckDates(const TStockin1Filter& f, const QDate& today) {
  const QDate oldest = today.addDays(-kOldestDays);
  // Throws when either date is invalid, older than the limit, or when `to` comes before `from`;
  // equal dates are accepted.
  if (!f.from.isValid() || !f.to.isValid() || f.from < oldest || f.to < oldest || f.to < f.from)
    throw zsub::UserError(Texts().Get("err_dates", QStringLiteral("C")));
}

QString TStockin1Rules::Query(const TStockin1Filter& f) {
  QString sql = QStringLiteral(
      "select h.vtxno, h.bookdate, h.remark, l.itemno, l.itemcname, l.vendorid, l.vendorcname, l.qty, l.useqty, "
      "l.unitprice, l.amount, l.whvno, l.remark remarkl from stockinh h inner join stockinl l on h.keyno=l.keyno "
      "where h.status<>'X'");
  // `from` is taken at 00:00:00 and `to` at 23:59:59, so receipts booked at any time on the last
  // day are included.
  sql += QStringLiteral(" and h.bookdate between ") + zsub::QuoteDateTime(QDateTime(f.from, QTime(0, 0, 0))) +
         QStringLiteral(" and ") + zsub::QuoteDateTime(QDateTime(f.to, QTime(23, 59, 59)));
  const std::pair<const char*, QString> likes[] = {{"h.vtxno", f.vtxno},         {"l.itemno", f.itemno},
                                                   {"l.itemcname", f.itemcname}, {"l.vendorid", f.vendorid},
                                                   {"l.vendorcname", f.vendorcname}};
  // A filter that is blank after trimming adds nothing; otherwise it becomes a quoted
  // contains-match, for example itemno " A1 " gives like '%A1%'.
  for (const auto& [column, value] : likes) {
    const QString text = value.trimmed();
    if (!text.isEmpty())
      sql += QStringLiteral(" and ") + QLatin1String(column) + QStringLiteral(" like ") +
             kvsql::Quote(QLatin1Char('%') + text + QLatin1Char('%'));
  }
  return sql + QStringLiteral(" order by h.bookdate, l.itemno, l.vendorid");
}

KvContext::Query TStockin1Rules::Run(const TStockin1Filter& f, const QDate& today) const {
  CheckDates(f, today);
  KvContext::Query q = ctx_.NewDataset();
  // The quantity fields are set on the new dataset before the request fills it.
  q->QuantityFields = {QStringLiteral("qty"), QStringLiteral("useqty"), QStringLiteral("unitprice")};
  RunRequest(ctx_.connection, QStringLiteral("MetaSql"), q.get(), Query(f));
  return q;
}

QString TStockin1Rules::GridView(bool pricesShown) {
  // The priced layout adds the unitprice and amount columns; GridTitles keeps captions in the same
  // order.
  return pricesShown ? QStringLiteral("vtxno:80,bookdate,itemno:70,itemcname:100,vendorid:80,VENDORCNAME:100,qty:60,"
                                      "useQty:60,unitprice:70,amount:70,whvno,remark:100,remarkl:100")
                     : QStringLiteral("vtxno:80,bookdate,itemno:70,itemcname:100,vendorid:80,VENDORCNAME:100,qty:60,"
                                      "useQty:60,whvno,remark:100,remarkl:100");
}

QString TStockin1Rules::GridTitles(bool pricesShown) {
  return pricesShown ? QStringLiteral("进货编号,日期,物品编号,物品名称,供应商编号,供应商名称,数量,已用数量,单价,金额,仓库编号,备注1,备注2")
                     : QStringLiteral("进货编号,日期,物品编号,物品名称,供应商编号,供应商名称,数量,已用数量,仓库编号,备注1,备注2");
}

QString TStockin1Rules::CountText(int count) {
  // The English locale adds thousands separators, for example 1234 gives "1,234".
  return Texts().Get("count", QStringLiteral("C")) + QLocale(QLocale::English).toString(count);
}

QString TStockin1Rules::Title(const QDate& from, const QDate& to) {
  const QString fmt = QStringLiteral("yyyy/MM/dd");
  return QStringLiteral(" 从") + from.toString(fmt) + QStringLiteral(" 到 ") + to.toString(fmt) + QLatin1Char(' ') +
         Texts().Get("caption", QStringLiteral("C")) + QLatin1Char(' ');
}
