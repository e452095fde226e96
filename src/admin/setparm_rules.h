#pragma once
#include <QString>
#include <QStringList>

#include <array>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// Program "SETPARM": the set-up wizard over the one SETUP row and the session
// values taken from it.
class TSetParmRules {
 public:
  explicit TSetParmRules(KvContext context);
  ~TSetParmRules();

  static const KvTextTable& Texts();

  // Opens the set-up row (cds_setup): a new row (SEQNO 1) when the table is
  // empty, else the row in edit. A failed open is reported and throws Abort.
  void Open();
  // The set-up row; the window writes its controls into it.
  TdbOClientDataset* Setup() const { return setup_.get(); }
  // Drops what was not posted and closes the row.
  void Close();

  // The document prefixes of vouchers, offered for the bank voucher types.
  QStringList VoucherPrefixes() const;

  // Label of each due-day row: the row's day up to the next row's day - 1;
  // the last one up to 9999.
  static QStringList DueDayLabels(const std::array<int, 5>& days);
  static QString FirstDueDayLabel() { return QStringLiteral("(1-6)"); }

  // Checks run when the user leaves a page forward; they read the row.
  // Due days rise strictly; a letter type given must exist.
  void CheckJobCasePage() const;
  // A P/L account given must be an open control account, a retained-earnings
  // account an open detail account.
  void CheckAccountPage() const;

  // Posts the row and refreshes the session values it holds (the rest takes
  // effect at the next login).
  void Finish();
  // Cancels the row's changes.
  void Cancel();

  // The database port and version may be changed on a developer's machine only.
  static bool DeveloperFieldsEditable();

 private:
  QString Text(const char* key) const;
  QString value(const char* field) const;
  void requireOpen() const;

  KvContext ctx_;
  KvContext::Query setup_;
};
