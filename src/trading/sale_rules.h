#pragma once
#include <QString>
#include <QVariantList>
#include <QVector>

#include "forms/kvtexts.h"
#include "trading/docform_rules.h"

class TdbOClientDataset;

// "SALE": goods delivered to customers out of stock. A new line may not
// take more of an item than is on hand, counting the other new lines of
// the same item in this opening of the window; the save checks every such
// item again. A saved line keeps its quantity. A line's rebate lies between
// 0 and its quantity x price.
class TSaleRules : public TDocRules {
 public:
  // On the trading data module's cds_SaleH / cds_SaleL.
  explicit TSaleRules(KvContext context);
  static const KvTextTable& Texts();

  QString DocId() const override { return QStringLiteral("SALE"); }
  QString PrefixId() const override { return QStringLiteral("SO"); }
  QString GridView(bool pricesShown) const override;
  QString GridTitles(bool pricesShown) const override;
  QString SavedMessage(const QString& vtxno) const override;
  QString BookDateMessage() const override;
  QString PaidMessage() const override;

  // The item picker over items in stock: rows (itemno, cname, on-hand
  // quantity to two decimals, whvno), and the customer picker's select.
  static QString ItemPickerSql();
  QVector<QVariantList> ItemRows() const;
  static QString CustomerPickerSql();
  // A picked item into the open new line; its on-hand quantity is proposed.
  void ChooseItem(const QString& itemNo, const QString& name, const QString& whvno, double onHand);
  void ChooseCustomer(const QString& custId, const QString& name);

  // The item and the quantity only on a new line.
  bool ItemEditable() const;

  // Quantities booked per item by the new lines of this opening.
  const TKvRunningTotals& Totals() const { return totals_; }
  // The stock check: one item against `requested`, or every item of the
  // running totals with item "ALL".
  void CheckStock(const QString& item, double requested) const;
  // "查看仓库总数": the open line's item on hand, as information.
  void ShowOnHand() const;

 protected:
  void InitNewLine(TdbOClientDataset& l) override;
  void CheckLineCommand(int state) override;
  void CheckLine(TdbOClientDataset& l) override;
  double LineAmount(const TdbOClientDataset& l) const override;
  void BeforeConfirmLine(TdbOClientDataset& l, bool isNew) override;
  void BeforeDeleteLine(TdbOClientDataset& l) override;
  void CheckBeforeSave() override;
  void AfterOpen() override;

 private:
  QString text(const char* key) const;
  bool lineStored(const TdbOClientDataset& l) const;

  TKvRunningTotals totals_;
  double qtyBeforeEdit_ = 0;
};
