/*
 * Checks document numbering and the programs that maintain it: drawing new numbers, building a
 * number example, the document-control and sequence-control records, the sequence summary, their
 * windows and the menu entries that open the lists. Number draws go through `zsub::GetNewDocNo`.
 * This keeps one counter row in ML_SEQ per type kind, prefix, year and month, and month 0 is used
 * when the pattern has no month. `zdoc::DocNumber` builds the same shape in code, and one test
 * holds it against the database procedure SP_ZDOCNOPART. Rule tests call `Prepare`, set fields and
 * `Save` directly. Window tests run the same rules through the `Tfrm_zdtl` host with a `YesUi`
 * that answers every question with Yes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QDate>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "admin/frm_zdocdtl.h"
#include "admin/frm_zdocdtl2.h"
#include "admin/frm_zseqdtl.h"
#include "admin/zdocdtl2_rules.h"
#include "admin/zdocdtl_rules.h"
#include "admin/zseqdtl_rules.h"
#include "data/client/dbclient.h"
#include "forms/frm_zdtl.h"
#include "forms/frm_zlst.h"
#include "forms/zlstcomp.h"
#include "shell/zlauncher.h"
#include "kvsession.h"
#include "kvwidgettest.h"

namespace {

// Returns the text of a `zsub::UserError` thrown by `f`, or an empty string when `f` finishes. Any
// other exception passes through to the test.
QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const zsub::UserError& e) {
    return e.text();
  }
  return QString();
}

// Hand-over for the document-control program, keyed on DOCID; tests set `Caption` themselves where
// they need it.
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
  // Company prefix K, used only by the types with USECOPREFIX 'Y'. TSTEP steps by 5 on a pattern
  // without a month. TBAD uses a pattern, zz999, that the pattern-outside-the-list test expects to
  // yield the prefixes alone.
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

void CtrlEnter(QWidget* target) {
  // Focus is set first so the key reaches the widget that would have it. `sendEvent` delivers the
  // press at once, before the call returns.
  target->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
  QApplication::sendEvent(target, &press);
}

// Answers every question with Yes.
struct YesUi : kvui::RecordingUi {
  YesUi() {
    // Questions (kind 2) are answered Yes and not recorded, so `shown` holds only messages.
    onMessage = [this](const QString& text, int kind) {
      if (kind != 2) shown << text;
      return int(QMessageBox::Yes);
    };
  }
  QStringList shown;
};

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
  // Worked case: TA on XA in December 2026 is K + XA + 26 + 12 + 001 = KXA2612001. "xb" is counted
  // as XB. An empty prefix falls back to the type's first prefix, XA. TSTEP's yy9999 has no month,
  // so January 2027 starts its own year at 0005 and December 2026 goes on from 0005 to 0010.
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

  // Kind T on XB was drawn three times in December 2026: twice by TA (including "xb") and once by
  // TB.
  EXPECT_EQ(s.scalar("select NUM from ML_SEQ where TYPEID = 'T' and PREFIXID = 'XB' and YEARNO = 2026 and MONTHNO = 12")
                .toInt(),
            3);
  // The monthless pattern keeps its counter under MONTHNO 0, now at 10 after two steps of 5.
  EXPECT_EQ(s.scalar("select NUM from ML_SEQ where TYPEID = 'T' and PREFIXID = 'XS' and YEARNO = 2026 and MONTHNO = 0")
                .toInt(),
            10);
}

TEST(DocNumbers, PatternOutsideTheListGivesThePrefixesAlone) {
  KvTestSession s;
  AddDrawTypes(s);
  // The pattern is not one the procedure knows, so only the company and type prefixes come out
  // ("K" + "SA"), and no counter row is created for either prefix.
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
  // Every listed pattern, plus one outside the list, is checked with no prefixes and with sequence
  // 1 and the overlong 123456, so both sides must agree on padding and overflow too.
  for (const QString& m : zdoc::SeqMethods() + QStringList{"zz999"}) {
    for (int seq : {1, 123456}) {
      const QString db = s.scalar(QStringLiteral("select OPART from SP_ZDOCNOPART('%1', '04/13/2008', %2)")
                                      .arg(m)
                                      .arg(seq))
                             .toString();
      EXPECT_EQ(zdoc::DocNumber(m, "K", false, "SI", false, d, seq), db) << m.toStdString() << " " << seq;
    }
  }
  // With both prefixes on, "yy/9999" gives K + SI + 08/0001. With the company prefix off,
  // "9999/yy" gives SI + 0001/08.
  EXPECT_EQ(zdoc::DocNumber("yy/9999", "K", true, "SI", true, d, 1), "KSI08/0001");
  EXPECT_EQ(zdoc::DocNumber("9999/yy", "K", false, "SI", true, d, 1), "SI0001/08");

  s.exec("update SETUP set PREFIX = 'A'");
  s.exec("insert into ML_DOC (DOCID, TYPEID, PREFIXID, SEQMETHOD, USECOPREFIX, USEPREFIX, DOCINCREMENT) "
         "values ('EDGE', 'T', 'SI', 'yymm999', 'Y', 'Y', 1)");
  const QString drawn = zsub::GetNewDocNo("EDGE", "SI", d);
  // A + SI + 0804 + 001 is ten characters, the longest length the save rule below allows.
  EXPECT_EQ(drawn, "ASI0804001");
  EXPECT_EQ(drawn, zdoc::DocNumber("yymm999", "A", true, "SI", true, d, 1));
}

TEST(DocControlRules, ExampleLengthAndDuplicatePairOnSave) {
  KvTestSession s;
  kvui::RecordingUi ui;
  s.exec("update SETUP set PREFIX = 'A'");
  // A + SI + yymm + 999 gives exactly ten characters, so this number sits on the length limit.
  const QString today = zdoc::DocNumber("yymm999", "A", true, "SI", true, QDate::currentDate(), 1);
  ASSERT_EQ(today.size(), 10);
  {
    TDocDtlRules r(KvContext::Framework());
    r.Prepare(DocHandOver(Tdostatus::doInsert));
    // A new record starts with type kind A and pattern yymm999.
    EXPECT_EQ(r.Master()->AsString("TYPEID"), "A");  // new rows' defaults
    EXPECT_EQ(r.Master()->AsString("SEQMETHOD"), "yymm999");
    r.Master()->SetFieldValue("DOCID", "EDGE");
    r.Master()->SetFieldValue("TYPEID", "T");
    r.Master()->SetFieldValue("PREFIXID", "SO");  // SALE's pair
    // Kind T with prefix SO is already taken by the SALE type, so the save is refused as a
    // duplicate.
    EXPECT_EQ(ErrorOf([&] { r.Save(); }), "Error: Duplicate Record!");
    r.Master()->SetFieldValue("TYPEID", "A");  // the same prefix of the other kind is free
    r.Master()->SetFieldValue("PREFIXID", "SI");
    r.RefreshExample();
    EXPECT_EQ(r.Master()->AsString("EXAMPLE"), today);
    // The example is overwritten with junk on purpose: the stored EXAMPLE must still equal today's
    // number, so the example is built again on save.
    r.Master()->SetFieldValue("EXAMPLE", "stale");
    r.Save();
  }
  EXPECT_EQ(s.scalar("select EXAMPLE from ML_DOC where DOCID = 'EDGE'").toString(), today);
  // The flags USECOPREFIX, USEPREFIX, SYSTEMGENERATE and CHECKPERIOD were never set, yet all are
  // stored as Y with an increment of 1.
  EXPECT_EQ(s.scalar("select USECOPREFIX || USEPREFIX || SYSTEMGENERATE || CHECKPERIOD || DOCINCREMENT "
                     "from ML_DOC where DOCID = 'EDGE'").toString(), "YYYY1");

  // one more prefix character makes the number eleven long
  s.exec("update SETUP set PREFIX = 'AB'");
  {
    TDocDtlRules r(KvContext::Framework());
    r.Prepare(DocHandOver(Tdostatus::doEdit, "EDGE"));
    EXPECT_EQ(r.MasterReadOnlyFields(), (QStringList{"DOCID", "TABLENAME"}));
    r.Master()->SetFieldValue("DESCRIPTION", "changed");
    // With prefix AB the number grows to eleven characters, so the edit is refused. The
    // description change and the old example are not stored.
    EXPECT_EQ(ErrorOf([&] { r.Save(); }), "Error: Doc No. Length too long, Max=10!");
  }
  EXPECT_EQ(s.scalar("select coalesce(DESCRIPTION, '') || '/' || EXAMPLE from ML_DOC where DOCID = 'EDGE'").toString(),
            "/" + today);
}

TEST(DocControlRules, PrefixSortDropsEmptyPairsAndPads) {
  // Pairs empty on both sides are dropped. ("", "no prefix") stays because it has a description.
  // Entries are ordered by prefix, then by description (AA a before AA b), and padded with empty
  // pairs to 30.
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
  // Sorts VODTL's prefixes into BI, BO, JV, TI, TO. After saving, the sixth slot is null and
  // DESCRIPTION holds the first slot's text, which is now BI's.
  r.SortPrefixes();
  r.Save();
  EXPECT_EQ(s.scalar("select PREFIXID || PREFIXID2 || PREFIXID3 || PREFIXID4 || PREFIXID5 || "
                     "coalesce(PREFIXID6, '-') || DESCRIPTION from ML_DOC where DOCID = 'VODTL'").toString(),
            "BIBOJVTITO-Bank In");

  TDocDtlRules ar(KvContext::Framework());
  ar.Prepare(DocHandOver(Tdostatus::doEdit, "ARDTL"));
  // ARDTL's prefix group is disabled, while VODTL's above is enabled.
  EXPECT_FALSE(ar.PrefixGroupEnabled());
}

TEST(DocSequenceSummary, CountingStatement) {
  TDocSeqSummaryRules::DocType d;
  d.docId = "ZSYSLOG";
  d.table = "ML_SYSLOG";
  d.numName = "KEYNO";
  d.dateName = "ISSUEDATE";
  d.seqMethod = "yymm999";
  // A two-character prefix filters on the first two key characters. A one-character prefix also
  // requires a digit as the second character, so "ZA..." keys are not counted as "Z". Month 0, or
  // a pattern without a month, leaves only the year filter, and an empty number name drops the
  // prefix filter.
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
  // The prefix is quoted with its apostrophe doubled: O'K becomes 'O''K'.
  EXPECT_EQ(TDocSeqSummaryRules::SeqSql(2026, "O'K"), "select monthno,num from ml_seq  where yearno=2026 and prefixid='O''K'");

  // names from ML_DOC never reshape the statement
  for (const char* bad : {"ML_SYSLOG where 1=0 --", "", "x;y"}) {
    // Table and date names that are not plain names are refused with a `UserError` before any
    // statement is built, including an empty table name.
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
  // Counters for 2026: Z has 1 in November and 3 in December, and ZA has 1 in December. The stored
  // documents give Z one in November and two in December; Z2512001 is in 2025.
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
  // Each line reads prefix;month;counter;documents;result. November's 1 and 1 give OK, December's
  // 3 against 2 gives Warning, and the totals are 1+3 = 4 and 1+2 = 3.
  EXPECT_EQ(lines, (QStringList{"Z;11;1;1;OK", "Z;12;3;2;Warning"}));
  EXPECT_EQ(sum.totalUsed, 4);
  EXPECT_EQ(sum.totalCount, 3);

  sum = r.Summarize(doc, 2026, "ZA");
  ASSERT_EQ(sum.lines.size(), 1);
  EXPECT_EQ(sum.lines[0].Text(), "ZA;12;1;1;OK");

  // A year with no rows gives no lines, and an unknown document gives an empty `docId`.
  EXPECT_TRUE(r.Summarize(doc, 2024, "Z").lines.isEmpty());
  EXPECT_TRUE(r.Load("NOSUCHDOC").docId.isEmpty());
}

TEST(SequenceControlRules, NewRowGetsAKeyAndOnlyTheNumberChangesLater) {
  KvTestSession s;
  kvui::RecordingUi ui;
  TDtlHandOver h;
  h.PgmID = "ZSEQMAS";
  h.DocID = "ZSEQDTL";
  h.KeyFieldName = "KEYNO";
  {
    TSeqDtlRules r(KvContext::Framework());
    h.Status = Tdostatus::doInsert;
    r.Prepare(h);
    // On insert the key is read-only and is filled in by the rules on save; the stored key is 15
    // characters long.
    EXPECT_EQ(r.MasterReadOnlyFields(), QStringList{"KEYNO"});
    r.Master()->SetFieldValue("TYPEID", "T");
    r.Master()->SetFieldValue("PREFIXID", "SO");
    r.Master()->SetFieldValue("YEARNO", 2026);
    r.Master()->SetFieldValue("MONTHNO", 12);
    r.Master()->SetFieldValue("NUM", 41);
    r.Save();
  }
  const QString key = s.scalar("select KEYNO from ML_SEQ where PREFIXID = 'SO' and YEARNO = 2026").toString();
  EXPECT_EQ(key.size(), 15);
  // the procedure goes on from the number set here
  EXPECT_EQ(zsub::GetNewDocNo("SALE", "SO", QDate(2026, 12, 1)), "SO2612042");
  {
    TSeqDtlRules r(KvContext::Framework());
    h.Status = Tdostatus::doEdit;
    h.KeyValue = key;
    r.Prepare(h);
    // On edit only NUM stays writable. The key is kept and the new number 7 is stored.
    EXPECT_EQ(r.MasterReadOnlyFields(), (QStringList{"KEYNO", "TYPEID", "PREFIXID", "YEARNO", "MONTHNO"}));
    r.Master()->SetFieldValue("NUM", 7);
    r.Save();
  }
  EXPECT_EQ(s.scalar("select KEYNO || ':' || NUM from ML_SEQ where PREFIXID = 'SO' and YEARNO = 2026").toString(),
            key + ":7");
}

TEST(DocControlWindow, SortExampleAndSaveThroughTheHost) {
  KvTestSession s;
  YesUi ui;
  Tfrm_zdtl host;
  TDtlHandOver h = DocHandOver(Tdostatus::doEdit, "VODTL");
  h.Caption = "Document Control - Edit";
  host.Prepare(h);
  auto* w = qobject_cast<Tfrm_zdocdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), TDocDtlRules::Texts().Get("caption", SessionLanguage()));
  EXPECT_EQ(w->edt_docid->text(), "VODTL");
  EXPECT_FALSE(w->edt_docid->isEnabled() && !w->edt_docid->isReadOnly());
  EXPECT_EQ(w->cbo_seqmethod->currentText(), "yymm999");
  EXPECT_TRUE(w->grp_prefix->isEnabled());
  EXPECT_EQ(w->lbl_sort->toolTip(), "Click to sort Document Prefix (Ascending)");

  const int result = ExecuteWith(host, [&] {
    // A mouse release on the sort label sorts the prefix slots; afterwards BI is first and JV is
    // third, with its description.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w->lbl_sort, &click);
    EXPECT_EQ(w->edt_prefix[0]->text(), "BI");
    EXPECT_EQ(w->edt_prefix[2]->text(), "JV");
    EXPECT_EQ(w->edt_description[2]->text(), "Journal Voucher");
    w->cbo_seqmethod->setCurrentText("yy/9999");
    // `setCurrentText` does not emit `activated`, so the signal is sent by hand to run the
    // window's pattern-change handler.
    emit w->cbo_seqmethod->activated(w->cbo_seqmethod->currentIndex());
    w->btn_example->click();
    // The expected example uses an empty company prefix and BI, the first prefix after sorting.
    EXPECT_EQ(w->lbl_example_value->text(), zdoc::DocNumber("yy/9999", "", true, "BI", true, QDate::currentDate(), 1));
    // Ctrl+Enter on a field saves through the host, which returns 1. The stored row carries the
    // sorted first prefix, the new pattern and the example shown.
    CtrlEnter(w->edt_numname);
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("|").toStdString();
  EXPECT_EQ(s.scalar("select PREFIXID || '/' || SEQMETHOD || '/' || EXAMPLE from ML_DOC where DOCID = 'VODTL'")
                .toString(),
            "BI/yy/9999/" + zdoc::DocNumber("yy/9999", "", true, "BI", true, QDate::currentDate(), 1));

  Tfrm_zdtl ar;
  ar.Prepare(DocHandOver(Tdostatus::doEdit, "APDTL"));
  auto* aw = qobject_cast<Tfrm_zdocdtl*>(ar.EntryWindow());
  ASSERT_NE(aw, nullptr);
  // APDTL's prefix group is disabled in the window as well.
  EXPECT_FALSE(aw->grp_prefix->isEnabled());
}

// The increment takes digits only and at least 1: letters never reach it, a
// 0 is refused by the label's caption and the stored value stays.
TEST(DocControlWindow, IncrementIsAWholeNumberOfOneOrMore) {
  KvTestSession s;
  YesUi ui;
  Tfrm_zdtl host;
  host.Prepare(DocHandOver(Tdostatus::doEdit, "VODTL"));
  auto* w = qobject_cast<Tfrm_zdocdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  QString typed;
  const int result = ExecuteWith(host, [&] {
    w->edt_increment->clear();
    Type(w->edt_increment, "x");
    typed = w->edt_increment->text();
    // "x" never reaches the box. "0" does, but saving it is refused with the increment label's
    // caption and the range 1 to 32767, so the stored increment stays 1.
    Type(w->edt_increment, "0");
    host.btn_ok->click();
    host.done(2);
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(typed, "");
  const QString caption = TDocDtlRules::Texts().Get("lbl_increment", SessionLanguage());
  EXPECT_EQ(ui.shown, QStringList{caption + " 必须在 1 到 32767 之间!"});
  EXPECT_EQ(s.scalar("select DOCINCREMENT from ML_DOC where DOCID='VODTL'").toInt(), 1);
}

TEST(DocSequenceSummaryWindow, ChoosingAPrefixListsTheMonths) {
  KvTestSession s;
  YesUi ui;
  // One Z document dated today and a counter of 2 for this month, so the current month's line must
  // report 2 against 1 with a Warning.
  s.exec("insert into ML_SYSLOG (KEYNO, ISSUEDATE) values ('Z" + QDate::currentDate().toString("yyMM") + "001', '" +
         QDate::currentDate().toString(Qt::ISODate) + "')");
  s.exec(QStringLiteral("insert into ML_SEQ (KEYNO, TYPEID, PREFIXID, YEARNO, MONTHNO, NUM) values ('S1', 'A', 'Z', %1, %2, 2)")
             .arg(QDate::currentDate().year())
             .arg(QDate::currentDate().month()));
  {
    QPointer<Tfrm_zdocdtl2> w = new Tfrm_zdocdtl2;
    w->SetupForm();
    // No `ProcessKey`, so `ShowRequested` is "N".
    EXPECT_EQ(w->ShowRequested, "N");  // no document type: nothing happens
    delete w.data();
  }
  QPointer<Tfrm_zdocdtl2> w = new Tfrm_zdocdtl2;
  w->ProcessKey = "ZSYSLOG";
  w->SetupForm();
  EXPECT_EQ(w->ShowRequested, "Y");
  EXPECT_EQ(w->edt_docid->text(), "ZSYSLOG");
  EXPECT_EQ(w->edt_seqmethod->text(), "yymm999");
  EXPECT_EQ(w->cbo_year->currentText(), QString::number(QDate::currentDate().year()));
  EXPECT_EQ(w->cbo_prefix->count(), 30);
  // Choosing the first prefix, Z, fills the result list, the totals and the status text.
  w->cbo_prefix->setCurrentIndex(0);
  ASSERT_EQ(w->lst_result->count(), 1);
  EXPECT_EQ(w->lst_result->item(0)->text(), QStringLiteral("Z;%1;2;1;Warning").arg(QDate::currentDate().month()));
  EXPECT_EQ(w->edt_used->text(), "2");
  EXPECT_EQ(w->edt_count->text(), "1");
  EXPECT_EQ(w->StatusText(0), "Process is completed.");
  // Changing to last year empties the list and resets the used total to 0.
  w->cbo_year->setCurrentText(QString::number(QDate::currentDate().year() - 1));
  EXPECT_EQ(w->lst_result->count(), 0);
  EXPECT_EQ(w->edt_used->text(), "0");
  delete w.data();
}

TEST(SequenceControlWindow, NewRowTypedAndSaved) {
  KvTestSession s;
  YesUi ui;
  TDtlHandOver h;
  h.PgmID = "ZSEQMAS";
  h.DocID = "ZSEQDTL";
  h.KeyFieldName = "KEYNO";
  h.Status = Tdostatus::doInsert;
  Tfrm_zdtl host;
  host.Prepare(h);
  auto* w = qobject_cast<Tfrm_zseqdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  QWidget* focused = nullptr;
  const int result = ExecuteWith(host, [&] {
    // Lets the host's pending activation run, so focus has reached the first entry field before it
    // is read.
    QApplication::processEvents();  // the host's activation step
    focused = QApplication::focusWidget();
    for (auto [edit, text] : {std::pair{w->edt_typeid, "t"}, {w->edt_prefixid, "so"}, {w->edt_yearno, "2026"},
                              {w->edt_monthno, "12"}, {w->edt_num, "5"}}) {
      edit->setText(text);
      // `setText` does not emit `textEdited`, so the signal is sent by hand to run the window's
      // handlers. The stored row shows the lowercase "t" and "so" upper-cased.
      emit edit->textEdited(text);
    }
    CtrlEnter(w->edt_num);
  });
  EXPECT_EQ(focused, w->edt_typeid);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(s.scalar("select TYPEID || PREFIXID || YEARNO || MONTHNO || '/' || NUM from ML_SEQ").toString(), "TSO202612/5");

  h.Status = Tdostatus::doEdit;
  h.KeyValue = s.scalar("select KEYNO from ML_SEQ").toString();
  Tfrm_zdtl edit;
  edit.Prepare(h);
  auto* e = qobject_cast<Tfrm_zseqdtl*>(edit.EntryWindow());
  ASSERT_NE(e, nullptr);
  // On edit the prefix is locked while the number stays editable.
  EXPECT_FALSE(e->edt_prefixid->isEnabled() && !e->edt_prefixid->isReadOnly());
  EXPECT_TRUE(e->edt_num->isEnabled() && !e->edt_num->isReadOnly());
}

// From the menu: both lists open, the document list with the summary on F9.
TEST(DocumentLists, OpenFromTheMenu) {
  KvTestSession s;
  YesUi ui;
  QStringList opened;
  // The hook is called in place of opening each list. It builds a list window on the given
  // component, records the program ID and the F9 button's text, and returns 0. The previous hook
  // is put back afterwards.
  const auto previous = SetOpenListHook([&](Tfrm_zlstcomp* comp) {
    Tfrm_zlst w(comp);
    opened << comp->Pgm->LstFormPgmID + ":" + w.btn_F9->text();
    return 0;
  });
  LaunchProgram("ZDOCMAS");
  LaunchProgram("ZSEQMAS");
  SetOpenListHook(previous);
  EXPECT_EQ(opened.size(), 2);
  // The document list offers the sequence summary on F9; the sequence list is only checked to have
  // opened.
  EXPECT_EQ(opened.value(0), "ZDOCMAS:序号汇总");
  EXPECT_TRUE(opened.value(1).startsWith("ZSEQMAS:")) << opened.value(1).toStdString();
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("|").toStdString();
}
