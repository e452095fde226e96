#pragma once
#include <QString>

#include "forms/kvtexts.h"
#include "trading/prodin_rules.h"

// "ISSUEPROD": production from issued material. As production, but each
// material line names the issue line it uses (ISSUESOURCENO) and is
// measured against that line's open quantity, not against stock; lines of
// one issue line are counted together.
class TIssueProdRules : public TProdinRules {
 public:
  // On the trading data module's cds_IssueProdH / cds_IssueProdL.
  explicit TIssueProdRules(KvContext context);
  static const KvTextTable& Texts();

  QString PrefixId() const override { return QStringLiteral("IP"); }
  QString GridView(bool pricesShown) const override;
  QString GridTitles(bool pricesShown) const override;

  // Open issue lines: itemno, cname, whvno, open qty, issuesourceno.
  static QString IssueLinePickerSql();
  // Picker rows: itemno, name, open quantity, warehouse, issue line.
  QStringList MaterialColumns() const override;
  QVector<QVariantList> MaterialRows() const override;
  void ChooseMaterialRow(const QVariantList& row) override;
  // A picked issue line into the open new line (its open quantity proposed).
  void ChooseIssueLine(const QString& itemNo, const QString& name, const QString& whvno, double open,
                       const QString& issueSourceNo);
  // The open quantity of an issue line (0 when it is no longer open).
  double OpenQuantity(const QString& issueSourceNo) const;

  // "查看仓库总数": the open quantity of the chosen issue line.
  void ShowAvailable() const override;

 protected:
  QString RunningKey(const TdbOClientDataset& l) const override;
  void CheckAvailable(const QString& key, double requested) const override;
  QString LineTable() const override { return QStringLiteral("IssueProdL"); }
  // These lines take nothing from stock: no source key of their own.
  void KeyNewLine(TdbOClientDataset& l) override { (void)l; }
};
