/*
 * Shows report pages in a dialog: a toolbar of paging, zoom, print, export and close actions above
 * a scroll area holding one TKvPreviewPage widget. The dialog keeps the current page index, the
 * zoom mode and a percent, and every change goes through refresh, which recomputes the scale,
 * resizes and repaints the page widget and updates the labels and which actions are enabled.
 * ShowPages opens the dialog modally unless a process-wide hook set with SetShowHook takes the
 * pages instead. Export picks its writer from the file's suffix.
 */
#include "reports/frm_kvpreview.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "CommonPgm/kvui.h"
#include "reports/kvarchive.h"
#include "reports/kvreportout.h"
#include "shell/kvsession.h"

// The page as drawn: white paper with the page's picture scaled to it.
class TKvPreviewPage : public QWidget {
 public:
  // Paints through a pointer to the dialog's pages; index -1 paints blank paper.
  explicit TKvPreviewPage(QWidget* parent) : QWidget(parent) {}
  const kvreport::KvReportPages* pages = nullptr;
  int index = -1;
  double scale = 1;  // pixels per point

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!pages || index < 0) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // PaintPage is given pixels per inch: at 96 dpi and 100% the scale is 96/72 = 1.333 pixels per
    // point, and 1.333 × 72 = 96.
    kvreport::PaintPage(p, *pages, index, scale * 72.0);
  }
};

namespace {
// SetZoomPercent clamps every percent into this range.
constexpr int kMinPercent = 10;
constexpr int kMaxPercent = 800;
constexpr int kPaperGap = 16;  // pixels of grey around the paper

// A function-local static, created on first use and shared by every preview in the process.
Tfrm_kvpreview::ShowHook& Hook() {
  static Tfrm_kvpreview::ShowHook hook;
  return hook;
}
}  // namespace

const KvTextTable& Tfrm_kvpreview::Texts() {
  static const KvTextTable texts = {
      {"caption", "报表预览", "Report Preview"},
      {"first", "第一页", "First Page"},
      {"prior", "上一页", "Previous Page"},
      {"next", "下一页", "Next Page"},
      {"last", "最后一页", "Last Page"},
      {"page_n_of_m", "第 %1 页, 共 %2 页", "Page %1 of %2"},
      {"page_width", "页宽", "Page Width"},
      {"whole_page", "整页", "Whole Page"},
      {"actual", "100%", "100%"},
      {"zoom_in", "放大", "Zoom In"},
      {"zoom_out", "缩小", "Zoom Out"},
      {"print", "打印", "Print"},
      {"export", "导出", "Export"},
      {"close", "关闭", "Close"},
      {"export_title", "导出报表", "Export Report"},
      {"export_filter",
       "PDF (*.pdf);;HTML (*.html *.htm);;XHTML (*.xhtml);;RTF (*.rtf);;Excel 工作簿 (*.xlsx);;PNG (*.png);;"
       "JPEG (*.jpg *.jpeg);;BMP (*.bmp)",
       "PDF (*.pdf);;HTML (*.html *.htm);;XHTML (*.xhtml);;RTF (*.rtf);;Excel workbook (*.xlsx);;PNG (*.png);;"
       "JPEG (*.jpg *.jpeg);;BMP (*.bmp)"},
      {"export_format", "不支持导出为 %1（可用 pdf、html、xhtml、rtf、xlsx、png、jpg、bmp）。",
       "The report cannot be exported as %1 (pdf, html, xhtml, rtf, xlsx, png, jpg, bmp)."},
      {"exported", "报表已导出到 %1。", "The report has been exported to %1."},
  };
  return texts;
}

// Texts follow the session's language.
QString Tfrm_kvpreview::T(const char* key) const { return Texts().Get(key, SessionLanguage()); }

Tfrm_kvpreview::Tfrm_kvpreview(const kvreport::KvReportPages& pages, QWidget* parent, const QString& title)
    : QDialog(parent), pages_(pages) {
  setWindowTitle(title.isEmpty() ? T("caption") : title);
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new QToolBar(this);
  layout->addWidget(bar_);

  // Each action gets its text as tooltip too, a shortcut only when one is given, and is returned
  // so refresh can enable or disable it.
  auto add = [&](const char* key, const QKeySequence& keys, auto slot) {
    QAction* a = bar_->addAction(T(key));
    a->setToolTip(T(key));
    if (!keys.isEmpty()) a->setShortcut(keys);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  act_first = add("first", QKeySequence(Qt::Key_Home), [this] { FirstPage(); });
  act_prior = add("prior", QKeySequence(Qt::Key_PageUp), [this] { PriorPage(); });
  // The toolbar keeps the order of addition, so the page label sits between previous and next.
  pageLabel_ = new QLabel(bar_);
  pageLabel_->setMargin(6);
  bar_->addWidget(pageLabel_);
  act_next = add("next", QKeySequence(Qt::Key_PageDown), [this] { NextPage(); });
  act_last = add("last", QKeySequence(Qt::Key_End), [this] { LastPage(); });
  bar_->addSeparator();
  act_pagewidth = add("page_width", {}, [this] { SetZoom(Zoom::PageWidth); });
  act_wholepage = add("whole_page", {}, [this] { SetZoom(Zoom::WholePage); });
  act_100 = add("actual", {}, [this] { SetZoomPercent(100); });
  act_zoomin = add("zoom_in", QKeySequence::ZoomIn, [this] { ZoomIn(); });
  act_zoomout = add("zoom_out", QKeySequence::ZoomOut, [this] { ZoomOut(); });
  zoomLabel_ = new QLabel(bar_);
  zoomLabel_->setMargin(6);
  bar_->addWidget(zoomLabel_);
  bar_->addSeparator();
  act_print = add("print", QKeySequence::Print, [this] { PrintClick(); });
  act_export = add("export", {}, [this] { ExportClick(); });
  bar_->addSeparator();
  // Close rejects, so exec returns Rejected.
  act_close = add("close", {}, [this] { reject(); });

  scroll_ = new QScrollArea(this);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->setBackgroundRole(QPalette::Dark);
  // The page widget keeps the fixed size refresh gives it; scroll bars appear when it is larger
  // than the view.
  scroll_->setWidgetResizable(false);
  view_ = new TKvPreviewPage(scroll_);
  scroll_->setWidget(view_);
  layout->addWidget(scroll_, 1);
  resize(900, 700);
  // Called last, because refresh uses the labels, actions and scroll area made above.
  refresh();
}

Tfrm_kvpreview::~Tfrm_kvpreview() = default;

Tfrm_kvpreview* Tfrm_kvpreview::FromArchive(const QString& path, QWidget* parent, QString* error) {
  kvreport::KvReportPages pages;
  // On failure returns nullptr with the message ReadArchive left in error; the dialog's title is
  // the archive's file name.
  if (!kvreport::ReadArchive(path, &pages, error)) return nullptr;
  return new Tfrm_kvpreview(pages, parent, QFileInfo(path).fileName());
}

int Tfrm_kvpreview::ShowPages(const kvreport::KvReportPages& pages, QWidget* parent, const QString& title,
                              const QString& printerName) {
  // A set hook replaces the dialog entirely; its result stands in for exec's, and printerName is
  // not passed to it.
  if (Hook()) return Hook()(pages, title);
  Tfrm_kvpreview w(pages, parent, title);
  w.printerName = printerName;
  w.setWindowState(w.windowState() | Qt::WindowMaximized);
  return w.exec();
}

Tfrm_kvpreview::ShowHook Tfrm_kvpreview::SetShowHook(ShowHook hook) {
  // Returns the previous hook so the caller can put it back; an empty hook brings back the dialog.
  ShowHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

void Tfrm_kvpreview::GoToPage(int index) {
  // With 5 pages, index 9 becomes 4 and -2 becomes 0; with no pages the upper end is max(0, -1) =
  // 0.
  page_ = std::clamp(index, 0, std::max(0, pages_.PageCount() - 1));
  refresh();
}

QString Tfrm_kvpreview::PageText() const {
  // An empty report shows page 0 of 0.
  return T("page_n_of_m").arg(pages_.PageCount() ? page_ + 1 : 0).arg(pages_.PageCount());
}

void Tfrm_kvpreview::SetZoom(Zoom mode) {
  zoom_ = mode;
  refresh();
}

void Tfrm_kvpreview::SetZoomPercent(int percent) {
  percent_ = std::clamp(percent, kMinPercent, kMaxPercent);
  // Any percent, including 100 from its toolbar action, leaves the fit modes.
  zoom_ = Zoom::Percent;
  refresh();
}

// Steps of a quarter, from what is shown now (page width included).
void Tfrm_kvpreview::ZoomIn() { SetZoomPercent(int(ZoomPercent() * 1.25 + 0.5)); }
// Rounded: 100 goes out to 80, and 10 goes to 8, which is clamped back to 10; ZoomIn from 800
// gives 1000, clamped to 800.
void Tfrm_kvpreview::ZoomOut() { SetZoomPercent(int(ZoomPercent() / 1.25 + 0.5)); }

double Tfrm_kvpreview::Scale() const {
  // Pixels per point at 100%.
  const double actual = logicalDpiX() / 72.0;
  const QSizeF paper = pages_.pageSizePt;
  // Without a paper size the fit modes fall back to the percent.
  if (zoom_ == Zoom::Percent || paper.isEmpty()) return actual * percent_ / 100.0;
  // The width of a vertical scroll bar is always set aside, so the fit does not change as that bar
  // appears or goes.
  const QSize room = scroll_->maximumViewportSize() - QSize(2 * kPaperGap + scroll_->verticalScrollBar()->sizeHint().width(), 2 * kPaperGap);
  // The max keeps the scale positive when the window is smaller than the gaps.
  const double byWidth = std::max(1, room.width()) / paper.width();
  if (zoom_ == Zoom::PageWidth) return byWidth;
  // Whole page takes the smaller of the width fit and the height fit.
  return std::min(byWidth, std::max(1, room.height()) / paper.height());
}

// In the fit modes this shows the percent the fit works out to, which ZoomIn and ZoomOut then step
// from.
int Tfrm_kvpreview::ZoomPercent() const { return qRound(Scale() / (logicalDpiX() / 72.0) * 100.0); }

void Tfrm_kvpreview::refresh() {
  const int count = pages_.PageCount();
  const double scale = Scale();
  view_->pages = &pages_;
  view_->index = count ? page_ : -1;
  view_->scale = scale;
  // An A4 page of 595 × 842 points at 1.333 pixels per point gives a widget of about 793 × 1122
  // pixels.
  view_->setFixedSize((pages_.pageSizePt * scale).toSize());
  view_->update();
  pageLabel_->setText(PageText());
  zoomLabel_->setText(QString::number(ZoomPercent()) + QLatin1Char('%'));
  act_first->setEnabled(page_ > 0);
  act_prior->setEnabled(page_ > 0);
  // With no pages, 0 < -1 is false, so next and last are disabled.
  act_next->setEnabled(page_ < count - 1);
  act_last->setEnabled(page_ < count - 1);
  act_print->setEnabled(count > 0);
  act_export->setEnabled(count > 0);
}

void Tfrm_kvpreview::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Only the fit modes depend on the window's size.
  if (zoom_ != Zoom::Percent) refresh();
}

void Tfrm_kvpreview::keyPressEvent(QKeyEvent* event) {
  // Escape closes; the arrows page as well as the page keys.
  switch (event->key()) {
    case Qt::Key_Left: PriorPage(); return;
    case Qt::Key_Right: NextPage(); return;
    // Escape reaches the QDialog handler, which rejects; Home, End and the page keys act through
    // the actions' shortcuts.
    default: QDialog::keyPressEvent(event);
  }
}

bool Tfrm_kvpreview::ExportTo(const QString& path, QString* error) {
  // The suffix is compared in lower case, so "REPORT.PDF" writes a PDF.
  const QString suffix = QFileInfo(path).suffix().toLower();
  const QString title = windowTitle();
  if (suffix == QLatin1String("pdf")) return kvreport::WritePdf(path, pages_, error, title);
  if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
    return kvreport::WriteHtml(path, pages_, error, title);
  if (suffix == QLatin1String("xhtml")) return kvreport::WriteXhtml(path, pages_, error, title);
  if (suffix == QLatin1String("rtf")) return kvreport::WriteRtf(path, pages_, error, title);
  // The workbook writer takes no title.
  if (suffix == QLatin1String("xlsx")) return kvreport::WriteXlsx(path, pages_, error);
  static const QStringList pictures = {"png", "jpg", "jpeg", "bmp"};
  // All picture formats share one writer, which is given the chosen path.
  if (pictures.contains(suffix)) {
    QStringList files;
    return kvreport::WriteImages(path, pages_, 150, &files, error);
  }
  // The message names the suffix, or the whole file name when it has none.
  if (error) *error = T("export_format").arg(suffix.isEmpty() ? QFileInfo(path).fileName() : suffix);
  return false;
}

void Tfrm_kvpreview::ExportClick() {
  QString filter;
  QString path = QFileDialog::getSaveFileName(this, T("export_title"), QString(), T("export_filter"), &filter);
  if (path.isEmpty()) return;
  // Only when no suffix was typed is the chosen filter's suffix added.
  if (QFileInfo(path).suffix().isEmpty()) {
    // The suffix of the chosen filter, "PDF (*.pdf)" -> ".pdf".
    const int star = filter.indexOf(QLatin1String("*."));
    // For "PDF (*.pdf)" star is 5 and ')' is at 10, so mid(6, 4) gives ".pdf".
    if (star >= 0) path += filter.mid(star + 1, filter.indexOf(QLatin1Char(')'), star) - star - 1);
  }
  QString error;
  if (ExportTo(path, &error))
    zsub::ShowMsg(T("exported").arg(path), 0, SessionLanguage());
  else
    zsub::ShowMsg(error, 1, SessionLanguage());
}

void Tfrm_kvpreview::PrintClick() {
  QString error;
  // A failure that leaves no message shows nothing.
  if (!kvreport::Print(pages_, printerName, true, this, &error, windowTitle()) && !error.isEmpty())
    zsub::ShowMsg(error, 1, SessionLanguage());
}
