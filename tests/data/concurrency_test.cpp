#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDatabase>
#include <QUuid>
#include <thread>

#include "data/server/kvengine.h"
#include "kvtest.h"

// Two clients drawing numbers and keys at the same moment, each through an
// engine of its own on its own attachment (as two servers on one database
// would): every draw succeeds and no value is handed out twice.
TEST(Concurrency, NumbersAndKeysStayUniqueUnderParallelDraws) {
  KvTestDb db;
  constexpr int kDraws = 40;
  struct Result {
    QStringList values;
    QStringList errors;
  } results[2];
  auto worker = [&](Result* out, int seed) {
    const QString name = "conc-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
      QSqlDatabase conn;
      QString err;
      if (!kvdb::Open(db.config(), name, &conn, &err)) {
        out->errors << err;
        return;
      }
      KvSqlEngine engine(conn);
      for (int i = 0; i < kDraws; ++i) {
        const bool doc = (i + seed) % 2 == 0;
        const QString sql = doc ? "select odocno from SP_GETNEWDOCNO('SALE', '12/13/2026', 'SA')"
                                : "select TKEYNO from GENKEYNO('genno')";
        const KvAnswer a = engine.MetaSql(sql, 0, nullptr);
        if (!a.ok()) {
          out->errors << a.message;
          continue;
        }
        const QJsonArray rows = QJsonDocument::fromJson(a.toJson()).object()["rows"].toArray();
        out->values << (doc ? "D:" : "K:") + rows.at(0).toArray().at(0).toString();
      }
      engine.db().close();
    }
    QSqlDatabase::removeDatabase(name);
  };
  std::thread t1(worker, &results[0], 0), t2(worker, &results[1], 1);
  t1.join();
  t2.join();
  const QStringList all = results[0].values + results[1].values;
  EXPECT_TRUE(results[0].errors.isEmpty()) << results[0].errors.join("; ").toStdString();
  EXPECT_TRUE(results[1].errors.isEmpty()) << results[1].errors.join("; ").toStdString();
  EXPECT_EQ(all.size(), 2 * kDraws);
  EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
  for (const QString& v : all) EXPECT_GT(v.size(), 2) << "empty value drawn";
}
