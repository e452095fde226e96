#pragma once
#include <QString>
#include <QStringList>

#include "forms/zform.h"
#include "forms/zlstparm_rules.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;

// "Setup Program Parameter": a list program's request tabs, packet size, sort
// direction and print-after-save option, saved for the next time the list
// opens (TZlstParmRules). The list window fills it and shows it modally:
//
//     Tfrm_zlstparm w(parent);
//     w.SetProgram(programId, masterTable);
//     w.SetTabStrings(tabs); w.SetPacketSize(15); w.SetSortDescending(false);
//     w.SetReportPgm(reportForm); w.SetDocPrintOption("N");
//     w.exec();
class Tfrm_zlstparm : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_zlstparm(QWidget* parent = nullptr);
  ~Tfrm_zlstparm() override;

  TZlstParmRules& Rules() { return rules_; }

  void SetProgram(const QString& programId, const QString& masterTable);
  // The first call of each also records the value a save compares against.
  void SetTabStrings(const QStringList& tabs);
  void SetPacketSize(int size);
  void SetSortDescending(bool descending);
  void SetReportPgm(const QString& programId);
  void SetDocPrintOption(const QString& option);

  // Controls, named as the system names them.
  QWidget* Panel_top = nullptr;
  QLabel* lbl_store = nullptr;
  QComboBox* ComboStoreLocation = nullptr;
  QPushButton* btn_close = nullptr;
  QTabWidget* pageSetup = nullptr;
  QWidget *page_tab = nullptr, *page_miscellaneous = nullptr, *page_grid = nullptr;
  QLabel* lbl_tab = nullptr;
  QListWidget* ListBoxTabString = nullptr;
  QPushButton *btn_newtab = nullptr, *btn_deltab = nullptr, *btn_savetab = nullptr, *btn_cleartab = nullptr;
  QLabel* lbl_packet = nullptr;
  QSpinBox* spin_packetvalue = nullptr;
  QCheckBox* checkSortDescending = nullptr;
  QLabel* lbl_print = nullptr;
  QGroupBox* RadioGroupPrintDocOption = nullptr;
  QRadioButton* rb_print[4] = {};
  QPushButton *btn_savemisc = nullptr, *btn_clearmisc = nullptr;

  // The buttons' work, for the buttons and for tests.
  void btn_newtabClick();
  void btn_deltabClick();
  void btn_savetabClick();
  void btn_cleartabClick();
  void btn_savemiscClick();
  void btn_clearmiscClick();

  void ApplyTexts() override;

 private:
  void buildControls();
  void showTabs();
  void takeSelection();
  void takeMiscellaneous();
  void showPrintOption();

  TZlstParmRules rules_;
};
