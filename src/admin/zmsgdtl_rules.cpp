/*
 * Defines the single-message entry form over ML_USERMSG keyed by KEYNO. It installs the table
 * rules of TUserMsgRules, lists users for the receiver choice, decides whether the receiver group
 * applies, locks columns by form status, and resets the status of copies.
 */
#include "admin/zmsgdtl_rules.h"

#include "admin/zmsg_rules.h"
#include "data/client/dbclient.h"

const KvTextTable& TMsgDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "User Message Log", "User Message Log"},
      {"lbl_keyno", "Key No.", "Key No."},
      {"lbl_senddate", "Send Date", "Send Date"},
      {"lbl_sendfrom", "From Sender", "From Sender"},
      {"lbl_sendto", "To Receiver", "To Receiver"},
      {"lbl_msg", "Message", "Message"},
      {"btn_send", "&Send Msg", "&Send Msg"},
      {"grp_receiver", "For Receiver Only", "For Receiver Only"},
      {"lbl_status", "Message Status", "Message Status"},
      {"status_unread", "Unread", "Unread"},
      {"status_read", "Read", "Read"},
      {"lbl_useraction", "Receiver Action", "Receiver Action"},
  };
  return texts;
}

TMsgDtlRules::TMsgDtlRules(KvContext context) : TDtlMasRules(context) {
  auto msg = NewTable(QStringLiteral("ML_USERMSG"), {QStringLiteral("KEYNO")});
  TUserMsgRules::Install(*msg, context);
  SetDatasets(std::move(msg));
}

QStringList TMsgDtlRules::Receivers() const {
  QStringList users;
  const KvContext::Query q = Context().Select(QStringLiteral("select UserID from ml_usr order by UserID"));
  // Each UserID is added in the order given by the query, which is UserID order.
  for (q->First(); !q->Eof(); q->Next()) users << q->AsString(QStringLiteral("USERID"));
  return users;
}

bool TMsgDtlRules::ForReceiver() const {
  const TdbOClientDataset* m = Master();
  // With no master dataset or no row, the receiver group stays off.
  if (!m || !m->HasRows()) return false;
  const QString to = m->AsString(QStringLiteral("SENDTOUSERID")).trimmed();
  // An empty receiver never matches. A non-empty receiver matches the current user ignoring case.
  return !to.isEmpty() && to.compare(Context().Session().UserCode(), Qt::CaseInsensitive) == 0;
}

QStringList TMsgDtlRules::MasterReadOnlyFields() const {
  QStringList fields{QStringLiteral("KEYNO"), QStringLiteral("SENDDATE"), QStringLiteral("SENDFROMUSERID")};
  // Receiver and text are locked except while inserting or copying. This mirrors the edit check in
  // TUserMsgRules::BeforePost.
  if (DtlStatus != Tdostatus::doInsert && DtlStatus != Tdostatus::doCopy)
    fields << QStringLiteral("SENDTOUSERID") << QStringLiteral("MSG");
  return fields;
}

void TMsgDtlRules::CopyMasterFieldProcess() { Master()->SetFieldValue(QStringLiteral("STATUS"), QStringLiteral("U")); }
