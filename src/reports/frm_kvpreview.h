#pragma once
#include <QDialog>
#include <QString>

#include <functional>

#include "forms/kvtexts.h"
#include "reports/kvreport.h"

class QAction;
class QLabel;
class QScrollArea;
class QToolBar;
class TKvPreviewPage;

// The report preview: a run's or an archive's pages, one at a time, with
// page navigation, zoom, print and export. Opens maximised at page width.
class Tfrm_kvpreview : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm_kvpreview(const kvreport::KvReportPages& pages, QWidget* parent = nullptr,
                          const QString& title = QString());
  ~Tfrm_kvpreview() override;

  // Reads an archive into a new preview; null with the reader's message when
  // the file cannot be read.
  static Tfrm_kvpreview* FromArchive(const QString& path, QWidget* parent, QString* error);
  // Shows the pages modally, maximised.
  static int ShowPages(const kvreport::KvReportPages& pages, QWidget* parent, const QString& title = QString(),
                       const QString& printerName = QString());
  // Tests replace the modal preview of ShowPages with a function given the
  // pages and the title. Returns the previous one.
  using ShowHook = std::function<int(const kvreport::KvReportPages& pages, const QString& title)>;
  static ShowHook SetShowHook(ShowHook hook);

  static const KvTextTable& Texts();

  // The printer used by Print (empty: the system's default).
  QString printerName;

  const kvreport::KvReportPages& Pages() const { return pages_; }
  int PageIndex() const { return page_; }  // 0-based
  void GoToPage(int index);                // clamped to the pages
  void FirstPage() { GoToPage(0); }
  void PriorPage() { GoToPage(page_ - 1); }
  void NextPage() { GoToPage(page_ + 1); }
  void LastPage() { GoToPage(pages_.PageCount() - 1); }
  // "Page n of m".
  QString PageText() const;

  enum class Zoom { PageWidth, WholePage, Percent };
  Zoom ZoomMode() const { return zoom_; }
  void SetZoom(Zoom mode);
  // A fixed zoom in percent of the page's real size (10..800).
  void SetZoomPercent(int percent);
  void ZoomIn();
  void ZoomOut();
  // Screen pixels per point of the page as now shown.
  double Scale() const;
  int ZoomPercent() const;

  // Writes the pages by the file's suffix: pdf, html/htm, xhtml, rtf, xlsx,
  // png, jpg/jpeg or bmp (one picture per page). The documents are rebuilt
  // from the pages' items, so pages without them (an older archive) give a
  // message for those. False with the writer's message.
  bool ExportTo(const QString& path, QString* error);
  // The print dialog, then the pages.
  void PrintClick();
  void ExportClick();

  QToolBar* ToolBar() const { return bar_; }
  QAction *act_first = nullptr, *act_prior = nullptr, *act_next = nullptr, *act_last = nullptr;
  QAction *act_pagewidth = nullptr, *act_wholepage = nullptr, *act_100 = nullptr, *act_zoomin = nullptr,
          *act_zoomout = nullptr, *act_print = nullptr, *act_export = nullptr, *act_close = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString T(const char* key) const;
  void refresh();

  kvreport::KvReportPages pages_;
  int page_ = 0;
  Zoom zoom_ = Zoom::PageWidth;
  int percent_ = 100;
  QToolBar* bar_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  TKvPreviewPage* view_ = nullptr;
};
