/*
 * Edits one ML_PERIOD row, keyed by TRANYEAR, through the TDtlMasRules master. LoadBoxes turns its
 * two 32-character status strings into the Trading and Account arrays, and the window changes
 * those arrays. DtlBeforePost then writes them back as strings, and the table rule BeforePost
 * checks a new month for a duplicate and stamps the audit fields.
 */
#include "admin/zperddtl_rules.h"

#include "CommonPgm/zsub.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"

const KvTextTable& TPerdDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Period  Control", "Period  Control"},
      {"lbl_tranyear", "年月 (yyyymm)", "Month (yyyymm)"},
      {"lbl_accountyear", "财政年度", "Fiscal Year"},
      {"lbl_accountperiod", "期间", "Period"},
      {"grp_trading", "贸易", "Trading"},
      {"grp_account", "会计", "Accounting"},
      {"chk_monthend", "Month End (closed by month end process)", "Month End (closed by month end process)"},
      {"btn_allopen", "All Open", "All Open"},
      {"btn_allclose", "All Close", "All Close"},
  };
  return texts;
}

TPerdDtlRules::TPerdDtlRules(KvContext context) : TDtlMasRules(context) {
  auto period = NewTable(QStringLiteral("ML_PERIOD"), {QStringLiteral("TRANYEAR")});
  const KvContext ctx = context;
  period->BeforePost = [ctx](TdbOClientDataset& d) { BeforePost(d, ctx); };
  SetDatasets(std::move(period));
}

TPerdDtlRules::DayBoxes TPerdDtlRules::BoxesOf(const QString& status) {
  DayBoxes boxes{};
  // Characters past 32 are ignored, and a short string leaves its remaining boxes clear. Any
  // character other than 'C' clears its box.
  for (int i = 0; i < 32 && i < status.size(); ++i) boxes[i] = status.at(i) == QLatin1Char('C');
  return boxes;
}

QString TPerdDtlRules::StatusOf(const DayBoxes& boxes) {
  QString s;
  bool anyOpen = false;
  for (int i = 0; i < 31; ++i) {
    s += boxes[i] ? QLatin1Char('C') : QLatin1Char('O');
    anyOpen = anyOpen || !boxes[i];
  }
  // Worked: with day 15 open and box 32 ticked, character 32 is still 'O'. A month-end mark needs
  // all 31 days closed.
  s += (!anyOpen && boxes[31]) ? QLatin1Char('C') : QLatin1Char('O');
  return s;
}

void TPerdDtlRules::AllOpen(DayBoxes& boxes) { boxes.fill(false); }

void TPerdDtlRules::AllClose(DayBoxes& boxes) {
  boxes.fill(true);
  // The month-end box is left for the month-end process to set.
  boxes[31] = false;
}

void TPerdDtlRules::LoadBoxes() {
  Trading = BoxesOf(Master()->AsString(QStringLiteral("TRADINGMONTHSTATUS")));
  Account = BoxesOf(Master()->AsString(QStringLiteral("ACCOUNTMONTHSTATUS")));
}

QStringList TPerdDtlRules::MasterReadOnlyFields() const {
  if (DtlStatus == Tdostatus::doInsert || DtlStatus == Tdostatus::doCopy) return {};
  return {QStringLiteral("TRANYEAR")};
}

void TPerdDtlRules::DtlBeforePost() {
  // Base checks come first. The status strings are written last, so the boxes' current state is
  // what gets posted.
  TDtlMasRules::DtlBeforePost();
  Master()->SetFieldValue(QStringLiteral("TRADINGMONTHSTATUS"), StatusOf(Trading));
  Master()->SetFieldValue(QStringLiteral("ACCOUNTMONTHSTATUS"), StatusOf(Account));
}

void TPerdDtlRules::BeforePost(TdbOClientDataset& period, const KvContext& ctx) {
  // Only a new row is checked for an existing TRANYEAR; an edit cannot change the key, which
  // MasterReadOnlyFields locks.
  if (period.State() == TDataSetState::dsInsert) {
    const QString id = period.AsString(QStringLiteral("TRANYEAR"));
    const KvContext::Query scratch = ctx.NewDataset();
    zsub::CheckKeyValue(ctx.connection, scratch.get(),
                        QStringLiteral("select TranYear from ml_period where TranYear=") + kvsql::Quote(id),
                        QStringLiteral("TranYear"), id, QStringLiteral("TranYear"), false);
  }
  zsub::StampAudit(&period);
}
