#pragma once
#include "admin/zremark_rules.h"
#include "forms/kvremarkeditor.h"
#include "forms/zform.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

// "Remark Content Editing": the modal editor of one document remark, opened
// by entry windows on their remark columns.
class Tfrm_zremark : public Tfrm_zform, public TRemarkEditor {
  Q_OBJECT
 public:
  explicit Tfrm_zremark(QWidget* parent = nullptr);

  void Setup(const QString& remarkId, int width, bool writable) override;
  QString ResultRemarkID() const override { return resultId_; }
  TRemarkRules& Rules() { return rules_; }
  // Enter in a remark text under a line limit: true when the key was taken
  // (no new line; the caret moved to the next line instead).
  static bool KeepLineLimit(QPlainTextEdit* memo, int lineLimit);

  QLineEdit* edt_remarkid = nullptr;
  QToolButton* btn_reference = nullptr;  // "Reference Remark ID"
  QLineEdit* edt_reference = nullptr;
  QSpinBox* spn_linelimit = nullptr;
  QSlider* trk_width = nullptr;
  QPlainTextEdit* mem_content = nullptr;
  QPushButton* btn_save = nullptr;
  QPushButton* btn_reject = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void applyFont();
  void setWidth(int width);
  void referenceClick();
  void saveClick();

  TRemarkRules rules_;
  TRemarkRules::Remark remark_;
  QString resultId_;
  bool writable_ = false;
};
