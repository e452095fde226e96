#include <gtest/gtest.h>

#include <QDate>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "kvsession.h"

namespace {

// Document types for the number draws: TA numbers under XA and XB, TB
// (same kind, no company prefix) shares XB, TC is the other kind on XB.
void AddDrawTypes(KvTestSession& s) {
  s.exec("update SETUP set PREFIX = 'K'");
  s.exec("insert into ML_DOC (DOCID, TYPEID, PREFIXID, PREFIXID2, SEQMETHOD, USECOPREFIX, USEPREFIX, DOCINCREMENT) "
         "values ('TA', 'T', 'XA', 'XB', 'yymm999', 'Y', 'Y', 1)");
  s.exec("insert into ML_DOC (DOCID, TYPEID, PREFIXID, SEQMETHOD, USECOPREFIX, USEPREFIX, DOCINCREMENT) "
         "values ('TB', 'T', 'XB', 'yymm999', 'N', 'Y', 1)");
  s.exec("insert into ML_DOC (DOCID, TYPEID, PREFIXID, SEQMETHOD, USECOPREFIX, USEPREFIX, DOCINCREMENT) "
         "values ('TC', 'A', 'XB', 'yymm999', 'N', 'Y', 1)");
  s.exec("insert into ML_DOC (DOCID, TYPEID, PREFIXID, SEQMETHOD, USECOPREFIX, USEPREFIX, DOCINCREMENT) "
         "values ('TSTEP', 'T', 'XS', 'yy9999', 'N', 'Y', 5)");
  s.exec("insert into ML_DOC (DOCID, TYPEID, PREFIXID, SEQMETHOD, USECOPREFIX, USEPREFIX, DOCINCREMENT) "
         "values ('TBAD', 'T', 'XZ', 'zz999', 'Y', 'Y', 1)");
}

}  // namespace

TEST(DocNumbers, SequencePerKindPrefixYearAndMonth) {
  KvTestSession s;
  AddDrawTypes(s);
  const QDate dec(2026, 12, 13), jan(2027, 1, 5);
  struct Draw {
    const char* doc;
    const char* prefix;
    QDate date;
    const char* expected;
  };
  const Draw draws[] = {
      {"TA", "XA", dec, "KXA2612001"},
      {"TA", "XB", dec, "KXB2612001"},   // the second prefix counts on its own
      {"TA", "XA", dec, "KXA2612002"},
      {"TB", "XB", dec, "XB2612002"},    // another type of the kind on XB shares it
      {"TA", "xb", dec, "KXB2612003"},
      {"TC", "XB", dec, "XB2612001"},    // the other kind has its own
      {"TA", "XA", jan, "KXA2701001"},   // a new month starts again
      {"TA", "", dec, "KXA2612003"},     // no prefix: the type's own
      {"TSTEP", "XS", dec, "XS260005"},  // the increment
      {"TSTEP", "XS", jan, "XS270005"},
      {"TSTEP", "XS", dec, "XS260010"},
  };
  for (const Draw& d : draws)
    EXPECT_EQ(zsub::GetNewDocNo(d.doc, d.prefix, d.date), QString::fromLatin1(d.expected))
        << d.doc << " " << d.prefix << " " << d.date.toString(Qt::ISODate).toStdString();

  EXPECT_EQ(s.scalar("select NUM from ML_SEQ where TYPEID = 'T' and PREFIXID = 'XB' and YEARNO = 2026 and MONTHNO = 12")
                .toInt(),
            3);
  EXPECT_EQ(s.scalar("select NUM from ML_SEQ where TYPEID = 'T' and PREFIXID = 'XS' and YEARNO = 2026 and MONTHNO = 0")
                .toInt(),
            10);
}

TEST(DocNumbers, PatternOutsideTheListGivesThePrefixesAlone) {
  KvTestSession s;
  AddDrawTypes(s);
  EXPECT_EQ(zsub::GetNewDocNo("TBAD", "SA", QDate(2026, 12, 13)), "KSA");
  EXPECT_EQ(s.scalar("select count(*) from ML_SEQ where PREFIXID in ('SA', 'XZ')").toInt(), 0);
  // with nothing to show the number is empty, which the caller refuses
  s.exec("update ML_DOC set USECOPREFIX = 'N', USEPREFIX = 'N' where DOCID = 'TBAD'");
  try {
    zsub::GetNewDocNo("TBAD", "SA", QDate(2026, 12, 13));
    ADD_FAILURE() << "an empty number was accepted";
  } catch (const zsub::UserError& e) {
    EXPECT_EQ(e.text(), "Sequence No. Error, contact EDP!");
  }
}
