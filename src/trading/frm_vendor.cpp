/*
 * Builds a record form for a partner master: one labelled, bound line edit per field plus a status
 * checkbox, all bound to the master dataset of the rules object it receives. The rules object
 * supplies the key field, the captions and the dataset, so one form body serves any partner kind.
 * Tfrm_vendor only supplies vendor rules and its object name.
 */
#include "trading/frm_vendor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "forms/qveditors.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

// Takes ownership of the rules; captions come from the rules' text table under the session
// language.
Tfrm_partnerdtl::Tfrm_partnerdtl(std::unique_ptr<TPartnerDtlRules> rules, QWidget* parent)
    : Tfrm_zdtlmas(parent), rules_(std::move(rules)) {
  const KvTextTable& t = *rules_->Kind().texts;
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  TdbOClientDataset* ds = rules_->Master();
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Each call adds a caption and an edit on the next grid row and binds the edit. The upper flag
  // is set only for the key field.
  auto add = [&](const char* label, const char* name, const QString& field, bool upper = false) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    grid->addWidget(new QLabel(t.Get(label, lang), this), row, 0);
    grid->addWidget(e, row++, 1);
    BindEdit(e, ds, field, upper);
    return e;
  };
  // The key field's name comes from the rules, so the first edit binds to whichever key column the
  // partner kind uses.
  edt_number = add("lbl_number", "edt_number", rules_->KeyField(), true);
  edt_number->setProperty("required", true);
  edt_cname = add("lbl_cname", "edt_cname", QStringLiteral("CNAME"));
  edt_cname->setProperty("required", true);
  edt_ename = add("lbl_ename", "edt_ename", QStringLiteral("ENAME"));
  edt_contacts = add("lbl_contacts", "edt_contacts", QStringLiteral("CONTACTS"));
  edt_address1 = add("lbl_address1", "edt_address1", QStringLiteral("ADDRESS1"));
  edt_address2 = add("lbl_address2", "edt_address2", QStringLiteral("ADDRESS2"));
  edt_phoneno = add("lbl_phoneno", "edt_phoneno", QStringLiteral("PHONENO"));
  edt_faxno = add("lbl_faxno", "edt_faxno", QStringLiteral("FAXNO"));
  edt_email = add("lbl_email", "edt_email", QStringLiteral("EMAIL"));
  edt_remark = add("lbl_remark", "edt_remark", QStringLiteral("REMARK"));

  chk_status = new QCheckBox(t.Get("chk_status", lang), this);
  chk_status->setObjectName(QStringLiteral("chk_status"));
  grid->addWidget(chk_status, row++, 1);
  // The checkbox stores STATUS as "X" when checked and "O" when cleared. On refresh any value
  // other than "X", such as an empty one, shows as cleared.
  auto* statusLink = new KvFieldLink(chk_status);
  connect(statusLink, &KvFieldLink::Refresh, chk_status, [this, statusLink] {
    // Blocking signals keeps the refresh from firing toggled, which would write the value back. An
    // empty STATUS would otherwise be rewritten as "O".
    const QSignalBlocker block(chk_status);
    chk_status->setChecked(statusLink->Value().toString() == QLatin1String("X"));
  });
  connect(chk_status, &QCheckBox::toggled, statusLink,
          [statusLink](bool on) { statusLink->Write(on ? QStringLiteral("X") : QStringLiteral("O")); });
  statusLink->Bind(ds, QStringLiteral("STATUS"));
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(row, 1);

  // New records start on the key edit, and edited records start on the name edit.
  FirstInsertControl = edt_number;
  FirstEditControl = edt_cname;
}

// The vendor form is the partner form with vendor rules on the framework context.
Tfrm_vendor::Tfrm_vendor(QWidget* parent)
    : Tfrm_partnerdtl(std::make_unique<TVendorDtlRules>(KvContext::Framework()), parent) {
  setObjectName(QStringLiteral("frm_vendor"));
}

KV_REGISTER_WINDOW(Tfrm_vendor)
