/*
 * Checks over the wire that a MetaSql select of user ids includes SUPERVISOR and that the RPC
 * square, given "3" and "4", answers 12 in its first cell.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "kvtest.h"

TEST(Server, SelectAndRpcThroughTheWire) {
  KvTestServer t;
  QJsonObject a = t.request("MetaSql", "select USERID from ML_USR order by USERID");
  ASSERT_EQ(a["status"].toInt(), 200) << a["message"].toString().toStdString();
  QStringList users;
  for (const QVariantList& r : Rows(a)) users << r[0].toString();
  EXPECT_TRUE(users.contains("SUPERVISOR"));

  // Built by hand: the RPC's name and its arguments go together as strings in one fields array.
  a = t.client().request({{"function", "RPC"}, {"fields", QJsonArray{"square", "3", "4"}}});
  ASSERT_EQ(a["status"].toInt(), 200);
  EXPECT_EQ(Rows(a).value(0).value(0).toDouble(), 12.0);
}
