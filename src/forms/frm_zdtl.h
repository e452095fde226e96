#pragma once
#include <QPointer>
#include <QVariant>

#include "forms/zdtl_rules.h"
#include "forms/zform.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class Tfrm_zdtlmas;

// The host of an entry window ("Editing Generic Form"): save and cancel
// buttons, the questions, the busy mark and the field-information line.
//
// A list opens it for one action:
//     Tfrm_zdtl host(parent);
//     host.Prepare(handOver);          // throws UserError (e.g. no such window)
//     if (host.Execute() == 1) ...     // 1: saved, erased or cancelled; 2: nothing
//     host.SavedKeyValue();
// or simply Tfrm_zdtl::Run(handOver, parent, &savedKey).
class Tfrm_zdtl : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_zdtl(QWidget* parent = nullptr);
  ~Tfrm_zdtl() override;

  // Opens the entry window "Tfrm_" + DocID on the record of the action.
  void Prepare(const TDtlHandOver& handOver);
  // Runs the action; 1 when something was saved, erased or cancelled, else 2.
  int Execute();
  QVariant SavedKeyValue() const { return savedKey_; }
  Tfrm_zdtlmas* EntryWindow() const { return entry_; }

  // Prepare and Execute with errors shown; 2 when preparing failed.
  static int Run(const TDtlHandOver& handOver, QWidget* parent, QVariant* savedKey);

  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;
  QLabel* ani_process = nullptr;
  QWidget* dtlform = nullptr;

  // The buttons' actions (also Ctrl+Enter and Esc).
  void btn_okClick();
  void btn_cancelClick();

  void ApplyTexts() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  TDtlMasRules& rules() const;
  void busy(bool on);
  void closeEntry();
  void showFieldInfo(QWidget* control);
  void fitSize();
  static void paintReadOnly(QWidget* w);

  QPointer<Tfrm_zdtlmas> entry_;
  QVBoxLayout* dtlLayout_ = nullptr;
  QVariant savedKey_;
  bool closing_ = false;
  QSize fittedSize_;
};
