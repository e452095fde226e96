/*
 * Lists reference remarks whose IDs fall in a from/to range as a report. The constructor builds
 * the order combo and range fields and applies the default parameters; check_data passes the
 * trimmed range to TZrmkmas1Rules::CheckRange, and select_data loads the rows into rows_ and into
 * pplist with their column types. init_report lays out a caption band and a detail band, adding
 * one text box per row held in rows_, so those boxes exist only for rows loaded before it runs.
 */
#include "admin/frm_zrmkmas1.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "admin/zrmkmas1_rules.h"
#include "forms/zregistry.h"
#include "shell/kvcontext.h"

Tfrm_zrmkmas1::Tfrm_zrmkmas1(QWidget* parent) : Tfrm_zrpt1(parent) {
  const KvTextTable& t = TZrmkmas1Rules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("caption", lang));
  lbl_rptcaption->setText(DesignCaption());
  pplbl_title = t.Get("title", lang);

  auto* form = new QFormLayout(PanelInputArea);
  cmb_orderby = new QComboBox(PanelInputArea);
  cmb_orderby->setObjectName(QStringLiteral("cmb_orderby"));
  cmb_orderby->addItem(t.Get("order_remark", lang));
  form->addRow(t.Get("order_by", lang), cmb_orderby);

  auto* range = new QHBoxLayout;
  edt_remarkfrom = new QLineEdit(PanelInputArea);
  edt_remarkfrom->setObjectName(QStringLiteral("edt_remarkfrom"));
  edt_remarkto = new QLineEdit(PanelInputArea);
  edt_remarkto->setObjectName(QStringLiteral("edt_remarkto"));
  // Both ends of the range take at most 15 characters.
  for (QLineEdit* e : {edt_remarkfrom, edt_remarkto}) e->setMaxLength(15);
  range->addWidget(edt_remarkfrom);
  range->addWidget(new QLabel(t.Get("remark_to", lang), PanelInputArea));
  range->addWidget(edt_remarkto);
  form->addRow(t.Get("remark_from", lang), range);

  QVariantList parm;
  // Starts the window with the default parameters, which clear both range fields.
  FillDefaultParm(parm);
  ApplyParm(parm);
}

// Parameter layout: index 0 unused, 1 the order index, 2 the range start, 3 the range end.
void Tfrm_zrmkmas1::FillDefaultParm(QVariantList& parm) { parm = {QVariant(), 0, QString(), QString()}; }

void Tfrm_zrmkmas1::ApplyParm(const QVariantList& parm) {
  const QVariant order = parm.value(1);
  // Only an index inside the combo is taken; with its single item only 0 is accepted and 1 is
  // ignored.
  if (order.isValid() && order.toInt() >= 0 && order.toInt() < cmb_orderby->count())
    cmb_orderby->setCurrentIndex(order.toInt());
  // QVariantList::value gives an invalid QVariant past the end, so a short list leaves these
  // fields as they are, while the defaults' empty strings are valid and clear them.
  if (parm.value(2).isValid()) edt_remarkfrom->setText(parm.value(2).toString());
  if (parm.value(3).isValid()) edt_remarkto->setText(parm.value(3).toString());
}

void Tfrm_zrmkmas1::check_data() {
  TZrmkmas1Rules::CheckRange(edt_remarkfrom->text().trimmed(), edt_remarkto->text().trimmed(), FormLanguage());
}

void Tfrm_zrmkmas1::select_data() {
  const TZrmkmas1Rules rules(KvContext::Framework());
  rows_ = rules.Load(edt_remarkfrom->text().trimmed(), edt_remarkto->text().trimmed());
  QVector<kvreport::KvReportField> fields;
  for (const QString& c : TZrmkmas1Rules::Columns()) {
    KvFieldKind kind = KvFieldKind::Other;
    // These three columns are typed as integers; all others are typed Other.
    if (c == QLatin1String("TWIDTH") || c == QLatin1String("TFONTSIZE") || c == QLatin1String("TLINELIMIT"))
      kind = KvFieldKind::Integer;
    fields.append({c, kind});
  }
  pplist.SetRows(fields, rows_);
}

void Tfrm_zrmkmas1::init_report() {
  Tfrm_zrpt1::init_report();
  using namespace kvreport;
  const KvTextTable& t = TZrmkmas1Rules::Texts();
  const QString lang = FormLanguage();
  const double w = PageWidthMm();
  // The 70 mm at the right hold the width (12), font (30) and size (12) columns and the 14 mm line
  // limit, with 2 mm gaps; on a 190 mm page, right is 120 and the text column is 91 mm wide.
  const double right = w - 70;  // width, font, size and line limit
  const double contentWidth = right - 29;

  KvBand& captions = pplist.AddBand(KvBandKind::PageHeader, 7);
  auto caption = [&](double x, double width, const char* key, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    KvElement e = Text(QRectF(x, 0.5, width, 5), t.Get(key, lang), align);
    e.bold = true;
    captions.elements << e;
  };
  caption(0, 27, "col_code");
  caption(29, contentWidth, "col_content");
  caption(right, 12, "col_width", Qt::AlignRight | Qt::AlignVCenter);
  caption(right + 14, 30, "col_font");
  caption(right + 44, 12, "col_size", Qt::AlignRight | Qt::AlignVCenter);
  caption(right + 56, 14, "col_linelimit", Qt::AlignRight | Qt::AlignVCenter);
  captions.elements << Line(QPointF(0, 6.5), QPointF(w, 6.5), 0.1);

  // 12 mm tall: the ID, description and figures sit at 1 mm, and the remark text boxes at 6 mm.
  KvBand& detail = pplist.AddBand(KvBandKind::Detail, 12);
  detail.elements << Field(QRectF(0, 1, 27, 5), QStringLiteral("TREMARKID"));
  KvElement description = Field(QRectF(29, 1, contentWidth, 5), QStringLiteral("TDESCRIPTION"));
  description.wrap = true;
  detail.elements << description;
  detail.elements << Field(QRectF(right, 1, 12, 5), QStringLiteral("TWIDTH"), {}, Qt::AlignRight | Qt::AlignVCenter);
  detail.elements << Field(QRectF(right + 14, 1, 30, 5), QStringLiteral("TFONTNAME"));
  detail.elements << Field(QRectF(right + 44, 1, 12, 5), QStringLiteral("TFONTSIZE"), {}, Qt::AlignRight | Qt::AlignVCenter);
  detail.elements << Field(QRectF(right + 56, 1, 14, 5), QStringLiteral("TLINELIMIT"), {}, Qt::AlignRight | Qt::AlignVCenter);
  // Each remark's text has a box of its own, in its font and at its width
  // (no wider than the column), printed on its own row only.
  for (const QVariantList& row : rows_) {
    const QString id = row.value(0).toString();
    // The row's width value is taken as millimetres and clamped to the text column: 300 on a 91 mm
    // column gives 91, and 0 gives 1.
    const double boxMm = qBound(1.0, row.value(4).toDouble(), contentWidth);
    KvElement content = Field(QRectF(29, 6, boxMm, 5), QStringLiteral("TCONTENT"));
    content.wrap = true;
    content.fontFamily = row.value(5).toString();
    // A size of 0 or less is passed as 0.
    content.fontPt = row.value(6).toInt() > 0 ? row.value(6).toInt() : 0;
    // Each box prints only on rows with its own ID; if two loaded rows share an ID, both of their
    // boxes print on each of them.
    content.printWhen = [id](const KvRow& r) { return r.String(QStringLiteral("TREMARKID")) == id; };
    detail.elements << content;
  }
}

KV_REGISTER_WINDOW(Tfrm_zrmkmas1)
