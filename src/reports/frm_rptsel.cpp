/*
 * A dialog with two tabs. The report tab hosts a report form, created by its registered window
 * class, and produces it to the output chosen. The job tab lists the report files that rules_
 * finds for the chosen owner, day and status, and offers the F1..F8 actions on them. `paths_`,
 * `printFlags_` and `dates_` run parallel to the grid rows or the date items, so each lookup is by
 * index. While LoadJobPage or FillJobDates refill the combo boxes, `loading_` keeps each combo
 * change from starting a reload of its own. Two static hooks let tests replace the open-file
 * dialog and the printer.
 */
#include "reports/frm_rptsel.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "forms/zregistry.h"
#include "reports/frm_kvpreview.h"
#include "reports/kvarchive.h"
#include "reports/kvreportout.h"
#include "reports/zrpt.h"
#include "shell/kvsession.h"

namespace {
// The job date box is filled as it drops down: a run since the page was
// loaded may have added a day.
class TJobDateCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // Runs before the list opens, so the items the user sees are read at that moment and not when
  // the page was loaded.
  std::function<void()> onDropDown;
  void showPopup() override {
    if (onDropDown) onDropDown();
    QComboBox::showPopup();
  }
};

// An empty function here means F7 uses the file dialog; the one function-local static is shared by
// every center.
Tfrm_rptsel::PathChooser& OpenPathChooser() {
  static Tfrm_rptsel::PathChooser chooser;
  return chooser;
}

// An empty function here means printFile calls kvreport::Print.
Tfrm_rptsel::PrintHook& PrintOverride() {
  static Tfrm_rptsel::PrintHook hook;
  return hook;
}
}  // namespace

// Tests install their chooser and restore the old one by passing the returned value back in.
Tfrm_rptsel::PathChooser Tfrm_rptsel::SetOpenPathChooser(PathChooser chooser) {
  PathChooser previous = std::move(OpenPathChooser());
  OpenPathChooser() = std::move(chooser);
  return previous;
}

// Works like SetOpenPathChooser: the previous hook is returned so it can be put back.
Tfrm_rptsel::PrintHook Tfrm_rptsel::SetPrintHook(PrintHook hook) {
  PrintHook previous = std::move(PrintOverride());
  PrintOverride() = std::move(hook);
  return previous;
}

// Looks the key up in the rules' text table, in the form's language.
QString Tfrm_rptsel::T(const char* key) const { return TRptSelRules::Texts().Get(key, FormLanguage()); }

Tfrm_rptsel::Tfrm_rptsel(QWidget* parent) : Tfrm_zform(parent), rules_(KvContext::Framework()) {
  SetDesignCaption(T("caption"));
  // Every run, view and print from this center uses this printer.
  PrinterName = QPrinterInfo::defaultPrinterName();
  auto* root = new QVBoxLayout(ClientArea());
  PageControl = new QTabWidget(ClientArea());
  root->addWidget(PageControl);

  tabReport = new QWidget;
  auto* reportLayout = new QVBoxLayout(tabReport);
  auto* runRow = new QHBoxLayout;
  ComboOutput = new QComboBox(tabReport);
  ComboOutput->addItems(TRptSelRules::OutputCaptions(FormLanguage()));
  btn_process = new QPushButton(QStringLiteral("&OK"), tabReport);
  runRow->addWidget(ComboOutput, 1);
  runRow->addWidget(btn_process);
  // SelectReport adds the report form to this layout, above the output box and OK button.
  reportHost_ = new QVBoxLayout;
  reportLayout->addLayout(reportHost_, 1);
  reportLayout->addLayout(runRow);
  PageControl->addTab(tabReport, T("PanelRptName"));
  connect(btn_process, &QPushButton::clicked, this, [this] { btn_processClick(); });

  tabJob = new QWidget;
  auto* jobLayout = new QVBoxLayout(tabJob);
  auto* buttons = new QHBoxLayout;
  // btn_job is indexed by the function key number, 1..8, so slot 0 stays null. Each button's
  // tooltip comes from the text key "F1".."F8".
  for (int f = 1; f <= 8; ++f) {
    const QByteArray key = "F" + QByteArray::number(f);
    btn_job[f] = new QToolButton(tabJob);
    btn_job[f]->setText(key);
    btn_job[f]->setToolTip(T(key.constData()));
    buttons->addWidget(btn_job[f]);
    connect(btn_job[f], &QToolButton::clicked, this, [this, f] { JobButtonClick(f); });
  }
  buttons->addStretch(1);
  jobLayout->addLayout(buttons);
  auto* filters = new QHBoxLayout;
  comboOwner = new QComboBox(tabJob);
  auto* dates = new TJobDateCombo(tabJob);
  // The refill goes through RunAction, like the other user actions.
  dates->onDropDown = [this] { RunAction([this] { FillJobDates(); }); };
  comboJobdate = dates;
  comboJobstatus = new QComboBox(tabJob);
  comboJobstatus->addItems(TRptSelRules::StatusList(FormLanguage()));
  filters->addWidget(new QLabel(T("lblOwner"), tabJob));
  filters->addWidget(comboOwner);
  filters->addWidget(new QLabel(T("lblJobdate"), tabJob));
  filters->addWidget(comboJobdate);
  filters->addWidget(new QLabel(T("lblJobstatus"), tabJob));
  filters->addWidget(comboJobstatus);
  filters->addStretch(1);
  jobLayout->addLayout(filters);
  grid_job = new QTableWidget(tabJob);
  grid_job->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_job->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_job->setSelectionMode(QAbstractItemView::SingleSelection);
  jobLayout->addWidget(grid_job, 1);
  auto* navigator = new QHBoxLayout;
  const struct {
    QToolButton** button;
    Qt::ArrowType arrow;
    const char* hint;
    int step;  // 0 first, 1 prior, 2 next, 3 last
  } navs[] = {{&nav_first, Qt::UpArrow, "nav_first", 0},
              {&nav_prior, Qt::LeftArrow, "nav_prior", 1},
              {&nav_next, Qt::RightArrow, "nav_next", 2},
              {&nav_last, Qt::DownArrow, "nav_last", 3}};
  for (const auto& n : navs) {
    auto* b = new QToolButton(tabJob);
    b->setArrowType(n.arrow);
    b->setToolTip(T(n.hint));
    b->setObjectName(QString::fromLatin1(n.hint));
    navigator->addWidget(b);
    *n.button = b;
    const int step = n.step;
    // Maps the step to a row, and GoToJob clamps it. Example: with 10 rows and the current row at
    // 3, prior gives 2, next gives 4 and last gives 9. Prior on row 0 asks for -1, which is
    // clamped to 0.
    connect(b, &QToolButton::clicked, this, [this, step] {
      const int row = grid_job->currentRow();
      GoToJob(step == 0 ? 0 : step == 1 ? row - 1 : step == 2 ? row + 1 : grid_job->rowCount() - 1);
    });
  }
  navigator->addStretch(1);
  jobLayout->addLayout(navigator);
  connect(grid_job, &QTableWidget::currentCellChanged, this, [this] { refreshNavigator(); });
  PageControl->addTab(tabJob, T("tabJob"));
  // A change to any of the three filters reads the jobs again, except during a refill.
  for (QComboBox* c : {comboOwner, comboJobdate, comboJobstatus})
    connect(c, &QComboBox::currentIndexChanged, this, [this] {
      if (!loading_) RunAction([this] { ReloadJobs(); });
    });
  PageControl->setCurrentWidget(tabReport);
  // The jobs are read each time their page comes up: a run may have added one.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
    // The jobs are read again on each switch to the job tab.
    if (PageControl->widget(index) == tabJob && !loading_) RunAction([this] { LoadJobPage(); });
  });
  resize(820, 560);
}

// If the report form is already gone, the QPointer holds null and the delete does nothing.
Tfrm_rptsel::~Tfrm_rptsel() { delete report_.data(); }

// Any previous report form is deleted first. When the class is not registered, or what it creates
// is not a TKvReportForm, report_ stays null and the caller gets false.
bool Tfrm_rptsel::SelectReport(const QString& programId, const QVariantList* parameters, const QString& key) {
  SetStatusText(LastPanel(), programId);
  delete report_.data();
  const QString cls = kvforms::WindowClassName(programId);
  if (!kvforms::TWindowRegistry::Instance().IsRegistered(cls)) return false;
  QDialog* w = kvforms::TWindowRegistry::Instance().Create(cls, tabReport);
  report_ = qobject_cast<TKvReportForm*>(w);
  if (!report_) {
    delete w;
    return false;
  }
  // Clearing the dialog's window flags lets it sit inside the tab instead of opening as a window
  // of its own.
  report_->setWindowFlags(Qt::Widget);
  reportHost_->addWidget(report_);
  report_->show();
  report_->ReportKey = key;
  // Parameters the caller passes replace the saved defaults for this run.
  if (parameters)
    report_->ApplyParameters(*parameters);
  else
    report_->LoadDefaultParameters();
  // Shows the report tab again in case showJobPageOnly hid it earlier.
  PageControl->setTabVisible(PageControl->indexOf(tabReport), true);
  PageControl->setCurrentWidget(tabReport);
  return true;
}

// Tells the report form the output index and the printer, then produces it. Status panel 0 shows
// the processing text during the run and the elapsed-time text afterwards.
void Tfrm_rptsel::btn_processClick() {
  if (!report_) return;
  report_->SelectOutput(ComboOutput->currentIndex());
  report_->SetPrinterName(PrinterName);
  if (QWidget* f = focusWidget()) f->clearFocus();
  SetStatusText(0, T("processing"));
  report_->Produce();
  SetStatusText(0, TRptSelRules::FinishedText(report_->ElapsedTime(), FormLanguage()));
  // Beeps only when the output is not Screen.
  if (ComboOutput->currentIndex() != TRptSelRules::Screen) QApplication::beep();
}

// A center with no report form shows only its job tab.
void Tfrm_rptsel::showEvent(QShowEvent* event) {
  Tfrm_zform::showEvent(event);
  if (!report_) showJobPageOnly();
}

void Tfrm_rptsel::showJobPageOnly() {
  PageControl->setTabVisible(PageControl->indexOf(tabReport), false);
  PageControl->setCurrentWidget(tabJob);
  RunAction([this] { LoadJobPage(); });
}

// Refills the owners, days and status and then reads the jobs once, so the combo changes made here
// start no reloads of their own.
void Tfrm_rptsel::LoadJobPage() {
  loading_ = true;
  // Done resets loading_ when it leaves scope, even if a rules_ call throws, so later filter
  // changes reload again.
  struct Done {
    bool& b;
    ~Done() { b = false; }
  } done{loading_};
  const TRptSelRules::Choice owners = rules_.OwnerList();
  comboOwner->clear();
  comboOwner->addItems(owners.items);
  comboOwner->setCurrentIndex(owners.selected);
  FillJobDates();
  // Status 0 is chosen only when nothing is chosen yet, so the user's status is kept on later
  // loads.
  if (comboJobstatus->currentIndex() < 0) comboJobstatus->setCurrentIndex(0);
  ReloadJobs();
}

// Called from LoadJobPage, this keeps that call's loading_ flag and leaves the reload to it.
// Called alone, as on drop-down, it reloads only when the list was empty before or the chosen day
// changed. Example: yesterday was chosen, and the new list selects today, so the jobs are read
// again.
void Tfrm_rptsel::FillJobDates() {
  const bool outer = loading_;
  const QDate before = dates_.value(comboJobdate->currentIndex());
  const bool hadDay = comboJobdate->currentIndex() >= 0;
  const TRptSelRules::DateChoice days = rules_.JobDateList();
  loading_ = true;
  comboJobdate->clear();
  comboJobdate->addItems(days.items);
  comboJobdate->setCurrentIndex(days.selected);
  // From here dates_[i] is the day of combo item i; an index of -1 gives a default QDate.
  dates_ = days.dates;
  loading_ = outer;
  // Changing a filter reloads; within LoadJobPage the caller reads the jobs.
  if (!outer && (!hadDay || dates_.value(days.selected) != before)) ReloadJobs();
}

// Does nothing when the grid is empty. It keeps the current column, or column 0 when there is
// none.
void Tfrm_rptsel::GoToJob(int row) {
  const int rows = grid_job->rowCount();
  if (rows == 0) return;
  row = qBound(0, row, rows - 1);
  grid_job->setCurrentCell(row, qMax(0, grid_job->currentColumn()));
  grid_job->selectRow(row);
  refreshNavigator();
}

// First and prior are enabled only past row 0, next and last only before the last row. With rows
// but no current row (-1), only next and last are enabled.
void Tfrm_rptsel::refreshNavigator() {
  const int rows = grid_job->rowCount();
  const int row = grid_job->currentRow();
  nav_first->setEnabled(rows > 0 && row > 0);
  nav_prior->setEnabled(rows > 0 && row > 0);
  nav_next->setEnabled(rows > 0 && row < rows - 1);
  nav_last->setEnabled(rows > 0 && row < rows - 1);
}

// The columns and their headers come from the query's fields, and each row gets its OUTPUTPATH and
// PRINTFLAG appended to paths_ and printFlags_. When the query is not active, the grid stays empty
// and the buttons are set as for no jobs.
void Tfrm_rptsel::ReloadJobs() {
  const QDate day = dates_.value(comboJobdate->currentIndex());
  const KvContext::Query q = rules_.LoadJobs(comboOwner->currentText(), day, comboJobstatus->currentIndex());
  paths_.clear();
  printFlags_.clear();
  grid_job->clear();
  grid_job->setRowCount(0);
  if (q->Active()) {
    const QVector<TdbOField>& fields = q->Fields();
    grid_job->setColumnCount(fields.size());
    QStringList titles;
    for (const TdbOField& f : fields) titles << f.name;
    grid_job->setHorizontalHeaderLabels(titles);
    const int pathCol = q->FieldIndex(QStringLiteral("OUTPUTPATH"));
    const int flagCol = q->FieldIndex(QStringLiteral("PRINTFLAG"));
    const int dateCol = q->FieldIndex(QStringLiteral("JOBDATE"));
    grid_job->setRowCount(q->RecordCount());
    for (int r = 0; r < q->RecordCount(); ++r) {
      for (int c = 0; c < fields.size(); ++c) {
        const QVariant v = q->Value(r, c);
        // Only the JOBDATE column is written as a date and time; every other value uses its plain
        // text.
        const QString text = c == dateCol ? v.toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) : v.toString();
        grid_job->setItem(r, c, new QTableWidgetItem(text));
      }
      paths_ << q->Value(r, pathCol).toString();
      printFlags_ << q->Value(r, flagCol).toString();
    }
    grid_job->resizeColumnsToContents();
    // The first job is selected, so F2..F8 act on a row at once.
    if (!paths_.isEmpty()) grid_job->selectRow(0);
  }
  refreshButtons();
  refreshNavigator();
}

// The rules decide each button's state from its key number and whether the list has no jobs.
void Tfrm_rptsel::refreshButtons() {
  for (int f = 1; f <= 8; ++f) btn_job[f]->setEnabled(TRptSelRules::JobButtonEnabled(f, paths_.isEmpty()));
}

// The guard against paths_.size() covers a current row outside the listed paths.
QString Tfrm_rptsel::CurrentJob() const {
  const int row = grid_job->currentRow();
  return row >= 0 && row < paths_.size() ? paths_[row] : QString();
}

// A read failure becomes a UserError for the caller to report. The preview takes the file name as
// its title and uses the center's printer.
void Tfrm_rptsel::ViewArchive(const QString& path) {
  kvreport::KvReportPages pages;
  QString error;
  if (!kvreport::ReadArchive(path, &pages, &error)) throw zsub::UserError(error);
  Tfrm_kvpreview::ShowPages(pages, this, QFileInfo(path).fileName(), PrinterName);
}

// Returns false only when the print dialog was cancelled, which leaves the error empty. Any other
// failure throws, and the job is marked printed only after success.
bool Tfrm_rptsel::printFile(const QString& path, bool withDialog) {
  kvreport::KvReportPages pages;
  QString error;
  if (!kvreport::ReadArchive(rules_.JobFile(path), &pages, &error)) throw zsub::UserError(error);
  const bool printed = PrintOverride() ? PrintOverride()(pages, PrinterName, withDialog, &error)
                                       : kvreport::Print(pages, PrinterName, withDialog, this, &error,
                                                         QFileInfo(path).fileName());
  if (!printed) {
    if (error.isEmpty()) return false;  // the dialog was cancelled
    throw zsub::UserError(error);
  }
  rules_.MarkPrinted(path);
  return true;
}

// Yes prints the current job with the print dialog. All prints, without the dialog, each job whose
// PRINTFLAG is "N": with flags N, Y, N that is rows 0 and 2. Abort, or any other answer, returns
// without printing.
void Tfrm_rptsel::printJobs() {
  enum { Yes = 0, Abort = 1, All = 2 };
  const int answer = kvui::Current().Choose(T("ask_print"), {T("btn_yes"), T("btn_abort"), T("btn_all")});
  if (answer != Yes && answer != All) return;
  QStringList jobs;
  if (answer == Yes) {
    jobs << CurrentJob();
  } else {
    for (int i = 0; i < paths_.size(); ++i)
      if (printFlags_.value(i) == QLatin1String("N")) jobs << paths_[i];
  }
  // The reload keeps the grid on the same row, so the new print flags show where the user was.
  const int row = grid_job->currentRow();
  const auto reload = [this, row] {
    ReloadJobs();
    if (row >= 0) GoToJob(row);
  };
  // The first cancel stops the remaining jobs.
  try {
    for (const QString& path : jobs)
      if (!printFile(path, answer == Yes)) break;  // the dialog was cancelled
  } catch (...) {
    // The list shows what was printed before a job failed.
    reload();
    throw;
  }
  reload();
}

// Out-of-range keys and disabled buttons do nothing, so the function keys follow the buttons'
// enabled state.
void Tfrm_rptsel::JobButtonClick(int fkey) {
  if (fkey < 1 || fkey > 8 || !btn_job[fkey]->isEnabled()) return;
  RunAction([&] {
    switch (fkey) {
      case 1: zsub::ShowMsg(T("help"), 0, FormLanguage()); break;
      case 2: ViewArchive(rules_.JobFile(CurrentJob())); break;
      case 3: printJobs(); break;
      case 4:
        // The whole page, filters included, is read again only when the rules report that the job
        // was deleted.
        if (rules_.DeleteJob(CurrentJob())) LoadJobPage();
        break;
      case 5:
        // A negative result from the purge skips the reload.
        if (rules_.DeleteOutdatedJobs() >= 0) LoadJobPage();
        break;
      case 6: rules_.CopyJobFile(CurrentJob()); break;
      case 7: {
        // A test chooser, when installed, replaces the dialog. The dialog starts in the report
        // output folder and filters on the RAF suffix.
        const QString path =
            OpenPathChooser() ? OpenPathChooser()()
                              : QFileDialog::getOpenFileName(this, T("F7"), MLglobal().RptOutputPath(),
                                                             QStringLiteral("Report File (*.RAF *.raf);;All (*)"));
        if (!path.isEmpty()) ViewArchive(path);
        break;
      }
      case 8: rules_.MailJobFile(CurrentJob()); break;
    }
  });
}

// F1..F8 act on the jobs only while the job tab is shown: key - Key_F1 + 1 turns F3 into 3. Enter
// produces the report only on the report tab, and only with a report loaded.
void Tfrm_rptsel::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (PageControl->currentWidget() == tabJob && key >= Qt::Key_F1 && key <= Qt::Key_F8) {
    JobButtonClick(key - Qt::Key_F1 + 1);
    return;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && report_ && PageControl->currentWidget() == tabReport) {
    btn_processClick();
    return;
  }
  Tfrm_zform::keyPressEvent(event);  // Esc closes
}

// The report form is deleted before the base class finishes the close.
void Tfrm_rptsel::done(int result) {
  // Closing the center closes the displayed report window.
  delete report_.data();
  Tfrm_zform::done(result);
}

KV_REGISTER_WINDOW(Tfrm_rptsel)

bool RunReport(const QString& programId, const QString& key, int output, bool direct, QWidget* parent) {
  // The center lives only for this call. In direct mode it is never shown.
  Tfrm_rptsel center(parent);
  const bool found = center.SelectReport(programId, nullptr, key);
  // The output index is set after the report is selected, so it applies to this run.
  center.ComboOutput->setCurrentIndex(output);
  // Direct mode with no report window does nothing more, and the caller gets false.
  if (direct && found)
    center.btn_processClick();
  else if (!direct)
    center.exec();
  return found;
}
