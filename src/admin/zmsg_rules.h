#pragma once
#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

class TdbOClientDataset;

// Rules of the user-message table ML_USERMSG, on every dataset that saves
// messages.
class TUserMsgRules {
 public:
  static const KvTextTable& Texts();
  static constexpr int kTextLimit = 60;  // MSG and USERACTION

  // A new message: a new key, unread, written now by the current user.
  static void OnNewRecord(TdbOClientDataset& msg, const KvContext& context);
  // Values of the row as it was when an edit began; a saved message may
  // change only in the receiver's columns, and only by the receiver.
  struct Original {
    QString sendTo, msg, status, userAction;
  };
  static Original OriginalOf(const TdbOClientDataset& msg);
  // The checks of a save, then the audit stamp. Nothing is written when a
  // check fails.
  static void BeforePost(TdbOClientDataset& msg, const KvContext& context, const Original& original);
  // Hands the rules to the dataset's handlers.
  static void Install(TdbOClientDataset& msg, KvContext context);
};
