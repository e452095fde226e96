#pragma once
#include <QObject>

#include "data/client/dbclient.h"

// The framework data module: the connection and datasets of the framework
// tables. Created first at start-up; one instance.
class Tzdm_master : public QObject {
  Q_OBJECT
 public:
  explicit Tzdm_master(QObject* parent = nullptr);
  ~Tzdm_master() override;
  static Tzdm_master* Instance();

  // "<port> - Vantiro": the whole number before " - " is the server's port.
  QString ServerPortLabel;

  TdbOClientConnection* client_connection;

  TdbOClientDataset *cds_pgm, *cds_company, *cds_user, *cds_rptjob, *cds_cur, *cds_rate, *cds_security, *cds_doc,
      *cds_seq, *cds_period, *cds_dbfm, *cds_lock, *cds_remark, *cds_remark2, *cds_image, *cds_parameter, *cds_syslog,
      *cds_usermsg, *cds_schheader, *cds_schdetail, *cds_MasterList, *cds_DetailList, *cds_LookupMasterList,
      *cds_LookupDetailList, *cds_query1, *cds_query2, *cds_query3, *cds_copy;

  // Reads "SRVPORT" of kvclientinfo.ini into ServerPortLabel.
  void ReadServerPort();

 private:
  TdbOClientDataset* table(const char* name, const char* table, const char* keys);
  void installRules();
};
