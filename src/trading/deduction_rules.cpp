/*
 * Reads the deduction rows of one saved line from the table named at construction, joined to the
 * vendor table for the name, into a dataset that the object holds. The grid layout and titles
 * depend on whether prices are shown. Load replaces the held rows only after its request returns,
 * and Clear drops them.
 */
#include "trading/deduction_rules.h"

#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/client/zrequest.h"
#include "data/kvsql.h"

const KvTextTable& TDeductionRules::Texts() {
  static const KvTextTable texts = {
      {"page", "扣数明显", ""},
      {"btn_deduct", "扣数", ""},
      {"btn_deduct_hint", "查看扣数明细", ""},
      {"btn_back", "返回", ""},
      {"lbl_iseq", "序号", ""},
      {"lbl_item", "物品", ""},
      {"err_noline", "错误:表格中没有数据可以查看扣数明细!", ""},
  };
  return texts;
}

TDeductionRules::TDeductionRules(KvContext context, const QString& table) : ctx_(context), table_(table) {}

QString TDeductionRules::Sql(const QString& keyNo, int iseq) const {
  // Only keyNo passes through kvsql::Quote; iseq is written as a decimal number, so iseq 3 gives "
  // and iseq=3". Rows come back ordered by m.vseq.
  return QStringLiteral(" select m.vseq,m.bookdate,m.vendorid,v.cname,m.qty,m.whvno,unitprice from ") + table_ +
         QStringLiteral(" m left join vendor v on m.vendorid=v.vendorid where keyno=") + kvsql::Quote(keyNo) +
         QStringLiteral(" and iseq=") + QString::number(iseq) + QStringLiteral(" order by m.vseq");
}

void TDeductionRules::Load(const QString& keyNo, int iseq) {
  // A blank or all-space key throws before any dataset is made, so the rows already loaded stay.
  if (keyNo.trimmed().isEmpty()) throw zsub::UserError(Texts().Get("err_noline", QStringLiteral("C")));
  KvContext::Query q = ctx_.NewDataset();
  // qty and unitprice are named as quantity fields on the new dataset before the request fills it.
  q->QuantityFields = {QStringLiteral("qty"), QStringLiteral("unitprice")};
  RunRequest(ctx_.connection, QStringLiteral("MetaSql"), q.get(), Sql(keyNo, iseq));
  // The move comes after RunRequest, so if the request throws, rows_ still holds the earlier
  // dataset.
  rows_ = std::move(q);
}

// 0 when nothing is loaded or when the held dataset is not active.
int TDeductionRules::RowCount() const { return rows_ && rows_->Active() ? rows_->RecordCount() : 0; }

void TDeductionRules::Clear() { rows_.reset(); }

QString TDeductionRules::GridView() const {
  return pricesShown_ ? QStringLiteral("vseq:80,bookdate:90,vendorid:90,cname:150,qty:90,whvno,unitprice")
                      : QStringLiteral("vseq:80,bookdate:90,vendorid:90,cname:150,qty:90,whvno");
}

QString TDeductionRules::GridTitles() const {
  return pricesShown_ ? QStringLiteral("扣数排号,扣数日期,供应商编号,供应商名称,扣数数量,仓库编号,进货单价")
                      : QStringLiteral("扣数排号,扣数日期,供应商编号,供应商名称,扣数数量,仓库编号");
}
