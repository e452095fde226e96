#pragma once
#include <QStringList>

#include "forms/zform.h"

class QListWidget;
class QPushButton;

// "Select Table Fields List": ticks columns of one table; Save hands back the
// ticked names joined by ",", Exit nothing.
class Tfrm_zpgmdtl3 : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_zpgmdtl3(QWidget* parent = nullptr);

  // One line per column ("name;type;size"), ticked when named in `boxText`.
  void Setup(const QStringList& lines, const QString& boxText);
  // Set by Save.
  QString Result;

  QListWidget* list_fields = nullptr;
  QPushButton* btn_save = nullptr;
  QPushButton* btn_exit = nullptr;

 private:
  QStringList lines_;
};
