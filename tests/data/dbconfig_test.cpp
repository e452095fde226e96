#include <gtest/gtest.h>

#include "kvtest.h"

// Which database names go through a Firebird server and which open a file.
TEST(DbConfig, RemoteNamesAreHostColonPathWithAnOptionalPort) {
  const struct {
    const char* name;
    bool remote;
  } cases[] = {
      {"/srv/kelvora/office.fdb", false},
      {"data/8001VANTIRO.DKV", false},
      {"/tmp/a:b/office.fdb", false},  // a colon inside a path
      {"office.fdb", false},
      {"dbhost:/srv/kelvora/office.fdb", true},
      {"127.0.0.1:/srv/kelvora/office.fdb", true},
      {"127.0.0.1/3051:/srv/kelvora/office.fdb", true},
      {"dbhost/gds_db:office", true},
      {"dbhost:office", true},
  };
  for (const auto& c : cases) {
    KvDbConfig cfg;
    cfg.database = QString::fromUtf8(c.name);
    EXPECT_EQ(cfg.isRemote(), c.remote) << c.name;
  }
}
