/*
 * Builds the user-list report window. The constructor lays out its inputs: order, user range,
 * status, security and page break. It then applies the default parameter list through
 * FillDefaultParm and ApplyParm. check_data and select_data pass the trimmed user range to
 * TZusrmas1Rules, and select_data also passes the status index, filling pplist with the loaded
 * rows. init_report adds one header band per user and, only when security is ticked, a detail band
 * per program with up to twelve function captions. Parameter positions 1 to 6 map to the six
 * controls in screen order; ApplyParm never reads position 0.
 */
#include "admin/frm_zusrmas1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "CommonPgm/zsub_ui.h"
#include "admin/zusrmas1_rules.h"
#include "forms/zregistry.h"
#include "shell/kvcontext.h"

namespace {
// The number of TCAPTIONn / TFUNCTIONAUTHn column pairs per row, printed as two rows of six.
constexpr int kSlots = 12;
}

Tfrm_zusrmas1::Tfrm_zusrmas1(QWidget* parent) : Tfrm_zrpt1(parent) {
  const KvTextTable& t = TZusrmas1Rules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("caption", lang));
  lbl_rptcaption->setText(DesignCaption());
  pplbl_title = t.Get("title", lang);

  auto* form = new QFormLayout(PanelInputArea);
  cmb_orderby = new QComboBox(PanelInputArea);
  cmb_orderby->setObjectName(QStringLiteral("cmb_orderby"));
  cmb_orderby->addItem(t.Get("order_user", lang));
  form->addRow(t.Get("order_by", lang), cmb_orderby);

  auto* range = new QHBoxLayout;
  edt_userfrom = new QLineEdit(PanelInputArea);
  edt_userfrom->setObjectName(QStringLiteral("edt_userfrom"));
  edt_userto = new QLineEdit(PanelInputArea);
  edt_userto->setObjectName(QStringLiteral("edt_userto"));
  // Both ends of the range take at most ten characters and go through ForceUpperCase, so typed and
  // restored values have the same form.
  for (QLineEdit* e : {edt_userfrom, edt_userto}) {
    e->setMaxLength(10);
    zsub::ForceUpperCase(e);
  }
  range->addWidget(edt_userfrom);
  range->addWidget(new QLabel(t.Get("user_to", lang), PanelInputArea));
  range->addWidget(edt_userto);
  form->addRow(t.Get("user_from", lang), range);

  cmb_status = new QComboBox(PanelInputArea);
  cmb_status->setObjectName(QStringLiteral("cmb_status"));
  // The item order is the index that ApplyParm restores and select_data passes to Load, so it has
  // to line up with the TZusrmas1Rules status values, ActiveUsers being the default.
  cmb_status->addItems({t.Get("active", lang), t.Get("inactive", lang), t.Get("all", lang)});
  form->addRow(t.Get("status", lang), cmb_status);

  chk_security = new QCheckBox(t.Get("include_security", lang), PanelInputArea);
  chk_security->setObjectName(QStringLiteral("chk_security"));
  form->addRow(chk_security);
  chk_pagebreak = new QCheckBox(t.Get("page_break", lang), PanelInputArea);
  chk_pagebreak->setObjectName(QStringLiteral("chk_pagebreak"));
  form->addRow(chk_pagebreak);

  QVariantList parm;
  FillDefaultParm(parm);
  ApplyParm(parm);
}

void Tfrm_zusrmas1::FillDefaultParm(QVariantList& parm) {
  // Positions: 0 empty, 1 first order item, 2 and 3 an open user range, 4 the ActiveUsers status,
  // 5 security ticked, 6 page break ticked.
  parm = {QVariant(), 0, QString(), QString(), int(TZusrmas1Rules::ActiveUsers), true, true};
}

void Tfrm_zusrmas1::ApplyParm(const QVariantList& parm) {
  // An invalid or out-of-range index leaves the box as it is; for example, 5 on the three-item
  // status box changes nothing.
  auto index = [](QComboBox* box, const QVariant& v) {
    if (v.isValid() && v.toInt() >= 0 && v.toInt() < box->count()) box->setCurrentIndex(v.toInt());
  };
  auto text = [](QLineEdit* edit, const QVariant& v) {
    if (v.isValid()) edit->setText(v.toString().toUpper());
  };
  auto tick = [](QCheckBox* box, const QVariant& v) {
    if (v.isValid()) box->setChecked(v.toBool());
  };
  // QList::value gives an invalid QVariant past the end, so a shorter saved list leaves the
  // remaining controls untouched.
  index(cmb_orderby, parm.value(1));
  text(edt_userfrom, parm.value(2));
  text(edt_userto, parm.value(3));
  index(cmb_status, parm.value(4));
  tick(chk_security, parm.value(5));
  tick(chk_pagebreak, parm.value(6));
}

void Tfrm_zusrmas1::check_data() {
  TZusrmas1Rules::CheckRange(edt_userfrom->text().trimmed(), edt_userto->text().trimmed(), FormLanguage());
}

void Tfrm_zusrmas1::select_data() {
  // The rows are copied out of the procedure's answer, each program's
  // functions split per slot.
  const TZusrmas1Rules rules(KvContext::Framework());
  // TLEVELNO is the only column typed as an integer; every other column is Other.
  const QStringList columns = TZusrmas1Rules::Columns();
  QVector<kvreport::KvReportField> fields;
  for (const QString& c : columns)
    fields.append({c, c == QLatin1String("TLEVELNO") ? KvFieldKind::Integer : KvFieldKind::Other});
  pplist.SetRows(fields, rules.Load(edt_userfrom->text().trimmed(), edt_userto->text().trimmed(),
                                    cmb_status->currentIndex()));
}

void Tfrm_zusrmas1::init_report() {
  Tfrm_zrpt1::init_report();
  using namespace kvreport;
  const KvTextTable& t = TZusrmas1Rules::Texts();
  const QString lang = FormLanguage();
  const double w = PageWidthMm();

  // The band groups on TUSERID and is 16 mm high with security, or 11 mm without. When page break
  // is ticked, each user starts a new page.
  KvBand& user = pplist.AddBand(KvBandKind::GroupHeader, chk_security->isChecked() ? 16 : 11,
                                QStringLiteral("TUSERID"));
  user.newPage = chk_pagebreak->isChecked();
  // Bold captions sit 5 mm high at y=1, with the matching fields below them at y=6.
  auto label = [&](double x, double y, double width, const char* key) {
    KvElement e = Text(QRectF(x, y, width, 5), t.Get(key, lang));
    e.bold = true;
    user.elements << e;
  };
  label(0, 1, 18, "user_id");
  user.elements << Field(QRectF(0, 6, 20, 5), QStringLiteral("TUSERID"));
  user.elements << Field(QRectF(20, 6, 4, 5), QStringLiteral("TMARK"));
  label(25, 1, 40, "name");
  user.elements << Field(QRectF(25, 6, 45, 5), QStringLiteral("TNAME"));
  label(72, 1, 40, "section");
  user.elements << Field(QRectF(72, 6, 45, 5), QStringLiteral("TSECTION"));
  label(120, 1, 14, "level");
  user.elements << Field(QRectF(120, 6, 14, 5), QStringLiteral("TLEVELNO"));
  label(136, 1, 16, "type_no");
  user.elements << Field(QRectF(136, 6, 16, 5), QStringLiteral("TUSERTYPENO"));
  // The last column takes whatever width is left; on a 190 mm page that is 36 mm.
  label(154, 1, w - 154, "equal_user");
  user.elements << Field(QRectF(154, 6, w - 154, 5), QStringLiteral("TEQUALUSERID"));
  // The rule sits at 11.5 mm, just under the fields that end at 11 mm, and spans the full page
  // width.
  user.elements << Line(QPointF(0, 11.5), QPointF(w, 11.5), 0.1);

  // Without security, each user prints as the header band alone and no program rows are added.
  if (!chk_security->isChecked()) return;
  // Program, description (a long one wraps and pushes the functions down),
  // then the twelve functions in two rows of six; a granted one prints bold,
  // a long one wraps.
  KvBand& detail = pplist.AddBand(KvBandKind::Detail, 15);
  detail.elements << Field(QRectF(0, 0, 22, 5), QStringLiteral("TPROGRAMID"));
  KvElement description = Field(QRectF(24, 0, w - 24, 5), QStringLiteral("TDESCRIPTION"));
  description.wrap = true;
  detail.elements << description;
  // Six equal cells fill the width after the 24 mm program column. On a 190 mm page each cell is
  // about 27.7 mm, and slot i=7 lands in column 1 of row 1, at x=24+cell, y=10.
  const double cell = (w - 24) / 6;
  for (int i = 0; i < kSlots; ++i) {
    KvElement caption = Field(QRectF(24 + (i % 6) * cell, 5 + (i / 6) * 5, cell, 5),
                              QStringLiteral("TCAPTION%1").arg(i + 1));
    caption.wrap = true;  // a long caption must not run into the next one
    // The column name is captured by value, so each caption tests its own TFUNCTIONAUTHn and
    // prints bold only for an exact "Y".
    caption.boldWhen = [auth = QStringLiteral("TFUNCTIONAUTH%1").arg(i + 1)](const KvRow& row) {
      return row.String(auth) == QLatin1String("Y");
    };
    detail.elements << caption;
  }
}

KV_REGISTER_WINDOW(Tfrm_zusrmas1)
