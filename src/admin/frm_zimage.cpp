/*
 * Edits one stored picture in a modal dialog. The constructor builds the controls, and Setup()
 * must be called next to load an image and switch edit or view mode. showImage() redraws the path,
 * picture and size from image_, which is the single copy that clear, file choice and save all work
 * on. Files come in through ChooseFile(), either from the path button or from a caller. Saving
 * copies the spin values into image_, keeps the returned ID for ResultImageID() and accepts the
 * dialog.
 */
#include "admin/frm_zimage.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

#include "CommonPgm/zsub_file.h"
#include "CommonPgm/zsub_ui.h"

Tfrm_zimage::Tfrm_zimage(QWidget* parent)
    : Tfrm_zform(parent, QStringLiteral("ZIMAGE")), rules_(KvContext::Framework()) {
  const KvTextTable& t = TImageRules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("caption", lang));
  QWidget* area = ClientArea();
  auto* grid = new QGridLayout(area);

  edt_imageid = new QLineEdit(area);
  edt_imageid->setObjectName(QStringLiteral("edt_imageid"));
  edt_imageid->setReadOnly(true);
  grid->addWidget(new QLabel(t.Get("lbl_imageid", lang), area), 0, 0);
  grid->addWidget(edt_imageid, 0, 1, 1, 3);

  edt_path = new QLineEdit(area);
  edt_path->setObjectName(QStringLiteral("edt_path"));
  edt_path->setReadOnly(true);  // set through the file chooser only
  btn_path = new QToolButton(area);
  btn_path->setObjectName(QStringLiteral("btn_path"));
  btn_path->setText(QStringLiteral("..."));
  btn_path->setToolTip(t.Get("select_image", lang));
  grid->addWidget(new QLabel(t.Get("lbl_path", lang), area), 1, 0);
  grid->addWidget(edt_path, 1, 1, 1, 3);
  grid->addWidget(btn_path, 1, 4);
  connect(btn_path, &QToolButton::clicked, this, [this] { RunAction([this] { pathClick(); }); });

  spn_width = new QSpinBox(area);
  spn_width->setObjectName(QStringLiteral("spn_width"));
  // QSpinBox clamps any value outside 0..MaxSize, including values loaded from the image.
  spn_width->setRange(0, TImageRules::MaxSize);
  spn_height = new QSpinBox(area);
  spn_height->setObjectName(QStringLiteral("spn_height"));
  spn_height->setRange(0, TImageRules::MaxSize);
  grid->addWidget(new QLabel(t.Get("lbl_width", lang), area), 2, 0);
  grid->addWidget(spn_width, 2, 1);
  grid->addWidget(new QLabel(t.Get("lbl_height", lang), area), 2, 2);
  grid->addWidget(spn_height, 2, 3);

  img_picture = new QLabel(area);
  img_picture->setObjectName(QStringLiteral("img_picture"));
  img_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* scroll = new QScrollArea(area);
  scroll->setWidget(img_picture);
  scroll->setWidgetResizable(true);
  // The scroll area spans all five grid columns and row 3 takes the extra height, so larger
  // pictures scroll instead of growing the dialog.
  grid->addWidget(scroll, 3, 0, 1, 5);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(3, 1);

  lbl_size = new QLabel(area);
  lbl_size->setObjectName(QStringLiteral("lbl_size"));
  btn_clear = new QPushButton(t.Get("btn_clear", lang), area);
  btn_clear->setObjectName(QStringLiteral("btn_clear"));
  // Non-auto-default buttons keep Enter from triggering Clear, Save or Reject; Ctrl+Enter is
  // handled in keyPressEvent().
  btn_clear->setAutoDefault(false);
  btn_save = new QPushButton(t.Get("btn_save", lang), area);
  btn_save->setObjectName(QStringLiteral("btn_save"));
  btn_save->setToolTip(t.Get("btn_save.hint", lang));
  btn_save->setAutoDefault(false);
  btn_reject = new QPushButton(t.Get("btn_reject", lang), area);
  btn_reject->setObjectName(QStringLiteral("btn_reject"));
  btn_reject->setToolTip(t.Get("btn_reject.hint", lang));
  btn_reject->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lbl_size);
  buttons->addStretch(1);
  buttons->addWidget(btn_clear);
  buttons->addWidget(btn_save);
  buttons->addWidget(btn_reject);
  grid->addLayout(buttons, 4, 0, 1, 5);
  // Clear runs directly rather than through RunAction and only changes image_; nothing is stored
  // until Save.
  connect(btn_clear, &QPushButton::clicked, this, [this] {
    TImageRules::Clear(image_);
    showImage();
  });
  connect(btn_save, &QPushButton::clicked, this, [this] { RunAction([this] { saveClick(); }); });
  // Reject closes without saving, so resultId_ keeps whatever value it had.
  connect(btn_reject, &QPushButton::clicked, this, &QDialog::reject);
  resize(720, 520);
}

void Tfrm_zimage::Setup(const QString& imageId, bool writable) {
  writable_ = writable;
  // image_ is replaced as a whole, so edits made before a second Setup() are dropped.
  image_ = rules_.Load(imageId);
  edt_imageid->setText(image_.id);
  spn_width->setValue(image_.width);
  spn_height->setValue(image_.height);
  showImage();
  SetStatusText(0, rules_.Text(writable ? "edit_mode" : "view_mode"));
  // Read-only mode disables every control that changes image_; the spin boxes stay visible but
  // read-only.
  btn_save->setEnabled(writable);
  btn_clear->setEnabled(writable);
  btn_path->setEnabled(writable);
  spn_width->setReadOnly(!writable);
  spn_height->setReadOnly(!writable);
}

void Tfrm_zimage::showImage() {
  edt_path->setText(image_.path);
  zsub::LoadJpegField(image_.picture, img_picture);
  // The size text is the "image_size" label followed by zsub::BlobSize() of the picture data.
  lbl_size->setText(rules_.Text("image_size") + QString::number(zsub::BlobSize(image_.picture)));
}

void Tfrm_zimage::ChooseFile(const QString& file) {
  rules_.TakeFile(image_, file);
  showImage();
}

void Tfrm_zimage::pathClick() {
  const QString file =
      QFileDialog::getOpenFileName(this, rules_.Text("select_image"), image_.path, rules_.Text("filters"));
  // A cancelled dialog returns an empty name, which leaves the image untouched.
  if (!file.isEmpty()) ChooseFile(file);
}

void Tfrm_zimage::saveClick() {
  // Protects the save path even though btn_save is already disabled in view mode.
  if (!writable_) return;
  // The spin values reach image_ only at save time; showImage() never writes them.
  image_.width = spn_width->value();
  image_.height = spn_height->value();
  resultId_ = rules_.Save(image_);
  accept();
}

void Tfrm_zimage::keyPressEvent(QKeyEvent* event) {
  // Both Return and the keypad Enter count.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & Qt::ControlModifier)) {
    // click() on a disabled button does nothing in Qt, so Ctrl+Enter cannot save in view mode.
    btn_save->click();
    return;
  }
  // All other keys go to the base form unchanged.
  Tfrm_zform::keyPressEvent(event);
}
