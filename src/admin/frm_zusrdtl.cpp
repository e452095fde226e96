/*
 * Builds the entry window for one user account, laid out row by row by helpers that share one row
 * counter. Most fields are bound to the user dataset through BindEdit or local field links; the
 * check boxes store code letters, and the last-login time is shown read-only. The password is not
 * bound: each change copies the text into rules_.NewPassword, and Prepare_screen clears it
 * whenever the screen is prepared. Lookup buttons open a ZUSRMAS list on UserID and write the
 * choice into their line edit; Prepare_screen enables them by edit status.
 */
#include "admin/frm_zusrdtl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "CommonPgm/zsub_ui.h"
#include "data/client/dbclient.h"
#include "forms/frm_zlst.h"
#include "forms/qveditors.h"
#include "forms/zform.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

namespace {

// A check box storing `on` when ticked and `off` when clear.
void BindCheck(QCheckBox* box, TdbOClientDataset* ds, const QString& field, const QString& on, const QString& off) {
  // The box is ticked only when the field equals on; off, empty, null or any other value shows it
  // clear, while a toggle writes on or off.
  auto* link = new KvFieldLink(box);
  QObject::connect(link, &KvFieldLink::Refresh, box, [box, link, on] {
    const QSignalBlocker block(box);
    box->setChecked(link->Value().toString() == on);
  });
  QObject::connect(box, &QCheckBox::toggled, link, [link, on, off](bool ticked) { link->Write(ticked ? on : off); });
  link->Bind(ds, field);
}

// Refresh sets the value under a blocker so valueChanged does not write it back; each user change
// writes the int.
void BindSpin(QSpinBox* spin, TdbOClientDataset* ds, const QString& field) {
  auto* link = new KvFieldLink(spin);
  QObject::connect(link, &KvFieldLink::Refresh, spin, [spin, link] {
    const QSignalBlocker block(spin);
    spin->setValue(link->Value().toInt());
  });
  QObject::connect(spin, &QSpinBox::valueChanged, link, [link](int v) { link->Write(v); });
  link->Bind(ds, field);
}

}  // namespace

Tfrm_zusrdtl::Tfrm_zusrdtl(QWidget* parent) : Tfrm_zdtlmas(parent), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zusrdtl"));
  const KvTextTable& t = TUsrDtlRules::Texts();
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  TdbOClientDataset* usr = rules_.Master();
  auto* grid = new QGridLayout(this);
  // The label, edit and lookupButton helpers capture row by reference, so each ++row below moves
  // all of them to the next grid row.
  int row = 0;
  auto label = [&](const char* key) { grid->addWidget(new QLabel(t.Get(key, lang), this), row, 0); };
  auto edit = [&](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    grid->addWidget(e, row, 1);
    return e;
  };
  auto lookupButton = [&](const char* name, QLineEdit* target) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(t.Get("lookup_caption", lang));
    grid->addWidget(b, row, 2);
    // The caption is captured by value because the click slot runs long after the constructor's
    // locals are gone.
    connect(b, &QToolButton::clicked, this, [this, target, caption = t.Get("lookup_caption", lang)] {
      // Lists ZUSRMAS by UserID and puts the chosen ID into the target line edit.
      auto lookup = [&] { LookupByList(caption, QStringLiteral("ZUSRMAS"), QStringLiteral("UserID"), target, QString()); };
      if (auto* host = qobject_cast<Tfrm_zform*>(window()))
        host->RunAction(lookup);
      else
        lookup();
    });
    return b;
  };

  label("lbl_userid");
  edt_userid = edit("edt_userid");
  edt_userid->setProperty("required", true);
  BindEdit(edt_userid, usr, QStringLiteral("USERID"), true);
  btn_userid = lookupButton("btn_userid", edt_userid);
  ++row;
  label("lbl_name");
  edt_name = edit("edt_name");
  BindEdit(edt_name, usr, QStringLiteral("NAME"));
  ++row;
  label("lbl_section");
  edt_section = edit("edt_section");
  BindEdit(edt_section, usr, QStringLiteral("SECTION"));
  ++row;
  label("lbl_levelno");
  edt_levelno = edit("edt_levelno");
  BindEdit(edt_levelno, usr, QStringLiteral("LEVELNO"));
  // The level legend fills columns 2 and 3 beside the level number.
  grid->addWidget(new QLabel(t.Get("lbl_level_legend", lang), this), row, 2, 1, 2);
  ++row;
  label("lbl_password");
  edt_password = edit("edt_password");
  edt_password->setEchoMode(QLineEdit::Password);
  zsub::ForceUpperCase(edt_password);
  // Typed text is forced to upper case, with at most 10 characters.
  edt_password->setMaxLength(10);
  edt_password->setToolTip(t.Get("password_hint", lang));
  // Writes each change to NewPassword; clear() in Prepare_screen emits textChanged when text was
  // present, so it empties NewPassword too.
  connect(edt_password, &QLineEdit::textChanged, this, [this](const QString& text) { rules_.NewPassword = text; });
  ++row;
  label("lbl_equaluserid");
  edt_equaluserid = edit("edt_equaluserid");
  BindEdit(edt_equaluserid, usr, QStringLiteral("EQUALUSERID"), true);
  btn_equaluserid = lookupButton("btn_equaluserid", edt_equaluserid);
  ++row;
  label("lbl_usertypeno");
  cbo_usertypeno = new QComboBox(this);
  cbo_usertypeno->setObjectName(QStringLiteral("cbo_usertypeno"));
  cbo_usertypeno->addItems(TUsrDtlRules::UserTypes());
  grid->addWidget(cbo_usertypeno, row, 1);
  auto* typeLink = new KvFieldLink(cbo_usertypeno);
  connect(typeLink, &KvFieldLink::Refresh, cbo_usertypeno, [this, typeLink] {
    const QSignalBlocker block(cbo_usertypeno);
    // findText gives -1 for a stored value not in the list, leaving the combo with no selection.
    cbo_usertypeno->setCurrentIndex(cbo_usertypeno->findText(typeLink->Value().toString()));
  });
  // textActivated fires only on a user's choice, so a refresh's setCurrentIndex never writes back.
  connect(cbo_usertypeno, &QComboBox::textActivated, typeLink, [typeLink](const QString& v) { typeLink->Write(v); });
  typeLink->Bind(usr, QStringLiteral("USERTYPENO"));
  ++row;
  label("lbl_lastlogintime");
  edt_lastlogintime = edit("edt_lastlogintime");
  edt_lastlogintime->setReadOnly(true);
  // Display only: no write connection exists, and an invalid or null time shows as empty text,
  // otherwise as yyyy/MM/dd hh:mm:ss.
  auto* timeLink = new KvFieldLink(edt_lastlogintime);
  connect(timeLink, &KvFieldLink::Refresh, edt_lastlogintime, [this, timeLink] {
    const QDateTime when = timeLink->Value().toDateTime();
    edt_lastlogintime->setText(when.isValid() ? when.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) : QString());
  });
  timeLink->Bind(usr, QStringLiteral("LASTLOGINTIME"));
  ++row;
  label("lbl_lastloginstatus");
  edt_lastloginstatus = edit("edt_lastloginstatus");
  BindEdit(edt_lastloginstatus, usr, QStringLiteral("LASTLOGINSTATUS"));
  ++row;
  label("lbl_faillogincount");
  spn_faillogincount = new QSpinBox(this);
  spn_faillogincount->setObjectName(QStringLiteral("spn_faillogincount"));
  // Both counters are limited to 0 through 32767.
  spn_faillogincount->setRange(0, 32767);
  grid->addWidget(spn_faillogincount, row, 1);
  BindSpin(spn_faillogincount, usr, QStringLiteral("FAILLOGINCOUNT"));
  ++row;
  label("lbl_successlogincount");
  spn_successlogincount = new QSpinBox(this);
  spn_successlogincount->setObjectName(QStringLiteral("spn_successlogincount"));
  spn_successlogincount->setRange(0, 32767);
  grid->addWidget(spn_successlogincount, row, 1);
  BindSpin(spn_successlogincount, usr, QStringLiteral("SUCCESSLOGINCOUNT"));
  ++row;
  // Its floor's telephone and fax go beside the user's name on letters.
  label("lbl_floor");
  edt_floor = edit("edt_floor");
  edt_floor->setMaxLength(20);
  BindEdit(edt_floor, usr, QStringLiteral("FLOOR"));
  ++row;
  chk_status = new QCheckBox(t.Get("chk_status", lang), this);
  chk_status->setObjectName(QStringLiteral("chk_status"));
  grid->addWidget(chk_status, row++, 1);
  // STATUS is stored as "X" when ticked and "O" when clear.
  BindCheck(chk_status, usr, QStringLiteral("STATUS"), QStringLiteral("X"), QStringLiteral("O"));

  grp_preference = new QGroupBox(t.Get("grp_preference", lang), this);
  grp_preference->setObjectName(QStringLiteral("grp_preference"));
  auto* prefs = new QVBoxLayout(grp_preference);
  auto flag = [&](const char* key, const char* name, const char* field) {
    auto* box = new QCheckBox(t.Get(key, lang), grp_preference);
    box->setObjectName(QString::fromLatin1(name));
    prefs->addWidget(box);
    // Preference flags are stored as "Y" or "N".
    BindCheck(box, usr, QString::fromLatin1(field), QStringLiteral("Y"), QStringLiteral("N"));
    return box;
  };
  chk_loadall = flag("chk_loadall", "chk_loadall", "LOADALLRECORDOVERRIDE");
  chk_showwhwarning = flag("chk_showwhwarning", "chk_showwhwarning", "SHOWWHWARNING");
  // Kept in the row but read by nothing: not shown.
  chk_autodisplay = flag("chk_autodisplay", "chk_autodisplay", "AUTODISPLAYOVERRIDE");
  chk_autocalculate = flag("chk_autocalculate", "chk_autocalculate", "AUTOCALCULATEOVERRIDE");
  // Hidden boxes stay bound, so their fields are still loaded and written.
  chk_autodisplay->hide();
  chk_autocalculate->hide();
  // The preference group spans all three grid columns.
  grid->addWidget(grp_preference, row++, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(row, 1);

  FirstInsertControl = edt_userid;
  FirstEditControl = edt_name;
}

void Tfrm_zusrdtl::Prepare_screen() {
  const Tdostatus st = rules_.DtlStatus;
  const bool editable = st == Tdostatus::doInsert || st == Tdostatus::doEdit || st == Tdostatus::doCopy;
  edt_password->clear();
  // The password can be typed only in insert, edit or copy.
  edt_password->setReadOnly(!editable);
  // The user ID lookup is enabled only for insert and copy; the equal-user lookup is enabled in
  // any editable state.
  btn_userid->setEnabled(st == Tdostatus::doInsert || st == Tdostatus::doCopy);
  btn_equaluserid->setEnabled(editable);
}

KV_REGISTER_WINDOW(Tfrm_zusrdtl)
