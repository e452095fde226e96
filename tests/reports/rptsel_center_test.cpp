#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "CommonPgm/kvui.h"
#include "admin/frm_zusrmas1.h"
#include "kvsession.h"
#include "reports/frm_kvpreview.h"
#include "reports/frm_rptsel.h"

TEST(ReportCenter, ReportFileRunMakesAJobTheJobPageListsAndViews) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  QTemporaryDir tmp;
  s.global().setRptOutputPath(tmp.filePath("out"));
  kvui::RecordingUi ui;
  int previews = 0;
  const auto before = Tfrm_kvpreview::SetShowHook([&](const kvreport::KvReportPages& p, const QString&) {
    EXPECT_GT(p.PageCount(), 0);
    ++previews;
    return 0;
  });

  Tfrm_rptsel w;
  EXPECT_EQ(w.ComboOutput->count(), 4);
  EXPECT_EQ(w.ComboOutput->currentIndex(), 0);
  ASSERT_TRUE(w.SelectReport("zusrmas1"));
  ASSERT_NE(qobject_cast<Tfrm_zusrmas1*>(w.Report()), nullptr);
  w.show();
  EXPECT_EQ(w.PageControl->currentWidget(), w.tabReport);
  EXPECT_EQ(w.StatusText(w.LastPanel()), "zusrmas1");

  w.ComboOutput->setCurrentIndex(3);
  w.btn_processClick();
  EXPECT_TRUE(w.StatusText(0).startsWith("Report Finished, Time used = ")) << w.StatusText(0).toStdString();
  const QString path = w.Report()->LastArchivePath();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(s.scalar("select count(*) from ML_RPTJOB where OUTPUTPATH = '" + path + "'").toInt(), 1);

  w.PageControl->setCurrentWidget(w.tabJob);  // the user turns to the jobs: they are read then
  EXPECT_EQ(w.comboOwner->currentText(), "SUPERVISOR");
  EXPECT_EQ(w.ListedJobs(), QStringList{path});
  EXPECT_EQ(w.grid_job->rowCount(), 1);
  for (int f = 1; f <= 8; ++f) EXPECT_TRUE(w.btn_job[f]->isEnabled()) << f;
  // F2 views the job's file.
  w.JobButtonClick(2);
  EXPECT_EQ(previews, 1);
  // Printed jobs only: none yet.
  w.comboJobstatus->setCurrentIndex(2);
  EXPECT_TRUE(w.ListedJobs().isEmpty());
  EXPECT_FALSE(w.btn_job[2]->isEnabled());
  EXPECT_TRUE(w.btn_job[7]->isEnabled());
  EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text.toStdString();
  w.hide();
  Tfrm_kvpreview::SetShowHook(before);
}

TEST(ReportCenter, WithoutAReportWindowOnlyTheJobPageShows) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  kvui::RecordingUi ui;
  // RPTSEL itself, or a report program without a window.
  for (const QString program : {"RPTSEL", "NOSUCHREPORT"}) {
    Tfrm_rptsel w;
    EXPECT_FALSE(w.SelectReport(program));
    w.show();
    EXPECT_EQ(w.PageControl->currentWidget(), w.tabJob);
    EXPECT_FALSE(w.PageControl->isTabVisible(w.PageControl->indexOf(w.tabReport)));
    EXPECT_EQ(w.comboJobdate->itemText(0), "All Date");
    // No jobs: only help, outdated jobs and other reports.
    for (int f = 1; f <= 8; ++f) EXPECT_EQ(w.btn_job[f]->isEnabled(), f == 1 || f == 5 || f == 7) << f;
    w.hide();
  }
  EXPECT_TRUE(ui.messages.empty());
}
