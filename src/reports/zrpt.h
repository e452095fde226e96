#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <memory>

#include "forms/zform.h"
#include "reports/kvreport.h"

class QLabel;
class QFrame;
class TdbOClientDataset;

// Base of the report windows the Report Management Center displays: an input
// area for the report's parameters, the report's name, and a run that sends
// the layout `pplist` to the screen, a printer or a report file.
//
// A descendant puts its parameter controls (each with an object name, the
// key in default.ini) into PanelInputArea and overrides the hooks; Produce
// calls them in this order: check_data, SetupTable, select_data (which opens
// ds_master on Build_sql by default), init_report, init_printer.
class Tfrm_zrpt : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_zrpt(QWidget* parent = nullptr, const QString& unitName = QString());
  ~Tfrm_zrpt() override;

  static const KvTextTable& Texts();

  QFrame* PanelInputArea = nullptr;
  QFrame* PanelRptName = nullptr;
  QLabel* lbl_rptname = nullptr;  // "Report Name"
  QLabel* lbl_rptcaption = nullptr;
  QLabel* ani_process = nullptr;  // shown while a run is on

  kvreport::KvReport pplist;
  std::unique_ptr<TdbOClientDataset> ds_master;

  // The registered name without "Tfrm_", in upper case.
  QString ProgramID() const { return UnitName().toUpper(); }
  // The key of the document to print, handed over by the center.
  QString ReportKey;

  // Output index: 0 screen, 1 printer without dialog, 2 with dialog, 3 report file.
  void SelectOutput(int output) { output_ = output; }
  int Output() const { return output_; }
  void SetPrinterName(const QString& name) { printerName_ = name; }
  QString PrinterName() const { return printerName_; }
  // The name of the print job (set by init_printer).
  QString PrintJobName;

  // The parameter array: position tab order + 1 of each parameter control
  // (position 0 stays empty).
  QVariantList Parameters() const { return parm_; }
  // The window's own defaults, then default.ini in the report temporary
  // folder ([program ID], key = control name, date macros against `today`).
  void LoadDefaultParameters(const QDate& today = QDate::currentDate());
  // Hands the array to ApplyParm; its errors are ignored.
  void ApplyParameters(const QVariantList& parm);
  // The visible parameter controls of the input area in tab order.
  QList<QWidget*> ParameterControls() const;

  // Runs the report to the selected output. False when a hook refused
  // (its message shown), the run failed (message shown) or was cancelled.
  bool Produce();
  QDateTime StartTime, EndTime;
  qint64 ElapsedTime() const;  // milliseconds of the last run

  // What the last run produced: its pages, and for a report file the path.
  const kvreport::KvReportPages& LastPages() const { return pages_; }
  QString LastArchivePath() const { return archivePath_; }

  // ---- Hooks ---------------------------------------------------------------------
  virtual void SetupTable() {}
  // Validation; throws zsub::UserError (with the field to focus) to stop.
  virtual void check_data() {}
  virtual void select_data();
  virtual QString Build_sql() { return QString(); }
  // Sets up `pplist` (a fresh layout each run).
  virtual void init_report() {}
  virtual void init_printer() {}
  virtual void FillDefaultParm(QVariantList& parm) { (void)parm; }
  virtual void ApplyParm(const QVariantList& parm) { (void)parm; }

 protected:
  // After init_report: the last bands of the layout.
  virtual void CompleteLayout() {}
  QString T(const char* key) const;

 private:
  void produce();
  void sendPages();

  int output_ = 0;
  QString printerName_;
  QVariantList parm_;
  kvreport::KvReportPages pages_;
  QString archivePath_;
};

// A report window with the standard page frame: company name (when the
// session prints it) and title on top; user, page n of m, report ID and
// print time at the foot; "*** End of Report ***" after the last row.
class Tfrm_zrpt1 : public Tfrm_zrpt {
  Q_OBJECT
 public:
  explicit Tfrm_zrpt1(QWidget* parent = nullptr, const QString& unitName = QString());

  // The title printed on every page; empty: the designed caption.
  QString pplbl_title;
  // The company line (the session's company name when RptPrtCoName is set).
  QString CompanyText() const;
  QString TitleText() const;

  // Adds the frame's header and footer; a descendant calls it first.
  void init_report() override;
  void init_printer() override;

  // Usable width of the page in millimetres.
  double PageWidthMm() const;

 protected:
  void CompleteLayout() override;
};
