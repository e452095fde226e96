/*
 * Exercises a report window of the Tfrm_zreport1 family through TestReport, a subclass that notes
 * each handler call and feeds one detail row. The tests run it from Tfrm_rptsel into an archived
 * report file with its ML_RPTJOB row. They check that Generate calls the temp-table handlers, then
 * InitReport, and only after CheckData passes. They check that a document-update SQL runs only
 * when a printer run succeeds, and that letter unit ids load the letterhead. Previews replaces the
 * preview show hook for its own lifetime, so screen runs collect their pages instead of opening a
 * window.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ini.h"
#include "forms/zregistry.h"
#include "kvsession.h"
#include "reports/frm_kvpreview.h"
#include "reports/frm_rptsel.h"
#include "reports/kvreportout.h"
#include "reports/zreport.h"

namespace {

// A framed window of the second family: one input, one detail line per row
// of its "temporary table", every event noted.
class TestReport : public Tfrm_zreport1 {
 public:
  // The unit defaults to KVTESTRPT, which is the default.ini section read by the first test and
  // the report ID shown in the page frame and the job row.
  explicit TestReport(QWidget* parent = nullptr, const QString& unit = "KVTESTRPT") : Tfrm_zreport1(parent, unit) {
    SetDesignCaption("Test Report");
    edt_name = new QLineEdit(PanelInputArea);
    edt_name->setObjectName("edt_name");
    // Each handler captures this and appends its name to events, so the tests can compare the
    // exact call order against an expected list.
    qvreport.CrtTempTable = [this] { events << "CrtTempTable"; };
    qvreport.WriteTempTableTestData = [this] {
      events << "TestData";
      rows = {{"TEST ROW"}};
    };
    qvreport.WriteTempTableLiveData = [this] {
      events << "LiveData";
      // The live row joins ReportKey and the typed name: ReportKey "K1" with name "FROMINI" gives
      // "LIVE K1 FROMINI", the text the first test looks for on page one.
      rows = {{"LIVE " + ReportKey + " " + edt_name->text()}};
    };
  }

  QLineEdit* edt_name = nullptr;
  QStringList events;
  // Filled by whichever data handler ran and read by InitReport, so a data handler must run before
  // InitReport; the second test shows Generate keeps that order.
  QVector<QVariantList> rows;
  QString printerPdf;  // set: the "printer" is this PDF file

  // The base InitReport runs first; then rows become the source under the single column LINE, and
  // a detail band of height 6 prints that column in a 100 by 5 field.
  void InitReport() override {
    events << "InitReport";
    Tfrm_zreport1::InitReport();
    pplist.SetRows({{"LINE"}}, rows);
    pplist.AddBand(kvreport::KvBandKind::Detail, 6).elements << kvreport::Field(QRectF(0, 0, 100, 5), "LINE");
  }
  // Throwing UserError with the field name is how the check refuses a run; Produce then returns
  // false, shows the text once and raises no handler event.
  void CheckData() override {
    if (edt_name->text() == "bad") throw zsub::UserError("Name is bad", "edt_name");
  }
  // Position 1 of the parameter list is the one SetScreenParm copies into edt_name; position 0
  // stays empty.
  void SetDefaultScreenParm(QVariantList& parm) override { parm = {QVariant(), "DEFAULT"}; }
  void SetScreenParm(const QVariantList& parm) override { edt_name->setText(parm.value(1).toString()); }

 protected:
  // With printerPdf set, the pages go to that PDF file through PrintPages, so a printer run can
  // succeed even though the printer name set in the third test does not exist; otherwise the base
  // class handles it.
  bool PrintToPrinter(const kvreport::KvReportPages& pages, bool withDialog, QString* error) override {
    if (printerPdf.isEmpty()) return Tfrm_zreport1::PrintToPrinter(pages, withDialog, error);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printerPdf);
    return kvreport::PrintPages(printer, pages, error);
  }
};

struct Previews {
  QList<kvreport::KvReportPages> shown;
  Tfrm_kvpreview::ShowHook previous;
  Previews() {
    // The hook records the pages and returns 0 without showing anything; the destructor puts the
    // previous hook back so later code sees it unchanged.
    previous = Tfrm_kvpreview::SetShowHook([this](const kvreport::KvReportPages& p, const QString&) {
      shown << p;
      return 0;
    });
  }
  ~Previews() { Tfrm_kvpreview::SetShowHook(previous); }
};

}  // namespace

TEST(ReportWindow2, CenterRunsItToAReportFileInThePageFrame) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  QTemporaryDir tmp;
  s.global().setRptOutputPath(tmp.filePath("out"));
  s.global().setRptTempPath(tmp.path());
  kvui::RecordingUi ui;
  kvforms::RegisterWindowClass<TestReport>("Tfrm_KVTESTRPT");

  // SelectReport is given the lower-case id and still finds the class registered as
  // Tfrm_KVTESTRPT.
  Tfrm_rptsel w;
  // The window's own default first...
  ASSERT_TRUE(w.SelectReport("kvtestrpt", nullptr, "K1"));
  auto* report = qobject_cast<Tfrm_zreport1*>(w.Report());
  ASSERT_NE(report, nullptr);
  auto* test = static_cast<TestReport*>(report);
  EXPECT_EQ(test->edt_name->text(), "DEFAULT");
  EXPECT_EQ(report->ReportKey, "K1");
  // ...then default.ini over it.
  ASSERT_TRUE(zsub::WriteIniValue(QDir(tmp.path()).filePath("default.ini"), "KVTESTRPT", "edt_name", "FROMINI"));
  ASSERT_TRUE(w.SelectReport("kvtestrpt", nullptr, "K1"));
  // The window pointer is fetched again after the second selection instead of reusing the earlier
  // one.
  test = static_cast<TestReport*>(w.Report());
  EXPECT_EQ(test->edt_name->text(), "FROMINI");

  // Index 3 of the output combo is the report-file output, the same choice as SelectOutput(3)
  // elsewhere.
  w.ComboOutput->setCurrentIndex(3);
  w.btn_processClick();
  EXPECT_TRUE(w.StatusText(0).startsWith("Report Finished, Time used = ")) << w.StatusText(0).toStdString();
  const QString path = test->LastArchivePath();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(QFile::exists(path));
  // Exactly one job row belongs to this archive: one page, with both PRINTFLAG and KEEPING set to
  // N.
  const auto rows = s.rows("select REPORTID, DESCRIPTION, TOTALPAGE, PRINTFLAG, KEEPING from ML_RPTJOB "
                           "where OUTPUTPATH = '" + path + "'");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0].toString(), "KVTESTRPT");
  EXPECT_EQ(rows[0][1].toString(), "Test Report");
  EXPECT_EQ(rows[0][2].toInt(), 1);
  EXPECT_EQ(rows[0][3].toString(), "N");
  EXPECT_EQ(rows[0][4].toString(), "N");

  const QStringList texts = test->LastPages().texts.value(0);
  for (const QString t : {"Test Report", "LIVE K1 FROMINI", "User ID: SUPERVISOR", "Page 1 of 1",
                          "Report ID: KVTESTRPT", "Print Time:", "*** End of Report ***"})
    EXPECT_TRUE(texts.contains(t)) << t.toStdString() << " in " << texts.join('|').toStdString();
  // The frame's texts sit in their bands.
  bool titleInHeader = false, endInSummary = false;
  // Each page item carries its band, so the title must sit in PageHeader and the end line in
  // Summary.
  for (const kvreport::KvPageItem& item : test->LastPages().items.value(0)) {
    if (item.text == "Test Report") titleInHeader = item.band == kvreport::KvBandKind::PageHeader;
    if (item.text == "*** End of Report ***") endInSummary = item.band == kvreport::KvBandKind::Summary;
  }
  EXPECT_TRUE(titleInHeader);
  EXPECT_TRUE(endInSummary);
  // The streamed text is evaluated only when the expectation fails, that is when messages is not
  // empty, so index 0 exists then.
  EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text.toStdString();
  // Removes the class from the process-wide registry so it does not stay registered for later
  // tests.
  kvforms::TWindowRegistry::Instance().Unregister("Tfrm_KVTESTRPT");
}

TEST(ReportWindow2, GenerateRaisesItsEventsInOrderAfterTheCheck) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  kvui::RecordingUi ui;
  // Live mode calls LiveData and test mode calls TestData; both sit between CrtTempTable and
  // InitReport, and the row text shows which data handler filled rows.
  struct Case {
    bool testMode;
    QStringList events;
    QString row;
  } cases[] = {
      {false, {"CrtTempTable", "LiveData", "InitReport"}, "LIVE K2 ann"},
      {true, {"CrtTempTable", "TestData", "InitReport"}, "TEST ROW"},
  };
  for (const Case& c : cases) {
    Previews previews;
    TestReport w;
    // A new window starts in live mode with no document-update SQL.
    EXPECT_FALSE(w.qvreport.TestMode);
    EXPECT_TRUE(w.qvreport.UpdateDocTableSQL.isEmpty());
    w.qvreport.TestMode = c.testMode;
    w.ReportKey = "K2";
    w.edt_name->setText("ann");
    // Output 0 is the screen, so the finished run lands in the Previews hook.
    w.SelectOutput(0);
    ASSERT_TRUE(w.Produce());
    EXPECT_EQ(w.events, c.events);
    ASSERT_EQ(previews.shown.size(), 1);
    EXPECT_TRUE(previews.shown[0].texts.value(0).contains(c.row)) << c.row.toStdString();
    EXPECT_TRUE(w.EndTime.isValid());
  }

  // A refusal of the check stops the run before any event.
  Previews previews;
  // The name "bad" makes CheckData throw.
  TestReport w;
  w.edt_name->setText("bad");
  EXPECT_FALSE(w.Produce());
  EXPECT_TRUE(w.events.isEmpty());
  EXPECT_TRUE(previews.shown.isEmpty());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Name is bad");

  // Missing handlers are skipped; the report runs last.
  QStringList order;
  // Only InitReport and RunReport are set here; the other handlers are unset and Generate skips
  // them.
  TQVReport bare;
  bare.InitReport = [&] { order << "InitReport"; };
  bare.RunReport = [&] { order << "Run"; };
  bare.Generate();
  EXPECT_EQ(order, (QStringList{"InitReport", "Run"}));
}

// Each case resets PRINTED to N and checks it afterwards: only a printer run that returned success
// sets it to Y; a failed printer, the screen and a report file leave it at N.
TEST(ReportWindow2, DocumentUpdateRunsOnlyAfterAPrinterTookThePages) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  QTemporaryDir tmp;
  s.global().setRptOutputPath(tmp.filePath("out"));
  s.exec("create table KVT_DOC (KEYNO varchar(10) not null primary key, PRINTED varchar(1))");
  s.exec("insert into KVT_DOC values ('D1', 'N')");
  struct Case {
    int output;
    bool printerWorks;
    bool produced;
    QString printed;
  } cases[] = {
      {1, true, true, "Y"},    // printer without selection
      {1, false, false, "N"},  // no such printer: message, no update
      {0, true, true, "N"},    // screen
      {3, true, true, "N"},    // report file
  };
  for (const Case& c : cases) {
    s.exec("update KVT_DOC set PRINTED = 'N'");
    kvui::RecordingUi ui;
    Previews previews;
    TestReport w;
    w.qvreport.UpdateDocTableSQL = "update KVT_DOC set PRINTED = 'Y' where KEYNO = 'D1'";
    w.SelectOutput(c.output);
    // The printer name does not exist; only when printerPdf is set does the override avoid that
    // printer.
    w.SetPrinterName("KvNoSuchPrinter");
    if (c.printerWorks) w.printerPdf = tmp.filePath("printed.pdf");
    EXPECT_EQ(w.Produce(), c.produced) << c.output;
    EXPECT_EQ(s.scalar("select PRINTED from KVT_DOC").toString(), c.printed) << c.output << c.printerWorks;
    // A failed run shows exactly one message; a successful run shows none.
    EXPECT_EQ(ui.messages.size(), c.produced ? 0u : 1u) << c.output;
  }
}

// Both letter unit ids, including the lower-case "let_sp", load the letterhead when the window is
// created, while ZUSRMAS1 leaves it unloaded and empty; the user name and company name come from
// the session's own data.
TEST(ReportWindow2, LetterProgramsReadTheLetterheadAtCreation) {
  KvTestSession s;
  // The floor row is linked to SUPERVISOR through the FLOOR value 12F, which is where floorTel and
  // floorFax come from.
  s.exec("insert into FLOORINFO (ISEQ, FLOOR, TEL, FAX) values (1, '12F', '2345 6789', '2345 0000')");
  s.exec("update ML_USR set FLOOR = '12F' where USERID = 'SUPERVISOR'");
  s.exec("update ML_RCO set ADDRESS1 = '1 Main Road', EMAIL = 'office@example.com'");
  kvui::RecordingUi ui;
  for (const char* id : {"LETTER_MI", "let_sp"}) {
    TestReport w(nullptr, id);
    EXPECT_TRUE(w.Letterhead.loaded) << id;
    EXPECT_EQ(w.Letterhead.userName, "Supervisor") << id;
    EXPECT_EQ(w.Letterhead.floorTel, "2345 6789") << id;
    EXPECT_EQ(w.Letterhead.floorFax, "2345 0000") << id;
    EXPECT_EQ(w.Letterhead.companyName, "My Company") << id;
    EXPECT_EQ(w.Letterhead.address1, "1 Main Road") << id;
    EXPECT_EQ(w.Letterhead.email, "office@example.com") << id;
  }
  TestReport other(nullptr, "ZUSRMAS1");
  EXPECT_FALSE(other.Letterhead.loaded);
  EXPECT_TRUE(other.Letterhead.companyName.isEmpty());
  EXPECT_TRUE(ui.messages.empty());
}
