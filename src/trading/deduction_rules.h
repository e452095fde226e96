#pragma once
#include <QString>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// The deduction detail of one saved consuming line: the stock lots it was
// served from, one row per lot, in the order the database drew them (VSEQ).
// One class for the three deduction tables: "salem" (sale lines), "Prodm"
// (production material) and "issuem" (material issue).
//
//     TDeductionRules d(ctx, "salem");
//     d.SetPricesShown(rules.PricesShown());
//     d.Load(line.KEYNO, line.ISEQ);          // throws on a line without key
//     grid->SetDataset(d.Rows());             // d.GridView() / d.GridTitles()
//     d.Clear();                              // "返回"
class TDeductionRules {
 public:
  TDeductionRules(KvContext context, const QString& table);
  static const KvTextTable& Texts();

  const QString& Table() const { return table_; }
  void SetPricesShown(bool shown) { pricesShown_ = shown; }
  bool PricesShown() const { return pricesShown_; }

  // The select over the table for one line (KEYNO quoted).
  QString Sql(const QString& keyNo, int iseq) const;
  // Reads the line's rows, ordered by VSEQ. An empty KEYNO (no line in the
  // grid) throws "错误:表格中没有数据可以查看扣数明细!" and keeps what was loaded.
  void Load(const QString& keyNo, int iseq);
  // The loaded rows (vseq, bookdate, vendorid, cname, qty, whvno, unitprice);
  // null before Load and after Clear.
  TdbOClientDataset* Rows() const { return rows_.get(); }
  int RowCount() const;
  // Drops the rows.
  void Clear();

  // Grid layout: the lot's unit price only with prices shown.
  QString GridView() const;
  QString GridTitles() const;

 private:
  KvContext ctx_;
  QString table_;
  bool pricesShown_ = false;
  KvContext::Query rows_;
};
