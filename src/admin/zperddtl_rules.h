#pragma once
#include <QString>
#include <QStringList>

#include <array>

#include "forms/zdtl_rules.h"

// Entry program "ZPERDDTL": one period of ML_PERIOD with its trading and
// accounting day boxes.
class TPerdDtlRules : public TDtlMasRules {
 public:
  explicit TPerdDtlRules(KvContext context);

  static const KvTextTable& Texts();

  // Box d (1 to 31) ticked = day d closed; box 32 = "Month End (closed by
  // month end process)". Index 0 is box 1.
  using DayBoxes = std::array<bool, 32>;
  // Each box ticked when its character of the status is "C".
  static DayBoxes BoxesOf(const QString& status);
  // Characters 1 to 31 "C" for a ticked box, else "O"; character 32 "C"
  // only when every day is closed and the month-end box is ticked.
  static QString StatusOf(const DayBoxes& boxes);
  static void AllOpen(DayBoxes& boxes);   // every box clear
  static void AllClose(DayBoxes& boxes);  // days ticked, month end clear

  // The boxes of the open record (the window ticks and reads these).
  DayBoxes Trading{}, Account{};
  // Reads both groups from the record's status strings.
  void LoadBoxes();
  // The groups may be changed only while an existing period is edited.
  bool BoxesActive() const { return DtlStatus == Tdostatus::doEdit; }

  QStringList MasterReadOnlyFields() const override;
  // Writes both status strings from the boxes.
  void DtlBeforePost() override;

  // Table rule of ML_PERIOD before a post: a new month must not exist yet;
  // every save is stamped.
  static void BeforePost(TdbOClientDataset& period, const KvContext& context);
};
