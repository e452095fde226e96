#pragma once
#include <QStringList>
#include <QVector>

#include "admin/zaddsecu_rules.h"
#include "forms/zform.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// "Add User Security": pick a user and a program, tick the functions, save;
// the window stays open for the next program.
class Tfrm_zaddsecu : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_zaddsecu(QWidget* parent = nullptr);

  void ApplyTexts() override;

  // Chooses the program at `index` of the lookup list / reloads the grant.
  void ProgramChosen(int index);
  void LoadGrant();
  void btn_selectallClick();
  void btn_saveClick();

  QComboBox* cbo_user = nullptr;
  QComboBox* cbo_program = nullptr;  // lookup list: ID, Chinese, English
  QLineEdit* edt_description = nullptr;
  QFrame* Panel_function = nullptr;
  QVector<QLabel*> lbl_function;     // slots 1..12 at 0..11
  QVector<QCheckBox*> chk_function;  // visible when the caption is in use
  QLineEdit* edt_lastupdate = nullptr;
  QLineEdit* edt_laststaff = nullptr;
  QPushButton* btn_selectall = nullptr;
  QPushButton* btn_save = nullptr;
  QPushButton* btn_close = nullptr;

 private:
  QString program() const;
  QVector<bool> boxes() const;

  TAddSecuRules rules_;
  QList<TAddSecuRules::Program> programs_;
  QStringList captions_;
  QLabel* lbl_user_ = nullptr;
  QLabel* lbl_program_ = nullptr;
  QLabel* lbl_description_ = nullptr;
  QLabel* lbl_lastupdate_ = nullptr;
  QLabel* lbl_laststaff_ = nullptr;
};
