#pragma once
#include <QPointer>
#include <QString>
#include <QVector>

#include <memory>

#include "forms/kvtexts.h"
#include "data/client/dbclient.h"
#include "shell/kvcontext.h"


// Quotations of items: received from vendors ("VENDPRICE") or given to
// customers ("CUSTPRICE"). Both windows share these rules; the side decides
// the table, the partner column and a few texts. Quotations are added and
// changed, never deleted, and every post is written at once (no caching).
class TPriceRules {
 public:
  enum class Side { Vendor, Customer };
  // Initial: before the first search; Browsing and Editing as the buttons show.
  enum class State { Initial, Browsing, Editing };

  TPriceRules(KvContext context, Side side);
  ~TPriceRules();
  TPriceRules(const TPriceRules&) = delete;
  TPriceRules& operator=(const TPriceRules&) = delete;

  static const KvTextTable& Texts();
  // A text of this side (keys with a "v_"/"c_" form) or a shared one.
  QString Text(const char* key) const;

  Side GetSide() const { return side_; }
  QString PartnerField() const;  // VENDORID / CUSTID
  QString PriceTable() const;    // vendorprice / custprice
  QString PartnerQuery() const;
  // Grid layouts (view, titles, order-by column).
  static QString ItemGridView();
  static QString ItemGridTitles();
  QString PriceGridView() const;
  QString PriceGridTitles() const;
  QString PriceGridOrderBy() const { return PartnerField(); }
  static QString SearchSql(const QString& itemNo, const QString& name);

  // The module's price dataset, the item list and the partner list.
  TdbOClientDataset* Prices() const { return prices_; }
  TdbOClientDataset* Items() const { return items_.get(); }
  TdbOClientDataset* Partners() const { return partners_.get(); }

  // Creation: empty item list, empty quotation list, partners loaded.
  void Open();
  // The partner query into the partner list (also on a caption click).
  void LoadPartners();
  // Trims both boxes (the caller shows them again), lists the items found,
  // sorted by Chinese name, and the quotations of the first. Returns the count.
  int Search(QString& itemNo, QString& name);
  // "物品记录数=1,234"
  QString CountText() const;
  // The current item changed: its quotations are loaded (not while a
  // search fills the list).
  void ItemMoved();

  // "新增", "修改", "保存", "取消". Change returns false when there was no
  // quotation to change (a message was shown). A refused post shows
  // "保存数据失败!", drops the change and lists what the server holds.
  void Add();
  bool Change();
  void Save();
  void Cancel();
  // A partner was picked: its number and name go into the quotation being
  // added or changed.
  void PickPartner(const QString& partnerId);

  State CurrentState() const { return state_; }
  // Closes the price dataset and gives it back with its module settings.
  void Close();

 private:
  void loadPrices();
  KvContext context_;
  Side side_;
  QPointer<TdbOClientDataset> prices_;
  std::unique_ptr<TdbOClientDataset> items_;
  std::unique_ptr<TdbOClientDataset> partners_;
  State state_ = State::Initial;
  bool filling_ = false;
  bool closed_ = true;  // until Open
};
