/*
 * Creates the list window's search widgets as children of the given parent, captions them from
 * TLstSearchRules' table in the session language, and turns user actions into this object's
 * signals. The object places nothing itself: the window lays out Panel_packet, RequestTabControl
 * and Panel_search where it wants them. quiet_ keeps tabChosen silent while SetTabs or SelectTab
 * change the tab bar from code. Match, UpperCase and SearchText only report the controls' state;
 * no search runs here.
 */
#include "forms/frm_zlstsearch.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>

#include "shell/kvsession.h"

using kvlist::TLstSearchRules;
using kvlist::TMatchMode;

namespace {
// Looks the text up with the session language at call time, so captions are fixed when the
// controls are built.
QString T(const char* key) { return TLstSearchRules::Texts().Get(key, SessionLanguage()); }

template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}
}  // namespace

Tfrm_zlstsearch::Tfrm_zlstsearch(QWidget* parent) : QObject(parent) {
  setObjectName(QStringLiteral("zlstsearch"));

  Panel_packet = Named(new QFrame(parent), "Panel_packet");
  auto* packet = new QHBoxLayout(Panel_packet);
  packet->setContentsMargins(0, 0, 0, 0);
  btn_getnextpacket = Named(new QPushButton(T("btn_getnextpacket"), Panel_packet), "btn_getnextpacket");
  btn_getnextpacket->setToolTip(T("btn_getnextpacket.hint"));
  lbl_packet = Named(new QLabel(T("lbl_packet"), Panel_packet), "lbl_packet");
  lbl_packet->setToolTip(T("lbl_packet.hint"));
  spin_packet = Named(new QSpinBox(Panel_packet), "spin_packet");
  // Display only: read-only with no arrows, so SetPacketSize is the one way to change it; it shows
  // 15 until the window sets it.
  spin_packet->setReadOnly(true);
  spin_packet->setButtonSymbols(QAbstractSpinBox::NoButtons);
  spin_packet->setRange(0, 1000000);
  spin_packet->setValue(15);
  lbl_lastupdate = Named(new QLabel(T("lbl_lastupdate"), Panel_packet), "lbl_lastupdate");
  lbl_lastupdate->setToolTip(T("lbl_lastupdate.hint"));
  ComboLastUpdateKey = Named(new QComboBox(Panel_packet), "ComboLastUpdateKey");
  // Item 0 is a prompt, not a key: the activation handler ignores it and AddRecentKey only counts
  // duplicates from index 1 on.
  ComboLastUpdateKey->addItem(T("select_key"));
  for (QWidget* w : {static_cast<QWidget*>(btn_getnextpacket), static_cast<QWidget*>(lbl_packet),
                     static_cast<QWidget*>(spin_packet), static_cast<QWidget*>(lbl_lastupdate),
                     static_cast<QWidget*>(ComboLastUpdateKey)})
    packet->addWidget(w);

  RequestTabControl = Named(new QTabBar(parent), "RequestTabControl");
  RequestTabControl->setToolTip(T("RequestTabControl.hint"));
  RequestTabControl->setExpanding(false);
  // Filled through SetTabs, so building the bar reports no tabChosen.
  SetTabs(kvlist::RequestTabs(QString(), false));

  Panel_search = Named(new QFrame(parent), "Panel_search");
  auto* bar = new QHBoxLayout(Panel_search);
  bar->setContentsMargins(0, 0, 0, 0);
  lbl_search = Named(new QLabel(T("lbl_search"), Panel_search), "lbl_search");
  lbl_search->setToolTip(T("lbl_search.hint"));
  // The filter exists because QLabel has no double-click signal of its own; eventFilter turns one
  // into searchLabelDoubleClicked.
  lbl_search->installEventFilter(this);
  Edit_search = Named(new QLineEdit(Panel_search), "Edit_search");
  GroupMatch = Named(new QFrame(Panel_search), "GroupMatch");
  GroupMatch->setToolTip(T("GroupMatch.hint"));
  auto* match = new QHBoxLayout(GroupMatch);
  match->setContentsMargins(0, 0, 0, 0);
  // The button group keeps the three choices exclusive; clicking any of them hands focus back to
  // the search box so typing can go on.
  auto* group = new QButtonGroup(GroupMatch);
  rb_anywhere = Named(new QRadioButton(T("match_anywhere"), GroupMatch), "rb_anywhere");
  rb_begin = Named(new QRadioButton(T("match_begin"), GroupMatch), "rb_begin");
  rb_exactly = Named(new QRadioButton(T("match_exactly"), GroupMatch), "rb_exactly");
  for (QRadioButton* rb : {rb_anywhere, rb_begin, rb_exactly}) {
    group->addButton(rb);
    match->addWidget(rb);
    connect(rb, &QRadioButton::clicked, this, [this] { Edit_search->setFocus(); });
  }
  rb_anywhere->setChecked(true);
  lbl_match = Named(new QLabel(T("lbl_match"), Panel_search), "lbl_match");
  CheckUpperCase = Named(new QCheckBox(T("CheckUpperCase"), Panel_search), "CheckUpperCase");
  CheckUpperCase->setChecked(true);
  connect(CheckUpperCase, &QCheckBox::clicked, this, [this] { Edit_search->setFocus(); });
  btn_quicksearch = Named(new QPushButton(T("btn_quicksearch"), Panel_search), "btn_quicksearch");
  btn_quicksearch->setToolTip(T("btn_quicksearch.hint"));
  btn_advancesearch = Named(new QPushButton(T("btn_advancesearch"), Panel_search), "btn_advancesearch");
  btn_advancesearch->setToolTip(T("btn_advancesearch.hint"));
  btn_advancesearch->setEnabled(false);
  for (QWidget* w : {static_cast<QWidget*>(lbl_search), static_cast<QWidget*>(Edit_search),
                     static_cast<QWidget*>(GroupMatch), static_cast<QWidget*>(lbl_match),
                     static_cast<QWidget*>(CheckUpperCase), static_cast<QWidget*>(btn_quicksearch),
                     static_cast<QWidget*>(btn_advancesearch)})
    bar->addWidget(w);
  bar->setStretchFactor(Edit_search, 1);

  connect(btn_quicksearch, &QPushButton::clicked, this, &Tfrm_zlstsearch::quickSearchRequested);
  connect(Edit_search, &QLineEdit::returnPressed, this, &Tfrm_zlstsearch::quickSearchRequested);
  connect(btn_advancesearch, &QPushButton::clicked, this, &Tfrm_zlstsearch::advancedSearchRequested);
  connect(btn_getnextpacket, &QPushButton::clicked, this, &Tfrm_zlstsearch::nextPacketRequested);
  connect(RequestTabControl, &QTabBar::currentChanged, this, [this](int index) {
    // Removing the last tab reports index -1, which is dropped here along with anything that
    // happens while quiet_ is set.
    if (!quiet_ && index >= 0) emit tabChosen(index, RequestTabControl->tabText(index));
  });
  // Picking the same tab again means asking again (show all, a prefix).
  connect(RequestTabControl, &QTabBar::tabBarClicked, this, [this](int index) {
    // currentChanged does not fire for a click on the tab already current; a click on another tab
    // is still current-less here and is reported only by currentChanged, so no click is reported
    // twice.
    if (!quiet_ && index >= 0 && index == RequestTabControl->currentIndex())
      emit tabChosen(index, RequestTabControl->tabText(index));
  });
  connect(ComboLastUpdateKey, &QComboBox::activated, this, [this](int index) {
    // Index 0 is the prompt and -1 means nothing was picked.
    if (index <= 0) return;
    const QString key = ComboLastUpdateKey->itemText(index);
    // Match is forced to Exactly only while recentKeyChosen runs, so its handlers read Exactly
    // from Match(); the user's choice comes back afterwards while the key stays in the box.
    const TMatchMode saved = Match();
    Edit_search->setText(key);
    SetMatch(TMatchMode::Exactly);
    emit recentKeyChosen(key);
    SetMatch(saved);
    Edit_search->setFocus();
  });
}

TMatchMode Tfrm_zlstsearch::Match() const {
  if (rb_begin->isChecked()) return TMatchMode::Begin;
  if (rb_exactly->isChecked()) return TMatchMode::Exactly;
  return TMatchMode::Anywhere;
}

void Tfrm_zlstsearch::SetMatch(TMatchMode mode) {
  (mode == TMatchMode::Begin ? rb_begin : mode == TMatchMode::Exactly ? rb_exactly : rb_anywhere)->setChecked(true);
}

bool Tfrm_zlstsearch::UpperCase() const { return CheckUpperCase->isChecked(); }
QString Tfrm_zlstsearch::SearchText() const { return Edit_search->text(); }
void Tfrm_zlstsearch::SetSearchText(const QString& text) { Edit_search->setText(text); }

void Tfrm_zlstsearch::SetTabs(const QStringList& captions) {
  // removeTab and addTab can each move the current tab; quiet_ keeps those moves from being
  // reported.
  quiet_ = true;
  while (RequestTabControl->count() > 0) RequestTabControl->removeTab(0);
  for (const QString& c : captions) RequestTabControl->addTab(c);
  RequestTabControl->setCurrentIndex(0);
  quiet_ = false;
}

void Tfrm_zlstsearch::ShowSortDirection(bool descending) {
  // Only the caption of tab 2 changes, and only when the bar has at least three tabs.
  if (RequestTabControl->count() > 2) RequestTabControl->setTabText(2, kvlist::SortTabCaption(descending));
}

void Tfrm_zlstsearch::SelectTab(int index) {
  quiet_ = true;
  RequestTabControl->setCurrentIndex(index);
  quiet_ = false;
}

void Tfrm_zlstsearch::SetPacketSize(int size) { spin_packet->setValue(size); }

void Tfrm_zlstsearch::AddRecentKey(const QString& key) {
  // Empty keys are skipped; an exact, case-sensitive match at index 1 or later counts as already
  // there, so a key equal to the prompt's text is still added.
  if (key.isEmpty() || ComboLastUpdateKey->findText(key, Qt::MatchFixedString | Qt::MatchCaseSensitive) > 0) return;
  ComboLastUpdateKey->addItem(key);
}

void Tfrm_zlstsearch::FocusSearch() {
  Edit_search->setFocus();
  Edit_search->selectAll();
}

bool Tfrm_zlstsearch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbl_search && event->type() == QEvent::MouseButtonDblClick) emit searchLabelDoubleClicked();
  // The event is always passed on, so the label still gets its double click.
  return QObject::eventFilter(watched, event);
}
