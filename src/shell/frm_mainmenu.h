#pragma once
#include <QList>
#include <QPair>
#include <QWidget>

#include "shell/frm_zmainmenu.h"

class QPushButton;

// The process diagram of the "Screen" tab: program buttons placed by hand
// over framed areas joined by arrows.
class TProcessDiagram : public QWidget {
  Q_OBJECT
 public:
  explicit TProcessDiagram(QWidget* parent = nullptr);
  struct Area {
    QString caption;
    QRect rect;
  };
  QList<Area> areas;
  QList<QPair<QWidget*, QWidget*>> arrows;  // from, to (widgets or areas' buttons)
  QList<QPair<QRect, QRect>> areaArrows;    // from area, to area

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The application's main menu: the framework's menu with the trading and
// finance process diagram, and the low-stock warning at start.
class Tfrm_mainmenu : public Tfrm_zmainmenu {
  Q_OBJECT
 public:
  explicit Tfrm_mainmenu(QWidget* parent = nullptr);

  TProcessDiagram* diagram = nullptr;
  QPushButton *btn_Vendor, *btn_StockIn, *btn_ReturnV, *btn_kvitem, *btn_WHQuery, *btn_Balance, *btn_Scrap,
      *btn_Issue, *btn_IssueProd, *btn_customer, *btn_Sale, *btn_Sale2, *btn_AP, *btn_AR, *BTN_AP1, *BTN_AR1,
      *BTN_KVCASH, *BTN_GUDING, *BTN_ZUSRMAS, *btn_ProdIn, *btn_Letter2;

  // A diagram button runs the program its name carries ("BTN_" + program).
  void DiagramButtonClick(QWidget* button);
  // When the user asks for it, opens the stock warning if an item is below
  // its minimum stock.
  void CheckStockWarning();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool warned_ = false;
};
