#pragma once
#include <QString>

#include <memory>

class KvUi;
class TMLglobal;
class TdbOClientConnection;
class TdbOClientDataset;

// What a rules class is handed: the connection its requests go through, the
// session values and the UI for messages and questions. Rules classes open
// datasets of their own through it and never borrow another routine's.
struct KvContext {
  TdbOClientConnection* connection = nullptr;
  TMLglobal* session = nullptr;
  KvUi* ui = nullptr;

  // The framework data module's connection, the session values and the
  // installed UI. Throws UserError when the data module does not exist.
  static KvContext Framework();

  TMLglobal& Session() const;
  KvUi& Ui() const;

  using Query = std::unique_ptr<TdbOClientDataset>;
  // A new dataset on the connection whose failures go to HandleRequestError
  // (which reports them and throws).
  Query NewDataset() const;
  // One select; the dataset comes back open on the answer.
  Query Select(const QString& sql) const;
  // One statement without rows ("ExecSql").
  void Exec(const QString& sql) const;
  // True when a select gave at least one row.
  bool Exists(const QString& sql) const;
};
