/*
 * Tests the user list report window Tfrm_zusrmas1 against a test session. It covers which users a
 * range and a status pick, the program lines with their granted functions, the range check,
 * report-file archives with their job rows, default parameters, page breaks per user, and bold or
 * plain captions with wrapping of long descriptions. Previews captures the pages of each screen
 * run through the preview show hook. AddUser inserts the users the cases need, and DetailTexts
 * splits the detail-band texts by weight.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_ini.h"
#include "admin/frm_zusrmas1.h"
#include "data/kvsql.h"
#include "kvsession.h"
#include "reports/frm_kvpreview.h"
#include "reports/kvarchive.h"

namespace {

// Catches the preview a screen run opens.
struct Previews {
  // One entry per screen run, in order, so index n is the pages of the n-th screen Produce while
  // this object lives.
  QList<kvreport::KvReportPages> shown;
  Tfrm_kvpreview::ShowHook previous;
  Previews() {
    previous = Tfrm_kvpreview::SetShowHook([this](const kvreport::KvReportPages& p, const QString&) {
      shown << p;
      return 0;
    });
  }
  ~Previews() { Tfrm_kvpreview::SetShowHook(previous); }
  // Joins the texts of every page of one run; QList::value returns an empty run for an index out
  // of range, so this then yields an empty list.
  QStringList AllTexts(int run = 0) const {
    QStringList all;
    for (const QStringList& page : shown.value(run).texts) all << page;
    return all;
  }
};

// The name is always "Name of <id>", with section SALES, level 10 and type '1'; an empty equal
// becomes NULL, so the user has no equivalent user.
void AddUser(KvTestSession& s, const QString& id, const QString& status, const QString& equal = {}) {
  s.exec(QStringLiteral("insert into ML_USR (USERID, NAME, SECTION, LEVELNO, USERTYPENO, STATUS, EQUALUSERID, "
                        "LOADALLRECORDOVERRIDE, AUTODISPLAYOVERRIDE, AUTOCALCULATEOVERRIDE, FAILLOGINCOUNT, "
                        "SUCCESSLOGINCOUNT) values (%1, 'Name of %2', 'SALES', 10, '1', %3, %4, 'N', 'N', 'N', 0, 0)")
             .arg(kvsql::Quote(id), id, kvsql::Quote(status), equal.isEmpty() ? "NULL" : kvsql::Quote(equal)));
}

}  // namespace

TEST(UserList, PrintsTheUsersOfTheRangeAndStatusInThePageFrame) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  // GONE has status X and turns up only under the inactive and all choices; CLERK is active and
  // names ADMIN as its equivalent, which is why ADMIN's ID can appear on CLERK's line.
  AddUser(s, "GONE", "X");
  AddUser(s, "CLERK", "O", "ADMIN");
  kvui::RecordingUi ui;

  // present lists texts that must appear somewhere in the run and absent lists texts that must
  // not; the status index chooses active (0), inactive (1) or all (2).
  struct Case {
    QString from, to;
    int status;
    QStringList present, absent;
  } cases[] = {
      // Users are told apart by their names (their IDs appear as equivalents too).
      // An empty range covers everyone; ALL marks the inactive user.
      {"", "", 2, {"Supervisor", "Administrator", "Name of CLERK", "Name of GONE", "*"}, {}},
      {"", "", 0, {"Supervisor", "Administrator", "Name of CLERK"}, {"Name of GONE", "*"}},
      {"", "", 1, {"Name of GONE", "*"}, {"Supervisor", "Name of CLERK"}},
      // An empty "to" is the "from" user alone.
      {"CLERK", "", 2, {"Name of CLERK"}, {"Supervisor", "Administrator", "Name of GONE"}},
      {"B", "H", 2, {"Name of CLERK", "Name of GONE"}, {"Supervisor", "Administrator"}},
  };
  // A new window and a new Previews per case, so shown holds only this case's run.
  for (const Case& c : cases) {
    Previews previews;
    Tfrm_zusrmas1 w;
    w.edt_userfrom->setText(c.from);
    w.edt_userto->setText(c.to);
    w.cmb_status->setCurrentIndex(c.status);
    w.SelectOutput(0);
    // Screen output is chosen explicitly; Produce returns false when the check or the run fails.
    ASSERT_TRUE(w.Produce()) << c.from.toStdString();
    ASSERT_EQ(previews.shown.size(), 1);
    const kvreport::KvReportPages& pages = previews.shown[0];
    const QStringList first = pages.texts.value(0);
    const QStringList all = previews.AllTexts();
    for (const QString& p : c.present) EXPECT_TRUE(all.contains(p)) << c.from.toStdString() << " " << p.toStdString();
    for (const QString& a : c.absent) EXPECT_FALSE(all.contains(a)) << c.from.toStdString() << " " << a.toStdString();
    EXPECT_TRUE(first.contains("USER LIST"));
    // The total follows the run's own page count: with 2 pages, page one must show "Page 1 of 2".
    EXPECT_TRUE(first.contains(QStringLiteral("Page 1 of %1").arg(pages.PageCount())));
    EXPECT_TRUE(first.contains("Report ID: ZUSRMAS1"));
    EXPECT_TRUE(first.contains("User ID: SUPERVISOR"));
    EXPECT_TRUE(pages.texts.last().contains("*** End of Report ***"));
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST(UserList, ProgramLinesShowTheGrantsAndOnlyWhenAsked) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  AddUser(s, "CLERK", "O", "ADMIN");
  Previews previews;
  Tfrm_zusrmas1 w;
  w.edt_userfrom->setText("ADMIN");
  // The default screen output and security setting apply, so ADMIN's program lines are printed.
  ASSERT_TRUE(w.Produce());
  const QStringList texts = previews.AllTexts(0);  // ADMIN's programs run over pages
  EXPECT_TRUE(texts.contains("ZUSRMAS1"));
  EXPECT_TRUE(texts.contains("1.帮助"));
  EXPECT_TRUE(texts.contains("8.打印"));
  // A caption is the function number, a dot and its name, so "2." shows a function whose name is
  // empty.
  EXPECT_TRUE(texts.contains("2."));

  // With the box cleared, the user line remains but none of the program lines do; this second run
  // is shown at index 1.
  w.chk_security->setChecked(false);
  ASSERT_TRUE(w.Produce());
  const QStringList bare = previews.AllTexts(1);
  EXPECT_TRUE(bare.contains("ADMIN"));
  EXPECT_FALSE(bare.contains("ZUSRMAS1"));
  EXPECT_FALSE(bare.contains("1.帮助"));

  // CLERK holds no grant of his own: ADMIN's apply, and the line says so.
  w.edt_userfrom->setText("CLERK");
  w.chk_security->setChecked(true);
  ASSERT_TRUE(w.Produce());
  EXPECT_TRUE(previews.AllTexts(2).join('|').contains("(Secured by: ADMIN)"))
      << previews.AllTexts(2).join('|').toStdString();
}

TEST(UserList, RangeInTheWrongOrderStopsBeforeTheRun) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  kvui::RecordingUi ui;
  Previews previews;
  Tfrm_zusrmas1 w;
  w.edt_userfrom->setText("Z");
  w.edt_userto->setText("A");
  // "Z" to "A" is refused by the check before any pages are made, with one message and no preview.
  EXPECT_FALSE(w.Produce());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Input Range Error!");
  EXPECT_TRUE(previews.shown.isEmpty());
}

TEST(UserList, ReportFileRunsWriteAnArchiveAndItsJobRowEachTime) {
  KvTestSession s;
  QTemporaryDir tmp;
  s.global().setRptOutputPath(tmp.filePath("out"));
  kvui::RecordingUi ui;
  Tfrm_zusrmas1 w;
  QStringList paths;
  // The same window runs twice; each run must write its own archive, readable back with the page
  // count of the window's last pages.
  for (int run = 0; run < 2; ++run) {
    w.SelectOutput(3);
    ASSERT_TRUE(w.Produce());
    paths << w.LastArchivePath();
    kvreport::KvReportPages pages;
    QString error;
    ASSERT_TRUE(kvreport::ReadArchive(paths.last(), &pages, &error)) << error.toStdString();
    EXPECT_EQ(pages.PageCount(), w.LastPages().PageCount());
  }
  // Two runs give two distinct archive paths and two job rows, none replaced.
  EXPECT_NE(paths[0], paths[1]);
  const auto rows = s.rows("select OUTPUTPATH, REPORTID, DESCRIPTION, TOTALPAGE, PRINTFLAG, OWNER, KEEPING "
                           "from ML_RPTJOB order by OUTPUTPATH");
  ASSERT_EQ(rows.size(), 2);
  for (const QVariantList& r : rows) {
    EXPECT_TRUE(paths.contains(r[0].toString()));
    EXPECT_EQ(r[1].toString(), "ZUSRMAS1");
    EXPECT_EQ(r[2].toString(), w.DesignCaption());
    EXPECT_EQ(r[3].toInt(), w.LastPages().PageCount());
    EXPECT_EQ(r[4].toString(), "N");
    EXPECT_EQ(r[5].toString(), "SUPERVISOR");
    EXPECT_EQ(r[6].toString(), "N");
  }
  // ElapsedTime is read after the runs and must not be negative.
  EXPECT_GE(w.ElapsedTime(), 0);
}

TEST(UserList, DefaultParametersComeFromTheWindowThenDefaultIni) {
  KvTestSession s;
  QTemporaryDir tmp;
  s.global().setRptTempPath(tmp.path());
  const QString ini = QDir(tmp.path()).filePath("default.ini");
  Tfrm_zusrmas1 w;
  // Typed values are replaced by the window's defaults.
  w.edt_userfrom->setText("X");
  w.chk_security->setChecked(false);
  w.LoadDefaultParameters();
  EXPECT_EQ(w.edt_userfrom->text(), "");
  EXPECT_TRUE(w.chk_security->isChecked());
  EXPECT_EQ(w.cmb_status->currentIndex(), 0);

  // The ini value "admin" shows in the field as "ADMIN", while Parameters keeps "admin" as
  // written.
  ASSERT_TRUE(zsub::WriteIniValue(ini, "ZUSRMAS1", "edt_userfrom", "admin"));
  ASSERT_TRUE(zsub::WriteIniValue(ini, "ZUSRMAS1", "cmb_status", "2"));
  // "UNSELECT" clears the check box.
  ASSERT_TRUE(zsub::WriteIniValue(ini, "ZUSRMAS1", "chk_security", "UNSELECT"));
  // A value with "/" that is no date is skipped.
  ASSERT_TRUE(zsub::WriteIniValue(ini, "ZUSRMAS1", "edt_userto", "A/B"));
  // Only the ZUSRMAS1 section is read, so ZZZ under OTHER never reaches edt_userto.
  ASSERT_TRUE(zsub::WriteIniValue(ini, "OTHER", "edt_userto", "ZZZ"));
  w.LoadDefaultParameters();
  // chk_pagebreak has no ini value and keeps the window default, which is checked.
  EXPECT_EQ(w.edt_userfrom->text(), "ADMIN");
  EXPECT_EQ(w.edt_userto->text(), "");
  EXPECT_EQ(w.cmb_status->currentIndex(), 2);
  EXPECT_FALSE(w.chk_security->isChecked());
  EXPECT_TRUE(w.chk_pagebreak->isChecked());
  // Positions follow the tab order, one past it.
  EXPECT_EQ(w.Parameters().value(2).toString(), "admin");
  // The status combo sits at position 4 and holds the index 2 read from the ini file.
  EXPECT_EQ(w.Parameters().value(4).toInt(), 2);
}

namespace {
// Detail texts of a run: printed bold, printed plain.
std::pair<QStringList, QStringList> DetailTexts(const kvreport::KvReportPages& p) {
  // Only Detail-band items count, so the header and footer texts of the frame are left out.
  QStringList bold, plain;
  for (const auto& page : p.items)
    for (const kvreport::KvPageItem& it : page)
      if (it.band == kvreport::KvBandKind::Detail) (it.bold ? bold : plain) << it.text;
  return {bold, plain};
}
}  // namespace

// Security lines are off, so each user takes one detail group: with the page break, ADMIN fills
// page 1 and CLERK page 2; without it, both fit on one page.
TEST(UserList, PageBreakByUserGivesEachUserHisPages) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  AddUser(s, "CLERK", "O");
  Previews previews;
  Tfrm_zusrmas1 w;
  w.edt_userfrom->setText("ADMIN");
  w.edt_userto->setText("CLERK");
  w.chk_security->setChecked(false);
  for (bool pageBreak : {true, false}) {
    w.chk_pagebreak->setChecked(pageBreak);
    ASSERT_TRUE(w.Produce());
    const kvreport::KvReportPages& p = previews.shown.last();
    ASSERT_EQ(p.PageCount(), pageBreak ? 2 : 1);
    EXPECT_TRUE(p.texts[0].contains("Administrator"));
    EXPECT_EQ(p.texts.last().contains("Name of CLERK"), true);
    EXPECT_EQ(p.texts[0].contains("Name of CLERK"), !pageBreak);
    EXPECT_TRUE(p.texts.last().contains(QStringLiteral("Page %1 of %1").arg(p.PageCount())));
  }
}

TEST(UserList, GrantedCaptionsPrintBoldAndLongDescriptionsWrap) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  AddUser(s, "CLERK", "O");
  // CLERK's own grant for ZUSRMAS1 sets functions 1, 3 and 8 to Y and function 2 to N, so some
  // captions are granted and some are not.
  s.exec("insert into ML_SECU (USERID, PROGRAMID, FUNCTION1, FUNCTION2, FUNCTION3, FUNCTION8) "
         "values ('CLERK', 'ZUSRMAS1', 'Y', 'N', 'Y', 'Y')");
  // Wider than the line in any page setup.
  const QString description = QStringLiteral("很长的程序说明").repeated(15);
  // The description is the Chinese text repeated 15 times, stored in DESCRIPTION_C.
  s.exec(QStringLiteral("update ML_PGM set DESCRIPTION_C = %1 where PROGRAMID = 'ZUSRMAS1'")
             .arg(kvsql::Quote(description)));
  // What the procedure grants: the captions expected bold.
  QStringList granted, all;
  // The procedure returns a flag string and a comma list; caption i is "i+1.name" and counts as
  // granted when flag i is Y, e.g. flags "YNY" with list "a,b,c" give "1.a" and "3.c" granted and
  // "2.b" plain.
  for (const QVariantList& row : s.rows("select OFUNCTIONAUTH, OFUNCTIONLIST from sp_zusrmas1('CLERK', 'CLERK')")) {
    const QString auth = row[0].toString();
    const QStringList list = row[1].toString().split(',');
    for (int i = 0; i < 12; ++i) {
      const QString caption = QStringLiteral("%1.%2").arg(i + 1).arg(list.value(i));
      all << caption;
      if (auth.mid(i, 1) == "Y") granted << caption;
    }
  }
  // There must be at least one granted caption and at least one that is not, so both the bold and
  // the plain side are tested.
  ASSERT_FALSE(granted.isEmpty());
  ASSERT_LT(granted.size(), all.size());

  Previews previews;
  Tfrm_zusrmas1 w;
  w.edt_userfrom->setText("CLERK");
  ASSERT_TRUE(w.Produce());
  const kvreport::KvReportPages& p = previews.shown.value(0);
  auto [bold, plain] = DetailTexts(p);
  bold.sort();
  granted.sort();
  EXPECT_EQ(bold, granted);
  // Every caption that is not granted must appear in plain text.
  for (const QString& c : all)
    if (!granted.contains(c)) EXPECT_TRUE(plain.contains(c)) << c.toStdString();

  // The description takes two lines; the captions below move down.
  const kvreport::KvPageItem* text = nullptr;
  // Matched by prefix, so an item holding the description followed by more text still counts.
  for (const kvreport::KvPageItem& it : p.items.value(0))
    if (it.text.startsWith(description)) text = &it;
  ASSERT_TRUE(text);
  EXPECT_GT(text->rectPt.height(), 7 * kvreport::kPointsPerMm);
  // Items of the same band instance that contain a dot are the captions; each must start at or
  // below the description's bottom, with 1e-6 allowed for floating-point rounding.
  for (const kvreport::KvPageItem& it : p.items.value(0))
    if (it.bandSeq == text->bandSeq && it.text.contains('.'))
      EXPECT_GE(it.rectPt.top(), text->rectPt.bottom() - 1e-6) << it.text.toStdString();
}
