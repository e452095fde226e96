/*
 * Runs the User Maintenance entry program on one ML_USR dataset that carries the shared user
 * rules. The base class's UpdateAllCacheDataset writes the row first. Only then is a typed
 * NewPassword sent in its own request, so a refused password leaves the saved row in place and
 * shows the user a message.
 */
#include "admin/zusrdtl_rules.h"

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "admin/zusr_rules.h"
#include "data/client/dbclient.h"
#include "data/client/kvcall.h"

const KvTextTable& TUsrDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "User Maintenance ", "User Maintenance "},
      {"lbl_userid", "User ID", "User ID"},
      {"lbl_name", "Name", "Name"},
      {"lbl_section", "Section", "Section"},
      {"lbl_levelno", "User Level", "User Level"},
      {"lbl_level_legend", "(0-99, 99 for Super user, 90 for Section Head)",
       "(0-99, 99 for Super user, 90 for Section Head)"},
      {"lbl_password", "Password", "Password"},
      {"lbl_equaluserid", "Equivalent to User", "Equivalent to User"},
      {"lbl_usertypeno", "User Type", "User Type"},
      {"lbl_lastlogintime", "Last Login Time", "Last Login Time"},
      {"lbl_lastloginstatus", "Last Login Status", "Last Login Status"},
      {"lbl_faillogincount", "Login Fail Counter", "Login Fail Counter"},
      {"lbl_successlogincount", "Login Success Counter", "Login Success Counter"},
      {"lbl_floor", "楼层", "Floor"},
      {"chk_showwhwarning", "登录后提示低于最低库存的物品", "Warn of items below minimum stock after login"},
      {"chk_status", "Inactive", "Inactive"},
      {"grp_preference", " Preference Options ", " Preference Options "},
      {"chk_loadall", "Load all records", "Load all records"},
      {"chk_autodisplay", "Auto display", "Auto display"},
      {"lbl_autodisplay", "(show fields description)", "(show fields description)"},
      {"chk_autocalculate", "Auto calculation", "Auto calculation"},
      {"lbl_autocalculate", "(sum up details to header)", "(sum up details to header)"},
      {"lookup_caption", "User Search", "User Search"},
      {"password_hint", "Blank: the password stays as it is", "空白: 密码不变"},
      {"password_denied", "The user was saved, but the password was not changed: you may not maintain users.",
       "用户已保存, 但密码没有修改: 您没有维护用户的权限."},
  };
  return texts;
}

QStringList TUsrDtlRules::UserTypes() {
  QStringList types;
  // User types are the ten strings "0" to "9".
  for (int n = 0; n <= 9; ++n) types << QString::number(n);
  return types;
}

TUsrDtlRules::TUsrDtlRules(KvContext context) : TDtlMasRules(context) {
  // The level is bounded to 0 to 99 and USERID is required, both before the table rules run.
  SetNumberRange(QStringLiteral("LEVELNO"), 0, 99);
  RequiredFields << QStringLiteral("USERID");
  auto usr = NewTable(QStringLiteral("ML_USR"), {QStringLiteral("USERID")});
  // Install's default Kind::Framework applies, so only SUPERVISOR is kept from deletion here.
  TUserRules::Install(*usr, context);
  SetDatasets(std::move(usr));
}

QStringList TUsrDtlRules::MasterReadOnlyFields() const {
  QStringList fields{QStringLiteral("LASTLOGINTIME"), QStringLiteral("LASTLOGINSTATUS")};
  // Login time and status are always read-only; USERID is open only on insert and copy.
  if (DtlStatus != Tdostatus::doInsert && DtlStatus != Tdostatus::doCopy) fields << QStringLiteral("USERID");
  return fields;
}

void TUsrDtlRules::CopyMasterFieldProcess() {
  TdbOClientDataset* m = Master();
  // A copy starts with no login history: null time and status, and both counters at 0.
  m->SetFieldValue(QStringLiteral("LASTLOGINTIME"), QVariant());
  m->SetFieldValue(QStringLiteral("LASTLOGINSTATUS"), QVariant());
  m->SetFieldValue(QStringLiteral("FAILLOGINCOUNT"), 0);
  m->SetFieldValue(QStringLiteral("SUCCESSLOGINCOUNT"), 0);
}

void TUsrDtlRules::UpdateAllCacheDataset() {
  // The base class writes the row first; the password follows only after that call has returned.
  TDtlMasRules::UpdateAllCacheDataset();
  // A blank or all-space password leaves the stored password as it is.
  if (NewPassword.trimmed().isEmpty()) return;
  // The row is written: whatever happens to the password, the save stands.
  QString outcome;
  // An Abort from the request ends the method quietly and keeps NewPassword.
  try {
    outcome = RequestSetPassword(Context().connection, Master()->AsString(QStringLiteral("USERID")), NewPassword);
  } catch (const zsub::Abort&) {
    return;  // reported by the request
  }
  // Only the reply "OK" clears NewPassword, so a later save does not send it again; any other
  // reply keeps it and shows password_denied.
  if (outcome == QLatin1String("OK"))
    NewPassword.clear();
  else
    Context().Ui().ShowMsg(Texts().Get("password_denied", Language()), 1, Language());
}
