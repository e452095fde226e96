/*
 * A five-page wizard that edits the setup dataset held by the rules object. Each field widget is
 * made by a helper that appends a Binding: a load closure that copies the dataset field into the
 * widget and a store closure that writes it back. loadAll and storeAll run every binding in the
 * order the widgets were made. The constructor builds the pages, then open() opens the rules,
 * fills the voucher-type lists and loads the data, and finally the first page is shown. Next
 * stores all fields and runs the page checks before moving on. Finish stores the fields and
 * finishes the rules, while Cancel only cancels them.
 */
#include "admin/frm_setparm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "CommonPgm/kvfieldkind.h"
#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "data/client/dbclient.h"
#include "forms/frm_zlst.h"
#include "forms/zregistry.h"

namespace {
// Letter-case modes for textEdit: AsTyped keeps the text, Upper and Lower convert it as it is
// typed.
enum { AsTyped = 0, Upper = 1, Lower = 2 };

// One banner colour per page, in page order.
const char* const kBannerColours[] = {"#1f4e8c", "#2e7d32", "#8c5a1f", "#6a1b9a", "#00695c"};
// Banner title keys, in the same page order as the colours; showPage indexes both arrays with the
// current page.
const char* const kPageKeys[] = {"page_company", "page_jobcase", "page_account", "page_report", "page_email"};

// Read-only with the button-face colour, as fields that cannot be changed look.
void Grey(QWidget* w) {
  // Only line edits and spin boxes are made read-only; any other widget only changes colour.
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(true);
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->setReadOnly(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
  w->setPalette(p);
}

// Widgets other than line edits and spin boxes always count as writable.
bool IsReadOnly(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->isReadOnly();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->isReadOnly();
  return false;
}
}  // namespace

Tfrm_setparm::Tfrm_setparm(QWidget* parent)
    : Tfrm_zform(parent, QStringLiteral("SETPARM")), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_setparm"));
  SetDesignCaption(TSetParmRules::Texts().Get("caption", FormLanguage()));
  buildPages();
  // If open() stops early, opened_ stays false, and storeAll then throws Abort instead of writing
  // unloaded widgets into the dataset.
  RunAction([this] { open(); });
  showPage(PageCompany);
}

// Close is called both here and from done(), so the rules must accept a second Close.
Tfrm_setparm::~Tfrm_setparm() { rules_.Close(); }

void Tfrm_setparm::done(int result) {
  rules_.Close();
  Tfrm_zform::done(result);
}

QLineEdit* Tfrm_setparm::textEdit(const char* name, const char* field, int letterCase) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QLatin1String(name));
  // Only textEdited triggers the conversion, and that signal is not emitted by setText, so loaded
  // values appear exactly as stored.
  if (letterCase != AsTyped)
    connect(e, &QLineEdit::textEdited, e, [e, letterCase](const QString& typed) {
      const QString text = letterCase == Upper ? typed.toUpper() : typed.toLower();
      // When the text is already in the right case, nothing is reset and the cursor stays
      // untouched.
      if (text == typed) return;
      const int pos = e->cursorPosition();
      // setText moves the cursor to the end, so the position is saved and restored; typing "b" at
      // position 1 of "AC" gives "AbC" with the cursor at 2, which becomes "ABC" with the cursor
      // back at 2.
      const QSignalBlocker block(e);
      e->setText(text);
      e->setCursorPosition(pos);
    });
  const QString f = QLatin1String(field);
  bindings_.append({[this, e, f] {
                      TdbOClientDataset* ds = rules_.Setup();
                      const int i = ds->FieldIndex(f);
                      // Load runs in open(), after buildPages, so a positive field size replaces
                      // any max length set when the page was built; a size of zero or less leaves
                      // it alone.
                      if (i >= 0 && ds->Fields()[i].kind == KvFieldKind::String && ds->Fields()[i].size > 0)
                        e->setMaxLength(ds->Fields()[i].size);
                      e->setText(ds->AsString(f));
                    },
                    [this, e, f] {
                      // Read-only edits, such as the greyed developer fields, are never written
                      // back, so their stored values stay as they are.
                      if (e->isReadOnly()) return;
                      // An empty edit stores a null value rather than an empty string.
                      rules_.Setup()->SetFieldValue(f, e->text().isEmpty() ? QVariant() : QVariant(e->text()));
                    }});
  return e;
}

QToolButton* Tfrm_setparm::lookupButton(QLineEdit* edit, const char* caption, const char* program,
                                        const char* column, const QString& filter) {
  auto* b = new QToolButton(this);
  // The button name is the edit name with its first four characters replaced, so "edt_currency"
  // gives "btn_currency".
  b->setObjectName(QStringLiteral("btn_") + edit->objectName().mid(4));
  b->setText(QStringLiteral("..."));
  const QString title = TSetParmRules::Texts().Get(caption, FormLanguage());
  b->setToolTip(title);
  connect(b, &QToolButton::clicked, this,
          [this, edit, title, p = QString::fromLatin1(program), c = QString::fromLatin1(column), filter] {
            // Each button keeps the program, column and filter captured when it was made, so the
            // three account buttons keep their own filters.
            RunAction([&] { LookupByList(title, p, c, edit, filter, this); });
          });
  return b;
}

QCheckBox* Tfrm_setparm::checkBox(const char* name, const char* text, const char* field) {
  auto* c = new QCheckBox(TSetParmRules::Texts().Get(text, FormLanguage()), this);
  c->setObjectName(QLatin1String(name));
  const QString f = QLatin1String(field);
  // Only "Y" after trimming checks the box: " Y " checks it, while "y" or a null value leaves it
  // unchecked. Store always writes "Y" or "N".
  bindings_.append({[this, c, f] { c->setChecked(rules_.Setup()->AsString(f).trimmed() == QLatin1String("Y")); },
                    [this, c, f] {
                      rules_.Setup()->SetFieldValue(f, c->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
                    }});
  return c;
}

QSpinBox* Tfrm_setparm::spinBox(const char* name, const char* field, int min, int max) {
  auto* s = new QSpinBox(this);
  s->setObjectName(QLatin1String(name));
  s->setRange(min, max);
  const QString f = QLatin1String(field);
  // QSpinBox clamps a loaded value into its range, so an out-of-range stored value is shown, and
  // later stored, as min or max.
  bindings_.append({[this, s, f] { s->setValue(rules_.Setup()->AsInteger(f)); },
                    [this, s, f] {
                      if (!s->isReadOnly()) rules_.Setup()->SetFieldValue(f, s->value());
                    }});
  return s;
}

QComboBox* Tfrm_setparm::comboList(const char* name, const char* field) {
  auto* c = new QComboBox(this);
  c->setObjectName(QLatin1String(name));
  c->setEditable(false);
  const QString f = QLatin1String(field);
  // A stored value that is not offered stays as it is until one is picked.
  bindings_.append({[this, c, f] { c->setCurrentIndex(c->findText(rules_.Setup()->AsString(f).trimmed())); },
                    [this, c, f] {
                      // When the index is -1, nothing has been picked, so the store leaves the
                      // field untouched.
                      if (c->currentIndex() >= 0) rules_.Setup()->SetFieldValue(f, c->currentText());
                    }});
  return c;
}

// Links each radio button to the code it stands for; the returned group is parented to the form.
QButtonGroup* Tfrm_setparm::radioGroup(const char* field, const QList<QPair<QRadioButton*, QString>>& codes) {
  auto* g = new QButtonGroup(this);
  for (const auto& [button, code] : codes) g->addButton(button);
  const QString f = QLatin1String(field);
  bindings_.append({[this, g, codes, f] {
                      const QString v = rules_.Setup()->AsString(f).trimmed();
                      // An exclusive group will not let its checked button be unchecked, so
                      // exclusivity is lifted while the buttons are set. This way a stored code
                      // that matches no button, or a null value, leaves them all unchecked.
                      g->setExclusive(false);
                      for (const auto& [button, code] : codes) button->setChecked(code == v);
                      g->setExclusive(true);
                    },
                    [this, codes, f] {
                      // With no button checked, nothing is written and the field keeps its value.
                      for (const auto& [button, code] : codes)
                        if (button->isChecked()) rules_.Setup()->SetFieldValue(f, code);
                    }});
  return g;
}

// Builds the banner, the five stacked pages in page order and the button row. Every bound widget
// is made through a helper, so the bindings follow the page order.
void Tfrm_setparm::buildPages() {
  const KvTextTable& t = TSetParmRules::Texts();
  const QString lang = FormLanguage();
  auto text = [&](const char* key) { return t.Get(key, lang); };
  auto label = [&](const char* key, QWidget* parent) { return new QLabel(text(key), parent); };

  auto* root = new QVBoxLayout(ClientArea());
  lbl_banner = new QLabel(ClientArea());
  lbl_banner->setObjectName(QStringLiteral("lbl_banner"));
  lbl_banner->setMinimumHeight(40);
  lbl_banner->setAutoFillBackground(true);
  QFont bannerFont = lbl_banner->font();
  bannerFont.setPointSize(bannerFont.pointSize() + 4);
  bannerFont.setBold(true);
  lbl_banner->setFont(bannerFont);
  lbl_banner->setIndent(12);
  root->addWidget(lbl_banner);
  pages = new QStackedWidget(ClientArea());
  pages->setObjectName(QStringLiteral("pages"));
  root->addWidget(pages, 1);

  // Company
  {
    auto* page = new QWidget(pages);
    auto* g = new QGridLayout(page);
    edt_prefix = textEdit("edt_prefix", "PREFIX", Upper);
    edt_currency = textEdit("edt_currency", "CURRENCYID", Upper);
    // This limit holds only until load; after that, a positive field size from the dataset
    // replaces it.
    edt_currency->setMaxLength(3);
    // An empty filter leaves the lookup list unfiltered.
    btn_currency = lookupButton(edt_currency, "lookup_currency", "ZCURMAS", "CurrencyID", QString());
    cbo_dateformat = comboList("cbo_dateformat", "DATEFORMAT");
    cbo_dateformat->addItems({QStringLiteral("dd/mm/yyyy"), QStringLiteral("mm/dd/yyyy"), QStringLiteral("yyyy/mm/dd")});
    rb_english = new QRadioButton(text("rb_english"), page);
    rb_english->setObjectName(QStringLiteral("rb_english"));
    rb_chinese = new QRadioButton(text("rb_chinese"), page);
    rb_chinese->setObjectName(QStringLiteral("rb_chinese"));
    // The group is parented to the form, so the returned pointer can be dropped.
    radioGroup("LANGUAGEID", {{rb_english, QStringLiteral("E")}, {rb_chinese, QStringLiteral("C")}});
    edt_dboport = textEdit("edt_dboport", "DBOPORT", AsTyped);
    edt_versionno = textEdit("edt_versionno", "VERSIONNO", AsTyped);
    chk_userlevel = checkBox("chk_userlevel", "chk_userlevel", "USERLEVELCONTROL");
    spn_maxtry = spinBox("spn_maxtry", "USERLOGINMAXTRY", 0, 32767);
    edt_compalias = textEdit("edt_compalias", "COMPALIAS", Upper);
    chk_securemenu = checkBox("chk_securemenu", "chk_securemenu", "SHOWSECUREMENUONLY");
    int r = 0;
    g->addWidget(label("lbl_prefix", page), r, 0);
    g->addWidget(edt_prefix, r++, 1);
    g->addWidget(label("lbl_currency", page), r, 0);
    g->addWidget(edt_currency, r, 1);
    g->addWidget(btn_currency, r++, 2);
    g->addWidget(label("lbl_dateformat", page), r, 0);
    g->addWidget(cbo_dateformat, r++, 1);
    auto* langs = new QHBoxLayout;
    langs->addWidget(rb_english);
    langs->addWidget(rb_chinese);
    langs->addStretch(1);
    g->addWidget(label("lbl_language", page), r, 0);
    g->addLayout(langs, r++, 1);
    g->addWidget(label("lbl_dboport", page), r, 0);
    g->addWidget(edt_dboport, r++, 1);
    g->addWidget(label("lbl_versionno", page), r, 0);
    g->addWidget(edt_versionno, r++, 1);
    g->addWidget(chk_userlevel, r++, 1);
    g->addWidget(label("lbl_maxtry", page), r, 0);
    g->addWidget(spn_maxtry, r++, 1);
    g->addWidget(label("lbl_compalias", page), r, 0);
    g->addWidget(edt_compalias, r++, 1);
    g->addWidget(chk_securemenu, r++, 1);
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);
    pages->addWidget(page);
  }
  // Job case
  {
    auto* page = new QWidget(pages);
    auto* v = new QVBoxLayout(page);
    auto* due = new QGroupBox(text("grp_dueday"), page);
    auto* g = new QGridLayout(due);
    for (int n = 0; n < 5; ++n) {
      const QByteArray k = QByteArray::number(n + 1);
      // For n = 0 this makes "spn_dueday1" bound to DUEDAY1. The first four due days allow 0 to
      // 99999; the fifth allows 0 to 9999.
      spn_dueday[n] = spinBox(("spn_dueday" + k).constData(), ("DUEDAY" + k).constData(), 0, n < 4 ? 99999 : 9999);
      // This text holds until btn_refreshClick, which open() calls after loading, replaces it with
      // the labels from DueDayLabels.
      lbl_duerange[n] = new QLabel(TSetParmRules::FirstDueDayLabel(), due);
      lbl_duerange[n]->setObjectName(QStringLiteral("lbl_duerange%1").arg(n + 1));
      edt_lettertype[n] =
          textEdit(("edt_lettertype" + k).constData(), ("LETTERTYPE" + k).constData(), Upper);
      btn_lettertype[n] = lookupButton(edt_lettertype[n], "lookup_lettertype", "LETTYMAS", "LetterTypeID", QString());
      g->addWidget(new QLabel(QStringLiteral("%1.").arg(n + 1), due), n, 0);
      g->addWidget(spn_dueday[n], n, 1);
      g->addWidget(lbl_duerange[n], n, 2);
      g->addWidget(label("lbl_lettertype", due), n, 3);
      g->addWidget(edt_lettertype[n], n, 4);
      g->addWidget(btn_lettertype[n], n, 5);
    }
    btn_refresh = new QPushButton(text("btn_refresh"), due);
    btn_refresh->setObjectName(QStringLiteral("btn_refresh"));
    // Refresh recomputes the range labels from the spin values without storing anything.
    connect(btn_refresh, &QPushButton::clicked, this, [this] { RunAction([this] { btn_refreshClick(); }); });
    g->addWidget(btn_refresh, 5, 1);
    g->setColumnStretch(4, 1);
    v->addWidget(due);
    auto* vo = new QGroupBox(text("grp_votype"), page);
    auto* vg = new QGridLayout(vo);
    cbo_invotype = comboList("cbo_invotype", "INVOTYPEID");
    cbo_outvotype = comboList("cbo_outvotype", "OUTVOTYPEID");
    cbo_tivotype = comboList("cbo_tivotype", "TIVOTYPEID");
    cbo_tovotype = comboList("cbo_tovotype", "TOVOTYPEID");
    vg->addWidget(label("lbl_invotype", vo), 0, 0);
    vg->addWidget(cbo_invotype, 0, 1);
    vg->addWidget(label("lbl_outvotype", vo), 1, 0);
    vg->addWidget(cbo_outvotype, 1, 1);
    vg->addWidget(label("lbl_tivotype", vo), 2, 0);
    vg->addWidget(cbo_tivotype, 2, 1);
    auto* toLabel = label("lbl_tovotype", vo);
    vg->addWidget(toLabel, 3, 0);
    vg->addWidget(cbo_tovotype, 3, 1);
    // The TOVOTYPEID combo and its label are hidden but still bound, so the stored value is loaded
    // and written back like the others.
    toLabel->hide();
    cbo_tovotype->hide();
    vg->setColumnStretch(2, 1);
    v->addWidget(vo);
    v->addStretch(1);
    pages->addWidget(page);
  }
  // Account
  {
    auto* page = new QWidget(pages);
    auto* g = new QGridLayout(page);
    spn_periodmonth = spinBox("spn_periodmonth", "PERIODMONTH", 1, 12);
    edt_placcount = textEdit("edt_placcount", "CURRENTPLACCOUNT", Upper);
    edt_retainaccount = textEdit("edt_retainaccount", "RETAINEARNINGACCOUNT", Upper);
    edt_clientaccount = textEdit("edt_clientaccount", "CLIENTMONEYACCOUNT", Upper);
    btn_placcount = lookupButton(edt_placcount, "lookup_account", "ACCMAS", "AccountNo",
                                 QStringLiteral("Status='O' and TypeID='XX'"));
    btn_retainaccount = lookupButton(edt_retainaccount, "lookup_account", "ACCMAS", "AccountNo",
                                     QStringLiteral("Status='O' and LevelNo='D'"));
    btn_clientaccount = lookupButton(edt_clientaccount, "lookup_account", "ACCMAS", "AccountNo",
                                     QStringLiteral("Status='O' and LevelNo='D'"));
    // The upper limit is the full int range; with no arrow buttons, the value can only be typed.
    spn_shares = spinBox("spn_shares", "COMPAUTHORISEDSHARE", 0, 2147483647);
    spn_shares->setButtonSymbols(QAbstractSpinBox::NoButtons);
    chk_accountsecurity = checkBox("chk_accountsecurity", "chk_accountsecurity", "ACCOUNTUSERLEVELCONTROL");
    auto* rate = new QGroupBox(text("grp_ratecontrol"), page);
    auto* rl = new QVBoxLayout(rate);
    chk_accountrate = checkBox("chk_accountrate", "chk_accountrate", "ACCOUNTRATECONTROL");
    chk_otherrate = checkBox("chk_otherrate", "chk_otherrate", "OTHERRATECONTROL");
    rl->addWidget(chk_accountrate);
    rl->addWidget(chk_otherrate);
    int r = 0;
    g->addWidget(label("lbl_periodmonth", page), r, 0);
    g->addWidget(spn_periodmonth, r++, 1);
    for (auto [key, edit, button] : {std::tuple{"lbl_placcount", edt_placcount, btn_placcount},
                                     std::tuple{"lbl_retainaccount", edt_retainaccount, btn_retainaccount},
                                     std::tuple{"lbl_clientaccount", edt_clientaccount, btn_clientaccount}}) {
      g->addWidget(label(key, page), r, 0);
      g->addWidget(edit, r, 1);
      g->addWidget(button, r++, 2);
    }
    g->addWidget(label("lbl_shares", page), r, 0);
    g->addWidget(spn_shares, r++, 1);
    g->addWidget(chk_accountsecurity, r++, 1);
    g->addWidget(rate, r++, 0, 1, 3);
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);
    pages->addWidget(page);
  }
  // Report
  {
    auto* page = new QWidget(pages);
    auto* g = new QGridLayout(page);
    spn_topmargin = spinBox("spn_topmargin", "TOPMARGIN", -99999, 99999);
    // Being read-only, TOPMARGIN is shown on load but skipped on store, so its stored value never
    // changes here.
    Grey(spn_topmargin);
    spn_topadjust = spinBox("spn_topadjust", "TOPADJUST", -365, 365);
    chk_printconame = checkBox("chk_printconame", "chk_printconame", "PRINTCONAME");
    spn_keepjobday = spinBox("spn_keepjobday", "KEEPJOBDAY", 0, 365);
    // The report path is converted to lower case as it is typed.
    edt_reportpath = textEdit("edt_reportpath", "REPORTPATH", Lower);
    lbl_printdoc = label("lbl_printdoc", page);
    auto* printBox = new QWidget(page);
    printBox->setObjectName(QStringLiteral("pnl_printdoc"));
    auto* pl = new QHBoxLayout(printBox);
    pl->setContentsMargins(0, 0, 0, 0);
    QList<QPair<QRadioButton*, QString>> codes;
    for (auto [key, code] : {std::pair{"rb_notprint", "N"}, std::pair{"rb_screen", "S"}, std::pair{"rb_printer", "P"},
                             std::pair{"rb_jobqueue", "J"}}) {
      auto* b = new QRadioButton(text(key), printBox);
      b->setObjectName(QLatin1String(key));
      pl->addWidget(b);
      codes.append({b, QLatin1String(code)});
    }
    grp_printdoc = radioGroup("PRINTDOCOPTION", codes);
    int r = 0;
    g->addWidget(label("lbl_topmargin", page), r, 0);
    g->addWidget(spn_topmargin, r++, 1);
    g->addWidget(label("lbl_topadjust", page), r, 0);
    g->addWidget(spn_topadjust, r++, 1);
    g->addWidget(chk_printconame, r++, 1);
    g->addWidget(label("lbl_keepjobday", page), r, 0);
    g->addWidget(spn_keepjobday, r++, 1);
    g->addWidget(label("lbl_reportpath", page), r, 0);
    g->addWidget(edt_reportpath, r++, 1);
    g->addWidget(label("lbl_reportpath_hint", page), r++, 1);
    g->addWidget(lbl_printdoc, r, 0);
    g->addWidget(printBox, r++, 1);
    // The print option is hidden but still bound, so the stored code goes through load and store
    // unchanged.
    lbl_printdoc->hide();
    printBox->hide();
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);
    pages->addWidget(page);
  }
  // Email
  {
    auto* page = new QWidget(pages);
    auto* g = new QGridLayout(page);
    edt_smtpserver = textEdit("edt_smtpserver", "SMTPSERVER", AsTyped);
    edt_smtpport = textEdit("edt_smtpport", "SMTPPORT", Upper);
    // The column is a small integer: letters or a larger port cannot be typed.
    edt_smtpport->setValidator(new QIntValidator(0, 32767, edt_smtpport));
    auto* user = new QGroupBox(text("grp_user"), page);
    auto* ug = new QGridLayout(user);
    edt_useraccount = textEdit("edt_useraccount", "USERACCOUNT", AsTyped);
    edt_username = textEdit("edt_username", "USERNAME", AsTyped);
    edt_useremail = textEdit("edt_useremail", "USEREMAILADDRESS", AsTyped);
    ug->addWidget(label("lbl_useraccount", user), 0, 0);
    ug->addWidget(edt_useraccount, 0, 1);
    ug->addWidget(label("lbl_username", user), 1, 0);
    ug->addWidget(edt_username, 1, 1);
    ug->addWidget(label("lbl_useremail", user), 2, 0);
    ug->addWidget(edt_useremail, 2, 1);
    ug->setColumnStretch(1, 1);
    g->addWidget(label("lbl_smtpserver", page), 0, 0);
    g->addWidget(edt_smtpserver, 0, 1);
    g->addWidget(label("lbl_smtpport", page), 1, 0);
    g->addWidget(edt_smtpport, 1, 1);
    g->addWidget(user, 2, 0, 1, 2);
    g->setRowStretch(3, 1);
    g->setColumnStretch(1, 1);
    pages->addWidget(page);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_back = new QPushButton(text("btn_back"), ClientArea());
  btn_next = new QPushButton(text("btn_next"), ClientArea());
  btn_cancel = new QPushButton(text("btn_cancel"), ClientArea());
  btn_finish = new QPushButton(text("btn_finish"), ClientArea());
  for (auto [b, name] : {std::pair{btn_back, "btn_back"}, std::pair{btn_next, "btn_next"},
                         std::pair{btn_cancel, "btn_cancel"}, std::pair{btn_finish, "btn_finish"}}) {
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  root->addLayout(buttons);
  connect(btn_back, &QPushButton::clicked, this, [this] { RunAction([this] { btn_backClick(); }); });
  connect(btn_next, &QPushButton::clicked, this, [this] { RunAction([this] { btn_nextClick(); }); });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { RunAction([this] { btn_cancelClick(); }); });
  connect(btn_finish, &QPushButton::clicked, this, [this] { RunAction([this] { btn_finishClick(); }); });
  resize(640, 480);
}

void Tfrm_setparm::open() {
  rules_.Open();
  if (!TSetParmRules::DeveloperFieldsEditable()) {
    Grey(edt_dboport);
    Grey(edt_versionno);
  }
  // The lists are filled before loadAll, because the combo load uses findText and would find
  // nothing in an empty list.
  const QStringList prefixes = rules_.VoucherPrefixes();
  for (QComboBox* c : {cbo_invotype, cbo_outvotype, cbo_tivotype, cbo_tovotype}) {
    c->clear();
    c->addItems(prefixes);
  }
  loadAll();
  opened_ = true;
  // Runs after loading, so the range labels match the stored due days.
  btn_refreshClick();
}

void Tfrm_setparm::loadAll() {
  // Runs every binding in the order the widgets were made.
  for (const Binding& b : bindings_) b.load();
}

void Tfrm_setparm::storeAll() {
  // Stops before anything is written if open() did not finish.
  if (!opened_) throw zsub::Abort();
  for (const Binding& b : bindings_) b.store();
}

int Tfrm_setparm::CurrentPage() const { return pages->currentIndex(); }

void Tfrm_setparm::showPage(int page) {
  pages->setCurrentIndex(page);
  // The banner and the buttons both follow the index the stack actually shows.
  const int i = pages->currentIndex();
  lbl_banner->setText(TSetParmRules::Texts().Get(kPageKeys[i], FormLanguage()));
  QPalette p = lbl_banner->palette();
  p.setColor(QPalette::Window, QColor(QLatin1String(kBannerColours[i])));
  p.setColor(QPalette::WindowText, Qt::white);
  lbl_banner->setPalette(p);
  // Back works from the second page on, Next up to the last page, and Finish only on the last
  // page.
  btn_back->setEnabled(i > PageCompany);
  btn_next->setEnabled(i < PageEmail);
  btn_finish->setEnabled(i == PageEmail);
}

void Tfrm_setparm::btn_backClick() {
  if (CurrentPage() > PageCompany) showPage(CurrentPage() - 1);
}

void Tfrm_setparm::btn_nextClick() {
  const int page = CurrentPage();
  if (page >= PageEmail) return;
  // Every binding is stored, not just this page's. A throw from storeAll or from a page check
  // skips showPage, so the current page stays.
  storeAll();
  if (page == PageJobCase) rules_.CheckJobCasePage();
  if (page == PageAccount) rules_.CheckAccountPage();
  showPage(page + 1);
}

void Tfrm_setparm::btn_refreshClick() {
  std::array<int, 5> days{};
  for (int n = 0; n < 5; ++n) days[n] = spn_dueday[n]->value();
  const QStringList labels = TSetParmRules::DueDayLabels(days);
  for (int n = 0; n < 5; ++n) lbl_duerange[n]->setText(labels[n]);
}

void Tfrm_setparm::btn_finishClick() {
  // Finish stores again but runs no page checks; those run only when Next leaves the job case or
  // account page.
  storeAll();
  rules_.Finish();
  zsub::ShowMsg(TSetParmRules::Texts().Get("completed", FormLanguage()), 0, FormLanguage());
  accept();
}

void Tfrm_setparm::btn_cancelClick() {
  rules_.Cancel();
  zsub::ShowMsg(TSetParmRules::Texts().Get("cancelled", FormLanguage()), 0, FormLanguage());
  // Cancel also ends with accept(), so the dialog result is the same for cancel and finish.
  accept();
}

KV_REGISTER_WINDOW(Tfrm_setparm)
