/*
 * Sets up the About window: the program title in a large bold font, the executable version with
 * the fuller version text as its tooltip, the company name, and an OK button that accepts the
 * dialog. The labels are centred and selectable with the mouse, and the caption, company prefix
 * and button text come from a small Chinese/English table chosen by the form's language.
 */
#include "shell/frm_zkvabort.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CommonPgm/zsub_util.h"
#include "forms/zregistry.h"
#include "shell/startup.h"
#include "shell/kvsession.h"

namespace {
const KvTextTable kTexts = {
    {"caption", "关于", "About"},
    {"company", "公司: ", "Company: "},
    {"ok", "确定", "OK"},
};
}  // namespace

Tfrm_kvabort::Tfrm_kvabort(QWidget* parent) : Tfrm_zform(parent, QStringLiteral("KVABORT")) {
  setObjectName(QStringLiteral("frm_kvabort"));
  resize(420, 240);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(24, 20, 24, 12);
  // The title comes from startup::ApplicationTitle and the version from the running executable, so
  // neither is translated.
  lbl_Program = new QLabel(QString::fromUtf8(startup::ApplicationTitle), ClientArea());
  lbl_Program->setObjectName(QStringLiteral("lbl_Program"));
  QFont big = lbl_Program->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  lbl_Program->setFont(big);
  lbl_Version = new QLabel(zsub::GetExeVersion(), ClientArea());
  lbl_Version->setObjectName(QStringLiteral("lbl_Version"));
  lbl_Version->setToolTip(zsub::GetExeVersionText().text);
  lbl_Company = new QLabel(ClientArea());
  lbl_Company->setObjectName(QStringLiteral("lbl_Company"));
  btn_ok = new QPushButton(ClientArea());
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  // One loop gives all three labels the same alignment and selection behaviour and adds them top
  // to bottom.
  for (QLabel* l : {lbl_Program, lbl_Version, lbl_Company}) {
    l->setAlignment(Qt::AlignCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(l);
  }
  layout->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btn_ok);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // Texts are applied only once every widget exists, since ApplyTexts writes to the company label
  // and the button.
  ApplyTexts();
}

void Tfrm_kvabort::ApplyTexts() {
  const QString lang = FormLanguage();
  SetDesignCaption(kTexts.Get("caption", lang));
  // The company name is read from the session each time the texts are applied.
  lbl_Company->setText(kTexts.Get("company", lang) + MLglobal().CompName());
  btn_ok->setText(kTexts.Get("ok", lang));
}

KV_REGISTER_WINDOW(Tfrm_kvabort)
