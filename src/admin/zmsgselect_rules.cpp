/*
 * Turns the advanced-select criteria of the message log into a filter string. It also gives
 * default criteria and the user choices for sender and receiver.
 */
#include "admin/zmsgselect_rules.h"

#include "data/client/dbclient.h"
#include "data/kvsql.h"

const KvTextTable& TMsgSelectRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "User Message Log Advance Select", "User Message Log Advance Select"},
      {"lbl_date", "Message Date", "Message Date"},
      {"lbl_to", "to", "to"},
      {"lbl_sender", "Sender", "Sender"},
      {"lbl_receiver", "Receiver", "Receiver"},
      {"lbl_msg", "Message", "Message"},
      {"lbl_status", "Message Status", "Message Status"},
      {"status_all", "All", "All"},
      {"status_unread", "Unread", "Unread"},
      {"status_read", "Read", "Read"},
      {"lbl_useraction", "User Action", "User Action"},
  };
  return texts;
}

TMsgSelectRules::Criteria TMsgSelectRules::Defaults(const QDate& today) {
  Criteria c;
  // By default, the range runs from the first day of today's year up to today.
  c.from = QDate(today.year(), 1, 1);
  c.to = today;
  return c;
}

QString TMsgSelectRules::BuildFilter(const Criteria& c) {
  // "1=1" lets every later condition begin with " and", whichever of them are present.
  QString f = QStringLiteral("1=1");
  f += QStringLiteral(" and SendDate>=") + kvsql::QuoteDate(c.from) + QStringLiteral(" and SendDate<") +
       kvsql::QuoteDate(c.to.addDays(1));
  if (!c.sender.isEmpty()) f += QStringLiteral(" and SendFromUserID=") + kvsql::Quote(c.sender);
  if (!c.receiver.isEmpty()) f += QStringLiteral(" and SendToUserID=") + kvsql::Quote(c.receiver);
  // Message and user action match by substring with the SQL "containing" operator. Sender and
  // receiver must match exactly.
  if (!c.msg.isEmpty()) f += QStringLiteral(" and Msg containing ") + kvsql::Quote(c.msg);
  if (c.status == Unread) f += QStringLiteral(" and Status='U'");
  if (c.status == Read) f += QStringLiteral(" and Status='R'");
  if (!c.userAction.isEmpty()) f += QStringLiteral(" and userAction containing ") + kvsql::Quote(c.userAction);
  return f;
}

QStringList TMsgSelectRules::UserChoices() const {
  // The leading empty entry stands for any user, because BuildFilter adds no condition for an
  // empty sender or receiver.
  QStringList users{QString()};
  const KvContext::Query q = ctx_.Select(QStringLiteral("select UserID from ml_usr order by UserID"));
  for (q->First(); !q->Eof(); q->Next()) users << q->AsString(QStringLiteral("USERID"));
  return users;
}
