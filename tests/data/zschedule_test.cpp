/*
 * Checks the editing rules of schedule headers through the session's shared schedule dataset.
 * OpenSchedules reopens that one dataset with a new SQL filter, so each call replaces the rows the
 * previous call loaded. The test creates a row, saves it, reloads it by key and edits it twice,
 * checking the stored row with direct SQL after each save.
 */
#include <gtest/gtest.h>

#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/zdm_master.h"
#include "kvsession.h"

namespace {

// Returns the session's dataset rather than a copy, so callers keep working on the object they
// reopened.
TdbOClientDataset& OpenSchedules(KvTestSession& s, const QString& filter) {
  TdbOClientDataset& h = *s.zdm().cds_schheader;
  // The dataset is closed before FunctionCode and Filter change, so the next Open runs the new
  // query.
  h.Close();
  h.FunctionCode = "SQL";
  h.Filter = filter;
  EXPECT_TRUE(h.Open());
  return h;
}

}  // namespace

// A schedule's ID is typed when it is created and kept afterwards; the rest
// of the row stays editable.
TEST(ScheduleRules, ScheduleIdIsWritableOnlyOnInsert) {
  KvTestSession s("ADMIN");
  // The filter "1=2" matches no rows, so the dataset opens empty and is ready for Append.
  TdbOClientDataset& h = OpenSchedules(s, "1=2");
  h.Append();
  // Append fills these defaults and a new KEYNO before anything is typed; the key is what the
  // later filters select on.
  EXPECT_EQ(h.AsString("RUNTYPE"), "0");
  EXPECT_EQ(h.AsString("OWNERID"), "ADMIN");
  EXPECT_EQ(h.AsString("STATUS"), "O");
  const QString key = h.AsString("KEYNO");
  ASSERT_FALSE(key.isEmpty());
  h.SetFieldValue("SCHEDULEID", "NIGHTLY");
  h.Post();
  EXPECT_EQ(s.scalar("select scheduleid from ml_schh where keyno='" + key + "'").toString(), "NIGHTLY");

  OpenSchedules(s, "KEYNO='" + key + "'");
  h.Edit();
  h.SetFieldValue("SCHEDULEID", "WEEKLY");
  // Posting a changed ID must throw a UserError; reaching ADD_FAILURE means the post went through.
  try {
    h.Post();
    ADD_FAILURE() << "a changed schedule ID was posted";
  } catch (const zsub::UserError& e) {
    EXPECT_EQ(e.text(), "Input Field: 'ScheduleID' cannot be changed!");
  }
  // Cancel drops the rejected edit, so the next Edit starts again from the stored row.
  h.Cancel();

  h.Edit();
  h.SetFieldValue("STATUS", "X");
  h.Post();
  EXPECT_EQ(s.rows("select scheduleid, status from ml_schh where keyno='" + key + "'"),
            (QList<QVariantList>{{"NIGHTLY", "X"}}));
}
