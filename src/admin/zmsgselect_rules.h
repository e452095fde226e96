#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// The advanced selection of the message list: what the user chose and the
// filter it gives.
class TMsgSelectRules {
 public:
  explicit TMsgSelectRules(KvContext context) : ctx_(context) {}
  static const KvTextTable& Texts();
  static constexpr int kTextLimit = 60;  // the longest message or action

  enum Status { All = 0, Unread = 1, Read = 2 };
  struct Criteria {
    QDate from, to;    // "Message Date", both ends included
    QString sender;    // empty: any
    QString receiver;  // empty: any
    QString msg;       // part of the message; empty: any
    int status = All;
    QString userAction;  // part of the receiver's action; empty: any
  };
  // From 1 January of `today`'s year to `today`, any user, all statuses.
  static Criteria Defaults(const QDate& today);
  // The list's condition and its order-by column.
  static QString BuildFilter(const Criteria& c);
  static QString OrderBy() { return QStringLiteral("SendFromUserID"); }

  // An empty entry, then every user ID.
  QStringList UserChoices() const;

 private:
  KvContext ctx_;
};
