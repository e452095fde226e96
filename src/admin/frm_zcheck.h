#pragma once
#include <memory>

#include "admin/zcheck_rules.h"
#include "forms/zsimple.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TQVDBGrid;

// "System Checking": OK validates the database and writes check.txt.
class Tfrm_zcheck : public Tfrm_zsimple {
  Q_OBJECT
 public:
  explicit Tfrm_zcheck(QWidget* parent = nullptr, const QString& unitName = QString());
  ~Tfrm_zcheck() override;

  void btn_okClick() override;
  virtual TZCheckRules& Rules() { return *rules_; }

  // Opens a file with the desktop's program; tests replace it.
  std::function<bool(const QString& path)> OpenFile;

 protected:
  // Before the run: descendants hand their controls to their rules.
  virtual void BeforeCheck() {}
  // After the run (also after a failed one).
  virtual void AfterCheck() {}

 private:
  std::unique_ptr<TZCheckRules> rules_;
};

// The monthly check of the database (program CHECK).
class Tfrm_check : public Tfrm_zcheck {
  Q_OBJECT
 public:
  explicit Tfrm_check(QWidget* parent = nullptr);
  ~Tfrm_check() override;

  TZCheckRules& Rules() override { return rules_; }
  TCheckRules& CheckRules() { return rules_; }

  QLabel* lbl_year = nullptr;
  QLabel* lbl_month = nullptr;
  QSpinBox* spn_year = nullptr;
  QSpinBox* spn_month = nullptr;
  QCheckBox* chk_update = nullptr;
  TQVDBGrid* grid_check = nullptr;
  QPushButton* btn_update = nullptr;

 protected:
  void BeforeCheck() override;
  void AfterCheck() override;

 private:
  TCheckRules rules_;
};
