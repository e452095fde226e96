/*
 * Client side of a request/answer data layer. TdbOClientConnection sends JSON requests through a
 * wire client and follows the server's session token. TdbOClientDataset keeps a fetched result as
 * rows in memory and moves a cursor over them. It edits rows in Browse, Edit and Insert states and
 * writes changes back as SQL statements, either at Post or queued under CachedUpdates until
 * ApplyUpdates. Open sends the request built from FunctionCode and loads the first packet; Next,
 * Last and Append pull later packets. Each row keeps its current values and the server's original
 * values, which the key conditions and the update diffs rely on.
 */
#include "data/client/dbclient.h"

#include <QMutex>

#include <algorithm>
#include <QJsonArray>
#include <QJsonObject>

#include "CommonPgm/zsub_error.h"
#include "data/client/kvanswerreader.h"
#include "data/client/kvcall.h"
#include "data/kvsecret.h"
#include "data/kvtls.h"
#include "shell/kvpaths.h"

// ---------------------------------------------------------------- connection

namespace {
// Every connection of the process, so that a session the server renews (a
// password change ends the old token) reaches the program's other connections.
QMutex& ConnectionsLock() {
  // A function-local static, created on first use. Every access to the list below goes through
  // this lock.
  static QMutex m;
  return m;
}
QList<TdbOClientConnection*>& Connections() {
  static QList<TdbOClientConnection*> all;
  return all;
}
}  // namespace

// Each connection registers itself here and the destructor removes it, so the list holds only live
// connections.
TdbOClientConnection::TdbOClientConnection(QObject* parent) : QObject(parent) {
  QMutexLocker lock(&ConnectionsLock());
  Connections() << this;
}

TdbOClientConnection::~TdbOClientConnection() {
  QMutexLocker lock(&ConnectionsLock());
  Connections().removeAll(this);
}

void TdbOClientConnection::setEndpoint(const QString& server, const QString& port) {
  Server = server;
  Port = port;
}

// Secret and Certificate are read from the secret file only while empty, so values already set,
// for example copied by TOwnConnection, are kept. The endpoint and session are pushed to the wire
// before every request, so setEndpoint takes effect at the next send. A port that does not parse
// becomes 0.
void TdbOClientConnection::prepare() {
  if (Secret.isEmpty()) Secret = kvsecret::Read(kvpaths::SecretFile());
  if (Certificate.isEmpty()) Certificate = kvtls::ReadCertificate(kvpaths::SecretFile());
  wire_.setEndpoint(Server, quint16(Port.trimmed().toUInt()), Secret);
  wire_.setCertificate(Certificate);
  wire_.setSession(Session);
}

// When an answer carries a different non-empty session, this connection adopts it. Every other
// connection still holding the old token is switched as well. On the first session, when the old
// one is empty, no other connection is touched.
QJsonObject TdbOClientConnection::Send(const QJsonObject& request) {
  prepare();
  QJsonObject a = wire_.request(request);
  const QByteArray session = a.value(QLatin1String("session")).toString().toLatin1();
  if (!session.isEmpty() && session != Session) {
    const QByteArray old = Session;
    Session = session;
    wire_.setSession(Session);
    if (!old.isEmpty()) {
      QMutexLocker lock(&ConnectionsLock());
      for (TdbOClientConnection* c : Connections())
        if (c != this && c->Session == old) c->Session = session;  // its next request greets anew
    }
  }
  return a;
}

// Returns the answer bytes as they came. Unlike Send, it neither reads nor adopts a session from
// the answer; transport failures come back through the two out-parameters.
QByteArray TdbOClientConnection::SendRaw(const QJsonObject& request, int* transportError, QString* transportMessage) {
  prepare();
  return wire_.requestRaw(request, transportError, transportMessage);
}

// ---------------------------------------------------------------- dataset

TdbOClientDataset::TdbOClientDataset(QObject* parent, const QString& name) : QObject(parent) {
  // An empty name keeps the default object name, which the error messages below quote.
  if (!name.isEmpty()) setObjectName(name);
}

TdbOClientDataset::~TdbOClientDataset() = default;

void TdbOClientDataset::SetSqlText(const QString& text) { SQL = text.split(QLatin1Char('\n')); }

TdbOClientConnection* TdbOClientDataset::connection() const { return ClientConnection.data(); }

// Gives the dataset a private connection for the guard's lifetime. It copies the shared
// connection's endpoint, secret, certificate and session, then points the dataset at the copy.
// Without a dataset or a connection, nothing changes and the destructor restores nothing.
TOwnConnection::TOwnConnection(TdbOClientDataset* dataset) : dataset_(dataset) {
  if (!dataset || !dataset->ClientConnection) return;
  shared_ = dataset->ClientConnection;
  own_ = std::make_unique<TdbOClientConnection>();
  own_->setObjectName(shared_->objectName() + QStringLiteral("_own"));
  own_->Server = shared_->Server;
  own_->Port = shared_->Port;
  own_->Secret = shared_->Secret;
  own_->Certificate = shared_->Certificate;
  own_->Session = shared_->Session;  // the login's session: no second login
  dataset->ClientConnection = own_.get();
}

TOwnConnection::~TOwnConnection() {
  // Restores only while the dataset still uses the private connection, so a connection assigned to
  // it in the meantime is kept.
  if (dataset_ && own_ && dataset_->ClientConnection == own_.get()) dataset_->ClientConnection = shared_;
}

// FunctionCode is compared case-insensitively. "SQL" sends table, filter and order-by,
// "GETDBTABLES" sends the function alone, and any other code sends the SQL text. packetSize is
// sent only when positive.
QJsonObject TdbOClientDataset::buildRequest() const {
  QJsonObject r{{QStringLiteral("function"), FunctionCode}};
  const QString fn = FunctionCode.toUpper();
  if (fn == QLatin1String("SQL")) {
    r.insert(QStringLiteral("table"), ServerTableName);
    r.insert(QStringLiteral("filter"), Filter);
    r.insert(QStringLiteral("orderBy"), OrderBy);
  } else if (fn != QLatin1String("GETDBTABLES")) {
    r.insert(QStringLiteral("sql"), SqlText());
  }
  if (PacketSize > 0) r.insert(QStringLiteral("packetSize"), PacketSize);
  return r;
}

// Reports through OnDataDone and returns false, so each failure path can end with "return
// fail(...)".
bool TdbOClientDataset::fail(int code, const QString& message) {
  if (OnDataDone) OnDataDone(code, message);
  return false;
}

// Replaces the field list and rebuilds the upper-cased name index. A float field named in
// QuantityFields becomes Quantity, and a name in ReadOnlyFields is marked read-only; both lookups
// ignore case.
void TdbOClientDataset::setFields(const QVector<TdbOField>& fields) {
  fields_ = fields;
  fieldIndex_.clear();
  fieldIndex_.reserve(fields_.size());
  for (int i = 0; i < fields_.size(); ++i) {
    TdbOField& f = fields_[i];
    f.kind = ParseFieldKind(f.type);
    if (IsFloatKind(f.kind) && QuantityFields.contains(f.name, Qt::CaseInsensitive)) f.kind = KvFieldKind::Quantity;
    if (ReadOnlyFields.contains(f.name, Qt::CaseInsensitive)) f.readOnly = true;
  }
  // Backwards, so that of equal names the first wins.
  for (int i = int(fields_.size()) - 1; i >= 0; --i) fieldIndex_.insert(fields_[i].name.toUpper(), i);
}

// An unparsable answer reports ConnectionLost with the reader's error, and a non-ok status reports
// its own code and message. In both cases the outputs stay untouched. On success, fields and rows
// are replaced, and every row is marked as coming from the server with its originals equal to its
// values.
bool TdbOClientDataset::readAnswer(const QByteArray& json, QVector<TdbOField>* fields, QVector<Row>* rows, bool* more,
                                   int* error, QString* message) const {
  KvAnswerReader reader;
  if (!reader.Read(json)) {
    *error = KvWireClient::ConnectionLost;
    *message = QStringLiteral("Unreadable answer: %1").arg(reader.Error());
    return false;
  }
  const KvStatus st = reader.Status();
  if (!st.ok()) {
    *error = st.code;
    *message = st.message;
    return false;
  }
  fields->clear();
  fields->reserve(reader.columns.size());
  for (const KvAnswerReader::Column& c : std::as_const(reader.columns))
    *fields << TdbOField{c.name, c.type, c.size, false, c.kind};
  rows->clear();
  rows->reserve(reader.rows.size());
  // Non-const loop, so each row's values are moved out of the reader rather than copied.
  for (QVariantList& values : reader.rows) {
    Row r;
    r.values = std::move(values);
    r.original = r.values;  // shared until the row is changed
    r.fromServer = true;
    rows->append(std::move(r));
  }
  *more = reader.more;
  *error = 0;
  return true;
}

// Only after a successful parse are fields, rows, cursor, flags, queued statements and the clean
// snapshot replaced. A failed parse leaves the dataset as it was.
bool TdbOClientDataset::LoadAnswer(const QByteArray& json, int* error, QString* message) {
  QVector<TdbOField> fields;
  QVector<Row> rows;
  bool more = false;
  if (!readAnswer(json, &fields, &rows, &more, error, message)) return false;
  setFields(fields);
  rows_ = std::move(rows);
  morePackets_ = more;
  // An empty first packet counts as end of data, with both Eof and Bof true and no current row.
  endOfData_ = rows_.isEmpty();
  cur_ = rows_.isEmpty() ? -1 : 0;
  eofFlag_ = bofFlag_ = rows_.isEmpty();
  state_ = TDataSetState::dsBrowse;
  pending_.clear();
  hasClean_ = false;
  return true;
}

// Closes first, so any failure leaves an empty inactive dataset. A transport error skips parsing;
// a parse or status error sets the code. Either way the dataset is closed and the failure goes to
// fail. Success emits DataReset, CurrentChanged and OnDataDone(0).
bool TdbOClientDataset::Open() {
  Close();
  TdbOClientConnection* c = connection();
  if (!c) return fail(KvWireClient::ConnectionRefused, QStringLiteral("No client connection"));
  Server = c->Server;
  Port = c->Port;
  int code = 0;
  QString message;
  const QByteArray raw = c->SendRaw(buildRequest(), &code, &message);
  if (code == 0 && !LoadAnswer(raw, &code, &message)) {
    Close();
  }
  if (code != 0) {
    Close();
    return fail(code, message);
  }
  emit DataReset();
  emit CurrentChanged(cur_);
  if (OnDataDone) OnDataDone(0, QString());
  return true;
}

// Any transport error, bad answer or empty packet ends paging for this result and returns false.
// New rows are appended and, while a clean snapshot exists, added to it too, so CancelUpdates does
// not lose them.
bool TdbOClientDataset::FetchNextPacket() {
  if (!morePackets_ || !connection()) return false;
  int code = 0;
  QString message;
  const QByteArray raw = connection()->SendRaw(
      QJsonObject{{QStringLiteral("function"), QStringLiteral("NextPacket")}, {QStringLiteral("packetSize"), PacketSize}},
      &code, &message);
  if (code != 0) {
    morePackets_ = false;
    return fail(code, message);
  }
  // The fields of a later packet are read but not applied; the first packet's fields stay.
  QVector<TdbOField> fields;
  QVector<Row> rows;
  bool more = false;
  if (!readAnswer(raw, &fields, &rows, &more, &code, &message)) {
    morePackets_ = false;
    return fail(code, message);
  }
  if (rows.isEmpty()) {
    morePackets_ = false;
    return false;
  }
  const int first = rows_.size();
  if (hasClean_) clean_ += rows;  // rows read later were never changed
  rows_ += std::move(rows);
  morePackets_ = more;
  // The cursor moves only when there was no current row; otherwise it stays where it is.
  if (cur_ < 0) cur_ = 0;
  emit RowsInserted(first, rows_.size() - 1);
  return true;
}

// DataReset is emitted only when the dataset was open, so a repeated Close is silent. The field
// list is kept.
void TdbOClientDataset::Close() {
  const bool was = state_ != TDataSetState::dsInactive;
  rows_.clear();
  cur_ = -1;
  state_ = TDataSetState::dsInactive;
  endOfData_ = true;
  morePackets_ = false;
  pending_.clear();
  hasClean_ = false;
  if (was) emit DataReset();
}

// Same as loading the given fields with no rows: an open, empty dataset in Browse state.
void TdbOClientDataset::CreateFields(const QVector<TdbOField>& fields) { LoadRows(fields, {}); }

// Loads rows held locally instead of fetched. A row shorter than the field list is padded with
// nulls, and its originals equal its values, so an edit diffs against the loaded values.
void TdbOClientDataset::LoadRows(const QVector<TdbOField>& fields, const QVector<QVariantList>& rows) {
  setFields(fields);
  rows_.clear();
  for (const QVariantList& v : rows) {
    Row r;
    r.values = v;
    while (r.values.size() < fields_.size()) r.values << QVariant();
    r.original = r.values;
    rows_ << r;
  }
  cur_ = rows_.isEmpty() ? -1 : 0;
  eofFlag_ = bofFlag_ = rows_.isEmpty();
  state_ = TDataSetState::dsBrowse;
  endOfData_ = rows_.isEmpty();
  morePackets_ = false;
  pending_.clear();
  hasClean_ = false;
  emit DataReset();
}

// The order must be a permutation of 0 … n−1: the same size as the row list, every index in range
// and none repeated. Otherwise UserError is thrown before anything changes. Example: three rows,
// cursor 0, order {2, 0, 1}: the old row 0 lands at position 1, so the cursor becomes 1.
void TdbOClientDataset::ReorderRows(const QVector<int>& order) {
  QVector<bool> seen(rows_.size(), false);
  bool valid = order.size() == rows_.size();
  for (int i = 0; valid && i < order.size(); ++i) {
    valid = order[i] >= 0 && order[i] < rows_.size() && !seen[order[i]];
    if (valid) seen[order[i]] = true;
  }
  if (!valid) throw zsub::UserError(QStringLiteral("%1: Invalid row order").arg(objectName()));
  checkBrowse();
  QVector<Row> out;
  out.reserve(rows_.size());
  int current = -1;
  for (int i = 0; i < order.size(); ++i) {
    if (order[i] == cur_) current = i;
    out << rows_[order[i]];
  }
  rows_ = std::move(out);
  cur_ = current;
  emit DataReset();
  emit CurrentChanged(cur_);
}

// An empty dataset is at both ends whatever the flags say.
bool TdbOClientDataset::Eof() const { return rows_.isEmpty() || eofFlag_; }
bool TdbOClientDataset::Bof() const { return rows_.isEmpty() || bofFlag_; }

// Posts an open edit before the cursor moves. Post can throw, which stops the move.
void TdbOClientDataset::checkBrowse() {
  if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsEdit) Post();
}

// Clamps the target: with 3 rows, SetRecNo(7) lands on row 2 and SetRecNo(−1) on row 0. Landing on
// a row clears both end flags.
void TdbOClientDataset::SetRecNo(int row) {
  if (rows_.isEmpty()) return;
  checkBrowse();
  cur_ = qBound(0, row, int(rows_.size()) - 1);
  eofFlag_ = bofFlag_ = false;
  emit CurrentChanged(cur_);
}

// bof is set after SetRecNo has cleared it. On an empty dataset SetRecNo returns early, and Bof is
// true anyway.
void TdbOClientDataset::First() {
  SetRecNo(0);
  bofFlag_ = true;
}

// Fetches every remaining packet first, so the row reached is the true last one and not just the
// last loaded.
void TdbOClientDataset::Last() {
  while (morePackets_ && FetchNextPacket()) {
  }
  SetRecNo(rows_.size() - 1);
  eofFlag_ = true;
}

// On the last loaded row, one more packet is fetched. If there is still no next row, eof is set
// and the cursor stays. A First/!Eof/Next loop therefore visits each row once, across packets.
void TdbOClientDataset::Next() {
  if (rows_.isEmpty()) return;
  checkBrowse();
  if (cur_ >= rows_.size() - 1 && morePackets_) FetchNextPacket();
  if (cur_ >= rows_.size() - 1) {
    eofFlag_ = true;
    return;
  }
  SetRecNo(cur_ + 1);
}

// At the first row it only sets bof and stays there; there is no backward fetching.
void TdbOClientDataset::Prior() {
  if (rows_.isEmpty()) return;
  checkBrowse();
  if (cur_ <= 0) {
    bofFlag_ = true;
    return;
  }
  SetRecNo(cur_ - 1);
}

// Names are upper-cased on both sides, so lookups ignore case. An unknown name gives −1.
int TdbOClientDataset::FieldIndex(const QString& name) const { return fieldIndex_.value(name.toUpper(), -1); }

bool TdbOClientDataset::IsReadOnlyField(const QString& name) const {
  const int i = FieldIndex(name);
  return i >= 0 && fields_[i].readOnly;
}

// An unknown name throws even when there is no current row. A known name with no current row gives
// a null QVariant.
QVariant TdbOClientDataset::FieldByName(const QString& name) const {
  const int i = FieldIndex(name);
  if (i < 0)
    throw zsub::UserError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
  if (cur_ < 0 || cur_ >= rows_.size()) return QVariant();
  return rows_[cur_].values[i];
}

QString TdbOClientDataset::AsString(const QString& name) const {
  const QVariant v = FieldByName(name);
  // Doubles are printed with up to 15 significant digits in 'g' form: 0.1 prints as "0.1", and
  // 1e20 as "1e+20".
  if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}
double TdbOClientDataset::AsFloat(const QString& name) const { return FieldByName(name).toDouble(); }
int TdbOClientDataset::AsInteger(const QString& name) const { return FieldByName(name).toInt(); }
QDateTime TdbOClientDataset::AsDateTime(const QString& name) const {
  const QVariant v = FieldByName(name);
  // A date-only value becomes a date-time at the start of that day in local time.
  if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
  return v.toDateTime();
}

void TdbOClientDataset::requireEditing(const char* what) const {
  if (state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsEdit)
    throw zsub::UserError(QStringLiteral("%1: Dataset not in edit or insert mode (%2)")
                              .arg(objectName(), QString::fromLatin1(what)));
}

// Throws outside Edit or Insert. Nullness is compared as well as value, so swapping null for a
// value that compares equal still counts as a change. A truly unchanged value emits nothing.
void TdbOClientDataset::SetFieldValue(const QString& name, const QVariant& value) {
  requireEditing("SetFieldValue");
  const int i = FieldIndex(name);
  if (i < 0) throw zsub::UserError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
  QVariant& slot = rows_[cur_].values[i];
  if (slot == value && slot.isNull() == value.isNull()) return;
  slot = value;
  emit RowChanged(cur_);
}

// Throws on a closed dataset, posts any open edit, then fetches all remaining packets so the new
// all-null row goes at the true end. BeforeInsert can throw to stop before the row exists.
// OnNewRecord runs after the signals, so handlers can fill in defaults on the visible row.
void TdbOClientDataset::Append() {
  if (state_ == TDataSetState::dsInactive) throw zsub::UserError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
  checkBrowse();
  while (morePackets_ && FetchNextPacket()) {
  }
  rememberCleanRows();
  if (BeforeInsert) BeforeInsert(*this);
  Row r;
  for (int i = 0; i < fields_.size(); ++i) r.values << QVariant();
  rows_ << r;
  cur_ = rows_.size() - 1;
  eofFlag_ = bofFlag_ = false;
  state_ = TDataSetState::dsInsert;
  emit RowsInserted(cur_, cur_);
  emit CurrentChanged(cur_);
  if (OnNewRecord) OnNewRecord(*this);
}

// Unlike Append, this inserts before the current row, or at 0 when there is none, and fetches no
// further packets.
void TdbOClientDataset::Insert() {
  if (state_ == TDataSetState::dsInactive) throw zsub::UserError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
  checkBrowse();
  rememberCleanRows();
  if (BeforeInsert) BeforeInsert(*this);
  Row r;
  for (int i = 0; i < fields_.size(); ++i) r.values << QVariant();
  const int at = cur_ < 0 ? 0 : cur_;
  rows_.insert(at, r);
  cur_ = at;
  eofFlag_ = bofFlag_ = false;
  state_ = TDataSetState::dsInsert;
  emit RowsInserted(cur_, cur_);
  emit CurrentChanged(cur_);
  if (OnNewRecord) OnNewRecord(*this);
}

// Does nothing while already editing or inserting. The copy in saved_ is what Cancel restores.
void TdbOClientDataset::Edit() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  if (state_ == TDataSetState::dsInactive || cur_ < 0)
    throw zsub::UserError(QStringLiteral("%1: Cannot modify a closed or empty dataset").arg(objectName()));
  rememberCleanRows();
  if (BeforeEdit) BeforeEdit(*this);
  saved_ = rows_[cur_];
  state_ = TDataSetState::dsEdit;
}

void TdbOClientDataset::Cancel() {
  // Browsing and on a real row before anyone hears of it: a view that moves
  // its cursor on the removal would otherwise post the removed row.
  if (state_ == TDataSetState::dsInsert) {
    const int removed = cur_;
    rows_.removeAt(removed);
    state_ = TDataSetState::dsBrowse;
    // The cursor stays at the same index unless the removed row was the last: removing index 4 of
    // 5 rows leaves the cursor on 3.
    if (cur_ >= rows_.size()) cur_ = rows_.size() - 1;
    emit RowRemoved(removed);
    emit CurrentChanged(cur_);
  } else if (state_ == TDataSetState::dsEdit) {
    rows_[cur_] = saved_;
    state_ = TDataSetState::dsBrowse;
    emit RowChanged(cur_);
  }
}

void TdbOClientDataset::doBeforePost() {
  if (BeforePost) BeforePost(*this);
}

// BeforePost runs first and can throw, leaving the row in its editing state. For a table-bound
// dataset, a row counts as an insert in Insert state or when it did not come from the server. Its
// originals are then set to its values, so the next update diffs from here.
void TdbOClientDataset::Post() {
  if (state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsEdit) return;
  doBeforePost();
  Row& r = rows_[cur_];
  if (isTableBound()) {
    const bool insert = state_ == TDataSetState::dsInsert || !r.fromServer;
    if (CachedUpdates) {
      queueChange(r, insert);
    } else {
      const Statement st = insert ? insertStatement(r) : updateStatement(r);
      if (!st.sql.isEmpty() && !writeBack({st})) throw zsub::Abort();  // the row stays in its editing state for another try
    }
    r.original = r.values;
    r.fromServer = true;
  }
  state_ = TDataSetState::dsBrowse;
  emit RowChanged(cur_);
  if (AfterPost) AfterPost(*this);
}

void TdbOClientDataset::Delete() {
  // A row still being inserted is only dropped locally; nothing is sent.
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (state_ == TDataSetState::dsInactive || cur_ < 0)
    throw zsub::UserError(QStringLiteral("%1: Cannot delete from a closed or empty dataset").arg(objectName()));
  // An open edit is undone first, so the row removed and keyed is the one as last posted.
  if (state_ == TDataSetState::dsEdit) Cancel();
  rememberCleanRows();
  if (BeforeDelete) BeforeDelete(*this);
  const Row r = rows_[cur_];
  // A row that never came from the server is removed only locally. If the immediate delete fails,
  // Abort is thrown and the row stays.
  if (isTableBound() && r.fromServer) {
    if (CachedUpdates)
      queueDelete(r);
    else if (!writeBack({deleteStatement(r)}))
      throw zsub::Abort();
  }
  rows_.removeAt(cur_);
  // The signal is sent while the cursor still holds the removed index; it is clamped just after.
  emit RowRemoved(cur_);
  if (cur_ >= rows_.size()) cur_ = rows_.size() - 1;
  eofFlag_ = bofFlag_ = rows_.isEmpty();
  emit CurrentChanged(cur_);
  if (AfterDelete) AfterDelete(*this);
}

namespace {
bool isWritableType(const QString& type) {
  // Computed or binary-less kinds are still written; only unknowns are skipped.
  return !type.isEmpty();
}
}  // namespace

// Null values are left out of the column list. Example: fields A, B, C with B null give "insert
// into T (A, C) values (?, ?)". An all-null row gives an empty statement, which Post and
// queueChange skip.
TdbOClientDataset::Statement TdbOClientDataset::insertStatement(const Row& r) const {
  QStringList cols, marks;
  QVariantList params;
  for (int i = 0; i < fields_.size(); ++i) {
    if (!isWritableType(fields_[i].type) || r.values[i].isNull()) continue;
    cols << fields_[i].name;
    marks << QStringLiteral("?");
    params << r.values[i];
  }
  Statement st;
  if (cols.isEmpty()) return st;
  st.sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(ServerTableName, cols.join(QLatin1String(", ")),
                                                                 marks.join(QLatin1String(", ")));
  st.params = params;
  st.expectRows = 1;
  return st;
}

// Only fields whose value or nullness differs from the original are set. With none, the statement
// is empty and the key is never looked up. Parameters are the set values followed by the key
// values, matching the order of the placeholders.
TdbOClientDataset::Statement TdbOClientDataset::updateStatement(const Row& r) const {
  QStringList sets, where;
  QVariantList params, keyParams;
  for (int i = 0; i < fields_.size(); ++i) {
    const bool changed = r.values[i] != r.original[i] || r.values[i].isNull() != r.original[i].isNull();
    if (changed && isWritableType(fields_[i].type)) {
      sets << fields_[i].name + QStringLiteral(" = ?");
      params << r.values[i];
    }
  }
  Statement st;
  if (sets.isEmpty()) return st;
  where = keyCondition(r, &keyParams, "to write the row back");
  st.sql = QStringLiteral("update %1 set %2 where %3")
               .arg(ServerTableName, sets.join(QLatin1String(", ")), where.join(QLatin1String(" and ")));
  st.params = params + keyParams;
  st.expectRows = 1;
  return st;
}

// Matches on original values, so a row whose key was edited is found under its old key. A null key
// becomes "is null" with no parameter. An unknown key name, or an empty KeyFieldNames, throws
// UserError naming the purpose.
QStringList TdbOClientDataset::keyCondition(const Row& r, QVariantList* params, const char* purpose) const {
  QStringList where;
  for (const QString& k : KeyFieldNames) {
    const int i = FieldIndex(k.trimmed());
    if (i < 0) throw zsub::UserError(QStringLiteral("%1: Key field '%2' not found").arg(objectName(), k));
    if (r.original[i].isNull()) {
      where << fields_[i].name + QStringLiteral(" is null");
    } else {
      where << fields_[i].name + QStringLiteral(" = ?");
      *params << r.original[i];
    }
  }
  if (where.isEmpty())
    throw zsub::UserError(QStringLiteral("%1: No key fields %2").arg(objectName(), QLatin1String(purpose)));
  return where;
}

TdbOClientDataset::Statement TdbOClientDataset::deleteStatement(const Row& r) const {
  QVariantList params;
  const QStringList where = keyCondition(r, &params, "to delete the row");
  Statement st;
  st.sql = QStringLiteral("delete from %1 where %2").arg(ServerTableName, where.join(QLatin1String(" and ")));
  st.params = params;
  st.expectRows = 1;
  return st;
}

// All statements go in one ExecCacheSQL request, with a matching array of expected row counts. It
// goes through Send, so a renewed session is adopted. A failure goes through fail and returns
// false.
bool TdbOClientDataset::writeBack(const QVector<Statement>& st) {
  TdbOClientConnection* c = connection();
  if (!c) return fail(KvWireClient::ConnectionRefused, QStringLiteral("No client connection"));
  QJsonArray statements, expect;
  for (const Statement& s : st) {
    QJsonArray params;
    for (const QVariant& v : s.params) params << KvValueToJson(v);
    statements << QJsonObject{{QStringLiteral("sql"), s.sql}, {QStringLiteral("params"), params}};
    expect << s.expectRows;
  }
  const QJsonObject a = c->Send(QJsonObject{{QStringLiteral("function"), QStringLiteral("ExecCacheSQL")},
                                           {QStringLiteral("statements"), statements},
                                           {QStringLiteral("expectRows"), expect}});
  const KvStatus status = StatusOf(a);
  if (!status.ok()) return fail(status.code, status.message);
  return true;
}

// pendingTag links a row to its queued statement. A tag no longer found in the queue is cleared
// first. Because Post resets the originals right after queueing, the server's values are kept in
// base, so later diffs start from what the server still holds.
void TdbOClientDataset::queueChange(Row& r, bool insert) {
  const auto at = std::find_if(pending_.begin(), pending_.end(),
                               [&](const Statement& st) { return r.pendingTag && st.tag == r.pendingTag; });
  if (at == pending_.end()) {
    r.pendingTag = 0;
    Statement st = insert ? insertStatement(r) : updateStatement(r);
    if (st.sql.isEmpty()) return;
    st.tag = r.pendingTag = ++nextTag_;
    r.pendingInsert = insert;
    r.base = r.original;
    pending_ << st;
    return;
  }
  // The row changed again before the changes were applied: one statement
  // from what the server holds to what the row holds now, in the same place.
  Row from = r;
  from.original = r.base;
  // A queued insert is rebuilt from the current values. A queued update is diffed from base:
  // changing A from 1 to 2 and back to 1 before applying gives an empty diff, so the queued entry
  // is removed.
  Statement st = r.pendingInsert ? insertStatement(r) : updateStatement(from);
  if (st.sql.isEmpty()) {
    pending_.erase(at);
    r.pendingTag = 0;
    return;
  }
  st.tag = r.pendingTag;
  *at = st;
}

// If the row has a queued statement, that statement is removed. A row only queued for insert needs
// no delete; otherwise the delete is keyed on base, the key the server still holds.
void TdbOClientDataset::queueDelete(const Row& r) {
  if (r.pendingTag) {
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const Statement& st) { return st.tag == r.pendingTag; }),
                   pending_.end());
    if (r.pendingInsert) return;  // never reached the server
    Row from = r;
    from.original = r.base;
    pending_ << deleteStatement(from);
    return;
  }
  pending_ << deleteStatement(r);
}

// After a successful apply, the queue, the snapshot and every row's tag start fresh.
void TdbOClientDataset::appliedAll() {
  pending_.clear();
  hasClean_ = false;
  for (Row& r : rows_) r.pendingTag = 0;
}

// Writes both the value and its original, so updateStatement does not see the value as a change.
// Out-of-range row or field indexes are ignored.
void TdbOClientDataset::SetFetchedValue(int row, int field, const QVariant& value) {
  if (row < 0 || row >= rows_.size() || field < 0 || field >= fields_.size()) return;
  rows_[row].values[field] = value;
  if (field < rows_[row].original.size()) rows_[row].original[field] = value;
  emit RowChanged(row);
}

bool TdbOClientDataset::RequestWaiting() const {
  const TdbOClientConnection* c = connection();
  return c && c->Waiting();
}

// Posts any open edit first. An empty queue returns true without a request. On failure the queue
// is kept, so a later call can try again.
bool TdbOClientDataset::ApplyUpdates() {
  checkBrowse();
  if (pending_.isEmpty()) return true;
  if (!writeBack(pending_)) return false;
  appliedAll();
  return true;
}

// Concatenates the queues in the given order and sends them through the first non-null dataset's
// connection, in one request. Only on success does each dataset clear its queue; null entries are
// skipped.
bool TdbOClientDataset::ApplyUpdatesTogether(const QVector<TdbOClientDataset*>& datasets) {
  QVector<Statement> all;
  TdbOClientDataset* first = nullptr;
  for (TdbOClientDataset* ds : datasets) {
    if (!ds) continue;
    ds->checkBrowse();
    if (!first) first = ds;
    all += ds->pending_;
  }
  if (!first || all.isEmpty()) return true;
  if (!first->writeBack(all)) return false;
  for (TdbOClientDataset* ds : datasets)
    if (ds) ds->appliedAll();
  return true;
}

// With CachedUpdates only, snapshots rows and cursor before the first change since the last apply.
// The snapshot is kept while changes are queued, and retaken when the queue is empty again.
void TdbOClientDataset::rememberCleanRows() {
  if (!CachedUpdates || (hasClean_ && !pending_.isEmpty())) return;
  clean_ = rows_;
  cleanCur_ = cur_;
  hasClean_ = true;
}

// Drops the queue. Rows and cursor go back to the snapshot only when something was queued or an
// edit is open; the cursor is clamped to the restored rows.
void TdbOClientDataset::CancelUpdates() {
  const bool changed = !pending_.isEmpty();
  pending_.clear();
  if (!hasClean_) return;
  hasClean_ = false;
  if (!changed && state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  // The rows go back to what they were before the cancelled changes.
  rows_ = std::move(clean_);
  clean_.clear();
  cur_ = rows_.isEmpty() ? -1 : qBound(0, cleanCur_, int(rows_.size()) - 1);
  eofFlag_ = bofFlag_ = rows_.isEmpty();
  if (state_ != TDataSetState::dsInactive) state_ = TDataSetState::dsBrowse;
  emit DataReset();
  emit CurrentChanged(cur_);
}

// ---------------------------------------------------------------- TQVClientDataset

void TdbOClientDataset::StampAuditColumns(const QDateTime& when, const QString& user) {
  // Fields that are missing are skipped. A UserError from SetFieldValue, for example when the
  // dataset is not editing, is swallowed, so stamping never stops the post.
  auto set = [&](const char* f, const QVariant& v) {
    try {
      if (HasField(QLatin1String(f))) SetFieldValue(QLatin1String(f), v);
    } catch (const zsub::UserError&) {
    }
  };
  set("LastUpdate", when);
  set("LastStaff", user);
  // First-update columns are stamped only when both exist, and either the row is being inserted or
  // either one is still empty.
  if (HasField(QStringLiteral("FirstUpdate")) && HasField(QStringLiteral("FirstStaff"))) {
    const bool inserting = State() == TDataSetState::dsInsert;
    const bool empty = FieldByName(QStringLiteral("FirstUpdate")).isNull() ||
                       FieldByName(QStringLiteral("FirstStaff")).toString().isEmpty();
    if (inserting || empty) {
      set("FirstUpdate", when);
      set("FirstStaff", user);
    }
  }
}

void TQVClientDataset::StampFromProperties() {
  // Stamps nothing unless both a valid time and a user code are set.
  if (!ZUpdateDateTime.isValid() || ZUserCode.isEmpty()) return;
  StampAuditColumns(ZUpdateDateTime, ZUserCode);
}

// Stamping runs before the BeforePost callback, so that callback sees the audit values and can
// still change them.
void TQVClientDataset::doBeforePost() {
  StampFromProperties();
  TdbOClientDataset::doBeforePost();
}
