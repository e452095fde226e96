#include "data/zdm_master.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/kvsql.h"
#include "CommonPgm/zsub_ini.h"
#include "data/zrequest.h"
#include "shell/kvpaths.h"
#include "trading/dm_master1.h"

namespace {
Tzdm_master* g_instance = nullptr;

QString trimmed(const QVariant& v) { return v.toString().trimmed(); }
}  // namespace

Tzdm_master* Tzdm_master::Instance() { return g_instance; }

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
  cds_MasterList = table("cds_MasterList", "", "");
  cds_DetailList = table("cds_DetailList", "", "");
  cds_LookupMasterList = table("cds_LookupMasterList", "", "");
  cds_LookupDetailList = table("cds_LookupDetailList", "", "");
  cds_query1 = table("cds_query1", "", "");
  cds_query2 = table("cds_query2", "", "");
  cds_query3 = table("cds_query3", "", "");
  cds_copy = table("cds_copy", "", "");

  PrepareDatasets(this);
  installRules();
  ReadServerPort();
}

Tzdm_master::~Tzdm_master() {
  if (g_instance == this) g_instance = nullptr;
}

void Tzdm_master::ReadServerPort() {
  const QString port = zsub::ReadIniValue(kvpaths::ClientInfoFile(), QStringLiteral("SYS"), QStringLiteral("SRVPORT")).trimmed();
  ServerPortLabel = (port.isEmpty() ? QStringLiteral("5001") : port) + QStringLiteral(" - Vantiro");
}

void Tzdm_master::installRules() {
  // Audit stamps on the tables that carry them.
  for (TdbOClientDataset* ds : {cds_pgm, cds_company, cds_rptjob, cds_cur, cds_security, cds_doc, cds_period, cds_dbfm,
                                cds_remark, cds_remark2, cds_image, cds_syslog, cds_usermsg, cds_user}) {
    ds->BeforePost = [](TdbOClientDataset& d) { StampAudit(&d); };
  }

  cds_user->BeforeDelete = [](TdbOClientDataset& d) {
    if (trimmed(d.FieldByName(QStringLiteral("USERID"))).toUpper() == QLatin1String("SUPERVISOR"))
      throw zsub::UserError(QStringLiteral("SUPERVISOR cannot be deleted!"));
  };

  cds_doc->BeforePost = [this](TdbOClientDataset& d) {
    if (d.HasField(QStringLiteral("EXAMPLE")) && d.AsString(QStringLiteral("EXAMPLE")).length() > 10)
      throw zsub::UserError(QStringLiteral("Error: Doc No. Length too long, Max=10!"), QStringLiteral("EXAMPLE"));
    // The pair (PREFIXID, TYPEID) is unique among document types.
    const QString sql = QStringLiteral("select DOCID from ML_DOC where PREFIXID = ") +
                        kvsql::Quote(d.AsString(QStringLiteral("PREFIXID"))) + QStringLiteral(" and TYPEID = ") +
                        kvsql::Quote(d.AsString(QStringLiteral("TYPEID"))) + QStringLiteral(" and DOCID <> ") +
                        kvsql::Quote(d.AsString(QStringLiteral("DOCID")));
    RunRequest(client_connection, QStringLiteral("MetaSql"), cds_query3, sql);
    if (cds_query3->Active() && cds_query3->RecordCount() > 0)
      throw zsub::UserError(QStringLiteral("Error: Duplicate Record!"), QStringLiteral("PREFIXID"));
    StampAudit(&d);
  };

  // Schedules: new headers and lines get their defaults, lines are checked.
  cds_schheader->OnNewRecord = [](TdbOClientDataset& d) {
    d.SetFieldValue(QStringLiteral("KEYNO"), zsub::GetNewKey(QString()));
    d.SetFieldValue(QStringLiteral("RUNTYPE"), QStringLiteral("0"));
    d.SetFieldValue(QStringLiteral("OWNERID"), MLglobal().UserCode());
    d.SetFieldValue(QStringLiteral("STATUS"), QStringLiteral("O"));
  };
  cds_schheader->BeforePost = [](TdbOClientDataset& d) { StampAudit(&d); };
  cds_schdetail->OnNewRecord = [this](TdbOClientDataset& d) {
    if (cds_schheader->Active() && cds_schheader->RecordCount() > 0)
      d.SetFieldValue(QStringLiteral("KEYNO"), cds_schheader->FieldByName(QStringLiteral("KEYNO")));
    double last = 0;
    for (int r = 0; r < d.RecordCount(); ++r)
      if (r != d.RecNo()) last = qMax(last, d.Value(r, d.FieldIndex(QStringLiteral("SEQNO"))).toDouble());
    d.SetFieldValue(QStringLiteral("SEQNO"), last + 1);
  };
  cds_schdetail->BeforePost = [](TdbOClientDataset& d) {
    if (d.AsString(QStringLiteral("PROGRAMID")).trimmed().isEmpty())
      throw zsub::UserError(QStringLiteral("Program ID Cannot not be blank!"), QStringLiteral("PROGRAMID"));
    if (d.AsString(QStringLiteral("DESCRIPTION")).trimmed().isEmpty())
      throw zsub::UserError(QStringLiteral("Description Cannot not be blank!"), QStringLiteral("DESCRIPTION"));
    bool any = false;
    for (int i = 1; i <= 20 && !any; ++i) any = !d.AsString(QStringLiteral("PARM%1").arg(i)).trimmed().isEmpty();
    if (!any) throw zsub::UserError(QStringLiteral("At least 1 parameter should be set!"));
    StampAudit(&d);
  };
}
