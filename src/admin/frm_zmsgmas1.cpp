/*
 * Prints the message log. An input panel offers order, a date range and a status. Defaults cover
 * the first of the current month up to today with all statuses. Saved parameters are applied by
 * position, and bad slots are ignored. The SQL comes from TZmsgmas1Rules::QuerySql using the dates
 * and the status index. init_report() adds a bold page header and a two-line detail band.
 */
#include "admin/frm_zmsgmas1.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "admin/zmsgmas1_rules.h"
#include "forms/qveditors.h"
#include "forms/zregistry.h"

// The report is known by its own ID, not by the program that opens it.
Tfrm_zmsgmas1::Tfrm_zmsgmas1(QWidget* parent) : Tfrm_zrpt1(parent, QStringLiteral("ZUSERMSG1")) {
  const KvTextTable& t = TZmsgmas1Rules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("caption", lang));
  // The report's caption label shows the same text as the window caption.
  lbl_rptcaption->setText(DesignCaption());
  pplbl_title = t.Get("title", lang);

  auto* form = new QFormLayout(PanelInputArea);
  cmb_orderby = new QComboBox(PanelInputArea);
  cmb_orderby->setObjectName(QStringLiteral("cmb_orderby"));
  cmb_orderby->addItem(t.Get("order_date", lang));
  form->addRow(t.Get("order_by", lang), cmb_orderby);

  auto* range = new QHBoxLayout;
  dte_from = new TQVDateEdit(PanelInputArea);
  dte_from->setObjectName(QStringLiteral("dte_from"));
  dte_to = new TQVDateEdit(PanelInputArea);
  dte_to->setObjectName(QStringLiteral("dte_to"));
  range->addWidget(dte_from);
  range->addWidget(new QLabel(t.Get("date_to", lang), PanelInputArea));
  range->addWidget(dte_to);
  form->addRow(t.Get("date_from", lang), range);

  cmb_status = new QComboBox(PanelInputArea);
  cmb_status->setObjectName(QStringLiteral("cmb_status"));
  // The order All, Unread, Read matters: the combo index goes to QuerySql as the status.
  cmb_status->addItems({t.Get("all", lang), t.Get("unread", lang), t.Get("read", lang)});
  form->addRow(t.Get("status", lang), cmb_status);

  QVariantList parm;
  // Defaults are applied at construction, so the panel never opens empty.
  FillDefaultParm(parm);
  ApplyParm(parm);
}

void Tfrm_zmsgmas1::FillDefaultParm(QVariantList& parm) {
  const QDate today = QDate::currentDate();
  // Slots are: 0 unused and invalid, 1 order index, 2 from date, 3 to date, 4 status index; on the
  // 17th of a month, for example, the range is the 1st to the 17th.
  parm = {QVariant(), 0, QDate(today.year(), today.month(), 1), today, int(TZmsgmas1Rules::All)};
}

void Tfrm_zmsgmas1::ApplyParm(const QVariantList& parm) {
  auto index = [](QComboBox* box, const QVariant& v) {
    // Invalid or out-of-range indexes are skipped; a saved status of 5 with three items, for
    // example, keeps the current choice.
    if (v.isValid() && v.toInt() >= 0 && v.toInt() < box->count()) box->setCurrentIndex(v.toInt());
  };
  auto date = [](TQVDateEdit* edit, const QVariant& v) {
    if (v.isValid() && v.toDate().isValid()) edit->SetValue(v.toDate());
  };
  // Slot 0 is never read.
  index(cmb_orderby, parm.value(1));
  date(dte_from, parm.value(2));
  date(dte_to, parm.value(3));
  index(cmb_status, parm.value(4));
}

void Tfrm_zmsgmas1::check_data() {
  // Calls the same builder with the same inputs as Build_sql and drops the string.
  TZmsgmas1Rules::QuerySql(dte_from->Value(), dte_to->Value(), cmb_status->currentIndex());
}

QString Tfrm_zmsgmas1::Build_sql() {
  return TZmsgmas1Rules::QuerySql(dte_from->Value(), dte_to->Value(), cmb_status->currentIndex());
}

void Tfrm_zmsgmas1::init_report() {
  // The base band setup runs first; the bands below are added to pplist after it.
  Tfrm_zrpt1::init_report();
  using namespace kvreport;
  const KvTextTable& t = TZmsgmas1Rules::Texts();
  const QString lang = FormLanguage();
  // Positions are in millimetres; the message column takes whatever width is left after 96 mm.
  const double w = PageWidthMm();

  KvBand& heads = pplist.AddBand(KvBandKind::PageHeader, 7);
  auto head = [&](double x, double width, const char* key) {
    KvElement e = Text(QRectF(x, 0.5, width, 5), t.Get(key, lang));
    e.bold = true;
    heads.elements << e;
  };
  // Columns sit at 0, 37, 60, 83 and 96 mm with 1 mm gaps, each header 5 mm high at 0.5 mm.
  head(0, 36, "col_date");
  head(37, 22, "col_from");
  head(60, 22, "col_to");
  head(83, 12, "col_status");
  head(96, w - 96, "col_msg");
  // A 0.1 mm rule at 6.5 mm closes the 7 mm header band.
  heads.elements << Line(QPointF(0, 6.5), QPointF(w, 6.5), 0.1);

  // The message, and the receiver's action below it when there is one.
  KvBand& detail = pplist.AddBand(KvBandKind::Detail, 10);
  // The 10 mm band holds two 5 mm lines; the first line takes every field except the action.
  detail.elements << Field(QRectF(0, 0, 36, 5), QStringLiteral("SENDDATE"), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
  detail.elements << Field(QRectF(37, 0, 22, 5), QStringLiteral("SENDFROMUSERID"));
  detail.elements << Field(QRectF(60, 0, 22, 5), QStringLiteral("SENDTOUSERID"));
  detail.elements << Field(QRectF(83, 0, 12, 5), QStringLiteral("STATUS"));
  KvElement msg = Field(QRectF(96, 0, w - 96, 5), QStringLiteral("MSG"));
  msg.wrap = true;
  detail.elements << msg;
  // The action sits at 5 mm, directly under the message in the same column, and wraps like it.
  KvElement action = Field(QRectF(96, 5, w - 96, 5), QStringLiteral("USERACTION"));
  action.wrap = true;
  detail.elements << action;
}

KV_REGISTER_WINDOW(Tfrm_zmsgmas1)
