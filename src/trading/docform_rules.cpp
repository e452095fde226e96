/*
 * Implements the shared rules of two-dataset document windows: a header row and its lines, opened
 * with cached updates in new and edit mode. A line counter and a running line sum are kept in step
 * by each confirm, cancel and delete. The save validates the header, draws a document number for a
 * new document, and applies header and lines together. Document kinds plug in through virtual
 * hooks called at fixed points of Open, the line commands and Save. A keyed list of running
 * quantity totals and an on-hand stock check with its number formatting sit beside these rules.
 */
#include "trading/docform_rules.h"

#include <QLocale>

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_util.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"

namespace {
const char* const kDetailOpen = "请先 确定 或 取消 明细操作 !";
const char* const kAskDelete = "你确定要删除当前记录吗?";

// True only for a non-null dataset in insert or edit state; browse or closed counts as not
// editing.
bool editing(const TdbOClientDataset* d) {
  return d && (d->State() == TDataSetState::dsInsert || d->State() == TDataSetState::dsEdit);
}
}  // namespace

// ---------------------------------------------------------------- running totals

double TKvRunningTotals::Total(const QString& key) const {
  // keys_ and totals_ are parallel lists that Set, Reduce and Clear keep the same length, so one
  // index addresses both.
  const int i = keys_.indexOf(key);
  return i < 0 ? 0.0 : totals_[i];
}

void TKvRunningTotals::Set(const QString& key, double quantity) {
  const int i = keys_.indexOf(key);
  if (i < 0) {
    keys_ << key;
    totals_ << quantity;
  } else {
    totals_[i] = quantity;
  }
}

void TKvRunningTotals::Reduce(const QString& key, double quantity) {
  const int i = keys_.indexOf(key);
  if (i < 0) return;
  const double rest = totals_[i] - quantity;
  // Total 5 reduced by 4.99995 leaves 0.00005, which is within kTolerance, so the key is dropped.
  // A negative rest is dropped too.
  if (rest <= TDocRules::kTolerance) {
    keys_.removeAt(i);
    totals_.removeAt(i);
  } else {
    totals_[i] = rest;
  }
}

void TKvRunningTotals::Clear() {
  keys_.clear();
  totals_.clear();
}

// ---------------------------------------------------------------- document rules

TDocRules::TDocRules(KvContext context, TdbOClientDataset* header, TdbOClientDataset* lines)
    : ctx_(context), header_(header), lines_(lines) {}

TDocRules::~TDocRules() = default;

// The base gives an empty text, so Save shows no closing message unless a kind overrides this.
QString TDocRules::SavedMessage(const QString& vtxno) const { (void)vtxno; return QString(); }
QString TDocRules::BookDateMessage() const { return QStringLiteral("请输入正确的进货日期 !"); }
QString TDocRules::PaidMessage() const { return QStringLiteral("错误:已付金额不能大于总金额 !"); }

bool TDocRules::HasLines() const { return lines_->Active() && lines_->RecordCount() > 0; }
bool TDocRules::LineEditing() const { return editing(lines_); }
bool TDocRules::HeaderHas(const QString& field) const { return header_->HasField(field); }
bool TDocRules::LinesHave(const QString& field) const { return lines_->HasField(field); }

// Right 12 decides pricesShown_, which ConfirmLine uses to zero the price of new lines.
void TDocRules::SetRights(const QString& rights) { pricesShown_ = zsub::HasRight(rights, 12); }

QString TDocRules::FormatUpTo2(double value) {
  // The value is rounded to cents, then formatted with the English grouping and trimmed. 1234.5
  // gives "1,234.50" and then "1,234.5"; 3 gives "3.00" and then "3".
  QString text = QLocale(QLocale::English).toString(kvmoney::RoundTo(2, value), 'f', 2);
  // "#,##0.##": no trailing zeros, no bare point.
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  // A negative value that rounds to zero trims to "-0" and is shown as "0".
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

// ---------------------------------------------------------------- opening

void TDocRules::Open(int mode, const QString& key) {
  mode_ = mode;
  keyNo_ = key;
  // Each open starts from zero. Edit mode then seeds the sum from the stored DTLSUMAMT, so later
  // confirms adjust it instead of recounting the lines.
  lineSum_ = amountBeforeEdit_ = 0;
  lastLineNo_ = 0;
  lineState_ = LineNone;
  detailOpen_ = false;

  const bool writing = mode != ModeView;
  // Both datasets are closed and their pending changes dropped before reopening, so nothing from
  // an earlier document survives. Caching is on except in view mode, so posted lines stay local
  // until Save applies them.
  for (TdbOClientDataset* d : {header_, lines_}) {
    d->Close();
    d->CancelUpdates();
    d->CachedUpdates = writing;
    d->FunctionCode = QStringLiteral("SQL");
    d->OrderBy.clear();
  }

  // The 1=2 filter opens an empty header for a new document, and one row is then appended to it.
  header_->Filter = mode == ModeNew ? QStringLiteral("1=2") : QStringLiteral("KEYNO=") + kvsql::Quote(key);
  header_->Open();
  if (mode == ModeNew) {
    header_->Append();
    InitNewHeader(*header_);
    keyNo_ = header_->AsString(QStringLiteral("KEYNO"));
  } else if (header_->RecordCount() > 0) {
    // In view mode the header stays in browse. In edit mode it goes into edit at once. A key with
    // no header row changes neither.
    if (mode == ModeEdit) {
      if (HeaderHas(QStringLiteral("DTLSUMAMT"))) lineSum_ = header_->AsFloat(QStringLiteral("DTLSUMAMT"));
      header_->Edit();
    }
  }
  openLines();
  if (writing && HasLines() && LinesHave(QStringLiteral("ISEQ"))) {
    lines_->Last();
    lastLineNo_ = lines_->AsInteger(QStringLiteral("ISEQ"));
    lines_->First();
  }
  AfterOpen();
}

void TDocRules::openLines() {
  lines_->Close();
  // The filter key is taken from the header row, not the key argument; a missing or empty header
  // key gives 1=2 and no lines.
  lines_->OrderBy = LineOrderBy();
  const QString key = header_->RecordCount() > 0 ? header_->AsString(QStringLiteral("KEYNO")) : QString();
  lines_->Filter = key.isEmpty() ? QStringLiteral("1=2") : QStringLiteral("KEYNO=") + kvsql::Quote(key);
  lines_->Open();
}

void TDocRules::InitNewHeader(TdbOClientDataset& h) {
  h.SetFieldValue(QStringLiteral("KEYNO"), zsub::GetNewKey(QStringLiteral("genno")));
  h.SetFieldValue(QStringLiteral("PREFIXID"), PrefixId());
  // BOOKDATE is today at midnight. The optional amount, status and remark fields are set only
  // where the table has them.
  h.SetFieldValue(QStringLiteral("BOOKDATE"), QDateTime(QDate::currentDate(), QTime(0, 0)));
  for (const char* f : {"DTLSUMAMT", "OTAMT", "ALLAMT", "PAIDAMT"})
    if (h.HasField(QLatin1String(f))) h.SetFieldValue(QLatin1String(f), 0.0);
  if (h.HasField(QStringLiteral("STATUS"))) h.SetFieldValue(QStringLiteral("STATUS"), QStringLiteral("O"));
  if (h.HasField(QStringLiteral("REMARK"))) h.SetFieldValue(QStringLiteral("REMARK"), QString());
}

void TDocRules::InitNewLine(TdbOClientDataset& l) {
  for (const char* f : {"QTY", "USEQTY", "UNITPRICE", "AMOUNT"})
    if (l.HasField(QLatin1String(f))) l.SetFieldValue(QLatin1String(f), 0.0);
}

// ---------------------------------------------------------------- line commands

void TDocRules::NewLine() {
  if (ViewMode()) return;
  CheckLineCommand(LineNew);
  lines_->Append();
  // ISEQ is set to lastLineNo_+1 before the counter rises. The counter rises even when the table
  // has no ISEQ column.
  if (LinesHave(QStringLiteral("ISEQ"))) lines_->SetFieldValue(QStringLiteral("ISEQ"), lastLineNo_ + 1);
  lines_->SetFieldValue(QStringLiteral("KEYNO"), header_->AsString(QStringLiteral("KEYNO")));
  InitNewLine(*lines_);
  ++lastLineNo_;
  lineState_ = LineNew;
  detailOpen_ = true;
}

void TDocRules::EditLine() {
  if (ViewMode() || !HasLines()) return;
  CheckLineCommand(LineEdit);
  lines_->Edit();
  // The old amount lets ConfirmLine swap it out of the sum. With a sum of 100, a line of 30 edited
  // to 45 gives 100 - 30 + 45 = 115.
  amountBeforeEdit_ = LinesHave(QStringLiteral("AMOUNT")) ? lines_->AsFloat(QStringLiteral("AMOUNT")) : 0.0;
  lineState_ = LineEdit;
  detailOpen_ = true;
}

// Viewing changes no dataset state, so ConfirmLine and CancelLine then only close the detail page.
void TDocRules::ViewLine() {
  lineState_ = LineView;
  detailOpen_ = true;
}

double TDocRules::LineAmount(const TdbOClientDataset& l) const {
  const double price = l.AsFloat(QStringLiteral("UNITPRICE"));
  // A zero price returns 0 without reading QTY. Otherwise QTY times the price is rounded to cents,
  // so 2.5 x 4.2 gives 10.5.
  if (price == 0.0) return 0.0;
  return kvmoney::RoundTo(2, l.AsFloat(QStringLiteral("QTY")) * price);
}

void TDocRules::RecalcLineAmount() {
  if (!LineEditing() || !LinesHave(QStringLiteral("AMOUNT"))) return;
  lines_->SetFieldValue(QStringLiteral("AMOUNT"), LineAmount(*lines_));
}

void TDocRules::RecalcHeaderTotal() {
  // ALLAMT = DTLSUMAMT + OTAMT, to cents. It is written only with the header in insert or edit and
  // an ALLAMT column present.
  if (!editing(header_) || !HeaderHas(QStringLiteral("ALLAMT"))) return;
  header_->SetFieldValue(QStringLiteral("ALLAMT"),
                         kvmoney::RoundTo(2, header_->AsFloat(QStringLiteral("DTLSUMAMT")) +
                                                 header_->AsFloat(QStringLiteral("OTAMT"))));
}

void TDocRules::EditHeader() {
  // Edit is called only for an existing row not already in insert or edit, so repeated calls
  // change nothing.
  if (!editing(header_) && header_->RecordCount() > 0) header_->Edit();
}

void TDocRules::PutLineSum() {
  if (!HeaderHas(QStringLiteral("DTLSUMAMT"))) return;
  EditHeader();
  // DTLSUMAMT comes from the running sum, not from a recount of the lines; ALLAMT is then
  // recalculated from it.
  header_->SetFieldValue(QStringLiteral("DTLSUMAMT"), kvmoney::RoundTo(2, lineSum_));
  RecalcHeaderTotal();
}

void TDocRules::ConfirmLine() {
  // There is nothing to post when in view mode, when viewing, or when the line has already left
  // insert and edit; the detail page just closes.
  if (ViewMode() || lineState_ == LineView || !LineEditing()) {
    detailOpen_ = false;
    return;
  }
  TdbOClientDataset& l = *lines_;
  // If CheckLine throws, the line stays in insert or edit and detailOpen_ stays true, so the user
  // can correct it.
  CheckLine(l);
  const bool isNew = l.State() == TDataSetState::dsInsert;
  // Without the price right nobody enters prices: a new line carries none.
  if (isNew && !pricesShown_ && LinesHave(QStringLiteral("UNITPRICE")))
    l.SetFieldValue(QStringLiteral("UNITPRICE"), 0.0);
  const bool priced = LinesHave(QStringLiteral("AMOUNT"));
  // AMOUNT is recomputed after the price may have been zeroed, so a new line entered without the
  // price right books 0.
  if (priced) l.SetFieldValue(QStringLiteral("AMOUNT"), LineAmount(l));
  BeforeConfirmLine(l, isNew);
  // AMOUNT is read after BeforeConfirmLine, so an amount the hook sets is what enters the sum.
  const double amount = priced ? l.AsFloat(QStringLiteral("AMOUNT")) : 0.0;
  l.Post();
  // The sum changes only after Post returns: a new line adds its amount, and an edit swaps the old
  // amount for the new one.
  lineSum_ = isNew ? lineSum_ + amount : lineSum_ - amountBeforeEdit_ + amount;
  PutLineSum();
  detailOpen_ = false;
}

void TDocRules::CancelLine() {
  if (ViewMode() || lineState_ == LineView || !LineEditing()) {
    detailOpen_ = false;
    return;
  }
  // A cancelled insert gives back the number NewLine took.
  if (lines_->State() == TDataSetState::dsInsert) --lastLineNo_;
  lines_->Cancel();
  detailOpen_ = false;
}

bool TDocRules::DeleteLine() {
  if (ViewMode() || !HasLines()) return false;
  CheckDeleteLineFirst(*lines_);
  // The first check runs before the question, so a refusal comes without asking. Any answer but
  // Yes returns with nothing changed.
  if (ctx_.Ui().ShowMsg(QString::fromUtf8(kAskDelete), 2, QStringLiteral("C")) != KvUi::Yes) return false;
  TdbOClientDataset& l = *lines_;
  CheckDeleteLine(l);
  BeforeDeleteLine(l);
  const int iseq = LinesHave(QStringLiteral("ISEQ")) ? l.AsInteger(QStringLiteral("ISEQ")) : 0;
  const double amount = LinesHave(QStringLiteral("AMOUNT")) ? l.AsFloat(QStringLiteral("AMOUNT")) : 0.0;
  l.Delete();
  if (iseq == lastLineNo_) --lastLineNo_;
  lineSum_ -= amount;
  PutLineSum();
  lineState_ = LineDeleted;
  return true;
}

// ---------------------------------------------------------------- save, exit, close

void TDocRules::requireDetailClosed() const {
  // Save is refused while a line is open on the detail page.
  if (detailOpen_) throw zsub::UserError(QString::fromUtf8(kDetailOpen));
}

void TDocRules::Save() {
  if (ViewMode()) return;
  requireDetailClosed();
  TdbOClientDataset& h = *header_;
  // Without a header row, Save returns without saving or showing anything.
  if (h.RecordCount() == 0) return;
  const QDate today = QDate::currentDate();
  const QDate booked = h.AsDateTime(QStringLiteral("BOOKDATE")).date();
  // An invalid date, or one more than kOldestBookDays before today, is refused; a future date
  // passes.
  if (!booked.isValid() || booked < today.addDays(-kOldestBookDays))
    throw zsub::UserError(BookDateMessage(), QStringLiteral("BOOKDATE"));
  // Paying 100.00005 against 100 passes, because it is within kTolerance; paying 100.001 throws.
  if (HeaderHas(QStringLiteral("PAIDAMT")) && HeaderHas(QStringLiteral("ALLAMT")) &&
      h.AsFloat(QStringLiteral("PAIDAMT")) - h.AsFloat(QStringLiteral("ALLAMT")) > kTolerance)
    throw zsub::UserError(PaidMessage(), QStringLiteral("PAIDAMT"));
  CheckBeforeSave();

  // The header goes into edit so that VTXNO and ALLAMT can be written.
  EditHeader();
  // A number drawn by a save the server refused is used again.
  if (mode_ == ModeNew && HeaderHas(QStringLiteral("VTXNO")) && h.AsString(QStringLiteral("VTXNO")).trimmed().isEmpty())
    h.SetFieldValue(QStringLiteral("VTXNO"),
                    zsub::GetNewDocNo(DocId(), h.AsString(QStringLiteral("PREFIXID")), today).trimmed());
  RecalcHeaderTotal();
  // With caching on, Post only moves the header's changes into the cache.
  h.Post();
  // Header and lines in one transaction: a refusal keeps nothing and leaves
  // the rows and their pending changes as they were.
  if (!TdbOClientDataset::ApplyUpdatesTogether({header_, lines_})) throw zsub::Abort();
  // KEYNO is taken from the saved header row.
  keyNo_ = h.AsString(QStringLiteral("KEYNO"));
  if (mode_ == ModeNew && HeaderHas(QStringLiteral("VTXNO"))) {
    // The message is shown only for a new document with a VTXNO column, and only when the kind
    // gives non-empty text.
    const QString text = SavedMessage(h.AsString(QStringLiteral("VTXNO")).trimmed());
    if (!text.isEmpty()) ctx_.Ui().ShowMsg(text, 0, QStringLiteral("C"));
  }
}

void TDocRules::CancelPending() {
  // Lines are handled before the header. An inactive dataset is skipped, and both datasets stay
  // open.
  for (TdbOClientDataset* d : {lines_, header_}) {
    if (!d->Active()) continue;
    if (editing(d)) d->Cancel();
    d->CancelUpdates();
  }
  detailOpen_ = false;
}

void TDocRules::Close() {
  for (TdbOClientDataset* d : {header_, lines_}) {
    if (editing(d)) d->Cancel();
    d->CancelUpdates();
    d->Close();
    // Unlike CancelPending, Close shuts both datasets and leaves their settings at the module
    // defaults.
    d->CachedUpdates = false;
    // Back to the module's defaults: opened without a filter, nothing comes.
    d->FunctionCode = QStringLiteral("MetaSql");
    d->Filter = QStringLiteral("1=2");
    d->OrderBy.clear();
  }
  detailOpen_ = false;
}

// ---------------------------------------------------------------- stock

double TDocRules::CheckOnHand(const QString& item, double requested, const QString& messageStem,
                              const QString& sql) const {
  // A blank item is refused before any query runs.
  if (item.trimmed().isEmpty()) throw zsub::UserError(QStringLiteral("检查库存数量出错,物品编号不能为空!"));
  const QString query =
      sql.isEmpty() ? QStringLiteral("select qty from whh where itemno=") + kvsql::Quote(item) : sql;
  const KvContext::Query q = ctx_.Select(query);
  // Reads the first field of the first row, whatever its name; no row counts as 0 on hand.
  const double onHand = q->RecordCount() > 0 ? q->AsFloat(q->Fields().first().name) : 0.0;
  // Asking for 10 with 9.99995 on hand passes. With 9.5 on hand it throws the stem followed by
  // "9.5".
  if (requested - onHand > kTolerance) throw zsub::UserError(messageStem + FormatUpTo2(onHand));
  return onHand;
}
