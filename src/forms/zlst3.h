#pragma once
#include <QString>

#include "forms/zsimple.h"

// Base of the windows a list opens on F9/F10 as a process window: the list
// hands over the key of its current row, runs SetupForm, shows the window
// when ShowRequested is "Y" and re-reads its rows when RefreshList is "Y".
class Tfrm_zlst3 : public Tfrm_zsimple {
  Q_OBJECT
  Q_PROPERTY(QString ProcessKey MEMBER ProcessKey)
  Q_PROPERTY(QString ShowRequested MEMBER ShowRequested)
  Q_PROPERTY(QString RefreshList MEMBER RefreshList)
 public:
  explicit Tfrm_zlst3(QWidget* parent = nullptr, const QString& unitName = QString());

  // The opener's current key; the window may change it to name the row the
  // opener moves to afterwards.
  QString ProcessKey;
  QString RefreshList = QStringLiteral("N");
  QString ShowRequested = QStringLiteral("Y");

  // Fills the controls from ProcessKey; sets ShowRequested to "N" when the
  // window has nothing to show.
  virtual void SetupForm() {}
  // Does the work; descendants call the base last, which asks the opener to
  // re-read its rows.
  virtual void Process_detail() { RefreshList = QStringLiteral("Y"); }

  // Confirms, processes and closes with OK.
  void btn_okClick() override;
};
