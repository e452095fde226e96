/*
 * Logs a user in against a server and fills the session values from its answers. Login runs in a
 * fixed order: choose the server and port, read the set-up row, check the program version, and let
 * the server check the user. It then points the data modules' connections at the same endpoint
 * with the login connection's secret and session, and stores per-port defaults and keys. The
 * object's own connection and dataset carry every login request, while the static helpers read
 * kvclientinfo.ini or a per-port default.ini, or find a server through a mailbox.
 */
#include <QDir>

#include "CommonPgm/zsub.h"
#include "data/client/kvcall.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ini.h"
#include "data/kvsql.h"
#include "data/zdm_master.h"
#include "data/client/zrequest.h"
#include "finance/dm_masterac.h"
#include "shell/kvpaths.h"
#include <QFileInfo>
#include "shell/zlogin_rules.h"
#include "shell/zpop3.h"
#include "trading/dm_master1.h"

const QString TLoginRules::Contact = QStringLiteral("请与管理员联系 ! ");
const char* const TLoginRules::WorkstationKey = "WorkStation ID";

namespace {
const QString kSection = QStringLiteral("User Login Default");

QString defaultIni(const QString& port) { return QDir(kvpaths::WorkFolder(port)).filePath(QStringLiteral("default.ini")); }

// Refusals raised here end with the Contact text. The WAIT and BADPASSWORD refusals throw
// directly, adding "EditPassword" as a second argument.
[[noreturn]] void raise(const QString& text) { throw zsub::UserError(text + TLoginRules::Contact); }
}  // namespace

TLoginRules::TLoginRules()
    : connection_(std::make_unique<TdbOClientConnection>()), query_(std::make_unique<TdbOClientDataset>()) {
  connection_->setObjectName(QStringLiteral("LoginConnection"));
  query_->setObjectName(QStringLiteral("cds_login"));
  // Failed requests on the login dataset are passed to HandleRequestError.
  query_->OnDataDone = HandleRequestError;
}

TLoginRules::~TLoginRules() = default;

QString TLoginRules::CustomerName() {
  return zsub::ReadIniValue(kvpaths::ClientInfoFile(), QStringLiteral("SYS"), QStringLiteral("CUSTNAME"));
}

QString TLoginRules::MailboxSubject() {
  const QString n = zsub::ReadIniValue(kvpaths::ClientInfoFile(), QStringLiteral("SYS"), QStringLiteral("N")).toUpper();
  // The value is upper-cased; a missing key gives the subject DEVODO.
  return n.isEmpty() ? QStringLiteral("DEVODO") : n;
}

TLoginRules::Defaults TLoginRules::ReadDefaults(const QString& port) {
  zsub::IniFile ini(defaultIni(port));
  Defaults d;
  // A missing or unreadable file leaves all three defaults empty.
  if (ini.load()) {
    d.server = ini.value(kSection, QStringLiteral("Server"));
    d.port = ini.value(kSection, QStringLiteral("Port"));
    d.userId = ini.value(kSection, QStringLiteral("User ID"));
  }
  // A workstation without a database first offers the server it is set up for.
  if (d.server.isEmpty() && WorkstationOnly()) d.server = NamedServer();
  return d;
}

QString TLoginRules::PortOf(const QString& portEntry) {
  const int i = portEntry.indexOf(QLatin1String(" - "));
  // Takes the text before the first " - ", so "8001 - Vantiro" gives "8001". A label without the
  // separator is returned whole, trimmed.
  return (i < 0 ? portEntry : portEntry.left(i)).trimmed();
}

QString TLoginRules::DiscoverServer() {
  const QString local = MLglobal().ServerLocal();
  const Pop3Settings s = Pop3Settings::FromClientInfo();
  // Incomplete mailbox settings, no mail, or no '#' in the chosen body each fall back to the local
  // server name.
  if (!s.isComplete()) return local;
  QString error;
  const QStringList bodies = FetchMailBodies(s, MailboxSubject(), &error);
  if (bodies.isEmpty()) return local;
  QStringList sorted = bodies;
  // After the bodies are sorted as text, the one that sorts last is used.
  sorted.sort();
  const QString last = sorted.last().trimmed();
  const int hash = last.indexOf(QLatin1Char('#'));
  if (hash < 0) return local;
  const QString addr = last.mid(hash + 1).left(100).trimmed();
  return addr.isEmpty() ? local : addr;
}

void TLoginRules::Login(const Input& in) {
  TMLglobal& g = MLglobal();
  // 1. Server and port.
  const QString port = PortOf(in.portEntry);
  g.setServerPort(port);
  // The temp folder is per port, so logins on different ports keep separate work tables and
  // default.ini files.
  g.setRptTempPath(kvpaths::WorkFolder(port));
  QDir().mkpath(g.RptTempPath());
  // Only the owner may read, write or enter the folder.
  QFile::setPermissions(g.RptTempPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Two choice texts are keywords; any other text is used as the host name or address itself.
  if (in.serverChoice == QLatin1String("Local PC"))
    g.setServerIp(g.ServerLocal());
  else if (in.serverChoice == QLatin1String("Auto Connect Server"))
    g.setServerIp(DiscoverServer());
  else
    g.setServerIp(in.serverChoice.trimmed());
  connection_->setEndpoint(g.ServerIp(), g.ServerPort());

  // 2. Set-up row joined with the company row.
  RunRequest(connection_.get(), QStringLiteral("MetaSql"), query_.get(), QString::fromLatin1(kvsql::LoginSetupSql));
  TdbOClientDataset& q = *query_;
  // No set-up row is reported as a database fault, not as a wrong entry by the user.
  if (!q.HasRows()) raise(QStringLiteral("您的系统数据库出现严重错误,"));
  const QString name = q.AsString(QStringLiteral("Name")).trimmed();
  g.setCompName(name.isEmpty() ? CustomerName() : name);
  // Both ports named: the administrator sees which side to change.
  const QString dbPort = q.AsString(QStringLiteral("DboPort")).trimmed();
  // The typed port must equal the one the database names. For example, 8001 against DboPort 8002
  // refuses the login, and an empty DboPort shows as "-".
  if (dbPort != g.ServerPort())
    raise(QStringLiteral("端口错误: 本程序使用端口 %1, 数据库要求端口 %2,")
              .arg(g.ServerPort(), dbPort.isEmpty() ? QStringLiteral("-") : dbPort));
  if (auto* m1 = Tdm_master1::Instance()) m1->SessionLanguage = q.AsString(QStringLiteral("LanguageID")).trimmed();
  g.setCompAliasName(q.AsString(QStringLiteral("CompAlias")));
  g.setCompPfx(q.AsString(QStringLiteral("Prefix")).trimmed());
  g.setCompCur(q.AsString(QStringLiteral("CurrencyID")).trimmed());
  g.setCompFiscalMon(q.AsInteger(QStringLiteral("PeriodMonth")));
  g.setCompVersionNo(q.AsString(QStringLiteral("VersionNo")).trimmed());
  const QString fmt = q.AsString(QStringLiteral("DateFormat")).trimmed();
  g.setRptDateFormat(fmt.isEmpty() ? QStringLiteral("yyyy/mm/dd") : fmt);
  g.setRptPrintDocOption(q.AsString(QStringLiteral("PrintDocOption")));
  // Without a folder in the setup, report files go beside the database.
  const QString reportPath = q.AsString(QStringLiteral("ReportPath")).trimmed();
  g.setRptOutputPath(reportPath.isEmpty() ? QDir(kvpaths::DataFolder()).filePath(QStringLiteral("reports"))
                                          : reportPath);
  auto yes = [&](const char* c) { return q.AsString(QLatin1String(c)).trimmed() == QLatin1String("Y"); };
  g.setRptPrtCoName(yes("PrintCoName"));
  g.setUserLevelHierarchy(yes("UserLevelControl"));
  g.setRateAccountControl(yes("AccountRateControl"));
  g.setRateOtherControl(yes("OtherRateControl"));
  maxTry_ = q.AsInteger(QStringLiteral("UserLoginMaxTry"));

  // 3. Program version.
  QString result;
  zsub::CheckExeVersion(connection_.get(), QStringLiteral("VersionNo"), result);
  // CheckExeVersion reports a mismatch through result rather than by throwing, so it becomes
  // VersionMismatch here for the caller to tell apart from UserError.
  if (result == QLatin1String("ERROR")) throw VersionMismatch{};

  // 4. The user checks run on the server, next to the stored password form.
  const KvLoginReply reply = RequestLogin(connection_.get(), in.userId, in.password, g.ServerIp() == g.ServerTesting());
  const QString& outcome = reply.outcome;
  const QVariantMap& row = reply.row;
  if (outcome == QLatin1String("TESTSERVER")) raise(QStringLiteral("在测试服务器中，只能用Test/Supervisor 用户,"));
  if (outcome == QLatin1String("WAIT"))
    throw zsub::UserError(LoginWaitText(reply.waitSeconds), QStringLiteral("EditPassword"));
  // ShowWHWarning is stored before the outcome checks, so it is set from the reply even when the
  // login is then refused.
  if (auto* m1 = Tdm_master1::Instance()) m1->ShowWHWarning = row.value(QStringLiteral("SHOWWHWARNING")).toString().trimmed();
  if (outcome == QLatin1String("INVALID")) raise(QStringLiteral("错误:无效的用户名,"));
  if (outcome == QLatin1String("LOCKED")) raise(QStringLiteral("错误:该用户已经被锁定,"));
  // The server answers an unknown user as a wrong password.
  if (outcome == QLatin1String("BADPASSWORD"))
    throw zsub::UserError(QStringLiteral("错误:用户名或密码错误,") + Contact, QStringLiteral("EditPassword"));
  // Any outcome not handled above, including an empty one, is refused as an unknown user.
  if (outcome != QLatin1String("OK")) raise(QStringLiteral("错误:用户名不存在,"));
  g.setUserCode(row.value(QStringLiteral("USERID")).toString().trimmed());
  g.setUserTypeNo(row.value(QStringLiteral("USERTYPENO")).toString().trimmed());
  g.setUserLevel(row.value(QStringLiteral("LEVELNO")).toInt());
  g.setUserSection(row.value(QStringLiteral("SECTION")).toString().trimmed());
  g.setLoadAllRecordOverride(row.value(QStringLiteral("LOADALLRECORDOVERRIDE")).toString().trimmed() == QLatin1String("Y"));

  // 5. The data modules' connections follow; the server may name another port.
  QList<TdbOClientConnection*> conns;
  // Only data modules that exist get the endpoint. The login connection's Secret and Session are
  // copied so their requests run in this login's session.
  if (auto* z = Tzdm_master::Instance()) conns << z->client_connection;
  if (auto* m1 = Tdm_master1::Instance()) conns << m1->client_connection;
  if (auto* ac = Tdm_masterac::Instance()) conns << ac->client_connection;
  for (TdbOClientConnection* c : conns) {
    c->setEndpoint(g.ServerIp(), g.ServerPort());
    c->Secret = connection_->Secret;
    c->Session = connection_->Session;
  }
  // Asked after the endpoints are set, so a port answered here moves only the data modules'
  // connections. The login connection and ServerPort keep the typed port.
  RunRequest(connection_.get(), QStringLiteral("MetaSql"), query_.get(), QStringLiteral("select serverport from get_serverport"));
  if (q.HasRows()) {
    const QString other = q.AsString(QStringLiteral("serverport")).trimmed();
    if (!other.isEmpty())
      for (TdbOClientConnection* c : conns) c->setEndpoint(g.ServerIp(), other);
  }

  // 6. Per-port settings, workstation and session keys.
  zsub::IniFile ini(defaultIni(g.ServerPort()));
  // Loading first keeps keys other than the three written here, such as the workstation ID,
  // through the save.
  ini.load();
  ini.setValue(kSection, QStringLiteral("Server"), in.serverChoice);
  // The port is stored as the index of the choice, not as the port text.
  ini.setValue(kSection, QStringLiteral("Port"), QString::number(in.portIndex));
  ini.setValue(kSection, QStringLiteral("User ID"), in.userId);
  QString ws = ini.value(kSection, QLatin1String(WorkstationKey));
  // The workstation ID is made once per per-port file and reused on later logins, while the
  // session ID is new on every login.
  if (ws.isEmpty()) {
    ws = zsub::GetNewKey(QStringLiteral("genno"));
    ini.setValue(kSection, QLatin1String(WorkstationKey), ws);
  }
  ini.save();
  g.setWorkStationID(ws);
  g.setSessionID(zsub::GetNewKey(QStringLiteral("genno")));
  g.setFtpPath(QString());

  // 7. Local work tables.
  zsub::CreateWorkTables(g.RptTempPath());
}

QString TLoginRules::NamedServer() {
  const QString host =
      zsub::ReadIniValue(kvpaths::ClientInfoFile(), QStringLiteral("SYS"), QStringLiteral("SRVHOST")).trimmed();
  // A host named by SRVHOST wins. Otherwise, complete mailbox settings give the keyword that makes
  // Login discover the server, and neither gives an empty text.
  if (!host.isEmpty()) return host;
  if (Pop3Settings::FromClientInfo().isComplete()) return QStringLiteral("Auto Connect Server");
  return {};
}

// True only when there is no local database file and a server is named by SRVHOST or the mailbox
// settings. A PC with a database file is never workstation-only.
bool TLoginRules::WorkstationOnly() { return !QFileInfo::exists(kvpaths::DatabaseFile()) && !NamedServer().isEmpty(); }
