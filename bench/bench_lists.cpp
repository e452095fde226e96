// Opening a list program and showing its first packet on a table of
// 1,000,000 rows against one of 1,000 rows, and a prefix quick search on the
// indexed order-by column: the list's own rules and query text, through the
// application server, as the list window runs them.
//
//   bench_lists [google benchmark options]
//
// KV_BENCH_LIST_ROWS changes the large table's size (default 1000000).
// Ends with the large/small ratios (aim: opening within 1.2x).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "data/client/dbclient.h"
#include "data/server/kvdatabase.h"
#include "forms/zlst_rules.h"
#include "forms/zlstcomp.h"
#include "forms/zlstsearch_rules.h"
#include "kvsession.h"
#include "shell/kvprocess.h"

namespace {

constexpr int kSmallRows = 1000;

[[noreturn]] void die(const QString& what) { throw std::runtime_error(what.toStdString()); }

int LargeRows() {
  bool ok = false;
  const int n = qEnvironmentVariable("KV_BENCH_LIST_ROWS").toInt(&ok);
  return ok && n >= kSmallRows ? n : 1000000;
}

// A logged-in session over a database of its own with the two tables and a
// list program on each.
struct Setup {
  KvTestSession s;
  int largeRows = LargeRows();

  Setup() {
    for (const char* t : {"LB_LARGE", "LB_SMALL"})
      s.exec(QStringLiteral("create table %1 (KEYNO varchar(12) not null primary key, DESCRIPTION varchar(40), "
                            "AMT numeric(15,2), DATEIN timestamp)")
                 .arg(QLatin1String(t)));
    // Filled on a direct connection: one statement, not a million requests.
    const QString direct = QStringLiteral("bench-lists-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
      QSqlDatabase db;
      QString err;
      if (!kvdb::Open(s.server().db().config(), direct, &db, &err)) die(err);
      const QString fill = QStringLiteral(
          "set term ^;\n"
          "execute block as declare i integer = 1; begin\n"
          "  while (i <= %2) do begin\n"
          "    insert into %1 values ('K' || lpad(cast(:i as varchar(9)), 9, '0'), 'Item name number ' || :i, :i / 3.0,\n"
          "      dateadd(mod(:i, 3000) day to timestamp '2020-01-01 08:00:00'));\n"
          "    i = i + 1;\n"
          "  end\n"
          "end^\n"
          "set term ;^\n");
      if (!kvdb::RunScript(db, fill.arg(QStringLiteral("LB_LARGE")).arg(largeRows), &err) ||
          !kvdb::RunScript(db, fill.arg(QStringLiteral("LB_SMALL")).arg(kSmallRows), &err))
        die(err);
      db.close();
    }
    QSqlDatabase::removeDatabase(direct);
    for (const char* pgm : {"LBLARGE", "LBSMALL"}) {
      const QString table = QLatin1String(pgm) == QLatin1String("LBLARGE") ? "LB_LARGE" : "LB_SMALL";
      for (const auto& [key, value] : {std::pair<QString, QString>{"FORMCAPTION", "Bench list"},
                                       {"MASTERTABLE", table},
                                       {"MASTERORDERBY", "KEYNO"}})
        s.exec(QStringLiteral("insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('%1','%2','%3')")
                   .arg(QLatin1String(pgm), key, value));
    }
    if (s.scalar("select count(*) from LB_LARGE").toInt() != largeRows) die("large table not filled");
  }
};

Setup* g = nullptr;

// One list window's rules on the framework's master dataset.
struct List {
  Tfrm_zlstcomp comp;
  TZlstRules rules{KvContext::Framework()};
  TdbOClientDataset* master = g->s.zdm().cds_MasterList;
  kvlist::TLstSearchRules search{KvContext::Framework(), rules, master};

  explicit List(const char* pgm) {
    comp.ResetProperties();
    comp.Pgm->LstFormPgmID = QLatin1String(pgm);
    comp.MasterData->DataSet = master;
  }
};

// What opening the list does: read its parameters, run the opening query
// (empty under the default filter), then "<<": the default filter's query
// with the packet size, showing its first packet.
void OpenList(benchmark::State& st, const char* pgm) {
  for (auto _ : st) {
    List l(pgm);
    l.rules.Setup(l.comp);
    l.rules.OpenMaster(l.master, l.rules.InitialQuery(), 0);
    l.search.NextPacket();
    if (l.master->RecordCount() != l.rules.PacketSize) st.SkipWithError("no first packet");
    l.master->Close();
  }
}

// The parts: the opening query alone, and "<<" alone.
void OpeningQuery(benchmark::State& st, const char* pgm) {
  List l(pgm);
  l.rules.Setup(l.comp);
  for (auto _ : st) l.rules.OpenMaster(l.master, l.rules.InitialQuery(), 0);
  l.master->Close();
}

void FirstPacket(benchmark::State& st, const char* pgm) {
  List l(pgm);
  l.rules.Setup(l.comp);
  for (auto _ : st) {
    l.master->Close();
    l.search.NextPacket();
  }
  l.master->Close();
}

// A blank quick search on the list that opened empty: the "1=2" query as the
// search rules send it (NoScanQuery).
void BlankSearch(benchmark::State& st, const char* pgm) {
  List l(pgm);
  l.rules.Setup(l.comp);
  for (auto _ : st) {
    l.search.QuickSearch(QString(), kvlist::TMatchMode::Anywhere, true, QStringLiteral("E"));
    if (l.master->RecordCount() != 0) st.SkipWithError("rows under 1=2");
  }
  l.master->Close();
}

// "开头" on KEYNO (the order-by column, indexed by the primary key): ten rows.
void PrefixSearch(benchmark::State& st, const char* pgm) {
  List l(pgm);
  l.rules.Setup(l.comp);
  for (auto _ : st) {
    l.search.QuickSearch(QStringLiteral("k00000012"), kvlist::TMatchMode::Begin, true, QStringLiteral("E"));
    if (l.master->RecordCount() != 10) st.SkipWithError("prefix search did not find its ten rows");
  }
  l.master->Close();
}


void PrintSummary(const std::map<std::string, double>& t, int largeRows) {
  auto ms = [&](const std::string& name) {
    const auto it = t.find(name);
    return it == t.end() ? -1.0 : it->second * 1e3;
  };
  auto line = [&](const char* what, const std::string& name, double aim) {
    const double large = ms(name + "_Large"), small = ms(name + "_Small");
    if (large <= 0 || small <= 0) return;
    std::printf("  %-38s %d rows %9.2f ms, %d rows %7.2f ms, ratio %6.2fx", what, largeRows, large, kSmallRows, small,
                large / small);
    if (aim > 0) std::printf(" (aim under %.1fx: %s)", aim, large / small <= aim ? "met" : "MISSED");
    std::printf("\n");
  };
  std::printf("\nSummary (fastest repetition of each)\n");
  line("open list and show its first packet", "OpenList", 1.2);
  line("  of which the opening query (\"1=2\")", "OpeningQuery", 0);
  line("  of which the first packet (\"<<\")", "FirstPacket", 1.2);
  line("blank search, \"1=2\" without the scan", "BlankSearch", 1.2);
  line("prefix quick search on KEYNO", "PrefixSearch", 0);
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
    auto add = [](const char* name, void (*f)(benchmark::State&, const char*), const char* pgm) {
      benchmark::RegisterBenchmark(name, f, pgm)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    add("OpenList_Large", OpenList, "LBLARGE");
    add("OpenList_Small", OpenList, "LBSMALL");
    add("OpeningQuery_Large", OpeningQuery, "LBLARGE");
    add("OpeningQuery_Small", OpeningQuery, "LBSMALL");
    add("FirstPacket_Large", FirstPacket, "LBLARGE");
    add("FirstPacket_Small", FirstPacket, "LBSMALL");
    add("BlankSearch_Large", BlankSearch, "LBLARGE");
    add("BlankSearch_Small", BlankSearch, "LBSMALL");
    add("PrefixSearch_Large", PrefixSearch, "LBLARGE");
    add("PrefixSearch_Small", PrefixSearch, "LBSMALL");
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintSummary(collector.seconds, setup.largeRows);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_lists: %s\n", e.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
