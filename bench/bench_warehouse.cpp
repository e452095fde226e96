// The warehouse query's summary ("查询" with both boxes empty, and with an
// item-number filter) over 100,000 items with 1,000,000 stock lots: the
// window's rules path (a request through the application server, the rows
// copied into the client table and sorted by name) against the same select
// run directly on the embedded database, every row read.
//
//   bench_warehouse [google benchmark options]
//
// KV_BENCH_WH_ITEMS changes the number of items (default 100000; ten lots each).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "data/client/dbclient.h"
#include "data/server/kvdatabase.h"
#include "kvsession.h"
#include "shell/kvprocess.h"
#include "trading/whquery_rules.h"

namespace {

[[noreturn]] void die(const QString& what) { throw std::runtime_error(what.toStdString()); }

int Items() {
  bool ok = false;
  const int n = qEnvironmentVariable("KV_BENCH_WH_ITEMS").toInt(&ok);
  return ok && n >= 100 ? n : 100000;
}

// A session over a database of its own, and a direct connection to it.
struct Setup {
  KvTestSession s;
  int items = Items();
  QString direct = QStringLiteral("bench-wh-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QSqlDatabase db;

  Setup() {
    QString err;
    if (!kvdb::Open(s.server().db().config(), direct, &db, &err)) die(err);
    // Lots, movements and on-hand rows written as the stock triggers leave
    // them: ten lots of 10 per item, lot j drawn by j, so WHH.QTY is the
    // sum of the lots' CHAQTY (55). Straight into the stock tables: they
    // carry no triggers of their own.
    const QString fill = QStringLiteral(
        "set term ^;\n"
        "execute block as declare i integer = 1; declare j integer; declare k varchar(15); begin\n"
        "  while (i <= %1) do begin\n"
        "    k = 'I' || lpad(cast(:i as varchar(9)), 9, '0');\n"
        "    insert into kvitem (itemno, cname, ename, status, minwhqty)\n"
        "      values (:k, '物品 ' || mod(:i * 7919, %1), 'Item ' || :i, 'O', 0);\n"
        "    insert into whh (itemno, qty) values (:k, 55);\n"
        "    j = 0;\n"
        "    while (j < 10) do begin\n"
        "      insert into whm (sourceno, bookdate, itemno, vendorid, whvno, unitprice, inqty, useqty, chaqty)\n"
        "        values (:k || '-' || :j, dateadd(:j day to timestamp '2026-01-01'), :k, 'V1', 'W1', 1.5, 10, :j, 10 - :j);\n"
        "      insert into whl (keyno, bookdate, itemno, prefixid, vendorcustid, qty, unitprice, whvno, sourceno, remark)\n"
        "        values (:k || '-' || :j, dateadd(:j day to timestamp '2026-01-01'), :k, 'SI', 'V1', 10, 1.5, 'W1',\n"
        "                :k || '-' || :j, 'bench');\n"
        "      j = j + 1;\n"
        "    end\n"
        "    i = i + 1;\n"
        "  end\n"
        "end^\n"
        "set term ;^\n");
    if (!kvdb::RunScript(db, fill.arg(items), &err)) die(err);
    if (s.scalar("select count(*) from whm").toInt() != items * 10) die("lots not filled");
  }
  ~Setup() {
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(direct);
  }
};

Setup* g = nullptr;

// The filters: both boxes empty (every item), and an item-number part that
// matches a hundred items (still a scan: the LIKE starts with '%').
struct Filter {
  const char* itemNo;
  int rows(int items) const { return *itemNo ? -1 : items; }
};

void Rules(benchmark::State& st, Filter f) {
  TWhQueryRules r(KvContext::Framework());
  for (auto _ : st) {
    r.LoadSummary(QLatin1String(f.itemNo), QString(), false);
    const int want = f.rows(g->items);
    if (want >= 0 && r.Summary()->RecordCount() != want) st.SkipWithError("summary rows missing");
  }
}

void Direct(benchmark::State& st, Filter f) {
  const QString sql = TWhQueryRules::SummarySql(QLatin1String(f.itemNo), QString(), false);
  for (auto _ : st) {
    QSqlQuery q(g->db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) st.SkipWithError("select failed");
    int n = 0;
    double sum = 0;
    while (q.next()) {
      benchmark::DoNotOptimize(q.value(0).toString());
      benchmark::DoNotOptimize(q.value(1).toString());
      sum += q.value(2).toDouble();
      benchmark::DoNotOptimize(q.value(3).toString());
      ++n;
    }
    benchmark::DoNotOptimize(sum);
    const int want = f.rows(g->items);
    if (want >= 0 && n != want) st.SkipWithError("summary rows missing");
  }
}

void PrintSummary(const std::map<std::string, double>& t, int items) {
  auto ms = [&](const std::string& name) {
    const auto it = t.find(name);
    return it == t.end() ? -1.0 : it->second * 1e3;
  };
  std::printf("\nSummary (fastest repetition of each; %d items, %d lots)\n", items, items * 10);
  for (const char* what : {"All", "ItemNo"}) {
    const double rules = ms(std::string("Rules_") + what), direct = ms(std::string("Direct_") + what);
    if (rules <= 0 || direct <= 0) continue;
    std::printf("  summary %-7s window rules %9.2f ms, direct select %9.2f ms, ratio %5.2fx\n", what, rules, direct,
                rules / direct);
  }
}

}  // namespace

int main(int argc, char** argv) {
  kvprocess::FixTimeZone();
  kvprocess::KeepFreedMemory();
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
    auto add = [](const char* name, void (*f)(benchmark::State&, Filter), Filter filter) {
      benchmark::RegisterBenchmark(name, f, filter)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    add("Rules_All", Rules, {""});
    add("Direct_All", Direct, {""});
    add("Rules_ItemNo", Rules, {"I0000123"});
    add("Direct_ItemNo", Direct, {"I0000123"});
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintSummary(collector.seconds, setup.items);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_warehouse: %s\n", e.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
