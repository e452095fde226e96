#pragma once
#include <QString>

#include "forms/kvtexts.h"
#include "trading/docform_rules.h"

// "STOCKIN": the stock receipt. Each line is a stock lot of one item from
// one vendor; a lot already drawn from keeps its vendor and price, cannot
// go below what was taken, and cannot be deleted.
class TStockinRules : public TDocRules {
 public:
  // On the trading data module's cds_stockinh / cds_stockinl.
  explicit TStockinRules(KvContext context);
  static const KvTextTable& Texts();

  QString DocId() const override { return QStringLiteral("STOCKIN"); }
  QString PrefixId() const override { return QStringLiteral("SI"); }
  QString GridView(bool pricesShown) const override;
  QString GridTitles(bool pricesShown) const override;
  QString SavedMessage(const QString& vtxno) const override;

  // The pickers' selects.
  static QString ItemPickerSql();
  static QString VendorPickerSql();
  // A picked row (itemno, cname, whvno) / (vendorid, cname) into the open line.
  void ChooseItem(const QString& itemNo, const QString& name, const QString& whvno);
  void ChooseVendor(const QString& vendorId, const QString& name);

  // What the open line lets the user change: the item only on a new line;
  // vendor and price not once the lot has been drawn from.
  bool ItemEditable() const;
  bool VendorAndPriceEditable() const;
  bool LineUsed() const;

 protected:
  void InitNewLine(TdbOClientDataset& l) override;
  void CheckLine(TdbOClientDataset& l) override;
  void BeforeConfirmLine(TdbOClientDataset& l, bool isNew) override;
  void CheckDeleteLine(TdbOClientDataset& l) override;

 private:
  QString text(const char* key) const;
};
