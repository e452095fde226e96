/*
 * Shows the installation's history text in a plain-text editor. THistLogRules::CanEdit() decides
 * both whether the text is editable and whether OK works. Saving runs the base OK handler, stores
 * the text through the rules and closes the dialog.
 */
#include "admin/frm_zhistlog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/zregistry.h"

Tfrm_zhistlog::Tfrm_zhistlog(QWidget* parent)
    : Tfrm_zsimple(parent, QStringLiteral("ZHISTLOG")), rules_(KvContext::Framework()) {
  const KvTextTable& t = THistLogRules::Texts();
  SetDesignCaption(t.Get("caption", FormLanguage()));
  auto* layout = new QVBoxLayout(ClientArea());
  lbl_log = new QLabel(t.Get("lbl_log", FormLanguage()), ClientArea());
  edt_log = new QPlainTextEdit(ClientArea());
  edt_log->setObjectName(QStringLiteral("edt_log"));
  layout->addWidget(lbl_log);
  layout->addWidget(edt_log, 1);
  const bool editable = THistLogRules::CanEdit();
  edt_log->setReadOnly(!editable);
  SetEnableOKBtn(editable);
  btn_ok->setEnabled(editable);  // also keeps Ctrl+Enter from saving
  // The text is loaded inside RunAction while the window is constructed.
  RunAction([this] { edt_log->setPlainText(rules_.Load()); });
}

void Tfrm_zhistlog::btn_okClick() {
  // The base handler runs first, then the text is saved and the dialog accepted.
  Tfrm_zsimple::btn_okClick();
  rules_.Save(edt_log->toPlainText());
  accept();
}

KV_REGISTER_WINDOW(Tfrm_zhistlog)
