#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include "shell/kvcontext.h"

class TdbOClientDataset;

// Quantities booked per key (item number) during one opening of a document
// window, in the order the keys first came.
class TKvRunningTotals {
 public:
  bool Contains(const QString& key) const { return keys_.contains(key); }
  // 0 for a key not in the list.
  double Total(const QString& key) const;
  // Appends the key or replaces its total.
  void Set(const QString& key, double quantity);
  // Lowers the key's total; a remainder of 0.0000999 or less drops the key.
  // A key not in the list is left alone.
  void Reduce(const QString& key, double quantity);
  const QStringList& Keys() const { return keys_; }
  int Count() const { return keys_.size(); }
  void Clear();

 private:
  QStringList keys_;
  QVector<double> totals_;
};

// Rules of a document window: one header row and its lines on two datasets
// of the trading data module, a list page and a detail page, line numbers,
// the running line sum, and one save that writes header and lines in one
// transaction. No widgets: the window shows the pages the rules say are
// open and forwards its commands.
//
// A document kind derives from it, gives its document ID and prefix, and
// overrides the hooks it needs (line checks, line defaults, messages):
//
//     class TSaleRules : public TDocRules {
//       QString DocId() const override { return "SALE"; }
//       QString PrefixId() const override { return "SO"; }
//       void CheckLine(TdbOClientDataset& l) override;   // throws UserError
//       ...
//     };
//     rules.SetRights(rights); rules.Open(mode, key);
//     rules.NewLine(); ...fields...; rules.ConfirmLine(); rules.Save();
class TDocRules {
 public:
  enum Mode { ModeNew = 0, ModeEdit = 1, ModeView = 2 };
  enum LineState { LineNone = 0, LineNew = 1, LineEdit = 2, LineDeleted = 3, LineView = 4 };

  // Quantities and prices are compared with this tolerance.
  static constexpr double kTolerance = 0.0000999;
  // A booking date further back than this many days is refused.
  static constexpr int kOldestBookDays = 8000;

  TDocRules(KvContext context, TdbOClientDataset* header, TdbOClientDataset* lines);
  virtual ~TDocRules();
  TDocRules(const TDocRules&) = delete;
  TDocRules& operator=(const TDocRules&) = delete;

  const KvContext& Context() const { return ctx_; }
  TdbOClientDataset* Header() const { return header_; }
  TdbOClientDataset* Lines() const { return lines_; }

  // ---- What the document kind gives -------------------------------------------

  // Document number ID ("STOCKIN") and PREFIXID ("SI").
  virtual QString DocId() const = 0;
  virtual QString PrefixId() const = 0;
  // Grid layout of the lines: "field:width,..." and the captions, with and
  // without prices.
  virtual QString GridView(bool pricesShown) const = 0;
  virtual QString GridTitles(bool pricesShown) const = 0;
  // The closing message of a new document's save ("" shows nothing).
  virtual QString SavedMessage(const QString& vtxno) const;
  // The column the lines are ordered by ("iseq"; a line table without ISEQ
  // names its own, and then lines are not numbered).
  virtual QString LineOrderBy() const { return QStringLiteral("iseq"); }
  // Messages of the two header checks of the save.
  virtual QString BookDateMessage() const;
  virtual QString PaidMessage() const;

  // ---- State ----------------------------------------------------------------------

  int Mode() const { return mode_; }
  QString KeyNo() const { return keyNo_; }  // after a save: the saved header's KEYNO
  int State() const { return lineState_; }
  int LastLineNo() const { return lastLineNo_; }
  double LineSum() const { return lineSum_; }
  double AmountBeforeEdit() const { return amountBeforeEdit_; }
  bool PricesShown() const { return pricesShown_; }
  bool ViewMode() const { return mode_ == ModeView; }
  // The detail page is open: a line is being added, edited or viewed.
  bool DetailOpen() const { return detailOpen_; }
  bool HasLines() const;
  // The line being entered or edited (not viewed).
  bool LineEditing() const;

  // Prices shown: the twelfth right of the program's right string.
  void SetRights(const QString& rights);
  void SetPricesShown(bool shown) { pricesShown_ = shown; }

  // ---- Opening ----------------------------------------------------------------

  // Clears the state, opens the header (new row, or the one of `key`) and
  // its lines ordered by ISEQ; in new and edit mode with cached updates on
  // and nothing pending from an earlier use.
  void Open(int mode, const QString& key);

  // ---- Line commands ------------------------------------------------------------

  void NewLine();
  void EditLine();
  void ViewLine();
  // Checks the line, sets its amount, books it into the running sum and
  // posts it. A refusal throws and leaves the line open as it was.
  void ConfirmLine();
  // Cancels the open line; a cancelled new line gives its number back.
  void CancelLine();
  // Asks first; false when the user said No. A refusal throws.
  bool DeleteLine();
  // Back to the list page without touching the line (viewing).
  void CloseDetail() { detailOpen_ = false; }

  // "Amount while typing": AMOUNT of the open line, and ALLAMT of the header.
  void RecalcLineAmount();
  void RecalcHeaderTotal();

  // ---- Save, exit, close ----------------------------------------------------------

  // The checks, the document number of a new document, then header and lines
  // in one transaction. A refusal (a check or the server's) throws and keeps
  // every row and pending change, so the user can correct and save again.
  // In view mode it does nothing. Shows the closing message of a new document.
  void Save();
  // Drops every pending change of header and lines.
  void CancelPending();
  // Closes both datasets, caching off, pending changes cleared.
  void Close();

  // ---- Stock ----------------------------------------------------------------------

  // The on-hand quantity of the item ("select qty from whh where itemno=" +
  // quoted item, or `sql` when given); a request above it by more than the
  // tolerance throws `messageStem` + the on-hand quantity ("#,##0.##").
  // Returns the on-hand quantity.
  double CheckOnHand(const QString& item, double requested, const QString& messageStem,
                     const QString& sql = QString()) const;
  // "#,##0.##"
  static QString FormatUpTo2(double value);

 protected:
  // A new header: KEYNO from GetNewKey("genno"), PREFIXID, BOOKDATE today,
  // the amounts 0, STATUS "O", REMARK empty. Descendants add their fields.
  virtual void InitNewHeader(TdbOClientDataset& h);
  // A new line after KEYNO and ISEQ are set (quantities and prices 0).
  virtual void InitNewLine(TdbOClientDataset& l);
  // Before a new or edited line is opened (LineNew / LineEdit): throw to
  // refuse; nothing has changed yet.
  virtual void CheckLineCommand(int state) { (void)state; }
  // Line checks, in order; throw UserError.
  virtual void CheckLine(TdbOClientDataset& l) { (void)l; }
  // The line's amount (QTY x UNITPRICE to cents, 0 at a zero price).
  virtual double LineAmount(const TdbOClientDataset& l) const;
  // After the checks and the amount, before the line is posted: keys,
  // running totals. May throw; nothing is booked then.
  virtual void BeforeConfirmLine(TdbOClientDataset& l, bool isNew) {
    (void)l;
    (void)isNew;
  }
  // A line about to be deleted, before the question: throw to refuse.
  virtual void CheckDeleteLineFirst(TdbOClientDataset& l) { (void)l; }
  // A line about to be deleted (after the question): throw to refuse.
  virtual void CheckDeleteLine(TdbOClientDataset& l) { (void)l; }
  virtual void BeforeDeleteLine(TdbOClientDataset& l) { (void)l; }
  // Save checks after the date and the paid amount.
  virtual void CheckBeforeSave() {}
  // After Open has set everything up (descendants load their own lists).
  virtual void AfterOpen() {}

  // Writes DTLSUMAMT and ALLAMT from the running sum (priced headers).
  void PutLineSum();
  // The header in insert or edit, so that it takes a value.
  void EditHeader();
  void SetLastLineNo(int n) { lastLineNo_ = n; }
  void SetLineSum(double s) { lineSum_ = s; }
  bool HeaderHas(const QString& field) const;
  bool LinesHave(const QString& field) const;

 private:
  void openLines();
  void requireDetailClosed() const;

  KvContext ctx_;
  TdbOClientDataset* header_;
  TdbOClientDataset* lines_;
  int mode_ = ModeNew;
  QString keyNo_;
  int lineState_ = LineNone;
  int lastLineNo_ = 0;
  double lineSum_ = 0;
  double amountBeforeEdit_ = 0;
  bool pricesShown_ = false;
  bool detailOpen_ = false;
};
