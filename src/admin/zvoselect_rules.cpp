/*
 * Supplies the Voucher Advance Select window's captions, its opening values and the filter text it
 * returns. BuildFilter chains zsub range helpers over voucher number, book date and batch number.
 * For Open, Post or Cancel it then adds an equality on Status.
 */
#include "admin/zvoselect_rules.h"

#include "CommonPgm/zsub.h"

const KvTextTable& TVoSelectRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Voucher Advance Select", "Voucher Advance Select"},
      {"lbl_voucher", "Voucher No.", "Voucher No."},
      {"lbl_date", "Date", "Date"},
      {"lbl_batch", "Batch No.", "Batch No."},
      {"lbl_to", "to", "to"},
      {"lbl_status", "Status", "Status"},
      {"rb_all", "All", "All"},
      {"rb_open", "Open", "Open"},
      {"rb_post", "Post", "Post"},
      {"rb_cancel", "Cancel", "Cancel"},
  };
  return texts;
}

// Only the date range is preset, from the 1st of today's month to today; on the 17th that is
// sixteen days back. The other ranges stay empty and the status stays All.
TVoSelectRules::Input TVoSelectRules::Defaults(const QDate& today) {
  Input in;
  in.dateFrom = QDate(today.year(), today.month(), 1);
  in.dateTo = today;
  return in;
}

QString TVoSelectRules::BuildFilter(const Input& in) {
  // Every condition follows "1=1", so each one is joined with "and".
  bool where = true;
  QString filter = QStringLiteral("1=1");
  filter += zsub::AddRangeCondition(where, QStringLiteral("VoucherNo"), in.voucherFrom, in.voucherTo);
  filter += zsub::AddDateRangeCondition(where, QStringLiteral("BookDate"), in.dateFrom, in.dateTo);
  filter += zsub::AddRangeCondition(where, QStringLiteral("BatchNo"), in.batchFrom, in.batchTo);
  // All adds no condition. Open, Post and Cancel test Status against "O", "P" and "X".
  switch (in.status) {
    case Status::All:
      break;
    case Status::Open:
      filter += zsub::AddCondition(where, QStringLiteral("Status"), QStringLiteral("="), QStringLiteral("O"));
      break;
    case Status::Post:
      filter += zsub::AddCondition(where, QStringLiteral("Status"), QStringLiteral("="), QStringLiteral("P"));
      break;
    case Status::Cancel:
      filter += zsub::AddCondition(where, QStringLiteral("Status"), QStringLiteral("="), QStringLiteral("X"));
      break;
  }
  return filter;
}
