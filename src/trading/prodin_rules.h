#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "forms/kvtexts.h"
#include "trading/docform_rules.h"

// "PRODIN": production straight from the warehouse. The header names the
// produced item and quantity (the header becomes a stock lot of it); the
// lines are the materials it consumed, drawn from stock by the database.
//
// Production from issued material (TIssueProdRules) is the same document
// on its own tables, drawing its materials from open issue lines instead of
// stock: it overrides the running-total key, the availability check and the
// table of stored lines.
class TProdinRules : public TDocRules {
 public:
  // On the trading data module's cds_prodH / cds_prodL.
  explicit TProdinRules(KvContext context);
  static const KvTextTable& Texts();

  QString DocId() const override { return QStringLiteral("PRODIN"); }
  QString PrefixId() const override { return QStringLiteral("PR"); }
  QString GridView(bool pricesShown) const override;
  QString GridTitles(bool pricesShown) const override;
  QString SavedMessage(const QString& vtxno) const override;
  QString BookDateMessage() const override;

  // The pickers' selects: every active item for the product; items in stock
  // (itemno, cname, whvno, on-hand qty) for the materials.
  static QString ProductPickerSql();
  static QString MaterialPickerSql();

  // A picked product into the header (only while it may change).
  void ChooseProduct(const QString& itemNo, const QString& name, const QString& whvno);
  // A picked material into the open new line; its available quantity is
  // proposed as the quantity.
  void ChooseMaterial(const QString& itemNo, const QString& name, const QString& whvno, double available);

  // The material picker: its captions and its rows in that order (itemno,
  // name, available quantity to two decimals, warehouse[, issue line]), and
  // a picked row into the open new line.
  virtual QStringList MaterialColumns() const;
  virtual QVector<QVariantList> MaterialRows() const;
  virtual void ChooseMaterialRow(const QVariantList& row);

  // The product can be chosen in a new document until its first line.
  bool ProductEditable() const;
  // Material and quantity only on a new line; a saved quantity stays.
  bool MaterialEditable() const;
  // The produced lot has been drawn from (header USEQTY above zero).
  bool ProductUsed() const;

  // Header AMOUNT := QTY x UNITPRICE to cents (0 at a zero price), as the
  // quantity or price field is left.
  void RecalcAmount();

  // "查看仓库总数": what is available of the open line's material, shown
  // as information.
  virtual void ShowAvailable() const;

  // Quantities of the lines added in this opening, per key.
  const TKvRunningTotals& Running() const { return running_; }

 protected:
  TProdinRules(KvContext context, TdbOClientDataset* header, TdbOClientDataset* lines);

  // The key lines are counted by (the material's item number).
  virtual QString RunningKey(const TdbOClientDataset& l) const;
  // Refuses `requested` of the key when it is not available.
  virtual void CheckAvailable(const QString& key, double requested) const;
  // Where saved lines live, for telling a saved line from a new one.
  virtual QString LineTable() const { return QStringLiteral("ProdL"); }
  // A new material line's own keys once it passed its checks.
  virtual void KeyNewLine(TdbOClientDataset& l);

  void InitNewHeader(TdbOClientDataset& h) override;
  void CheckLineCommand(int state) override;
  void CheckLine(TdbOClientDataset& l) override;
  void BeforeConfirmLine(TdbOClientDataset& l, bool isNew) override;
  void CheckDeleteLineFirst(TdbOClientDataset& l) override;
  void BeforeDeleteLine(TdbOClientDataset& l) override;
  void CheckBeforeSave() override;
  void AfterOpen() override { running_.Clear(); }

  QString text(const char* key) const;
  bool ProductChosen() const;

 private:
  TKvRunningTotals running_;
};
