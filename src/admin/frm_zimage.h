#pragma once
#include "admin/zimage_rules.h"
#include "forms/zform.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// "Image Editing": the modal editor of one picture, opened by windows on
// their image columns.
class Tfrm_zimage : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_zimage(QWidget* parent = nullptr);

  // Shows the image of `imageId` (a new one without an ID); read only
  // unless `writable`.
  void Setup(const QString& imageId, bool writable);
  // The image's ID after a save (empty when it has no picture file).
  QString ResultImageID() const { return resultId_; }
  // Takes a picture file as if picked in "Select Image".
  void ChooseFile(const QString& file);

  QLineEdit* edt_imageid = nullptr;
  QLineEdit* edt_path = nullptr;
  QToolButton* btn_path = nullptr;
  QSpinBox* spn_width = nullptr;
  QSpinBox* spn_height = nullptr;
  QLabel* img_picture = nullptr;
  QLabel* lbl_size = nullptr;
  QPushButton* btn_clear = nullptr;
  QPushButton* btn_save = nullptr;
  QPushButton* btn_reject = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showImage();
  void pathClick();
  void saveClick();

  TImageRules rules_;
  TImageRules::Image image_;
  QString resultId_;
  bool writable_ = false;
};
