#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include "forms/zlstsearch_rules.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabBar;
class QWidget;

// The list window's search controls in three panels the window places itself:
// the packet panel of the top bar ("<<", packet size, recent keys), the
// request tab strip above the grid and the search bar below it. They only
// show and report what the user does; the window runs TLstSearchRules.
class Tfrm_zlstsearch : public QObject {
  Q_OBJECT
 public:
  explicit Tfrm_zlstsearch(QWidget* parent);

  // Panel_packet: btn_getnextpacket, label, spin_packet, label, ComboLastUpdateKey.
  QFrame* Panel_packet = nullptr;
  QPushButton* btn_getnextpacket = nullptr;
  QLabel* lbl_packet = nullptr;
  QSpinBox* spin_packet = nullptr;
  QLabel* lbl_lastupdate = nullptr;
  QComboBox* ComboLastUpdateKey = nullptr;
  // RequestTabControl.
  QTabBar* RequestTabControl = nullptr;
  // Panel_search: label, Edit_search, GroupMatch, label, CheckUpperCase, buttons.
  QFrame* Panel_search = nullptr;
  QLabel* lbl_search = nullptr;
  QLineEdit* Edit_search = nullptr;
  QFrame* GroupMatch = nullptr;
  QRadioButton* rb_anywhere = nullptr;
  QRadioButton* rb_begin = nullptr;
  QRadioButton* rb_exactly = nullptr;
  QLabel* lbl_match = nullptr;
  QCheckBox* CheckUpperCase = nullptr;
  QPushButton* btn_quicksearch = nullptr;
  QPushButton* btn_advancesearch = nullptr;

  kvlist::TMatchMode Match() const;
  void SetMatch(kvlist::TMatchMode mode);
  bool UpperCase() const;
  QString SearchText() const;
  // Puts the text into the search box (SetLookupSearch).
  void SetSearchText(const QString& text);

  // The tab captions (RequestTabs); the first tab is selected, nothing is reported.
  void SetTabs(const QStringList& captions);
  // The third tab shows the direction.
  void ShowSortDirection(bool descending);
  // Selects a tab without reporting it.
  void SelectTab(int index);

  void SetPacketSize(int size);
  // Adds a saved key to the recent-key list (once).
  void AddRecentKey(const QString& key);

  // Focus the search box, with its whole text selected.
  void FocusSearch();

 signals:
  void quickSearchRequested();         // btn_quicksearch, Enter in the search box
  void advancedSearchRequested();      // btn_advancesearch
  void tabChosen(int index, const QString& caption);
  void nextPacketRequested();          // "<<"
  // A recent key was picked: the search box holds it and the match shows
  // "等于" while this signal runs; the match choice is put back afterwards.
  void recentKeyChosen(const QString& key);
  void searchLabelDoubleClicked();     // the "查找值: " label (export)

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool quiet_ = false;  // tab changes made here are not reported
};
