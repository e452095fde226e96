#pragma once
#include <QDateTime>
#include <QHash>
#include <QSize>
#include <QtNumeric>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"
#include "shell/kvsession.h"

class TdbOClientDataset;
struct TdbOField;

// What a list window hands to the entry host for one action on one record.
// The host finds the entry window as "Tfrm_" + DocID in the window registry.
struct TDtlHandOver {
  QString PgmID;           // the list's program ID
  QString DocID;           // the list's CHILDFORM: the entry program, ML_DOC.DOCID
  Tdostatus Status = Tdostatus::doNone;
  QString KeyFieldName;    // the list's MASTERORDERBY
  QVariant KeyValue;       // the current row's key; not read for doInsert
  QString LinkFieldName;   // master-detail link column; empty without detail rows
  QString DetailOrderBy;   // order of the detail rows; may be empty
  QString Rights;          // the user's twelve "Y"/"N" for PgmID (entry windows may read them)
  QString Caption;         // the host's caption
};

// "1=2" for an insert, else key column + "=" + the quoted key value. Throws
// UserError when the key column is not a plain name or the key is missing.
QString MasterConditionOf(const TDtlHandOver& handOver);

// Rules side of an entry window (Tfrm_zdtlmas): the record of one action,
// the document settings of its program and the hooks a program overrides.
// A program's rules derive from this class, create their datasets with
// NewTable and install their table rules on them. Master and detail are
// cached: a save sends both in one request, so it is kept whole or not at all.
class TDtlMasRules {
 public:
  explicit TDtlMasRules(KvContext context);
  virtual ~TDtlMasRules();
  TDtlMasRules(const TDtlMasRules&) = delete;
  TDtlMasRules& operator=(const TDtlMasRules&) = delete;

  // Host texts (buttons, questions, period and level messages).
  static const KvTextTable& Texts();
  QString Text(const char* key) const;
  QString Language() const;

  // ---- state handed over by the host (Prepare) ----
  QString DocID, PgmID, MasterCondition, KeyFieldName, LinkFieldName, DetailOrderBy, Rights;
  Tdostatus DtlStatus = Tdostatus::doNone;
  // From ML_DOC for DocID; "N", "N" and empty when it has no row.
  QString SystemGenerate = QStringLiteral("N"), CheckPeriod = QStringLiteral("N"), PeriodType;
  // Date column tested against the period status; set by the program, empty = no check.
  QString PeriodDateField;
  // Key value of the row after a successful save.
  QVariant SavedKeyValue;

  TdbOClientDataset* Master() const { return master_.get(); }
  TdbOClientDataset* Detail() const { return detail_.get(); }  // null without detail rows

  // ---- the host's steps ----
  // Takes the hand-over, reads the document settings and opens the record
  // for the action (copy included).
  void Prepare(const TDtlHandOver& handOver);
  // Runs the action's validation hook: false ends the action silently, a
  // UserError ends it with its message.
  bool Validate();
  // Delete and cancel/inactive after the user's Yes. Both write at once.
  void DeleteRecord();
  void InactivateRecord();
  // Save after the user's Yes: DtlBeforePost, post, UpdateAllCacheDataset,
  // SavedKeyValue. On failure the record is back in its editing state with
  // what the user typed, and nothing was written.
  void Save();
  // The user leaves without saving.
  void CancelEdit();
  // Closes both datasets (dropping whatever was not saved).
  void Close();

  // "Field Name: X     Size: n" (+ " (Required)") for a control bound to
  // a field of the master or detail; empty when the field is unknown.
  QString FieldInfo(const TdbOClientDataset* dataset, const QString& field, bool required) const;

  // The host's size as last left for this entry program (default.ini of the
  // work folder, section DocID); invalid when none was kept.
  QSize SavedWindowSize() const;
  void SaveWindowSize(const QSize& size) const;

  // ---- typed values ----
  // What the window's labels call the columns (upper-case column -> caption);
  // messages about a value name the field by it.
  QHash<QString, QString> FieldCaptions;
  // Columns the window marks as required (must not be blank on save).
  QStringList RequiredFields;
  QString CaptionOf(const QString& field) const;
  // Every value of the master row and of the detail rows against its
  // column: numbers must be numbers within the column's range and the
  // program's own limits, text no longer than the column, required fields
  // filled. Throws UserError naming the field; run by Save after the
  // table's own rules, before anything is sent.
  void CheckFieldValues() const;
  // The problem of one value for a column, empty when it is fine.
  QString ValueProblem(const TdbOField& field, const QVariant& value) const;

  // ---- hooks, in the base's slot order ----
  virtual void DtlBeforePost();
  virtual bool Valid_doinsert();
  virtual bool Valid_doedit();
  virtual bool Valid_dodel();
  virtual bool Valid_dochgstatus();
  virtual bool Valid_docopy();
  virtual bool Valid_UserLevel();
  virtual void DtlCancel();
  virtual void CopyMasterFieldProcess() {}
  virtual void CopyDetailFieldProcess() {}
  virtual void CopyOtherDataset(const QVariant& sourceKey, const QVariant& newKey) {
    (void)sourceKey;
    (void)newKey;
  }
  // Sends the held changes: the base sends master and detail together.
  virtual void UpdateAllCacheDataset();
  // Master columns that may not be changed in this action (e.g. the key
  // while editing); asked before the record is opened.
  virtual QStringList MasterReadOnlyFields() const { return {}; }

  // ---- services ----
  // The non-empty prefixes of the document's ML_DOC row, in column order.
  QStringList DocPrefixes() const;
  struct RemarkMemo {
    QString text;
    QString fontName;
    int fontSize = 0;
    int width = 0;  // pixels, the 20 of the margin included
  };
  // The remark's lines and look for a memo `width` wide (0: the remark's own width).
  RemarkMemo ReadRemarkMemo(const QString& remarkId, int width) const;

 protected:
  // A cached, table-bound dataset on the rules' connection whose failed
  // requests are reported and stop the action.
  std::unique_ptr<TdbOClientDataset> NewTable(const QString& table, const QStringList& keys) const;
  void SetDatasets(std::unique_ptr<TdbOClientDataset> master, std::unique_ptr<TdbOClientDataset> detail = nullptr);
  // The period rule on the master's current row; throws `message` when closed.
  void CheckPeriodOf(const char* messageKey) const;
  const KvContext& Context() const { return ctx_; }
  // Limits of a number column beyond its type (e.g. a quantity that cannot
  // be negative: low 0, no high).
  void SetNumberRange(const QString& field, double low, double high = qInf());
  void SetNonNegative(const QStringList& fields);

 private:
  void openRecord();
  void copyRecord();
  QString detailTable() const;

  KvContext ctx_;
  std::unique_ptr<TdbOClientDataset> master_, detail_;
  QHash<QString, QPair<double, double>> ranges_;
};
