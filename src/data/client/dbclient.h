#pragma once
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "CommonPgm/kvfieldkind.h"
#include "data/client/kvanswerreader.h"
#include "data/client/kvwireclient.h"

// Client side of the middleware: a connection names the server, a dataset
// carries a function code and SQL text, sends them and holds the rows.

class TdbOClientConnection : public QObject {
  Q_OBJECT
 public:
  // "2106" is the middleware's default port: a connection not set up yet.
  static constexpr const char* DefaultPort = "2106";

  explicit TdbOClientConnection(QObject* parent = nullptr);
  ~TdbOClientConnection() override;

  QString Server = QStringLiteral("127.0.0.1");
  QString Port = QString::fromLatin1(DefaultPort);
  // The installation's secret; empty means "read it from the program's data folder".
  QByteArray Secret;
  // The server's certificate (PEM) copied with the secret; empty means "read
  // it from beside the secret".
  QByteArray Certificate;
  // The session of the user's login (answered by Login; other connections of
  // the program are handed it). The password itself is never kept.
  QByteArray Session;

  void setEndpoint(const QString& server, const QString& port);
  bool isSetUp() const { return Port != QLatin1String(DefaultPort); }
  // One request and its decoded answer (transport failures come back as
  // answers with the client-side error codes of KvWireClient).
  QJsonObject Send(const QJsonObject& request);
  QByteArray SendRaw(const QJsonObject& request, int* transportError, QString* transportMessage);
  void Disconnect() { wire_.disconnectFromServer(); }
  // A request of this connection waits for its answer (handlers that run
  // meanwhile must not start another).
  bool Waiting() const { return wire_.isWaiting(); }

 private:
  void prepare();
  KvWireClient wire_;
};

struct TdbOField {
  QString name;
  QString type;  // "ftString", "ftinteger", ...
  int size = 0;
  bool readOnly = false;
  // Read from `type` when the dataset takes the fields (answers, LoadRows);
  // everything that converts, shows or sorts values goes by it.
  KvFieldKind kind = KvFieldKind::Other;
};

enum class TDataSetState { dsInactive, dsBrowse, dsInsert, dsEdit };

class TdbOClientDataset : public QObject {
  Q_OBJECT
 public:
  explicit TdbOClientDataset(QObject* parent = nullptr, const QString& name = QString());
  ~TdbOClientDataset() override;

  // Settings, named as the system names them.
  QStringList SQL;
  QString FunctionCode = QStringLiteral("MetaSql");
  QString Filter;
  QString OrderBy;
  QString ServerTableName;
  QStringList KeyFieldNames;
  bool CachedUpdates = false;
  QString Server;
  QString Port;
  QPointer<TdbOClientConnection> ClientConnection;
  int PacketSize = 0;  // 0 = all rows at once; otherwise rows come packet by packet
  QStringList ReadOnlyFields;
  // Float columns that hold quantities or prices (four decimals) rather than
  // amounts; read when the dataset takes its fields (Open, LoadRows).
  QStringList QuantityFields;

  // Handlers. OnDataDone gets the error code and message when a request ends
  // (code 0 on success). The Before* handlers may throw to stop the action.
  std::function<void(int, const QString&)> OnDataDone;
  std::function<void(TdbOClientDataset&)> BeforePost, AfterPost, BeforeDelete, AfterDelete, OnNewRecord,
      BeforeInsert, BeforeEdit;

  QString SqlText() const { return SQL.join(QLatin1Char('\n')); }
  void SetSqlText(const QString& text);

  // Requests. Open sends the request of FunctionCode; on failure the dataset
  // stays closed and OnDataDone is called. Returns true on success.
  bool Open();
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  bool HasRows() const { return Active() && !rows_.isEmpty(); }  // open, with at least one row
  TDataSetState State() const { return state_; }
  bool Eof() const;       // past the last row, or no rows
  bool Bof() const;
  bool EndOfData() const { return endOfData_; }  // the last request brought no row
  bool HasMorePackets() const { return morePackets_; }
  // The dataset's connection is waiting for an answer.
  bool RequestWaiting() const;
  bool FetchNextPacket();  // appends the next packet's rows; false when none

  // Rows and fields.
  int RecordCount() const { return rows_.size(); }
  int RecNo() const { return cur_; }  // 0-based; -1 when empty
  void SetRecNo(int row);
  void First();
  void Next();
  void Prior();
  void Last();
  const QVector<TdbOField>& Fields() const { return fields_; }
  int FieldIndex(const QString& name) const;  // case-insensitive; -1 when missing (the first of equal names)
  bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
  QVariant FieldByName(const QString& name) const;  // throws when missing
  QString AsString(const QString& name) const;
  double AsFloat(const QString& name) const;
  int AsInteger(const QString& name) const;
  QDateTime AsDateTime(const QString& name) const;
  void SetFieldValue(const QString& name, const QVariant& value);  // needs insert or edit state
  QVariant Value(int row, int col) const { return rows_[row].values[col]; }
  bool IsReadOnlyField(const QString& name) const;

  // Editing.
  void Append();  // a new row at the end, in insert state
  void Insert();  // a new row before the current one
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Defines the columns of a dataset with no server behind it (in-memory).
  void CreateFields(const QVector<TdbOField>& fields);
  // Loads rows as given (in-memory datasets, copies).
  void LoadRows(const QVector<TdbOField>& fields, const QVector<QVariantList>& rows);
  // Replaces a value as if the server had sent it: nothing to write back.
  void SetFetchedValue(int row, int field, const QVariant& value);
  // Puts the fetched rows in a new order (`order` lists every old row index
  // once), keeping each row's server copy so later saves still update it; the
  // current row stays on the same record. A pending edit is posted first.
  void ReorderRows(const QVector<int>& order);

  // Stamps the audit columns of the current row: the last pair always, the
  // first pair on insert or when either of it is empty. A missing column is
  // skipped and a column that refuses the value is left alone.
  void StampAuditColumns(const QDateTime& when, const QString& user);

  // Cached updates: pending statements are sent in one transaction.
  int ChangeCount() const { return pending_.size(); }
  bool ApplyUpdates();  // false (after OnDataDone) when the server refused; nothing is kept half-done
  // The cached changes of several datasets of one connection in one request
  // (one transaction): all are kept or none. On a refusal the first dataset
  // reports (OnDataDone) and every dataset keeps its rows and pending changes.
  static bool ApplyUpdatesTogether(const QVector<TdbOClientDataset*>& datasets);
  void CancelUpdates();

  // The statements that write the current change back (table-bound datasets).
  struct Statement {
    QString sql;
    QVariantList params;
    int expectRows = 1;
    int tag = 0;  // the row whose change this is (see Row::pendingTag)
  };
  QVector<Statement> PendingStatements() const { return pending_; }

  // Takes an answer's rows in place of the dataset's; on any failure (the
  // server's or a malformed answer) the dataset is left as it was. Public
  // for the request helpers.
  bool LoadAnswer(const QByteArray& json, int* error, QString* message);

 signals:
  void DataReset();              // rows replaced (open, close, refresh)
  void RowChanged(int row);      // one row's values changed
  void RowsInserted(int first, int last);
  void RowRemoved(int row);
  void CurrentChanged(int row);

 protected:
  virtual void doBeforePost();

 private:
  struct Row {
    QVariantList values;
    QVariantList original;  // values as read from the server (for keys of updates)
    bool fromServer = false;
    // A cached change not yet applied: the tag of its one statement, whether
    // that is an insert, and the values the server still holds. Posting the
    // row again rewrites that statement, so a refused change the user then
    // corrects is not sent again as it was.
    int pendingTag = 0;
    bool pendingInsert = false;
    QVariantList base;
  };
  void queueChange(Row& r, bool insert);
  void queueDelete(const Row& r);
  void appliedAll();
  TdbOClientConnection* connection() const;
  // Reads an answer into fields and rows without touching the dataset.
  bool readAnswer(const QByteArray& json, QVector<TdbOField>* fields, QVector<Row>* rows, bool* more, int* error,
                  QString* message) const;
  void setFields(const QVector<TdbOField>& fields);
  QJsonObject buildRequest() const;
  bool fail(int code, const QString& message);
  void requireEditing(const char* what) const;
  void checkBrowse();
  Statement insertStatement(const Row& r) const;
  Statement updateStatement(const Row& r) const;
  Statement deleteStatement(const Row& r) const;
  // "KEY = ?" terms on the row's values as read (null keys as "is null").
  QStringList keyCondition(const Row& r, QVariantList* params, const char* purpose) const;
  bool writeBack(const QVector<Statement>& st);
  bool isTableBound() const { return !ServerTableName.isEmpty(); }

  QVector<TdbOField> fields_;
  QHash<QString, int> fieldIndex_;  // by upper-case name
  QVector<Row> rows_;
  int cur_ = -1;
  bool eofFlag_ = true;
  bool bofFlag_ = true;
  TDataSetState state_ = TDataSetState::dsInactive;
  Row saved_;          // row before Edit, for Cancel
  bool endOfData_ = true;
  bool morePackets_ = false;
  QVector<Statement> pending_;
  // Rows as they stood before the first cached change, for CancelUpdates.
  void rememberCleanRows();
  QVector<Row> clean_;
  int cleanCur_ = -1;
  int nextTag_ = 0;
  bool hasClean_ = false;
};

// A client dataset that stamps its own audit columns before each post from
// ZUserCode and ZUpdateDateTime (entry windows fill both just before posting).
class TQVClientDataset : public TdbOClientDataset {
  Q_OBJECT
 public:
  using TdbOClientDataset::TdbOClientDataset;
  QString ZUserCode;
  QDateTime ZUpdateDateTime;
  // Applies the stamp rule; runs on every post before BeforePost.
  void StampFromProperties();

 protected:
  void doBeforePost() override;
};

// Gives a dataset a connection of its own while it lives, and gives the
// dataset its shared one back. The server keeps one paged select open per
// connection and drops it on the connection's next select: a list that reads
// packet by packet must not share its connection with its detail or with the
// lookups that run between two packets.
class TOwnConnection {
 public:
  explicit TOwnConnection(TdbOClientDataset* dataset);
  ~TOwnConnection();
  TOwnConnection(const TOwnConnection&) = delete;
  TOwnConnection& operator=(const TOwnConnection&) = delete;

 private:
  QPointer<TdbOClientDataset> dataset_;
  QPointer<TdbOClientConnection> shared_;
  std::unique_ptr<TdbOClientConnection> own_;
};
