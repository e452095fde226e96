#pragma once
#include <QString>

#include "shell/kvcontext.h"

// Program "ZLOGIN2": the session user's login status after each login.
class TLogin2Rules {
 public:
  explicit TLogin2Rules(KvContext context) : ctx_(context) {}

  struct Status {
    bool found = false;
    QString userId;
    QString lastLogin;  // in the session's date format, with the time of a good login
    QString lastStatus;
    QString failCount;
    QString successCount;
  };
  Status Load() const;
  // Records this login as the last one.
  void RecordLogin() const;
  // Clears the failure counter.
  void ResetFailCount() const;

 private:
  KvContext ctx_;
};
