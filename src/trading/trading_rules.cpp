/*
 * Holds row rules for the trading tables, chosen by each dataset's server table name and attached
 * to the dataset's events by Install. OnNewRecord fills defaults. BeforePost validates, then fills
 * missing keys, then stamps audit fields. BeforeDelete protects the reserved type code. The
 * helpers classify tables by their trimmed, upper-cased name. Each helper tests HasField before
 * reading or writing, so a dataset whose select lacks a column skips that rule.
 */
#include "trading/trading_rules.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

namespace {

// Above the total by more than rounding noise.
constexpr double kAmountTolerance = 0.0000999;
// Compared with the trimmed VNO, so " 000 " is protected too.
const char* const kReservedTypeCode = "000";

// Trimmed and upper-cased, so "stockinh " still matches "STOCKINH".
QString tableOf(const TdbOClientDataset& d) { return d.ServerTableName.trimmed().toUpper(); }

bool isPricedHeader(const QString& t) { return t == QLatin1String("STOCKINH") || t == QLatin1String("SALEH"); }

// Tables whose KEYNO is the row's own key (document headers, type lists,
// price lists); line tables carry their header's KEYNO instead.
bool hasOwnKeyNo(const QString& t) {
  // Built once on first call. PRODH and ISSUEPRODH are headers here, yet hasUsedQty also lists
  // them.
  static const QStringList own{QStringLiteral("KVTYPEH"),     QStringLiteral("STOCKINH"),   QStringLiteral("SALEH"),
                               QStringLiteral("PRODH"),       QStringLiteral("ISSUEPRODH"), QStringLiteral("ISSUEH"),
                               QStringLiteral("BALANCEH"),    QStringLiteral("RETURNVH"),   QStringLiteral("SCRAPH"),
                               QStringLiteral("KVITEMPRICE"), QStringLiteral("VENDORPRICE"), QStringLiteral("CUSTPRICE")};
  return own.contains(t);
}

// Rows whose USEQTY counts what later movements took from them.
bool hasUsedQty(const QString& t) {
  // A stock-in line, an issue line and two production headers; these rows start with USEQTY 0 in
  // OnNewRecord.
  return t == QLatin1String("STOCKINL") || t == QLatin1String("ISSUEL") || t == QLatin1String("PRODH") ||
         t == QLatin1String("ISSUEPRODH");
}

// Lines that move stock; the database books each movement under SOURCENO.
bool movesStock(const QString& t) {
  // Only line tables appear here; header tables never get a SOURCENO from BeforePost.
  static const QStringList lines{QStringLiteral("STOCKINL"), QStringLiteral("SALEL"),    QStringLiteral("PRODL"),
                                 QStringLiteral("ISSUEL"),   QStringLiteral("SCRAPL"),   QStringLiteral("BALANCEL"),
                                 QStringLiteral("RETURNVL")};
  return lines.contains(t);
}

// A missing column is skipped without error.
void setIfPresent(TdbOClientDataset& d, const QString& field, const QVariant& value) {
  if (d.HasField(field)) d.SetFieldValue(field, value);
}

// A missing column counts as not blank, so BeforePost never tries to fill a field the dataset
// lacks.
bool isBlank(const TdbOClientDataset& d, const QString& field) {
  return d.HasField(field) && d.AsString(field).trimmed().isEmpty();
}

// The tolerance absorbs float noise. PAIDAMT 100.0001 over ALLAMT 100 differs by 0.0001 >
// 0.0000999 and fails, while 100.00009 passes.
void checkPaidWithinTotal(const TdbOClientDataset& d) {
  if (!d.HasField(QStringLiteral("PAIDAMT")) || !d.HasField(QStringLiteral("ALLAMT"))) return;
  if (d.AsFloat(QStringLiteral("PAIDAMT")) - d.AsFloat(QStringLiteral("ALLAMT")) > kAmountTolerance)
    throw zsub::UserError(QStringLiteral("错误:已付金额不能大于总金额 !"), QStringLiteral("PAIDAMT"));
}

// Excludes the row's own KEYNO, so reposting an existing type with its own name does not clash. A
// new row still has a blank key here, because KEYNO is drawn later in BeforePost, so it is checked
// against every row. A blank name is skipped.
void checkTypeListUnique(const TdbOClientDataset& d, const KvContext& ctx) {
  if (!d.HasField(QStringLiteral("VTYPE"))) return;
  const QString name = d.AsString(QStringLiteral("VTYPE"));
  if (name.trimmed().isEmpty()) return;
  QString sql = QStringLiteral("select KEYNO from kvtypeh where VTYPE=") + kvsql::Quote(name);
  const QString key = d.HasField(QStringLiteral("KEYNO")) ? d.AsString(QStringLiteral("KEYNO")) : QString();
  if (!key.isEmpty()) sql += QStringLiteral(" and KEYNO<>") + kvsql::Quote(key);
  if (ctx.Exists(sql))
    throw zsub::UserError(QStringLiteral("类型 [") + name + QStringLiteral("] 已经存在,不能再新增!"),
                          QStringLiteral("VTYPE"));
}

}  // namespace

// STATUS "O" is set for every table that has the column; the amounts and USEQTY are set only for
// the tables named.
void TTradingRules::OnNewRecord(TdbOClientDataset& d) {
  const QString t = tableOf(d);
  setIfPresent(d, QStringLiteral("STATUS"), QStringLiteral("O"));
  if (isPricedHeader(t)) {
    for (const char* f : {"DTLSUMAMT", "OTAMT", "ALLAMT", "PAIDAMT"}) setIfPresent(d, QLatin1String(f), 0.0);
  }
  if (hasUsedQty(t)) setIfPresent(d, QStringLiteral("USEQTY"), 0.0);
}

// Checks come before any GetNewKey call, so a rejected post throws before a key is drawn.
void TTradingRules::BeforePost(TdbOClientDataset& d, const KvContext& ctx) {
  const QString t = tableOf(d);
  const bool inserting = d.State() == TDataSetState::dsInsert;
  if (isPricedHeader(t)) checkPaidWithinTotal(d);
  if (t == QLatin1String("KVTYPEH")) checkTypeListUnique(d, ctx);

  // Fills KEYNO only on insert and only when it is blank, so a key set by a window is kept.
  if (inserting && hasOwnKeyNo(t) && isBlank(d, QStringLiteral("KEYNO")))
    d.SetFieldValue(QStringLiteral("KEYNO"), zsub::GetNewKey(QStringLiteral("genno")));
  // A stock-in line reuses the WHLKEYNO that TStockinRules::BeforeConfirmLine set. Other lines, or
  // a stock-in line with no lot key, draw a new key.
  if (inserting && movesStock(t) && isBlank(d, QStringLiteral("SOURCENO"))) {
    // A receipt line is a lot: its source key and its lot key are one key.
    QString source = t == QLatin1String("STOCKINL") && d.HasField(QStringLiteral("WHLKEYNO"))
                         ? d.AsString(QStringLiteral("WHLKEYNO")).trimmed()
                         : QString();
    if (source.isEmpty()) source = zsub::GetNewKey(QStringLiteral("genno"));
    d.SetFieldValue(QStringLiteral("SOURCENO"), source);
  }
  // Covers the reverse case. A stock-in line inserted with both keys blank gets key K in SOURCENO
  // just above, and K is copied here into WHLKEYNO.
  if (inserting && t == QLatin1String("STOCKINL") && isBlank(d, QStringLiteral("WHLKEYNO")) &&
      d.HasField(QStringLiteral("SOURCENO")))
    d.SetFieldValue(QStringLiteral("WHLKEYNO"), d.AsString(QStringLiteral("SOURCENO")));

  // Stamps last, after every field change above.
  zsub::StampAudit(&d);
}

// Applies only to rows of KVTYPEL that carry a VNO column.
void TTradingRules::BeforeDelete(TdbOClientDataset& d) {
  if (tableOf(d) != QLatin1String("KVTYPEL") || !d.HasField(QStringLiteral("VNO"))) return;
  const QString code = d.AsString(QStringLiteral("VNO")).trimmed();
  if (code == QLatin1String(kReservedTypeCode))
    throw zsub::UserError(QStringLiteral("编号[ ") + code + QStringLiteral(" ] 为系统预留编号,不能删除 !"));
}

// OnNewRecord and BeforeDelete are the static functions. The BeforePost lambda captures the
// dataset's address and builds a fresh KvContext on each post, from that dataset's connection,
// MLglobal() and a null third member.
void TTradingRules::Install(TdbOClientDataset& d) {
  TdbOClientDataset* ds = &d;
  d.OnNewRecord = OnNewRecord;
  d.BeforePost = [ds](TdbOClientDataset& row) {
    BeforePost(row, KvContext{ds->ClientConnection.data(), &MLglobal(), nullptr});
  };
  d.BeforeDelete = BeforeDelete;
}
