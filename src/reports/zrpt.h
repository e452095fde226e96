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
// the layout `pplist` to the screen, a printer or a report file. The two
// families (Tfrm_zrpt, Tfrm_zreport) differ only in their hooks; the center
// drives both through this class.
//
// A descendant puts its parameter controls (each with an object name, the
// key in default.ini) into PanelInputArea.
class TKvReportForm : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit TKvReportForm(QWidget* parent = nullptr, const QString& unitName = QString());
  ~TKvReportForm() override;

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
  // The name of the print job (empty: the designed caption).
  QString PrintJobName;

  // The parameter array: position tab order + 1 of each parameter control
  // (position 0 stays empty).
  QVariantList Parameters() const { return parm_; }
  // The family's defaults hook, then default.ini in the report temporary
  // folder ([program ID], key = control name, date macros against `today`).
  void LoadDefaultParameters(const QDate& today = QDate::currentDate());
  // Hands the array to the family's apply hook; its errors are ignored.
  void ApplyParameters(const QVariantList& parm);
  // The visible parameter controls of the input area in tab order.
  QList<QWidget*> ParameterControls() const;

  // Runs the report to the selected output: the validation hook, then the
  // family's run. False when a hook refused (its message shown), the run
  // failed (message shown) or was cancelled.
  bool Produce();
  QDateTime StartTime, EndTime;
  qint64 ElapsedTime() const;  // milliseconds of the last run

  // What the last run produced: its pages, and for a report file the path.
  const kvreport::KvReportPages& LastPages() const { return pages_; }
  QString LastArchivePath() const { return archivePath_; }

 protected:
  // ---- Family hooks --------------------------------------------------------------
  // Validation; throws zsub::UserError (with the field to focus) to stop.
  virtual void Validate() = 0;
  // The run after validation, on a fresh `pplist`; ends in PrintReport.
  virtual void Process() = 0;
  virtual void FillDefaults(QVariantList& parm) = 0;
  virtual void ApplyDefaults(const QVariantList& parm) = 0;
  // After the pages reached a printer.
  virtual void Printed() {}
  // The last bands of the layout, added just before it runs.
  virtual void CompleteLayout() {}

  // Runs `pplist` and sends its pages to the selected output.
  void PrintReport();
  // Sends the pages to the printer (the dialog when asked). False with a
  // message when no printer is there; a cancelled dialog is false with an
  // empty message.
  virtual bool PrintToPrinter(const kvreport::KvReportPages& pages, bool withDialog, QString* error);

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

// The standard page frame of both families: company name (when the session
// prints it) and title on top; user, page n of m, report ID and print time at
// the foot; "*** End of Report ***" after the last row. A framed window
// derives from it beside its family base and calls AddPageFrame when it sets
// up its layout and AddEndOfReport when the layout is completed.
class TKvPageFrame {
 public:
  // The title printed on every page; empty: the designed caption.
  QString pplbl_title;
  // The company line (the session's company name when RptPrtCoName is set).
  QString CompanyText() const;
  QString TitleText() const;
  // Usable width of the page in millimetres.
  double PageWidthMm() const;

 protected:
  explicit TKvPageFrame(TKvReportForm& window) : window_(window) {}
  void AddPageFrame();
  void AddEndOfReport();

 private:
  TKvReportForm& window_;
};

// The first family: Produce calls check_data, SetupTable, select_data (which
// opens ds_master on Build_sql by default), init_report, init_printer.
class Tfrm_zrpt : public TKvReportForm {
  Q_OBJECT
 public:
  explicit Tfrm_zrpt(QWidget* parent = nullptr, const QString& unitName = QString());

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
  void Validate() override { check_data(); }
  void Process() override;
  void FillDefaults(QVariantList& parm) override { FillDefaultParm(parm); }
  void ApplyDefaults(const QVariantList& parm) override { ApplyParm(parm); }
};

// A report window of the first family with the standard page frame.
class Tfrm_zrpt1 : public Tfrm_zrpt, public TKvPageFrame {
  Q_OBJECT
 public:
  explicit Tfrm_zrpt1(QWidget* parent = nullptr, const QString& unitName = QString());

  // Adds the frame's header and footer; a descendant calls it first.
  void init_report() override;
  void init_printer() override;

 protected:
  void CompleteLayout() override;
};
