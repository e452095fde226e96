#pragma once
#include <QDate>
#include <QString>

#include "forms/kvtexts.h"

// "Voucher Advance Select": the filter over voucher headers (VOUCHERH) that
// the voucher list applies as its advanced search.
class TVoSelectRules {
 public:
  static const KvTextTable& Texts();

  enum class Status { All, Open, Post, Cancel };
  struct Input {
    QString voucherFrom, voucherTo;
    QDate dateFrom, dateTo;  // a null date is an open end
    QString batchFrom, batchTo;
    Status status = Status::All;
  };
  // The dates the window opens with: the 1st of this month and today.
  static Input Defaults(const QDate& today);
  // "1=1" followed by " and (...)" for every condition given; the order-by
  // column is left empty.
  static QString BuildFilter(const Input& input);
};
