/*
 * Holds the checks of the ML_USERMSG table that each message dataset installs. Install hooks three
 * handlers onto a dataset. New rows get a key, status U, the workstation time and the current user
 * as sender. Before an edit, the row's values are copied into a shared Original. Before a post,
 * lengths and status are checked, plus the receiver on insert and the unchanged columns on edit.
 * The audit stamp is applied last.
 */
#include "admin/zmsg_rules.h"

#include <QDateTime>

#include <memory>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

const KvTextTable& TUserMsgRules::Texts() {
  static const KvTextTable texts = {
      {"no_receiver", "请选择收件人!", "Please choose the receiver!"},
      {"bad_receiver", "收件人不是本系统的用户!", "The receiver is not a user of the system!"},
      {"blank_msg", "信息不能空白!", "The message cannot be blank!"},
      {"msg_too_long", "信息最多 60 个字符!", "The message may have at most 60 characters!"},
      {"action_too_long", "处理最多 60 个字符!", "The receiver action may have at most 60 characters!"},
      {"fixed_after_send", "信息已发出, 收件人和内容不能修改!",
       "The message was sent: its receiver and text cannot be changed!"},
      {"receiver_only", "只有收件人才能修改信息状态和处理!",
       "Only the receiver may change the message status and the receiver action!"},
      {"bad_status", "信息状态只能是 U (未读) 或 R (已读)!", "The message status must be U (Unread) or R (Read)!"},
  };
  return texts;
}

namespace {

// Looks up a message text in the session language.
QString T(const char* key) { return TUserMsgRules::Texts().Get(key, SessionLanguage()); }

}  // namespace

void TUserMsgRules::OnNewRecord(TdbOClientDataset& d, const KvContext& ctx) {
  d.SetFieldValue(QStringLiteral("KEYNO"), zsub::GetNewKey(QStringLiteral("genno")));
  d.SetFieldValue(QStringLiteral("STATUS"), QStringLiteral("U"));
  // The workstation's clock: when the writer wrote it.
  d.SetFieldValue(QStringLiteral("SENDDATE"), QDateTime::currentDateTime());
  d.SetFieldValue(QStringLiteral("SENDFROMUSERID"), ctx.Session().UserCode());
}

TUserMsgRules::Original TUserMsgRules::OriginalOf(const TdbOClientDataset& d) {
  return {d.AsString(QStringLiteral("SENDTOUSERID")), d.AsString(QStringLiteral("MSG")),
          d.AsString(QStringLiteral("STATUS")), d.AsString(QStringLiteral("USERACTION"))};
}

void TUserMsgRules::BeforePost(TdbOClientDataset& d, const KvContext& ctx, const Original& original) {
  const QString sendTo = d.AsString(QStringLiteral("SENDTOUSERID")).trimmed();
  const QString msg = d.AsString(QStringLiteral("MSG"));
  const QString status = d.AsString(QStringLiteral("STATUS"));
  const QString action = d.AsString(QStringLiteral("USERACTION"));
  // The limits apply on both insert and edit. They count QString units, so 61 units are refused.
  if (msg.size() > kTextLimit) throw zsub::UserError(T("msg_too_long"), QStringLiteral("MSG"));
  if (action.size() > kTextLimit) throw zsub::UserError(T("action_too_long"), QStringLiteral("USERACTION"));
  // Only the exact uppercase letters U and R pass.
  if (status != QLatin1String("U") && status != QLatin1String("R"))
    throw zsub::UserError(T("bad_status"), QStringLiteral("STATUS"));

  if (d.State() == TDataSetState::dsInsert) {
    if (sendTo.isEmpty()) throw zsub::UserError(T("no_receiver"), QStringLiteral("SENDTOUSERID"));
    if (msg.trimmed().isEmpty()) throw zsub::UserError(T("blank_msg"), QStringLiteral("MSG"));
    // The receiver must exist as a UserID in ml_usr. The ID is trimmed before the lookup.
    if (!ctx.Exists(QStringLiteral("select UserID from ml_usr where UserID=") + kvsql::Quote(sendTo)))
      throw zsub::UserError(T("bad_receiver"), QStringLiteral("SENDTOUSERID"));
  } else if (d.State() == TDataSetState::dsEdit) {
    // The receiver is compared trimmed and the message exactly. Any change after sending is
    // refused, and the error is placed on MSG.
    if (sendTo != original.sendTo.trimmed() || msg != original.msg)
      throw zsub::UserError(T("fixed_after_send"), QStringLiteral("MSG"));
    const bool receiverChanged = status != original.status || action != original.userAction;
    // Changes to status or action are allowed only when the receiver equals the current user,
    // ignoring case.
    if (receiverChanged && sendTo.compare(ctx.Session().UserCode(), Qt::CaseInsensitive) != 0)
      throw zsub::UserError(T("receiver_only"), QStringLiteral("STATUS"));
  }
  // The stamp is reached only when every check has passed, so a refused save leaves the row
  // unstamped.
  zsub::StampAudit(&d);
}

void TUserMsgRules::Install(TdbOClientDataset& msg, KvContext context) {
  // The shared pointer lets the BeforeEdit and BeforePost handlers see the same Original. The edit
  // handler fills it, and the post handler reads it.
  auto original = std::make_shared<Original>();
  msg.OnNewRecord = [context](TdbOClientDataset& d) { OnNewRecord(d, context); };
  msg.BeforeEdit = [original](TdbOClientDataset& d) { *original = OriginalOf(d); };
  msg.BeforePost = [context, original](TdbOClientDataset& d) { BeforePost(d, context, *original); };
}
