/*
 * Builds a two-page report fixture for the writer tests, shaped as the report engine leaves its
 * output. Small lambdas build one page item per cell, and a shared counter `seq` gives each band
 * instance its own `bandSeq`, so that the cells of one band share it. Each finished page is then
 * painted into a `QPicture`, and its texts and items are stored beside it. Index `i` of `pages`,
 * `texts` and `items` therefore always describes the same page.
 */
#pragma once
#include <QPainter>

#include "reports/kvreport.h"

// Two A4 pages as the engine leaves them, pictures and items alike: a page
// header (company across the page, then column titles), three detail rows
// of name, amount and date, a summary with the total and a page footer.
// Texts carry the characters every writer has to escape.
inline kvreport::KvReportPages ReportPagesFixture() {
  using kvreport::KvBandKind;
  using kvreport::KvPageItem;
  kvreport::KvReportPages pages;
  // A4 in points. The header title is 538.58 wide from a 28.35 margin, which is this width less
  // two margins: 595.28 - 2 × 28.35 = 538.58.
  pages.pageSizePt = QSizeF(595.28, 841.89);
  const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter,
                      center = Qt::AlignCenter;
  // Counts band instances across both pages. Each header, detail or footer call takes the next
  // value, so one band's items share a number and no two bands do.
  int seq = 0;
  // A plain item with no `value` or `kind`: 9 pt and not bold unless the caller asks.
  auto text = [](KvBandKind band, int bandSeq, QRectF r, const QString& t, Qt::Alignment a, bool bold = false,
                 double size = 9) {
    KvPageItem it;
    it.band = band;
    it.bandSeq = bandSeq;
    it.rectPt = r;
    it.text = t;
    it.align = a;
    it.bold = bold;
    it.fontPt = size;
    return it;
  };
  // Wraps `text` and adds the typed value and field kind. `t` is the shown form and `v` is the
  // datum, for example "1,234.50" shown for 1234.5.
  auto value = [&](KvBandKind band, int bandSeq, QRectF r, const QString& t, const QVariant& v, KvFieldKind k,
                   Qt::Alignment a, bool bold = false) {
    KvPageItem it = text(band, bandSeq, r, t, a, bold);
    it.value = v;
    it.kind = k;
    return it;
  };
  auto header = [&](QVector<KvPageItem>& page) {
    const int s = seq++;
    page << text(KvBandKind::PageHeader, s, {28.35, 28.35, 538.58, 17}, "公司 <A&B>", center, true, 12)
         << text(KvBandKind::PageHeader, s, {28.35, 50, 100, 14}, "名称", left)
         << text(KvBandKind::PageHeader, s, {300, 50, 80, 14}, "金额", right)
         << text(KvBandKind::PageHeader, s, {400, 50, 60, 14}, "日期", left);
  };
  // One detail row at height `y`, with its three cells in the same x columns and widths as the
  // header's column titles.
  auto detail = [&](QVector<KvPageItem>& page, double y, const QString& name, double amount, const QString& shown,
                    const QDate& date) {
    const int s = seq++;
    page << value(KvBandKind::Detail, s, {28.35, y, 100, 14}, name, name, KvFieldKind::String, left)
         << value(KvBandKind::Detail, s, {300, y, 80, 14}, shown, amount, KvFieldKind::Money, right)
         << value(KvBandKind::Detail, s, {400, y, 60, 14}, date.toString("yyyy/MM/dd"), date, KvFieldKind::Date, left);
  };
  auto footer = [&](QVector<KvPageItem>& page, int n) {
    page << text(KvBandKind::PageFooter, seq++, {28.35, 800, 538.58, 12}, QString("第 %1 页, 共 2 页").arg(n), center);
  };

  QVector<KvPageItem> one, two;
  header(one);
  detail(one, 64, "张三", 1234.5, "1,234.50", QDate(2011, 1, 31));
  detail(one, 78, "王五 a{b}\\c", 100, "100.00", QDate(2011, 2, 1));
  footer(one, 1);
  header(two);
  detail(two, 64, "李四 \"quoted\"", -0.25, "-0.25", QDate(2011, 2, 2));
  // Both summary cells use `seq` unchanged and the counter moves on only afterwards, so they share
  // one `bandSeq`. The total is 1234.5 + 100 - 0.25 = 1334.25.
  two << text(KvBandKind::Summary, seq, {28.35, 80, 100, 14}, "合计", left, true)
      << value(KvBandKind::Summary, seq, {300, 80, 80, 14}, "1,334.25", 1334.25, KvFieldKind::Money, right, true);
  ++seq;
  footer(two, 2);

  // Pages are built in order, so picture, text list and item list are appended together and their
  // indexes line up.
  for (const QVector<KvPageItem>& items : {one, two}) {
    QPicture pic;
    QPainter p(&pic);
    for (const KvPageItem& it : items) p.drawText(it.rectPt, int(it.align), it.text);
    // The painter is ended before the picture is copied into `pages`, so the recording is
    // finished.
    p.end();
    pages.pages.append(pic);
    QStringList texts;
    for (const KvPageItem& it : items) texts << it.text;
    pages.texts.append(texts);
    pages.items.append(items);
  }
  return pages;
}
