#include <gtest/gtest.h>

#include <QDate>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "admin/zdocdtl2_rules.h"
#include "admin/zdocdtl_rules.h"
#include "data/client/dbclient.h"
#include "kvsession.h"

namespace {

QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const zsub::UserError& e) {
    return e.text();
  }
  return QString();
}

TDtlHandOver DocHandOver(Tdostatus status, const QString& key = {}) {
  TDtlHandOver h;
  h.PgmID = "ZDOCMAS";
  h.DocID = "ZDOCDTL";
  h.Status = status;
  h.KeyFieldName = "DOCID";
  h.KeyValue = key;
  return h;
}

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

// The window's example and the procedure build one shape: every pattern's
// part against the database's, and a full draw on the ten-character case.
TEST(DocNumbers, ExampleAgreesWithTheProcedure) {
  KvTestSession s;
  const QDate d(2008, 4, 13);
  for (const QString& m : zdoc::SeqMethods() + QStringList{"zz999"}) {
    for (int seq : {1, 123456}) {
      const QString db = s.scalar(QStringLiteral("select OPART from SP_ZDOCNOPART('%1', '04/13/2008', %2)")
                                      .arg(m)
                                      .arg(seq))
                             .toString();
      EXPECT_EQ(zdoc::DocNumber(m, "K", false, "SI", false, d, seq), db) << m.toStdString() << " " << seq;
    }
  }
  EXPECT_EQ(zdoc::DocNumber("yy/9999", "K", true, "SI", true, d, 1), "KSI08/0001");
  EXPECT_EQ(zdoc::DocNumber("9999/yy", "K", false, "SI", true, d, 1), "SI0001/08");

  s.exec("update SETUP set PREFIX = 'A'");
  s.exec("insert into ML_DOC (DOCID, TYPEID, PREFIXID, SEQMETHOD, USECOPREFIX, USEPREFIX, DOCINCREMENT) "
         "values ('EDGE', 'T', 'SI', 'yymm999', 'Y', 'Y', 1)");
  const QString drawn = zsub::GetNewDocNo("EDGE", "SI", d);
  EXPECT_EQ(drawn, "ASI0804001");
  EXPECT_EQ(drawn, zdoc::DocNumber("yymm999", "A", true, "SI", true, d, 1));
}

TEST(DocControlRules, ExampleLengthAndDuplicatePairOnSave) {
  KvTestSession s;
  kvui::RecordingUi ui;
  s.exec("update SETUP set PREFIX = 'A'");
  const QString today = zdoc::DocNumber("yymm999", "A", true, "SI", true, QDate::currentDate(), 1);
  ASSERT_EQ(today.size(), 10);
  {
    TDocDtlRules r(KvContext::Framework());
    r.Prepare(DocHandOver(Tdostatus::doInsert));
    EXPECT_EQ(r.Master()->AsString("TYPEID"), "A");  // new rows' defaults
    EXPECT_EQ(r.Master()->AsString("SEQMETHOD"), "yymm999");
    r.Master()->SetFieldValue("DOCID", "EDGE");
    r.Master()->SetFieldValue("TYPEID", "T");
    r.Master()->SetFieldValue("PREFIXID", "SO");  // SALE's pair
    EXPECT_EQ(ErrorOf([&] { r.Save(); }), "Error: Duplicate Record!");
    r.Master()->SetFieldValue("TYPEID", "A");  // the same prefix of the other kind is free
    r.Master()->SetFieldValue("PREFIXID", "SI");
    r.RefreshExample();
    EXPECT_EQ(r.Master()->AsString("EXAMPLE"), today);
    r.Master()->SetFieldValue("EXAMPLE", "stale");
    r.Save();
  }
  EXPECT_EQ(s.scalar("select EXAMPLE from ML_DOC where DOCID = 'EDGE'").toString(), today);
  EXPECT_EQ(s.scalar("select USECOPREFIX || USEPREFIX || SYSTEMGENERATE || CHECKPERIOD || DOCINCREMENT "
                     "from ML_DOC where DOCID = 'EDGE'").toString(), "YYYY1");

  // one more prefix character makes the number eleven long
  s.exec("update SETUP set PREFIX = 'AB'");
  {
    TDocDtlRules r(KvContext::Framework());
    r.Prepare(DocHandOver(Tdostatus::doEdit, "EDGE"));
    EXPECT_EQ(r.MasterReadOnlyFields(), (QStringList{"DOCID", "TABLENAME"}));
    r.Master()->SetFieldValue("DESCRIPTION", "changed");
    EXPECT_EQ(ErrorOf([&] { r.Save(); }), "Error: Doc No. Length too long, Max=10!");
  }
  EXPECT_EQ(s.scalar("select coalesce(DESCRIPTION, '') || '/' || EXAMPLE from ML_DOC where DOCID = 'EDGE'").toString(),
            "/" + today);
}

TEST(DocControlRules, PrefixSortDropsEmptyPairsAndPads) {
  const QList<QPair<QString, QString>> in = {
      {"ZZ", "last"}, {"", ""}, {"AA", "b"}, {"", "no prefix"}, {"AA", "a"}, {"BB", ""}};
  const auto out = zdoc::SortedPrefixes(in);
  ASSERT_EQ(out.size(), 30);
  const QList<QPair<QString, QString>> head = {
      {"", "no prefix"}, {"AA", "a"}, {"AA", "b"}, {"BB", ""}, {"ZZ", "last"}};
  EXPECT_EQ(out.mid(0, 5), head);
  for (int i = 5; i < 30; ++i) EXPECT_EQ(out[i], (QPair<QString, QString>{}));

  KvTestSession s;
  kvui::RecordingUi ui;
  TDocDtlRules r(KvContext::Framework());
  r.Prepare(DocHandOver(Tdostatus::doEdit, "VODTL"));  // JV, then BI, BO, TI, TO
  EXPECT_TRUE(r.PrefixGroupEnabled());
  r.SortPrefixes();
  r.Save();
  EXPECT_EQ(s.scalar("select PREFIXID || PREFIXID2 || PREFIXID3 || PREFIXID4 || PREFIXID5 || "
                     "coalesce(PREFIXID6, '-') || DESCRIPTION from ML_DOC where DOCID = 'VODTL'").toString(),
            "BIBOJVTITO-Bank In");

  TDocDtlRules ar(KvContext::Framework());
  ar.Prepare(DocHandOver(Tdostatus::doEdit, "ARDTL"));
  EXPECT_FALSE(ar.PrefixGroupEnabled());
}

TEST(DocSequenceSummary, CountingStatement) {
  TDocSeqSummaryRules::DocType d;
  d.docId = "ZSYSLOG";
  d.table = "ML_SYSLOG";
  d.numName = "KEYNO";
  d.dateName = "ISSUEDATE";
  d.seqMethod = "yymm999";
  EXPECT_EQ(TDocSeqSummaryRules::CountSql(d, "SI", 2026, 4),
            "select count(1) reccount from ML_SYSLOG where 1=1 and substr(KEYNO,1,2)='SI'"
            " and extract(year from ISSUEDATE)=2026 and extract(month from ISSUEDATE)=4");
  EXPECT_EQ(TDocSeqSummaryRules::CountSql(d, "Z", 2026, 4),
            "select count(1) reccount from ML_SYSLOG where 1=1 and substr(KEYNO,1,1)='Z'"
            " and substr(KEYNO,2,2) in ('0','1','2','3','4','5','6','7','8','9')"
            " and extract(year from ISSUEDATE)=2026 and extract(month from ISSUEDATE)=4");
  d.seqMethod = "yy9999";  // no month in the pattern
  d.numName.clear();
  EXPECT_EQ(TDocSeqSummaryRules::CountSql(d, "SI", 2026, 0),
            "select count(1) reccount from ML_SYSLOG where 1=1 and extract(year from ISSUEDATE)=2026");
  EXPECT_EQ(TDocSeqSummaryRules::SeqSql(2026, "O'K"), "select monthno,num from ml_seq  where yearno=2026 and prefixid='O''K'");

  // names from ML_DOC never reshape the statement
  for (const char* bad : {"ML_SYSLOG where 1=0 --", "", "x;y"}) {
    TDocSeqSummaryRules::DocType b = d;
    b.table = bad;
    EXPECT_THROW(TDocSeqSummaryRules::CountSql(b, "SI", 2026, 1), zsub::UserError) << bad;
  }
  TDocSeqSummaryRules::DocType b = d;
  b.dateName = "ISSUEDATE) or (1=1";
  EXPECT_THROW(TDocSeqSummaryRules::CountSql(b, "SI", 2026, 1), zsub::UserError);
}

TEST(DocSequenceSummary, LastNumbersAgainstStoredDocuments) {
  KvTestSession s;
  kvui::RecordingUi ui;
  for (const char* row : {"'Z2612001', '2026-12-05'", "'Z2612002', '2026-12-06'", "'ZA2612001', '2026-12-07'",
                          "'Z2611001', '2026-11-03'", "'Z2512001', '2025-12-03'"})
    s.exec(QStringLiteral("insert into ML_SYSLOG (KEYNO, ISSUEDATE) values (%1)").arg(row));
  s.exec("insert into ML_SEQ (KEYNO, TYPEID, PREFIXID, YEARNO, MONTHNO, NUM) values ('S1', 'A', 'Z', 2026, 12, 3)");
  s.exec("insert into ML_SEQ (KEYNO, TYPEID, PREFIXID, YEARNO, MONTHNO, NUM) values ('S2', 'A', 'Z', 2026, 11, 1)");
  s.exec("insert into ML_SEQ (KEYNO, TYPEID, PREFIXID, YEARNO, MONTHNO, NUM) values ('S3', 'A', 'ZA', 2026, 12, 1)");

  TDocSeqSummaryRules r(KvContext::Framework());
  const auto doc = r.Load("ZSYSLOG");
  ASSERT_EQ(doc.docId, "ZSYSLOG");
  EXPECT_EQ(doc.prefixes.size(), 30);
  EXPECT_EQ(doc.prefixes.value(0), "Z");

  // one-character prefix: "ZA..." has a letter second and is not counted
  auto sum = r.Summarize(doc, 2026, "Z");
  QStringList lines;
  for (const auto& l : sum.lines) lines << l.Text();
  EXPECT_EQ(lines, (QStringList{"Z;11;1;1;OK", "Z;12;3;2;Warning"}));
  EXPECT_EQ(sum.totalUsed, 4);
  EXPECT_EQ(sum.totalCount, 3);

  sum = r.Summarize(doc, 2026, "ZA");
  ASSERT_EQ(sum.lines.size(), 1);
  EXPECT_EQ(sum.lines[0].Text(), "ZA;12;1;1;OK");

  EXPECT_TRUE(r.Summarize(doc, 2024, "Z").lines.isEmpty());
  EXPECT_TRUE(r.Load("NOSUCHDOC").docId.isEmpty());
}
