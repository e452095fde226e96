/*
 * Builds the main menu's process diagram: a painted widget draws three framed areas, thick arrows
 * between the areas, and arrows between pairs of visible buttons, with hand-placed program buttons
 * on top. A button click maps the button's object name to a program through TMenuRules and runs
 * it. A right-click on the diagram pops up the other-functions menu. The first time the window is
 * shown, a deferred check opens the low-stock warning window when the session's setting asks for
 * it, a low item exists and that window is registered.
 */
#include "shell/frm_mainmenu.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/zregistry.h"
#include "shell/zlauncher.h"
#include "trading/dm_master1.h"

namespace {
// Geometry of the diagram (pixels).
constexpr int kBtnW = 120, kBtnH = 38;
// Columns 1 and 2 both belong to the warehouse area.
constexpr int kCol[] = {40, 270, 420, 650};  // purchasing, warehouse x2, sales
constexpr int kRow[] = {70, 150, 230, 330, 410};

// The side is chosen by comparing the direction's slope with the rectangle's aspect. For a 120×38
// button with dx = 200 and dy = 50, 200·38 = 7600 exceeds 50·120 = 6000, so the arrow leaves
// through the right side.
QPoint Edge(const QRect& r, const QPoint& towards) {
  // The middle of the side of r that faces `towards`.
  const QPoint c = r.center();
  const int dx = towards.x() - c.x(), dy = towards.y() - c.y();
  if (std::abs(dx) * r.height() > std::abs(dy) * r.width())
    return dx > 0 ? QPoint(r.right(), c.y()) : QPoint(r.left(), c.y());
  return dy > 0 ? QPoint(c.x(), r.bottom()) : QPoint(c.x(), r.top());
}

void DrawArrow(QPainter& p, const QPoint& from, const QPoint& to, qreal head) {
  p.drawLine(from, to);
  // The line is reversed so its angle points from the tip back along the shaft.
  const QLineF line(to, from);
  QLineF a = line;
  a.setLength(head);
  QLineF b = a;
  // The two barbs are `head` long at ±25° from the shaft; the closed triangle is filled in the
  // current pen colour.
  a.setAngle(line.angle() + 25);
  b.setAngle(line.angle() - 25);
  QPainterPath path;
  path.moveTo(to);
  path.lineTo(a.p2());
  path.lineTo(b.p2());
  path.closeSubpath();
  p.fillPath(path, p.pen().color());
}
}  // namespace

TProcessDiagram::TProcessDiagram(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("diagram"));
  setMinimumSize(820, 480);
}

void TProcessDiagram::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0xf4, 0xf8, 0xfc));
  QFont f = font();
  f.setPointSize(f.pointSize() + 3);
  f.setBold(true);
  for (const Area& a : areas) {
    p.setPen(QPen(QColor(0x3a, 0x6e, 0xa5), 2));
    p.setBrush(QColor(0xdd, 0xea, 0xf7));
    p.drawRoundedRect(a.rect, 10, 10);
    // The font is set inside the loop next to the caption pen, because the frame pen changes the
    // painter state on each pass.
    p.setFont(f);
    p.setPen(QColor(0x1f, 0x3f, 0x6a));
    p.drawText(QRect(a.rect.left(), a.rect.top() + 4, a.rect.width(), 26), Qt::AlignCenter, a.caption);
  }
  p.setPen(QPen(QColor(0xc0, 0x50, 0x20), 4));
  // The area arrows join the facing sides of the area frames, so the drawing follows the
  // rectangles' positions.
  for (const auto& a : areaArrows) DrawArrow(p, Edge(a.first, a.second.center()), Edge(a.second, a.first.center()), 14);
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
  for (const auto& a : arrows) {
    // Pairs with a hidden end are skipped, so hiding a button also removes its arrows.
    if (!a.first->isVisible() || !a.second->isVisible()) continue;
    // The live geometry is used, so arrows follow buttons that have been moved.
    const QRect r1 = a.first->geometry(), r2 = a.second->geometry();
    DrawArrow(p, Edge(r1, r2.center()), Edge(r2, r1.center()), 10);
  }
}

Tfrm_mainmenu::Tfrm_mainmenu(QWidget* parent) : Tfrm_zmainmenu(parent, QStringLiteral("MAINMENU")) {
  setObjectName(QStringLiteral("frm_mainmenu"));
  diagram = new TProcessDiagram(screenSheet);
  auto* layout = new QVBoxLayout(screenSheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(diagram);

  // Positions come from the column and row tables. With auto-default off, a focused diagram button
  // never becomes the dialog's default for Enter.
  auto button = [this](const char* name, const char* caption, int col, int row) {
    auto* b = new QPushButton(QString::fromUtf8(caption), diagram);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(kCol[col], kRow[row], kBtnW, kBtnH);
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QPushButton::clicked, this, [this, b] { DiagramButtonClick(b); });
    return b;
  };
  btn_Vendor = button("btn_Vendor", "供应商信息", 0, 0);
  btn_StockIn = button("btn_StockIn", "采购进货", 0, 1);
  btn_ReturnV = button("btn_ReturnV", "采购退货", 0, 2);
  btn_kvitem = button("btn_kvitem", "物品资料", 1, 0);
  btn_WHQuery = button("btn_WHQuery", "库存查询", 2, 0);
  btn_Balance = button("btn_Balance", "盘  点", 1, 1);
  btn_Scrap = button("btn_Scrap", "报废", 2, 1);
  btn_Issue = button("btn_Issue", "生产领料", 1, 2);
  btn_IssueProd = button("btn_IssueProd", "生产入库", 2, 2);
  btn_customer = button("btn_customer", "客户信息", 3, 0);
  btn_Sale = button("btn_Sale", "销售出货", 3, 1);
  btn_Sale2 = button("btn_Sale2", "盈利分析", 3, 2);
  btn_AP = button("btn_AP", "应付帐", 0, 3);
  BTN_AP1 = button("BTN_AP1", "应付帐报表", 0, 4);
  btn_AR = button("btn_AR", "应收帐", 3, 3);
  BTN_AR1 = button("BTN_AR1", "应收帐报表", 3, 4);
  BTN_KVCASH = button("BTN_KVCASH", "现金流管理", 1, 3);
  BTN_GUDING = button("BTN_GUDING", "固定资产管理", 2, 3);
  BTN_ZUSRMAS = button("BTN_ZUSRMAS", "用户管理", 1, 4);
  // These two share cell (2, 4) and are hidden; neither takes part in any arrow.
  btn_ProdIn = button("btn_ProdIn", "生产直入库", 2, 4);
  btn_Letter2 = button("btn_Letter2", "LETTER2", 2, 4);
  btn_ProdIn->hide();
  btn_Letter2->hide();

  // Areas enclose their buttons with room for the caption above.
  auto around = [](int col1, int col2, int rowCount) {
    // For example, around(0, 0, 3) gives x 20, y 26, width 160 and height 262. The caption at top
    // + 4 (26 high) ends at y 56, above the first button row at 70.
    return QRect(kCol[col1] - 20, kRow[0] - 44, kCol[col2] - kCol[col1] + kBtnW + 40,
                 kRow[rowCount - 1] - kRow[0] + kBtnH + 64);
  };
  const QRect purchasing = around(0, 0, 3), warehouse = around(1, 2, 3), sales = around(3, 3, 3);
  diagram->areas = {{QStringLiteral("采购管理"), purchasing},
                    {QStringLiteral("仓库管理 "), warehouse},
                    {QStringLiteral("销售管理"), sales}};
  diagram->areaArrows = {{purchasing, warehouse}, {warehouse, sales}};
  // Each arrow joins two buttons within the same area; links between areas are drawn only by
  // areaArrows.
  diagram->arrows = {{btn_Vendor, btn_StockIn}, {btn_StockIn, btn_ReturnV}, {btn_kvitem, btn_WHQuery},
                     {btn_Issue, btn_IssueProd}, {btn_customer, btn_Sale},  {btn_Sale, btn_Sale2},
                     {btn_AP, BTN_AP1},         {btn_AR, BTN_AR1}};

  diagram->setContextMenuPolicy(Qt::CustomContextMenu);
  // The click point is mapped from diagram coordinates to global coordinates for the popup.
  connect(diagram, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu_otherfunction->popup(diagram->mapToGlobal(at)); });
}

void Tfrm_mainmenu::DiagramButtonClick(QWidget* button) {
  QString program;
  // The lookup runs inside RunAction; if it fails, no program runs.
  if (!RunAction([&] { program = TMenuRules::ProgramOfButton(button->objectName()); })) return;
  RunProgram(program);
}

void Tfrm_mainmenu::CheckStockWarning() {
  // The check runs only when the master data's ShowWHWarning is exactly "Y".
  if (Tdm_master1::Instance()->ShowWHWarning != QLatin1String("Y")) return;
  RunAction([] {
    if (FindLowStockItem().isEmpty()) return;
    // The warning window is no program of the menu: no rights check. Until
    // it is installed there is nothing to show.
    if (kvforms::TWindowRegistry::Instance().IsRegistered(kvforms::WindowClassName(QStringLiteral("WHWARNING"))))
      OpenProgramWindow(QStringLiteral("WHWARNING"));
  });
}

void Tfrm_mainmenu::showEvent(QShowEvent* event) {
  Tfrm_zmainmenu::showEvent(event);
  // The flag limits the check to the first show of this window, even if it is hidden and shown
  // again.
  if (warned_) return;
  warned_ = true;
  // Over the menu once it is on screen.
  QPointer<Tfrm_mainmenu> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->CheckStockWarning();
  });
}

void RunMainMenu() {
  // A stack window run modally, destroyed when exec returns.
  Tfrm_mainmenu menu(QApplication::activeWindow());
  menu.exec();
}
