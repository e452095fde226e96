#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "forms/kvtexts.h"
#include "trading/docform_rules.h"

// "ISSUE": material issued from the warehouse for production, one line per
// material, no product and no amounts. Production from issued material
// later uses up the lines (their USEQTY); a used line keeps its material,
// cannot go below what was used and cannot be deleted.
class TIssueRules : public TDocRules {
 public:
  // On the trading data module's cds_IssueH / cds_IssueL.
  explicit TIssueRules(KvContext context);
  static const KvTextTable& Texts();

  QString DocId() const override { return QStringLiteral("ISSUE"); }
  QString PrefixId() const override { return QStringLiteral("IS"); }
  QString GridView(bool pricesShown) const override;
  QString GridTitles(bool pricesShown) const override;
  QString SavedMessage(const QString& vtxno) const override;
  QString BookDateMessage() const override;

  // Items in stock: itemno, cname, whvno, on-hand qty.
  static QString MaterialPickerSql();
  // The picker's captions and rows (itemno, name, on-hand to two decimals,
  // warehouse), and a picked row into the open new line.
  QStringList MaterialColumns() const;
  QVector<QVariantList> MaterialRows() const;
  void ChooseMaterialRow(const QVariantList& row);
  // A picked material into the open new line (on-hand quantity proposed).
  void ChooseMaterial(const QString& itemNo, const QString& name, const QString& whvno, double onHand);
  // Material and quantity only on a new line.
  bool MaterialEditable() const;

  // "查看仓库总数".
  void ShowAvailable() const;

  const TKvRunningTotals& Running() const { return running_; }

 protected:
  void CheckLine(TdbOClientDataset& l) override;
  void BeforeConfirmLine(TdbOClientDataset& l, bool isNew) override;
  void CheckDeleteLineFirst(TdbOClientDataset& l) override;
  void BeforeDeleteLine(TdbOClientDataset& l) override;
  void CheckBeforeSave() override;
  void AfterOpen() override { running_.Clear(); }

 private:
  QString text(const char* key) const;
  void checkStock(const QString& item, double requested) const;

  TKvRunningTotals running_;
};
