#pragma once
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <functional>

#include "forms/zform.h"
#include "reports/rptsel_rules.h"
#include "reports/zrpt.h"

class QComboBox;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
namespace kvreport {
struct KvReportPages;
}

// "Report Management Center": displays a report window, runs it to the
// chosen output, and lists the report files made ("Output Job") with the
// job buttons F1..F8.
class Tfrm_rptsel : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_rptsel(QWidget* parent = nullptr);
  ~Tfrm_rptsel() override;

  // Displays the report window of `programId` with the key of the document
  // to print; `parameters` (when given) instead of the saved defaults.
  // False when the program has no report window (the job page shows then).
  bool SelectReport(const QString& programId, const QVariantList* parameters = nullptr,
                    const QString& key = QString());
  TKvReportForm* Report() const { return report_; }

  QTabWidget* PageControl = nullptr;
  QWidget* tabReport = nullptr;
  QWidget* tabJob = nullptr;
  QComboBox* ComboOutput = nullptr;
  QPushButton* btn_process = nullptr;
  QComboBox* comboOwner = nullptr;
  QComboBox* comboJobdate = nullptr;
  QComboBox* comboJobstatus = nullptr;
  QTableWidget* grid_job = nullptr;
  QToolButton* btn_job[9] = {};  // 1..8
  // The job grid's navigator.
  QToolButton *nav_first = nullptr, *nav_prior = nullptr, *nav_next = nullptr, *nav_last = nullptr;

  QString PrinterName;  // the system's default printer

  // Runs the displayed report to the output chosen.
  void btn_processClick();
  // Fills the filters and lists the jobs.
  void LoadJobPage();
  void ReloadJobs();
  // The path of the job at the grid's current row (empty when none).
  QString CurrentJob() const;
  QStringList ListedJobs() const { return paths_; }
  // F1..F8.
  void JobButtonClick(int fkey);
  void ViewArchive(const QString& path);
  // Refills the job dates (as when the box drops down): today when listed,
  // else "All Date"; the jobs are read again when the day changes.
  void FillJobDates();
  // Moves the job grid to a row (clamped to the rows).
  void GoToJob(int row);

  // Tests answer the archive to view (F7) instead of the file dialog.
  using PathChooser = std::function<QString()>;
  static PathChooser SetOpenPathChooser(PathChooser chooser);
  // Tests replace printing on a printer; the function gets what
  // kvreport::Print would and answers as it does.
  using PrintHook = std::function<bool(const kvreport::KvReportPages& pages, const QString& printerName,
                                       bool withDialog, QString* error)>;
  static PrintHook SetPrintHook(PrintHook hook);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  QString T(const char* key) const;
  void showJobPageOnly();
  void refreshButtons();
  void refreshNavigator();
  void printJobs();
  bool printFile(const QString& path, bool withDialog);

  TRptSelRules rules_;
  QPointer<TKvReportForm> report_;
  QVBoxLayout* reportHost_ = nullptr;
  QList<QDate> dates_;
  QStringList paths_;
  QStringList printFlags_;
  bool loading_ = false;
};

// A list's print action: the center for `programId` with the document's
// `key` and output 0 (screen), 1 (printer without selection) or 3 (report
// file); `direct` runs it at once, otherwise the center is shown. Returns
// false when the program has no report window (the center was shown on its
// job page then, unless `direct`).
bool RunReport(const QString& programId, const QString& key, int output, bool direct, QWidget* parent = nullptr);
