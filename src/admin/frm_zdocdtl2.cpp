/*
 * Shows, without saving anything, how a document type's sequence numbers compare with the stored
 * documents. The constructor builds a read-only grid whose labels come from the text table.
 * SetupForm() loads the type named by ProcessKey and fills the year and prefix combos. Only after
 * that does it connect their changes to summarize(), which asks the rules for result lines and
 * totals for the chosen year and prefix. When no docId is found, the window asks not to be shown
 * and no connections are made.
 */
#include "admin/frm_zdocdtl2.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "forms/zregistry.h"

Tfrm_zdocdtl2::Tfrm_zdocdtl2(QWidget* parent)
    : Tfrm_zlst3(parent, QStringLiteral("ZDOCDTL2")), rules_(KvContext::Framework()) {
  const KvTextTable& t = TDocSeqSummaryRules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("caption", lang));
  auto* grid = new QGridLayout(ClientArea());
  // Every display edit is created read-only; only the two combos take input.
  auto readOnly = [this](const char* name) {
    auto* e = new QLineEdit(ClientArea());
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
  };
  edt_docid = readOnly("edt_docid");
  edt_seqmethod = readOnly("edt_seqmethod");
  cbo_year = new QComboBox(ClientArea());
  cbo_year->setObjectName(QStringLiteral("cbo_year"));
  cbo_prefix = new QComboBox(ClientArea());
  cbo_prefix->setObjectName(QStringLiteral("cbo_prefix"));
  lst_result = new QListWidget(ClientArea());
  lst_result->setObjectName(QStringLiteral("lst_result"));
  edt_used = readOnly("edt_used");
  edt_count = readOnly("edt_count");
  // Each pair is a text-table key for the label in column 0 and its control in column 1; r ends at
  // 4, so the result list lands on row 4.
  const QList<QPair<const char*, QWidget*>> rows = {{"lbl_docid", edt_docid},
                                                    {"lbl_seqmethod", edt_seqmethod},
                                                    {"lbl_year", cbo_year},
                                                    {"lbl_prefix", cbo_prefix}};
  int r = 0;
  for (const auto& [key, control] : rows) {
    grid->addWidget(new QLabel(t.Get(key, lang), ClientArea()), r, 0);
    grid->addWidget(control, r++, 1);
  }
  grid->addWidget(lst_result, r++, 0, 1, 2);
  grid->addWidget(new QLabel(t.Get("lbl_used", lang), ClientArea()), r, 0);
  grid->addWidget(edt_used, r++, 1);
  grid->addWidget(new QLabel(t.Get("lbl_count", lang), ClientArea()), r, 0);
  grid->addWidget(edt_count, r++, 1);
  grid->setColumnStretch(1, 1);
  // Row 4 holds the result list, so it takes all extra height.
  grid->setRowStretch(4, 1);
  SetEnableOKBtn(false);
  resize(520, 460);
}

void Tfrm_zdocdtl2::SetupForm() {
  // A blank key skips the lookup and uses a value-initialised DocType; the docId check below then
  // decides whether the window opens.
  doc_ = ProcessKey.trimmed().isEmpty() ? TDocSeqSummaryRules::DocType() : rules_.Load(ProcessKey.trimmed());
  if (doc_.docId.isEmpty()) {
    // "N" asks the framework not to show the window; the early return also leaves both combos
    // unconnected.
    ShowRequested = QStringLiteral("N");
    return;
  }
  edt_docid->setText(doc_.docId);
  edt_seqmethod->setText(doc_.seqMethod);
  {
    // Blocked so that clearing and refilling the combos emits no change signals.
    const QSignalBlocker b1(cbo_year), b2(cbo_prefix);
    const int year = QDate::currentDate().year();
    cbo_year->clear();
    // For current year Y the list runs newest first from Y+1 down to Y-20, which is 22 entries.
    for (int y = year + 1; y >= year - 20; --y) cbo_year->addItem(QString::number(y));
    cbo_year->setCurrentText(QString::number(year));
    cbo_prefix->clear();
    cbo_prefix->addItems(doc_.prefixes);
    // No prefix is selected at first, so summarize() does nothing until the user picks one.
    cbo_prefix->setCurrentIndex(-1);
  }
  connect(cbo_year, &QComboBox::currentTextChanged, this, [this] { RunAction([this] { summarize(); }); });
  connect(cbo_prefix, &QComboBox::currentIndexChanged, this, [this] { RunAction([this] { summarize(); }); });
}

void Tfrm_zdocdtl2::summarize() {
  // Index -1 means no prefix chosen yet, for example right after SetupForm().
  if (cbo_prefix->currentIndex() < 0) return;
  const KvTextTable& t = TDocSeqSummaryRules::Texts();
  SetStatusText(0, t.Get("processing", FormLanguage()));
  // Old results are cleared before the new figures are computed.
  lst_result->clear();
  edt_used->clear();
  edt_count->clear();
  // The year is taken from the combo's text, which always holds a number written by the loop in
  // SetupForm().
  const auto sum = rules_.Summarize(doc_, cbo_year->currentText().toInt(), cbo_prefix->currentText());
  for (const auto& line : sum.lines) lst_result->addItem(line.Text());
  edt_used->setText(QString::number(sum.totalUsed));
  edt_count->setText(QString::number(sum.totalCount));
  SetStatusText(0, t.Get("completed", FormLanguage()));
}

KV_REGISTER_WINDOW(Tfrm_zdocdtl2)
