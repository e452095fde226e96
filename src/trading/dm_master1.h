#pragma once
#include <QObject>

#include "data/client/dbclient.h"
#include "shell/kvsession.h"

// The application data module: owns the session values and one dataset per
// trading table, so that the row rules run whichever window posts.
class Tdm_master1 : public QObject {
  Q_OBJECT
 public:
  explicit Tdm_master1(QObject* parent = nullptr);
  ~Tdm_master1() override;
  static Tdm_master1* Instance();

  TMLglobal* MLglobal1;
  TdbOClientConnection* client_connection;
  QString SessionLanguage = QStringLiteral("C");  // "C" Chinese, "E" English
  QString ShowWHWarning;

  // Trading tables.
  TdbOClientDataset *cds_kvitem, *cds_kvtypeh, *cds_kvtypel, *cds_vendor, *cds_customer, *cds_stockinh,
      *cds_stockinl, *cds_SaleH, *cds_SaleL, *cds_prodH, *cds_prodL, *cds_IssueH, *cds_IssueL, *cds_IssueProdH,
      *cds_IssueProdL, *cds_balanceH, *cds_balanceL, *cds_returnvh, *cds_returnvl, *cds_ScrapH, *cds_ScrapL,
      *cds_kvitemprice, *cds_vendorprice, *cds_custprice;
  // Letter templates; the class stamps its own audit columns.
  TQVClientDataset* cds_rtf;
  // Scratch datasets with no table, filled by windows with their own selects.
  TdbOClientDataset *cds_query, *cds_query2, *cds_MasterList, *cds_DetailList, *cds_DisplayList1, *cds_DisplayList2,
      *cds_DisplayList3, *cds_DisplayList4;
  TQVClientDataset *cds_work1, *cds_work2, *cds_work3, *cds_work4, *cds_work5;

  // The trading datasets, in the order above.
  QVector<TdbOClientDataset*> TradingDatasets() const;

 private:
  template <class T = TdbOClientDataset>
  T* table(const char* name, const char* table, const char* keys);
};
