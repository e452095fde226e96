/*
 * Builds the framework data module: one client connection and a fixed set of client datasets, each
 * tied to a server table and its key fields, or left without a table. Construction registers the
 * object as the process-wide instance. It then prepares every dataset with the shared request
 * settings, installs audit stamping and table rules, and reads the port label. Instance() returns
 * null before construction and after the registered object is destroyed.
 */
#include "data/zdm_master.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_ini.h"
#include "admin/zdoc_rules.h"
#include "admin/zmsg_rules.h"
#include "admin/zrmk_rules.h"
#include "admin/zusr_rules.h"
#include "data/client/zrequest.h"
#include "data/zschedule_rules.h"
#include "shell/kvpaths.h"
#include "shell/kvsession.h"

namespace {
Tzdm_master* g_instance = nullptr;
}  // namespace

Tzdm_master* Tzdm_master::Instance() { return g_instance; }

// The dataset is owned by the module and bound to its connection. Keys are split on ';' with empty
// parts dropped, so "CURRENCYID;REFDATE" gives two key fields and an empty string gives none.
TdbOClientDataset* Tzdm_master::table(const char* name, const char* tableName, const char* keys) {
  auto* ds = new TdbOClientDataset(this, QString::fromLatin1(name));
  ds->ServerTableName = QString::fromLatin1(tableName);
  ds->KeyFieldNames = QString::fromLatin1(keys).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  ds->ClientConnection = client_connection;
  return ds;
}

Tzdm_master::Tzdm_master(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("zdm_master"));
  g_instance = this;
  client_connection = new TdbOClientConnection(this);
  client_connection->setObjectName(QStringLiteral("client_connection"));

  cds_pgm = table("cds_pgm", "ML_PGM", "PROGRAMID");
  cds_company = table("cds_company", "ML_RCO", "NAME");
  cds_user = table("cds_user", "ML_USR", "USERID");
  cds_rptjob = table("cds_rptjob", "ML_RPTJOB", "OUTPUTPATH");
  cds_cur = table("cds_cur", "ML_CUR", "CURRENCYID");
  cds_rate = table("cds_rate", "ML_RATE", "CURRENCYID;REFDATE");
  cds_security = table("cds_security", "ML_SECU", "USERID;PROGRAMID");
  cds_doc = table("cds_doc", "ML_DOC", "DOCID");
  cds_seq = table("cds_seq", "ML_SEQ", "KEYNO");
  cds_period = table("cds_period", "ML_PERIOD", "TRANYEAR");
  cds_dbfm = table("cds_dbfm", "ML_DBFM", "DATASETID");
  cds_lock = table("cds_lock", "ML_LOCK", "WORKSTATIONID;LOCKTABLENAME;KEYNO;KEYNO2");
  cds_remark = table("cds_remark", "ML_REMARK", "REMARKID");
  cds_remark2 = table("cds_remark2", "ML_REMARK2", "REMARKID");
  cds_image = table("cds_image", "ML_IMAGE", "IMAGEID");
  cds_parameter = table("cds_parameter", "ML_PARAMETER", "KEY1ID;KEY2ID");
  cds_syslog = table("cds_syslog", "ML_SYSLOG", "KEYNO");
  cds_usermsg = table("cds_usermsg", "ML_USERMSG", "KEYNO");
  cds_schheader = table("cds_schheader", "ML_SCHH", "KEYNO;SCHEDULEID");
  cds_schdetail = table("cds_schdetail", "ML_SCHL", "KEYNO;SEQNO");
  // These have no table and no keys: their SQL is given when they are run, as ConfirmLargeResult
  // does with cds_query1.
  cds_MasterList = table("cds_MasterList", "", "");
  cds_DetailList = table("cds_DetailList", "", "");
  cds_LookupMasterList = table("cds_LookupMasterList", "", "");
  cds_LookupDetailList = table("cds_LookupDetailList", "", "");
  cds_query1 = table("cds_query1", "", "");
  cds_query2 = table("cds_query2", "", "");
  cds_query3 = table("cds_query3", "", "");
  cds_copy = table("cds_copy", "", "");

  // Runs only after every dataset exists, because PrepareDatasets reaches only existing direct
  // children. installRules follows, so its handlers land on prepared datasets.
  PrepareDatasets(this);
  installRules();
  ReadServerPort();
}

Tzdm_master::~Tzdm_master() {
  // Cleared only if no later module has replaced the registration.
  if (g_instance == this) g_instance = nullptr;
}

void Tzdm_master::ReadServerPort() {
  const QString port = zsub::ReadIniValue(kvpaths::ClientInfoFile(), QStringLiteral("SYS"), QStringLiteral("SRVPORT")).trimmed();
  // A missing or blank SRVPORT falls back to 5001. A value of " 6000 " is trimmed and gives "6000
  // - " followed by the fixed suffix.
  ServerPortLabel = (port.isEmpty() ? QStringLiteral("5001") : port) + QStringLiteral(" - Vantiro");
}

void Tzdm_master::installRules() {
  // Audit stamps on the tables that carry them.
  for (TdbOClientDataset* ds : {cds_pgm, cds_company, cds_rptjob, cds_cur, cds_security, cds_doc, cds_period, cds_dbfm,
                                cds_remark, cds_remark2, cds_image, cds_syslog, cds_usermsg, cds_user}) {
    // The schedule datasets, cds_rate, cds_seq, cds_lock and cds_parameter are not in this list;
    // the schedule ones stamp through their own rules.
    ds->BeforePost = [](TdbOClientDataset& d) { zsub::StampAudit(&d); };
  }

  TUserRules::Install(*cds_user, KvContext{client_connection, &MLglobal(), nullptr});
  TDocTypeRules::Install(*cds_doc, KvContext{client_connection, &MLglobal(), nullptr});
  TUserMsgRules::Install(*cds_usermsg, KvContext{client_connection, &MLglobal(), nullptr});
  TRemarkTableRules::Install(*cds_remark, KvContext{client_connection, &MLglobal(), nullptr}, QStringLiteral("ML_REMARK"));
  TRemarkTableRules::Install(*cds_remark2, KvContext{client_connection, &MLglobal(), nullptr}, QStringLiteral("ML_REMARK2"));
  // Header and lines are installed together because a new line reads its key from the header
  // dataset.
  TScheduleRules::Install(*cds_schheader, *cds_schdetail);
}
