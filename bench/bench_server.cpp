// What the application server adds to database work: the same selects made
// through the wire (client and server in one process, as the program runs
// them, over TLS as in production) and directly on the embedded database.
//
//   bench_server [google benchmark options]
//
// KV_BENCH_PLAIN=1 serves plain TCP instead of TLS, for comparison.
// KV_BENCH_FORCED_WRITES=1 keeps the database's synchronous writes.
// TZ=:/etc/localtime spares the C library a look at the zone file for every
// timestamp, which otherwise dominates fetching rows with timestamps.
//
// Ends with the server/direct ratios and the milliseconds added per request.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <ibase.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>
#include <algorithm>
#include <map>
#include <vector>
#include <memory>
#include <stdexcept>

#include "shell/kvprocess.h"
#include "data/client/dbclient.h"
#include "data/kvtls.h"
#include "data/client/kvanswerreader.h"
#include "data/server/kvdatabase.h"
#include "data/server/kvengine.h"
#include "data/client/kvwireclient.h"
#include "data/server/zserver.h"

namespace {

constexpr int kWideRows = 100000;
constexpr int kWideRuns = 10;  // single fetches, the fastest counts
const QString kOneRowSql = QStringLiteral("select ID, CODE, NAME, AMOUNT, UPDATED from BENCH_ONE where ID = 1");
const QString kWideSql = QStringLiteral("select * from BENCH_WIDE");

[[noreturn]] void die(const QString& what) { throw std::runtime_error(what.toStdString()); }

// Every request is a transaction, and with forced writes each one waits for
// a synchronous page write whose time depends only on the disk and its load.
// Both sides pay it alike, so it is switched off here to leave what the
// server itself adds.
void WriteAsync(const KvDbConfig& cfg) {
  const QByteArray file = cfg.database.toLocal8Bit();
  const QByteArray user = cfg.user.isEmpty() ? QByteArray("SYSDBA") : cfg.user.toUtf8();
  QByteArray dpb;
  dpb.append(char(isc_dpb_version1));
  dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
  dpb.append(char(isc_dpb_force_write)).append(char(1)).append(char(0));
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  if (isc_attach_database(status, 0, file.constData(), &db, short(dpb.size()), dpb.constData()))
    die(QStringLiteral("cannot switch off forced writes"));
  isc_detach_database(status, &db);
}

// A database holding only what the benchmarks read, a server over it and a
// second, direct connection to the same file.
struct Setup {
  QTemporaryDir dir;
  KvDbConfig cfg;
  Tfrm_server server;
  KvWireClient client;
  QString direct = QStringLiteral("bench-direct-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QByteArray certificate;  // the server's, pinned by the clients
  QByteArray wideAnswer;  // one server answer of the wide select, for the decode alone

  Setup() {
    cfg = KvDbConfig::FromEnvironment(dir.path() + QStringLiteral("/bench.fdb"));
    QString err;
    if (!kvdb::CreateDatabase(cfg, true, &err)) die(err);
    if (!qEnvironmentVariableIsSet("KV_BENCH_FORCED_WRITES")) WriteAsync(cfg);
    // The full schema: requests other than the login's own need a logged-in connection.
    kvdb::InitOptions init;
    init.scriptsFolder = QStringLiteral(KV_SOURCE_DB_DIR);
    init.version = QStringLiteral(KV_VERSION);
    init.supervisorPassword = init.adminPassword = QStringLiteral("SUPERVISOR");
    if (!kvdb::InitDatabase(cfg, init, &err)) die(err);
    QSqlDatabase db;
    if (!kvdb::Open(cfg, direct, &db, &err)) die(err);
    const QString script = QStringLiteral(
        "create table BENCH_ONE (ID integer not null primary key, CODE varchar(10), NAME varchar(40), "
        "AMOUNT double precision, UPDATED timestamp);\n"
        "insert into BENCH_ONE values (1, 'SUPERVISOR', 'Supervisor of the system', 1234.5, current_timestamp);\n"
        "create table BENCH_WIDE (ID integer not null primary key, CODE varchar(10), NAME varchar(40), "
        "QTY integer, PRICE double precision, AMOUNT numeric(15,2), BOOKDATE date, UPDATED timestamp, "
        "LEVELNO smallint, REMARK varchar(60));\n"
        "set term ^;\n"
        "execute block as declare i integer = 1; begin\n"
        "  while (i <= %1) do begin\n"
        "    insert into BENCH_WIDE values (:i, 'C' || :i, 'Item name number ' || :i, mod(:i, 1000), :i * 1.25,\n"
        "      :i / 3.0, dateadd(mod(:i, 3000) day to date '2020-01-01'), current_timestamp, mod(:i, 100),\n"
        "      'Some remark text for the row ' || :i);\n"
        "    i = i + 1;\n"
        "  end\n"
        "end^\n"
        "set term ;^\n"
        "grant select on BENCH_ONE to user %2;\n"
        "grant select on BENCH_WIDE to user %2;\n");
    if (!kvdb::RunScript(db, script.arg(kWideRows).arg(KvDbConfig::RequestPath(cfg).user), &err)) die(err);

    KvServerOptions opt;
    opt.db = cfg;
    opt.port = 0;
    opt.secret = "bench-secret";
    const QString secretFile = dir.path() + QStringLiteral("/server.secret");
    if (!kvtls::Create(secretFile, &err)) die(err);
    // KV_BENCH_PLAIN=1: plain TCP, to see what TLS itself adds.
    if (!qEnvironmentVariableIsSet("KV_BENCH_PLAIN")) {
      opt.certificate = certificate = kvtls::ReadCertificate(secretFile);
      opt.key = kvtls::ReadKey(secretFile);
    }
    Tfrm_server::StartError why;
    if (!server.Start(opt, &why, &err)) die(err);
    client.setEndpoint(QStringLiteral("127.0.0.1"), server.Port(), opt.secret);
    client.setCertificate(certificate);
    const QJsonObject login = client.request(
        {{"function", "Login"}, {"user", "SUPERVISOR"}, {"password", "SUPERVISOR"}});
    if (login.value("outcome").toString() != "OK") die("login: " + login.value("message").toString());
    client.setSession(login.value("session").toString().toLatin1());

    // Both paths must see the same rows before anything is timed.
    const QJsonObject one = client.request(metaSql(kOneRowSql));
    if (one.value("rows").toArray().size() != 1) die("one-row select: " + one.value("message").toString());
    int code = 0;
    QString msg;
    wideAnswer = client.requestRaw(metaSql(kWideSql), &code, &msg);
    const QJsonObject wide = QJsonDocument::fromJson(wideAnswer).object();
    if (code != 0 || wide.value("rows").toArray().size() != kWideRows) die("wide select: " + msg);
  }

  ~Setup() {
    client.disconnectFromServer();
    QSqlDatabase::database(direct, false).close();
    QSqlDatabase::removeDatabase(direct);
  }

  static QJsonObject metaSql(const QString& sql) {
    return {{"function", "MetaSql"}, {"sql", sql}};
  }

  // The direct path: prepare, run and read every value in a transaction of its own.
  qint64 directSelect(const QString& sql) {
    QSqlDatabase db = QSqlDatabase::database(direct, false);
    if (!db.transaction()) die(db.lastError().text());
    qint64 cells = 0;
    {
      QSqlQuery q(db);
      q.setForwardOnly(true);
      if (!q.prepare(sql) || !q.exec()) die(q.lastError().text());
      const int n = q.record().count();
      while (q.next())
        for (int i = 0; i < n; ++i) {
          QVariant v = q.value(i);
          benchmark::DoNotOptimize(v);
          ++cells;
        }
    }
    db.commit();
    return cells;
  }
};

Setup* g = nullptr;

void OneRow_Direct(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(g->directSelect(kOneRowSql));
}

void OneRow_Server(benchmark::State& st) {
  const QJsonObject req = Setup::metaSql(kOneRowSql);
  for (auto _ : st) {
    QJsonObject a = g->client.request(req);
    if (a.value("status").toInt() != 200) st.SkipWithError("request failed");
    benchmark::DoNotOptimize(a);
  }
}

// The same round trip without decoding the answer on the client.
void OneRow_ServerRaw(benchmark::State& st) {
  const QJsonObject req = Setup::metaSql(kOneRowSql);
  int code = 0;
  QString msg;
  for (auto _ : st) benchmark::DoNotOptimize(g->client.requestRaw(req, &code, &msg));
}

void Wide_Direct(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(g->directSelect(kWideSql));
  st.SetItemsProcessed(st.iterations() * kWideRows);
}

// The request and the client's streaming read of the answer into rows of
// values, each converted for its column.
void Wide_Server(benchmark::State& st) {
  const QJsonObject req = Setup::metaSql(kWideSql);
  int code = 0;
  QString msg;
  for (auto _ : st) {
    KvAnswerReader r;
    if (!r.Read(g->client.requestRaw(req, &code, &msg)) || r.rows.size() != kWideRows)
      st.SkipWithError("short answer");
  }
  st.SetItemsProcessed(st.iterations() * kWideRows);
}

void Wide_ServerRaw(benchmark::State& st) {
  const QJsonObject req = Setup::metaSql(kWideSql);
  int code = 0;
  QString msg;
  for (auto _ : st) benchmark::DoNotOptimize(g->client.requestRaw(req, &code, &msg));
  st.SetItemsProcessed(st.iterations() * kWideRows);
}

// The server's own share: the engine's fetch and JSON encoding, no socket.
void Wide_ServerEncode(benchmark::State& st) {
  KvSqlEngine engine(QSqlDatabase::database(g->direct, false));
  for (auto _ : st) {
    QByteArray json = engine.MetaSql(kWideSql, 0, nullptr).toJson();
    benchmark::DoNotOptimize(json);
  }
  st.SetItemsProcessed(st.iterations() * kWideRows);
}

// The client's streaming read of a wide answer on its own.
void Wide_ClientRead(benchmark::State& st) {
  for (auto _ : st) {
    KvAnswerReader r;
    if (!r.Read(g->wideAnswer)) st.SkipWithError("unreadable");
    benchmark::DoNotOptimize(r.rows);
  }
  st.SetBytesProcessed(st.iterations() * g->wideAnswer.size());
}

// A generic JSON decode of the same answer, for comparison.
void Wide_ClientDecode(benchmark::State& st) {
  for (auto _ : st) {
    QJsonDocument d = QJsonDocument::fromJson(g->wideAnswer);
    benchmark::DoNotOptimize(d);
  }
  st.SetBytesProcessed(st.iterations() * g->wideAnswer.size());
}

// What a window's dataset does with the same answer: the request, the JSON
// decode and the conversion of every value for the dataset's rows.
void Wide_Dataset(benchmark::State& st) {
  TdbOClientConnection conn;
  conn.Server = QStringLiteral("127.0.0.1");
  conn.Port = QString::number(g->server.Port());
  conn.Secret = "bench-secret";
  conn.Certificate = g->certificate;
  conn.Session = g->client.session();
  TdbOClientDataset ds;
  ds.ClientConnection = &conn;
  ds.SetSqlText(kWideSql);
  for (auto _ : st) {
    if (!ds.Open() || ds.RecordCount() != kWideRows) st.SkipWithError("dataset not filled");
    ds.Close();
  }
  st.SetItemsProcessed(st.iterations() * kWideRows);
}


void PrintSummary(const std::map<std::string, double>& t) {
  auto ms = [&](const char* name) {
    const auto it = t.find(name);
    return it == t.end() ? -1.0 : it->second * 1e3;
  };
  auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
  const double oneD = ms("OneRow_Direct"), oneS = ms("OneRow_Server"), oneR = ms("OneRow_ServerRaw");
  const double wideD = ms("Wide_Direct"), wideS = ms("Wide_Server"), wideR = ms("Wide_ServerRaw"),
               enc = ms("Wide_ServerEncode"), dec = ms("Wide_ClientDecode");
  std::printf("\nSummary (server against direct, same run, fastest repetition of each)\n");
  if (oneD > 0 && oneS > 0) {
    std::printf("  one-row select over %s: ratio %.2fx, added %.3f ms per request (aim under 0.1 ms: %s)\n",
                qEnvironmentVariableIsSet("KV_BENCH_PLAIN") ? "plain TCP" : "TLS", oneS / oneD, oneS - oneD,
                verdict(oneS - oneD < 0.1));
    if (oneR > 0) std::printf("    of which the client's JSON decode: %.3f ms\n", oneS - oneR);
  }
  if (wideD > 0 && wideS > 0) {
    std::printf("  %d rows x 10: ratio %.2fx (aim under 1.5x: %s); parts, as multiples of direct:\n", kWideRows,
                wideS / wideD, verdict(wideS / wideD < 1.5));
    if (enc > 0) std::printf("    server fetch and JSON encoding   %.2fx\n", enc / wideD);
    if (enc > 0 && wideR > 0) std::printf("    transfer                         %.2fx\n", (wideR - enc) / wideD);
    if (wideR > 0) std::printf("    client decode and release        %.2fx\n", (wideS - wideR) / wideD);
    const double rd = ms("Wide_ClientRead");
    if (rd > 0) std::printf("    (streaming read alone            %.2fx)\n", rd / wideD);
    if (dec > 0) std::printf("    (QJsonDocument::fromJson alone   %.2fx)\n", dec / wideD);
    const double ds = ms("Wide_Dataset");
    if (ds > 0)
      std::printf("  the same rows into a client dataset (read and value conversion included): %.2fx direct (aim under 2x: %s)\n",
                  ds / wideD, verdict(ds / wideD < 2.0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  kvprocess::FixTimeZone();
  kvprocess::KeepFreedMemory();  // as the program does
  QCoreApplication app(argc, argv);
  // Repeated and interleaved by default, so that both sides of a ratio meet
  // the same machine load; options given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char reps[] = "--benchmark_repetitions=5";
  char mix[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {reps, mix});
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  try {
    Setup setup;
    g = &setup;
    benchmark::RegisterBenchmark("OneRow_Direct", OneRow_Direct)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("OneRow_Server", OneRow_Server)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("OneRow_ServerRaw", OneRow_ServerRaw)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Wide_Direct", Wide_Direct)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kWideRuns);
    benchmark::RegisterBenchmark("Wide_Server", Wide_Server)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kWideRuns);
    benchmark::RegisterBenchmark("Wide_ServerRaw", Wide_ServerRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kWideRuns);
    benchmark::RegisterBenchmark("Wide_ServerEncode", Wide_ServerEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kWideRuns);
    benchmark::RegisterBenchmark("Wide_Dataset", Wide_Dataset)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kWideRuns);
    benchmark::RegisterBenchmark("Wide_ClientRead", Wide_ClientRead)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Wide_ClientDecode", Wide_ClientDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter.seconds);
    g = nullptr;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_server: %s\n", e.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
