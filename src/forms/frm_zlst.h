#pragma once
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "forms/zform.h"
#include "forms/zlst_rules.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QWidget;
class TQVDBGrid;
class Tfrm_zlstsearch;
class Tfrm_zlstcomp;
class TdbOClientDataset;
class TOwnConnection;
namespace kvlist {
class TLstSearchRules;
}

// The list window: browses one program's table as its parameters describe
// it, opens entry windows for the user's actions and, in lookup mode, picks
// a value for an editor. Rules live in TZlstRules (and the search rules);
// this class shows and forwards.
//
//     Tfrm_zlst w(&comp, parent);   // throws zsub::UserError on set-up errors
//     w.exec();
class Tfrm_zlst : public Tfrm_zform {
  Q_OBJECT
 public:
  // Builds the window from the component (its datasets, program ID and
  // lookup settings). Set-up errors abort the creation: the opener shows them.
  explicit Tfrm_zlst(Tfrm_zlstcomp* comp, QWidget* parent = nullptr);
  ~Tfrm_zlst() override;

  TZlstRules& Rules() { return rules_; }
  kvlist::TLstSearchRules& Search() { return *search_; }

  // Runs one action (as the buttons and keys do); ignored while one runs.
  void SetLstStatus(TZlstAction action);
  bool ActionBusy() const { return busy_; }
  // Lookup mode: puts the text into the search box and searches when not empty.
  void SetLookupSearch(const QString& text);
  QString GetLookupResult() const { return lookupResult_; }
  // Writes the shown master rows to temp.html and opens it (the label
  // "查找值: " double-clicked).
  void ExportHtml();
  // Writes the shown master rows to an .xlsx workbook at path.
  void ExportXlsx(const QString& path);
  // Re-reads rights into the buttons (after set-up and every change of rows).
  void RefreshButtons();
  // Where every action ends: this window active, the focus in the search box.
  void FocusSearch();

  // Tests answer the workbook path instead of the file dialog.
  using PathChooser = std::function<QString(const QString& suggested)>;
  static PathChooser SetXlsxPathChooser(PathChooser chooser);

  // Controls, named as the system names them.
  // The packet panel, request tabs and search bar are the search controls'
  // (SearchBar()); the pointers below name the ones the window uses itself.
  QWidget *Panel_menu = nullptr, *Panel_packet = nullptr, *Panel_function = nullptr, *Panel_ok = nullptr,
          *Panel_search = nullptr;
  QPushButton* btn_getnextpacket = nullptr;
  QPushButton *btn_help = nullptr, *btn_new = nullptr, *btn_edit = nullptr, *btn_del = nullptr,
              *btn_chgstatus = nullptr, *btn_view = nullptr, *btn_copy = nullptr, *btn_report = nullptr,
              *btn_F9 = nullptr, *btn_F10 = nullptr, *btn_F11 = nullptr, *btn_F12 = nullptr, *btn_ok = nullptr,
              *btn_exit = nullptr, *btn_quicksearch = nullptr, *btn_advancesearch = nullptr, *btn_export = nullptr;
  QTabBar* RequestTabControl = nullptr;
  TQVDBGrid *Grid_master = nullptr, *Grid_detail = nullptr;
  QLineEdit* Edit_search = nullptr;
  QCheckBox* CheckUpperCase = nullptr;
  Tfrm_zlstsearch* SearchBar() const { return searchBar_; }

  void ApplyTexts() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void setupList();
  void layoutGrid(TQVDBGrid* grid, const QString& view, const QString& titles, const QString& orderBy,
                  int fixed, const QString& iniName);
  void runAction(TZlstAction a);
  void doAction(TZlstAction a);
  void openEntry(const TZlstEntryRequest& r);
  void functionKey(int n);
  void refreshMaster();
  // F9/F10: a process window on the current key.
  void openProcess(const QString& program, const QString& key);
  // The report centre for `program` on the current key, then the list re-read.
  void printReport(const QString& program, int output, bool direct);
  void updateCounts();
  void loadDetail();
  void chooseTab(int index);
  void quickSearch();
  void pickRecentKey(const QString& key);
  void exportXlsxClicked();
  QPushButton* button(TZlstButton b) const;
  TdbOClientDataset* master() const;
  TdbOClientDataset* detail() const;

  Tfrm_zlstsearch* searchBar_ = nullptr;
  TZlstRules rules_;
  std::unique_ptr<kvlist::TLstSearchRules> search_;
  QPointer<TdbOClientDataset> master_, detail_;
  std::unique_ptr<TOwnConnection> ownConnection_;
  QString rights_, functions_;
  QVector<TZlstButtonState> buttons_;
  TZlstLayout masterLayout_;
  QString lookupResult_;
  bool busy_ = false;
  bool layingOut_ = false;
};

// Picks a value for an editor through the list of a program in lookup mode:
// the list opens on copies of the framework's lookup datasets under the
// filter ("1=2" when empty) with the editor's text searched; on OK the editor
// takes the value of `lookupColumn` unless it is read-only. True when a row
// was picked. Set-up errors of the list throw zsub::UserError.
bool LookupByList(const QString& caption, const QString& programId, const QString& lookupColumn, QLineEdit* edit,
                  const QString& filter, QWidget* parent = nullptr);
