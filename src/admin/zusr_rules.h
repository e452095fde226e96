#pragma once
#include "shell/kvcontext.h"

class TdbOClientDataset;

// Rules of the user table ML_USR, on every dataset that saves user rows.
class TUserRules {
 public:
  // The framework's user dataset keeps SUPERVISOR; the application's keeps
  // ADMIN as well.
  enum class Kind { Framework, Application };

  // Defaults of a new user: active, level 0, counters 0, preferences "N".
  static void OnNewRecord(TdbOClientDataset& user);
  // A named equivalent user must exist and be active; a new user ID must
  // not exist yet; the user ID of a saved row stays as it was; then the
  // audit stamp.
  static void BeforePost(TdbOClientDataset& user, const KvContext& context, const QString& editedKey);
  static void BeforeDelete(TdbOClientDataset& user, Kind kind);
  // Hands the rules to the dataset's handlers.
  static void Install(TdbOClientDataset& user, KvContext context, Kind kind = Kind::Framework);
};
