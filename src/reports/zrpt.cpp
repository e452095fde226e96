/*
 * Builds the report window that the Report Management Center drives: a name panel above an input
 * area for parameter controls, and a run that starts from an empty layout and page set, calls the
 * family's Process hook, then runs the layout and sends the pages to a printer, a report file or
 * the preview. Parameters are collected in tab order, filled by the family's defaults hook and
 * then by default.ini, and handed back to the family's apply hook. Tfrm_zrpt turns Process into a
 * fixed chain of hooks ending in PrintReport. TKvPageFrame adds the standard header, footer and
 * end line to the window's `pplist`, and Tfrm_zrpt1 combines the two.
 */
#include "reports/zrpt.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ini.h"
#include "data/client/dbclient.h"
#include "reports/frm_kvpreview.h"
#include "reports/kvarchive.h"
#include "reports/kvreportout.h"
#include "reports/rptsel_rules.h"
#include "shell/kvcontext.h"
#include "shell/kvsession.h"

// Each row holds a key with its Chinese and English text, and Get picks one by language. The table
// is a function-local static built on first use, so TKvPageFrame can reach it through the class
// without a T() call on a window.
const KvTextTable& TKvReportForm::Texts() {
  static const KvTextTable texts = {
      {"report_name", "报表名称", "Report Name"},
      {"processing", "处理中...", "Processing..."},
      {"user_id", "用户:", "User ID:"},
      {"report_id", "报表编号:", "Report ID:"},
      {"print_time", "打印时间:", "Print Time:"},
      {"page_n_of_m", "第 %1 页, 共 %2 页", "Page %1 of %2"},
      {"end_of_report", "*** End of Report ***", "*** End of Report ***"},
  };
  return texts;
}

QString TKvReportForm::T(const char* key) const { return Texts().Get(key, FormLanguage()); }

TKvReportForm::TKvReportForm(QWidget* parent, const QString& unitName) : Tfrm_zform(parent, unitName) {
  // The center shows the state of a run; the window's own bar stays hidden.
  StatusBar()->hide();
  // The name panel gets no stretch and the input area stretch 1, so the input area takes all
  // remaining height.
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(4, 4, 4, 4);

  PanelRptName = new QFrame(ClientArea());
  PanelRptName->setObjectName(QStringLiteral("PanelRptName"));
  PanelRptName->setFrameShape(QFrame::StyledPanel);
  auto* nameRow = new QHBoxLayout(PanelRptName);
  lbl_rptname = new QLabel(T("report_name"), PanelRptName);
  lbl_rptcaption = new QLabel(PanelRptName);
  QFont bold = lbl_rptcaption->font();
  bold.setBold(true);
  lbl_rptcaption->setFont(bold);
  // A plain text label, not an animation; produce shows it for the length of a run.
  ani_process = new QLabel(T("processing"), PanelRptName);
  ani_process->setObjectName(QStringLiteral("ani_process"));
  ani_process->hide();
  nameRow->addWidget(lbl_rptname);
  nameRow->addWidget(lbl_rptcaption, 1);
  nameRow->addWidget(ani_process);
  layout->addWidget(PanelRptName);

  PanelInputArea = new QFrame(ClientArea());
  PanelInputArea->setObjectName(QStringLiteral("PanelInputArea"));
  layout->addWidget(PanelInputArea, 1);
}

TKvReportForm::~TKvReportForm() = default;

qint64 TKvReportForm::ElapsedTime() const {
  // Both stamps must be valid, so the result is 0 before any run and while EndTime is still
  // cleared. For example, a start of 10:00:00.000 and an end of 10:00:02.500 give 2500.
  return StartTime.isValid() && EndTime.isValid() ? StartTime.msecsTo(EndTime) : 0;
}

QList<QWidget*> TKvReportForm::ParameterControls() const {
  // The focus chain is the tab order.
  QList<QWidget*> out;
  QWidget* w = PanelInputArea;
  // The walk starts after the panel and stops on coming back round to it, so it covers the whole
  // chain once in tab order.
  while ((w = w->nextInFocusChain()) != PanelInputArea) {
    // Widgets outside the panel and ones met a second time are skipped, so each control appears
    // once.
    if (!PanelInputArea->isAncestorOf(w) || out.contains(w)) continue;
    // Only visible, tab-focusable controls are kept, and only named ones, because the object name
    // is the default.ini key.
    if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(PanelInputArea) || w->objectName().isEmpty())
      continue;
    out << w;
  }
  return out;
}

void TKvReportForm::LoadDefaultParameters(const QDate& today) {
  QVariantList parm;
  // The family hook fills the array first; every non-empty ini value then overwrites the entry at
  // its position.
  FillDefaults(parm);
  const QString ini = QDir(MLglobal().RptTempPath()).filePath(QStringLiteral("default.ini"));
  const QList<QWidget*> controls = ParameterControls();
  for (int order = 0; order < controls.size(); ++order) {
    // Section is the program ID and key the control's object name; an empty or missing value
    // leaves the family's default in place.
    const QString raw = zsub::ReadIniValue(ini, ProgramID(), controls[order]->objectName()).trimmed();
    if (raw.isEmpty()) continue;
    // Date macros are resolved against `today` rather than the clock, so a caller can pass a fixed
    // date.
    QVariant value = zsub::ResolveDateMacro(raw, today);
    // A string holding a slash is treated as a date in yyyy/MM/dd. If it does not parse, the entry
    // is skipped rather than passed on as text.
    if (value.typeId() == QMetaType::QString && value.toString().contains(QLatin1Char('/'))) {
      const QDate d = QDate::fromString(value.toString(), QStringLiteral("yyyy/MM/dd"));
      if (!d.isValid()) continue;
      value = d;
    }
    while (parm.size() <= order + 1) parm.append(QVariant());
    parm[order + 1] = value;
  }
  ApplyParameters(parm);
}

void TKvReportForm::ApplyParameters(const QVariantList& parm) {
  // The array is stored before the hook runs, so Parameters() returns it even when the hook
  // throws.
  parm_ = parm;
  try {
    ApplyDefaults(parm);
  } catch (...) {
    // A value the window cannot take leaves the control as it was.
  }
}

bool TKvReportForm::Produce() {
  // Cleared first, so a run to the screen or a printer does not report an earlier run's file.
  archivePath_.clear();
  return RunAction([this] { produce(); });
}

void TKvReportForm::produce() {
  // Validation runs before the cursor, the spinner and the reset. A refusal therefore leaves the
  // last run's pages, layout and times intact.
  Validate();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ani_process->show();
  // The guard's destructor runs whether produce returns or throws, so the spinner is hidden and
  // the cursor restored on every path past this point.
  struct Restore {
    TKvReportForm* w;
    ~Restore() {
      w->ani_process->hide();
      QApplication::restoreOverrideCursor();
    }
  } restore{this};
  StartTime = QDateTime::currentDateTime();
  // EndTime is invalidated so ElapsedTime reads 0 until this run ends.
  EndTime = QDateTime();
  // A fresh layout and page set each run, so bands added by init_report are not stacked on top of
  // the previous run's.
  pages_ = kvreport::KvReportPages();
  pplist = kvreport::KvReport();
  Process();
  // A run that never reached PrintReport still has an end.
  if (!EndTime.isValid()) EndTime = QDateTime::currentDateTime();
}

void TKvReportForm::PrintReport() {
  QString error;
  // Run fills `pages_`. EndTime is stamped before the status is checked, so a cancelled or failed
  // run still gets a duration.
  const kvreport::KvRunStatus status = pplist.Run(&pages_, &error);
  EndTime = QDateTime::currentDateTime();
  // A cancel becomes Abort, and a failure becomes a UserError carrying Run's message.
  if (status == kvreport::KvRunStatus::Cancelled) throw zsub::Abort();
  if (status == kvreport::KvRunStatus::Failed) throw zsub::UserError(error);
  sendPages();
}

bool TKvReportForm::PrintToPrinter(const kvreport::KvReportPages& pages, bool withDialog, QString* error) {
  // The job name falls back to the designed caption when PrintJobName is empty.
  return kvreport::Print(pages, printerName_, withDialog, this, error,
                         PrintJobName.isEmpty() ? DesignCaption() : PrintJobName);
}

void TKvReportForm::sendPages() {
  QString error;
  // Indices 1 and 2 go to the printer, index 3 writes a report file, and screen or any other value
  // opens the preview.
  switch (output_) {
    case TRptSelRules::PrinterNoSelection:
    case TRptSelRules::PrinterWithSelection:
      // Index 2 (PrinterWithSelection) is the only case that asks for the print dialog.
      if (!PrintToPrinter(pages_, output_ == TRptSelRules::PrinterWithSelection, &error)) {
        if (error.isEmpty()) throw zsub::Abort();  // the dialog was cancelled
        throw zsub::UserError(error);
      }
      // The Printed hook runs only after the pages were accepted by the printer.
      Printed();
      return;
    case TRptSelRules::ReportFile: {
      // The file first, then its row: RecordJob removes the file when the
      // row is refused.
      TRptSelRules rules(KvContext::Framework());
      // The path is taken and the file written before the job row is recorded. `archivePath_` is
      // set only once both steps have returned.
      const QString path = rules.NewArchivePath();
      if (!kvreport::WriteArchive(path, pages_, &error)) throw zsub::UserError(error);
      rules.RecordJob(path, QDateTime::currentDateTime(), ProgramID(), DesignCaption(), pages_.PageCount());
      archivePath_ = path;
      // The beep is the only sign of completion for this output, since no window opens.
      QApplication::beep();
      return;
    }
    default:
      // The preview is given the chosen printer name along with the pages.
      Tfrm_kvpreview::ShowPages(pages_, this, DesignCaption(), printerName_);
      return;
  }
}

// ---- Tfrm_zrpt -------------------------------------------------------------------

Tfrm_zrpt::Tfrm_zrpt(QWidget* parent, const QString& unitName) : TKvReportForm(parent, unitName) {}

void Tfrm_zrpt::select_data() {
  // An empty Build_sql result, the default, skips the query, so a report without SQL needs no
  // select_data override.
  const QString sql = Build_sql();
  if (sql.isEmpty()) return;
  // The dataset is created once per window and reused; it is closed before its SQL is replaced.
  if (!ds_master) ds_master = KvContext::Framework().NewDataset();
  ds_master->Close();
  ds_master->SetSqlText(sql);
  // A failed open aborts the run; nothing here shows a message for it.
  if (!ds_master->Open()) throw zsub::Abort();
  // The layout gets a raw pointer; ownership stays with `ds_master`, which lives as long as the
  // window.
  pplist.SetDataset(ds_master.get());
}

// The order matters. The table is set up before the query, the layout is built after the data is
// open, and CompleteLayout follows init_report so its bands come after the descendant's. Printer
// setup is skipped for the screen.
void Tfrm_zrpt::Process() {
  SetupTable();
  select_data();
  init_report();
  CompleteLayout();
  if (Output() != TRptSelRules::Screen) init_printer();
  PrintReport();
}

// ---- Page frame ------------------------------------------------------------------

QString TKvPageFrame::CompanyText() const {
  // The company line is empty unless the session's RptPrtCoName flag is set; AddPageFrame then
  // leaves it out.
  return MLglobal().RptPrtCoName() ? MLglobal().CompName() : QString();
}

QString TKvPageFrame::TitleText() const { return pplbl_title.isEmpty() ? window_.DesignCaption() : pplbl_title; }

double TKvPageFrame::PageWidthMm() const {
  const kvreport::KvPageSetup& p = window_.pplist.page;
  // For example, a 210 mm wide page with 10 mm left and right margins gives 190.
  return p.PageSizeMm().width() - p.marginsMm.left() - p.marginsMm.right();
}

void TKvPageFrame::AddPageFrame() {
  // The frame is not itself a window, so it reads the shared text table with the window's
  // language.
  const auto T = [this](const char* key) { return TKvReportForm::Texts().Get(key, window_.FormLanguage()); };
  const double w = PageWidthMm();
  using namespace kvreport;
  // The header is 16 high, in the same millimetre units as the width: company at 0–6, title at
  // 7–14, and a rule at 15.5 inside the band's bottom edge.
  KvBand& header = window_.pplist.AddBand(KvBandKind::PageHeader, 16);
  const QString company = CompanyText();
  if (!company.isEmpty()) {
    KvElement e = Text(QRectF(0, 0, w, 6), company, Qt::AlignCenter);
    e.bold = true;
    e.fontPt = 11;
    header.elements << e;
  }
  KvElement title = Text(QRectF(0, 7, w, 7), TitleText(), Qt::AlignCenter);
  title.bold = true;
  title.fontPt = 13;
  header.elements << title;
  header.elements << Line(QPointF(0, 15.5), QPointF(w, 15.5));

  // An empty session date format falls back to yyyy/MM/dd; any other value is passed through
  // QtDateFormat before use.
  const QString dateFormat = MLglobal().RptDateFormat().isEmpty() ? QStringLiteral("yyyy/MM/dd")
                                                                  : zsub::QtDateFormat(MLglobal().RptDateFormat());
  KvBand& footer = window_.pplist.AddBand(KvBandKind::PageFooter, 10);
  // The footer's first row is split into three equal cells: user, page n of m, and report ID. With
  // w = 190 each cell is about 63.3 wide.
  const double third = w / 3;
  footer.elements << Line(QPointF(0, 0.5), QPointF(w, 0.5));
  footer.elements << Text(QRectF(0, 1.5, third, 4), T("user_id") + QLatin1Char(' ') + MLglobal().UserCode());
  footer.elements << PageNofM(QRectF(third, 1.5, third, 4), T("page_n_of_m"), Qt::AlignCenter);
  footer.elements << Text(QRectF(2 * third, 1.5, third, 4), T("report_id") + QLatin1Char(' ') + window_.ProgramID(),
                          Qt::AlignRight | Qt::AlignVCenter);
  // The second row has a fixed 22-wide label, with the print time starting right after it.
  footer.elements << Text(QRectF(0, 5.5, 22, 4), T("print_time"));
  footer.elements << PrintTime(QRectF(22, 5.5, third * 2, 4), dateFormat + QStringLiteral(" hh:mm:ss"));
}

void TKvPageFrame::AddEndOfReport() {
  // The summary band carries a centred line; it is added by AddEndOfReport, which Tfrm_zrpt1 calls
  // from CompleteLayout.
  kvreport::KvBand& summary = window_.pplist.AddBand(kvreport::KvBandKind::Summary, 10);
  summary.elements << kvreport::Text(QRectF(0, 3, PageWidthMm(), 5),
                                     TKvReportForm::Texts().Get("end_of_report", window_.FormLanguage()),
                                     Qt::AlignCenter);
}

// ---- Tfrm_zrpt1 ------------------------------------------------------------------

Tfrm_zrpt1::Tfrm_zrpt1(QWidget* parent, const QString& unitName)
    : Tfrm_zrpt(parent, unitName), TKvPageFrame(static_cast<TKvReportForm&>(*this)) {}

// The header and footer go in first, so a descendant that calls this before its own bands keeps
// the frame on a fresh layout.
void Tfrm_zrpt1::init_report() { AddPageFrame(); }

// Called by Process after init_report, so the end line follows every band the descendant added.
void Tfrm_zrpt1::CompleteLayout() { AddEndOfReport(); }

// Fixes the job name at run time to the caption; sendPages would otherwise fall back to it only
// while PrintJobName is empty.
void Tfrm_zrpt1::init_printer() { PrintJobName = DesignCaption(); }
