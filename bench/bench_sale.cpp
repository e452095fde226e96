// Saving a sale of 50 lines that draws from 1,000 lots (20 per item): the
// trading data module's sale datasets with cached updates, rows appended and
// posted as the window does, saved with ApplyUpdatesTogether through an
// application server in this process, against the same statements run in one
// transaction on a direct connection to the same database.
//
//   bench_sale [google benchmark options]
//
// Every iteration sells fresh items whose lots are received outside the timed
// part. The 50-lot variants draw one lot per line, which leaves out most of what
// the stock triggers do.
//
// Ends with the server/direct ratio (aim: at most 2x, under 20 ms).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "data/client/dbclient.h"
#include "data/server/kvdatabase.h"
#include "kvsession.h"
#include "shell/kvprocess.h"
#include "trading/dm_master1.h"

namespace {

constexpr int kLines = 50;

[[noreturn]] void die(const QString& what) { throw std::runtime_error(what.toStdString()); }

struct Setup {
  KvTestSession s;
  QString direct = QStringLiteral("bench-sale-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  int batch = 0;

  Setup() {
    QSqlDatabase db;
    QString err;
    if (!kvdb::Open(s.server().db().config(), direct, &db, &err)) die(err);
  }
  ~Setup() {
    QSqlDatabase::database(direct, false).close();
    QSqlDatabase::removeDatabase(direct);
  }
  QSqlDatabase db() { return QSqlDatabase::database(direct, false); }

  // Fresh items with `lots` lots of one unit each, received in one document
  // on the direct connection; answers the batch number naming the items.
  int Receive(int lots) {
    const int n = ++batch;
    const QString script = QStringLiteral(
        "set term ^;\n"
        "execute block as declare i integer = 1; declare k integer; begin\n"
        "  insert into STOCKINH (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS, LASTSTAFF)\n"
        "    values ('BR%1', 'SI', 'BR%1', '2026-01-01', 'O', 'SUPERVISOR');\n"
        "  while (i <= %2) do begin\n"
        "    k = 1;\n"
        "    while (k <= %3) do begin\n"
        "      insert into STOCKINL (KEYNO, ISEQ, ITEMNO, VENDORID, QTY, USEQTY, UNITPRICE, WHVNO, SOURCENO,\n"
        "                            WHLKEYNO, REMARK, STATUS, LASTSTAFF)\n"
        "        values ('BR%1', (:i - 1) * %3 + :k, 'B%1_' || :i, 'V1', 1, 0, 2.5, 'W1',\n"
        "                'BL%1_' || ((:i - 1) * %3 + :k), 'BL%1_' || ((:i - 1) * %3 + :k), 'in', 'O', 'SUPERVISOR');\n"
        "      k = k + 1;\n"
        "    end\n"
        "    i = i + 1;\n"
        "  end\n"
        "end^\n"
        "set term ;^\n");
    QString err;
    QSqlDatabase d = db();
    if (!kvdb::RunScript(d, script.arg(n).arg(kLines).arg(lots), &err)) die(err);
    return n;
  }

  // The sale as the window builds it: header and lines appended and posted
  // on the module's datasets (the row rules draw the keys), nothing saved.
  void BuildSale(int n, int lots) {
    Tdm_master1& m = s.m1();
    TdbOClientDataset* h = m.cds_SaleH;
    TdbOClientDataset* l = m.cds_SaleL;
    for (TdbOClientDataset* ds : {h, l}) {
      ds->Close();
      ds->CachedUpdates = true;
      ds->FunctionCode = QStringLiteral("SQL");
      ds->Filter = QStringLiteral("1=2");
      if (!ds->Open()) die(ds->objectName() + QStringLiteral(" did not open"));
    }
    const QDateTime day(QDate(2026, 3, 1), QTime(0, 0));
    h->Append();
    h->SetFieldValue(QStringLiteral("VTXNO"), QStringLiteral("BS%1").arg(n));
    h->SetFieldValue(QStringLiteral("PREFIXID"), QStringLiteral("SO"));
    h->SetFieldValue(QStringLiteral("BOOKDATE"), day);
    h->SetFieldValue(QStringLiteral("DTLSUMAMT"), 9.5 * lots * kLines);
    h->SetFieldValue(QStringLiteral("ALLAMT"), 9.5 * lots * kLines);
    h->Post();
    const QString key = h->AsString(QStringLiteral("KEYNO"));
    for (int i = 1; i <= kLines; ++i) {
      l->Append();
      l->SetFieldValue(QStringLiteral("KEYNO"), key);
      l->SetFieldValue(QStringLiteral("ISEQ"), i);
      l->SetFieldValue(QStringLiteral("ITEMNO"), QStringLiteral("B%1_%2").arg(n).arg(i));
      l->SetFieldValue(QStringLiteral("CUSTID"), QStringLiteral("C1"));
      l->SetFieldValue(QStringLiteral("QTY"), double(lots));
      l->SetFieldValue(QStringLiteral("UNITPRICE"), 9.5);
      l->SetFieldValue(QStringLiteral("AMOUNT"), 9.5 * lots);
      l->SetFieldValue(QStringLiteral("WHVNO"), QStringLiteral("W1"));
      l->SetFieldValue(QStringLiteral("REMARK"), QStringLiteral("出货 %1").arg(i));
      l->Post();
    }
  }

  bool Save() { return TdbOClientDataset::ApplyUpdatesTogether({s.m1().cds_SaleH, s.m1().cds_SaleL}); }

  // The pending statements of the built sale, then the datasets let go of them.
  QVector<TdbOClientDataset::Statement> TakeStatements() {
    Tdm_master1& m = s.m1();
    const QVector<TdbOClientDataset::Statement> st = m.cds_SaleH->PendingStatements() + m.cds_SaleL->PendingStatements();
    m.cds_SaleH->CancelUpdates();
    m.cds_SaleL->CancelUpdates();
    return st;
  }

  void RunDirect(const QVector<TdbOClientDataset::Statement>& statements) {
    QSqlDatabase d = db();
    if (!d.transaction()) die(d.lastError().text());
    for (const auto& st : statements) {
      QSqlQuery q(d);
      if (!q.prepare(st.sql)) die(q.lastError().text());
      for (const QVariant& v : st.params) q.addBindValue(v);
      if (!q.exec()) {
        const QString e = q.lastError().text();
        d.rollback();
        die(e);
      }
    }
    if (!d.commit()) die(d.lastError().text());
  }

  // The sale took every lot of its items.
  void Check(int n, int lots) {
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("select count(*), coalesce(sum(m.QTY), 0) from SALEM m join SALEL l on l.KEYNO = m.KEYNO "
                               "and l.ISEQ = m.ISEQ where l.ITEMNO starting with 'B%1_'")
                    .arg(n)) ||
        !q.next())
      die(q.lastError().text());
    if (q.value(0).toInt() != kLines * lots || q.value(1).toDouble() != kLines * lots)
      die(QStringLiteral("batch %1: %2 draws of %3 units").arg(n).arg(q.value(0).toInt()).arg(q.value(1).toDouble()));
  }
};

Setup* g = nullptr;

// The same statements in one transaction on the direct connection.
void Sale_Direct(benchmark::State& st, int lots) {
  for (auto _ : st) {
    st.PauseTiming();
    const int n = g->Receive(lots);
    g->BuildSale(n, lots);
    const auto statements = g->TakeStatements();
    st.ResumeTiming();
    g->RunDirect(statements);
    st.PauseTiming();
    g->Check(n, lots);
    st.ResumeTiming();
  }
}

// The save alone: ApplyUpdatesTogether of rows the window already posted.
void Sale_Server(benchmark::State& st, int lots) {
  for (auto _ : st) {
    st.PauseTiming();
    const int n = g->Receive(lots);
    g->BuildSale(n, lots);
    st.ResumeTiming();
    if (!g->Save()) die(QStringLiteral("the sale was refused"));
    st.PauseTiming();
    g->Check(n, lots);
    st.ResumeTiming();
  }
}

// Appending and posting the rows too, with the key each posted row draws.
void Sale_Window(benchmark::State& st, int lots) {
  for (auto _ : st) {
    st.PauseTiming();
    const int n = g->Receive(lots);
    st.ResumeTiming();
    g->BuildSale(n, lots);
    if (!g->Save()) die(QStringLiteral("the sale was refused"));
    st.PauseTiming();
    g->Check(n, lots);
    st.ResumeTiming();
  }
}

void PrintSummary(const std::map<std::string, double>& t) {
  auto ms = [&](const std::string& name) {
    const auto it = t.find(name);
    return it == t.end() ? -1.0 : it->second * 1e3;
  };
  std::printf("\nSummary (fastest repetition of each, milliseconds per sale of %d lines)\n", kLines);
  for (const int lots : {20, 1}) {
    const std::string a = "_" + std::to_string(kLines * lots) + "lots";
    const double d = ms("Sale_Direct" + a), s = ms("Sale_Server" + a), w = ms("Sale_Window" + a);
    if (d <= 0 || s <= 0) continue;
    std::printf("  %4d lots: direct %.2f, server save %.2f (ratio %.2fx, added %.2f ms)", kLines * lots, d, s, s / d,
                s - d);
    if (w > 0) std::printf(", window rows and save %.2f", w);
    std::printf("\n");
    if (lots == 20)
      std::printf("    aim: ratio at most 2x (%s), save under 20 ms (%s)\n", s / d <= 2.0 ? "met" : "MISSED",
                  s < 20.0 ? "met" : "MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
  kvprocess::FixTimeZone();
  kvprocess::KeepFreedMemory();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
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
    using Fn = void (*)(benchmark::State&, int);
    for (const auto& [name, fn] : {std::pair<std::string, Fn>{"Sale_Direct", Sale_Direct},
                                   std::pair<std::string, Fn>{"Sale_Server", Sale_Server},
                                   std::pair<std::string, Fn>{"Sale_Window", Sale_Window}})
      for (const int lots : {20, 1})
        benchmark::RegisterBenchmark((name + "_" + std::to_string(kLines * lots) + "lots").c_str(), fn, lots)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(4);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter.seconds);
    g = nullptr;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_sale: %s\n", e.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
