/*
 * Builds the company entry window: a column of line edits bound to columns of the company master
 * row, and a remarks box kept in step by a field link. Prepare_screen lets the user change fields
 * only while the master is inserting or editing.
 */
#include "admin/frm_zcompdtl.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include "data/client/dbclient.h"
#include "forms/qveditors.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

Tfrm_zcompdtl::Tfrm_zcompdtl(QWidget* parent) : Tfrm_zdtlmas(parent), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zcompdtl"));
  const KvTextTable& t = TCompDtlRules::Texts();
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  TdbOClientDataset* company = rules_.Master();
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Each call puts the edit in column 1 of the current row and then moves to the next row. A label
  // is added only when a key is given, and the edit is bound to the field of the company dataset.
  auto addEdit = [&](QLabel*& label, const char* labelKey, const char* name, const char* field) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    if (labelKey) {
      label = new QLabel(t.Get(labelKey, lang), this);
      grid->addWidget(label, row, 0);
    }
    grid->addWidget(e, row++, 1);
    BindEdit(e, company, QLatin1String(field));
    return e;
  };
  // Receives nothing, because the second address line is added with no label key and so sits under
  // the address caption.
  QLabel* none = nullptr;
  edt_name = addEdit(lbl_name, "lbl_name", "edt_name", "NAME");
  edt_nameline2 = addEdit(lbl_nameline2, "lbl_nameline2", "edt_nameline2", "NAMELINE2");
  edt_ownby = addEdit(lbl_ownby, "lbl_ownby", "edt_ownby", "OWNBY");
  edt_address1 = addEdit(lbl_address, "lbl_address", "edt_address1", "ADDRESS1");
  edt_address2 = addEdit(none, nullptr, "edt_address2", "ADDRESS2");
  edt_phone = addEdit(lbl_phone, "lbl_phone", "edt_phone", "PHONE");
  edt_fax = addEdit(lbl_fax, "lbl_fax", "edt_fax", "FAX");
  edt_email = addEdit(lbl_email, "lbl_email", "edt_email", "EMAIL");
  edt_name->setReadOnly(true);

  lbl_remarks = new QLabel(t.Get("lbl_remarks", lang), this);
  edt_remarks = new QPlainTextEdit(this);
  edt_remarks->setObjectName(QStringLiteral("edt_remarks"));
  grid->addWidget(lbl_remarks, row, 0, Qt::AlignTop);
  grid->addWidget(edt_remarks, row++, 1);
  auto* remarks = new KvFieldLink(edt_remarks);
  // The box is updated only when its text differs, and with signals blocked. This way a refresh
  // neither fires textChanged, which would write the value back, nor resets the cursor.
  connect(remarks, &KvFieldLink::Refresh, edt_remarks, [this, remarks] {
    const QString text = remarks->Value().toString();
    if (edt_remarks->toPlainText() == text) return;
    const QSignalBlocker block(edt_remarks);
    edt_remarks->setPlainText(text);
  });
  connect(edt_remarks, &QPlainTextEdit::textChanged, remarks, [this, remarks] {
    const QString text = edt_remarks->toPlainText();
    // A cleared box writes a null value, not an empty string.
    remarks->Write(text.isEmpty() ? QVariant() : QVariant(text));
  });
  remarks->Bind(company, QStringLiteral("REMARKS"));
  grid->setColumnStretch(1, 1);
  // row-1 is the remarks row, so it takes any spare height.
  grid->setRowStretch(row - 1, 1);

  // Name is read-only, so both insert and edit start at Owned by.
  FirstInsertControl = edt_ownby;
  FirstEditControl = edt_ownby;
}

void Tfrm_zcompdtl::Prepare_screen() {
  // A missing master counts as inactive.
  const TDataSetState st = rules_.Master() ? rules_.Master()->State() : TDataSetState::dsInactive;
  const bool editing = st == TDataSetState::dsInsert || st == TDataSetState::dsEdit;
  const QPalette app = QApplication::palette();
  for (QWidget* w : std::initializer_list<QWidget*>{edt_nameline2, edt_ownby, edt_address1, edt_address2, edt_phone,
                                                    edt_fax, edt_email, edt_remarks}) {
    w->setEnabled(editing);
    QPalette p = w->palette();
    const QColor c = app.color(editing ? QPalette::Base : QPalette::Button);
    // Setting the colour in all three groups makes the base colour of a disabled edit the button
    // colour, and of an enabled one the normal base colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, QPalette::Base, c);
    w->setPalette(p);
  }
  edt_name->setEnabled(false);
}

KV_REGISTER_WINDOW(Tfrm_zcompdtl)
