#pragma once
#include <QSet>
#include <QString>
#include <QStringList>

#include "forms/kvtexts.h"
#include "trading/docform_rules.h"

// Rules of the type-list window ("KVTYPE"): one kvtypeh header (the list,
// named by VTYPE) and its kvtypel values, on the document-window pattern.
// Codes are unique within the list; "000" is reserved and never deleted; a
// code an item uses (for the four lists the item window fills) stays.
class TKvTypeRules : public TDocRules {
 public:
  explicit TKvTypeRules(KvContext context);
  static const KvTextTable& Texts();
  static QString Text(const char* key);

  QString DocId() const override { return QString(); }
  QString PrefixId() const override { return QString(); }
  QString GridView(bool pricesShown) const override;
  QString GridTitles(bool pricesShown) const override;
  QString LineOrderBy() const override { return QStringLiteral("vno"); }

  // The names a list may have: CVTYPE of the kvtype rows whose KEYNO begins
  // with "600000000003", in KEYNO order; without such rows the built-in
  // "颜色", "单位", "运输方式".
  QStringList LoadTypeNames();
  // The list name shown: chosen for a new list, the header's otherwise.
  QString ListName() const { return listName_; }
  void SetListName(const QString& name);
  // The name can be chosen while a new list has no values yet.
  bool ListNameChangeable() const;
  // The kvitem column holding codes of this list; empty for other lists.
  static QString ItemColumnOf(const QString& listName);
  // Codes of the values in the grid.
  const QSet<QString>& Codes() const { return codes_; }

 protected:
  void InitNewHeader(TdbOClientDataset& h) override;
  void AfterOpen() override;
  void CheckLineCommand(int state) override;
  void CheckLine(TdbOClientDataset& l) override;
  void BeforeConfirmLine(TdbOClientDataset& l, bool isNew) override;
  void CheckDeleteLineFirst(TdbOClientDataset& l) override;
  void CheckDeleteLine(TdbOClientDataset& l) override;
  void BeforeDeleteLine(TdbOClientDataset& l) override;
  void CheckBeforeSave() override;

 private:
  QString listName_;
  QSet<QString> codes_;
};
