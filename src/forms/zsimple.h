#pragma once
#include <QString>

#include "forms/zform.h"

class QFrame;
class QPushButton;

// Base of the windows that do one job and end with "save" or "exit": a
// two-button toolbar, Esc and Ctrl+Enter, and the two questions.
//
// The opener sets EntryMode and EntryKeyNo, calls SetupScreen and shows the
// window with exec(). The window frees itself when it closes; after exec()
// returns it stays alive until control goes back to the event loop, so the
// opener can still read EntryKeyNo (hold it in a QPointer).
class Tfrm_zsimple : public Tfrm_zform {
  Q_OBJECT
  Q_PROPERTY(int EntryMode MEMBER EntryMode)
  Q_PROPERTY(QString EntryKeyNo MEMBER EntryKeyNo)
  Q_PROPERTY(bool EnableOKBtn READ EnableOKBtn WRITE SetEnableOKBtn)
 public:
  explicit Tfrm_zsimple(QWidget* parent = nullptr, const QString& unitName = QString());
  ~Tfrm_zsimple() override;

  enum { ModeNew = 0, ModeEdit = 1, ModeView = 2 };
  int EntryMode = ModeNew;
  // On entry the KEYNO of the record to open; on return the KEYNO saved.
  QString EntryKeyNo;

  bool EnableOKBtn() const { return enableOk_; }
  void SetEnableOKBtn(bool enable);

  QFrame* Panel_toolbar = nullptr;
  QFrame* Panel_edit = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_exit = nullptr;

  // Keys: `key` set to 0 means consumed. Esc runs btn_exitClick; other keys
  // go to HandleKey; then Ctrl+Enter saves while btn_ok is enabled.
  virtual void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
  // The base step of saving: asks, and stops silently (Abort) on anything
  // but Yes; then takes the focus off the active control so that pending
  // edits reach their fields. Descendants run it first, then save.
  virtual void btn_okClick();
  // Called by the opener after EntryMode and EntryKeyNo are set, before the
  // window is shown; descendants open their datasets here.
  virtual void SetupScreen() {}
  // Keys the base does not consume.
  virtual void HandleKey(int& key, Qt::KeyboardModifiers shift) {
    Q_UNUSED(key);
    Q_UNUSED(shift);
  }
  // Asks before closing; Yes closes the window.
  virtual void btn_exitClick();
  // Runs when the window closes, whatever closed it.
  virtual void FormClose() {}

  int exec() override;
  void done(int result) override;
  void ApplyTexts() override;

 protected:
  // Takes the focus off the active control (its pending edit is posted).
  void ClearActiveControl();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool enableOk_ = true;
};
