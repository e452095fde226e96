#pragma once
#include <QString>
#include <QVector>

#include "forms/zlst_n_rules.h"
#include "forms/zsimple.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTableWidget;
class TQVDBGrid;

// The second list window: the list of a program whose records are edited in
// a document window of its own ("Tfrm_" + CHILDFORM, a Tfrm_zsimple), with
// a master and a detail grid, a quick search and three request tabs. It
// deletes rows and changes their status itself. Rules live in TZlstNRules.
//
//     Tfrm_zlst_n w;
//     w.PgmID = "SALE";
//     w.SetupList();        // throws on a failed request
//     w.RefreshButtons();
//     w.exec();
class Tfrm_zlst_n : public Tfrm_zsimple {
  Q_OBJECT
 public:
  explicit Tfrm_zlst_n(QWidget* parent = nullptr);
  ~Tfrm_zlst_n() override;

  QString PgmID;
  TZlstNRules& Rules() { return rules_; }

  void SetupList();
  void RefreshButtons();

  // Runs a toolbar action as its button or key does (only when enabled).
  void RunButton(TZlstNButton b);
  // Opens the program's window in mode 0 (new), 1 (edit) or 2 (view).
  void OpenChildWindow(int mode, QPushButton* used);

  QPushButton *btn_help = nullptr, *btn_new = nullptr, *btn_edit = nullptr, *btn_del = nullptr,
              *btn_chgstatus = nullptr, *btn_view = nullptr, *btn_copy = nullptr, *btn_report = nullptr,
              *btn_F9 = nullptr, *btn_F10 = nullptr, *btn_F11 = nullptr, *btn_F12 = nullptr;
  QFrame* Panel_search = nullptr;
  QLabel* lbl_search = nullptr;
  QLineEdit* Edit_search = nullptr;
  QPushButton* btn_quicksearch = nullptr;
  QFrame* GroupMatch = nullptr;
  QRadioButton *rb_anywhere = nullptr, *rb_begin = nullptr, *rb_exactly = nullptr;
  QLabel* lbl_upper = nullptr;
  QCheckBox* CheckUpperCase = nullptr;
  QTabBar* RequestTabControl = nullptr;
  TQVDBGrid *Grid_master = nullptr, *Grid_detail = nullptr;
  QTableWidget* Grid_footer = nullptr;  // the detail grid's footer row

  QPushButton* Button(TZlstNButton b) const;
  void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void ApplyTexts() override;

 private:
  void buildControls();
  void layoutGrid(TQVDBGrid* grid, const QString& view, const QString& titles, const QString& orderBy);
  void quickSearch();
  void chooseTab(int index);
  void loadDetail();
  void showTabs();
  void syncFooter();
  void doButton(TZlstNButton b);
  void focusGrid();

  TZlstNRules rules_;
  QVector<TZlstNButtonState> buttons_;
  bool quietTabs_ = false;
};
