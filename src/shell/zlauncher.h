#pragma once
#include <QString>

#include <functional>

class Tfrm_zlstcomp;

// The launcher: turns a program ID into a window. Every entry point of the
// main menu (menu bar, tree, diagram, program box) goes through it.

struct TLaunchContext {
  // Progress texts ("Program P is executing...", "... is completed.").
  std::function<void(const QString&)> status;
  // The list configuration reused for every list program.
  Tfrm_zlstcomp* listcomp = nullptr;
};

// Looks the program up, checks the user's rights (PgmFunkey, PgmFunList)
// and opens its window modally. Throws zsub::UserError with the launcher's
// messages, or the registry's class-not-found error.
void LaunchProgram(const QString& programId, const TLaunchContext& context = {});

// Creates the window registered as "Tfrm_" + programId (any case) and shows
// it modally; returns its modal result.
int OpenProgramWindow(const QString& programId);

// Shows the list window built from the component modally (the component
// holds the program ID and the list datasets); returns its modal result.
// Set-up errors of the list throw zsub::UserError.
int OpenListWindow(Tfrm_zlstcomp* listcomp);
// Tests replace the opening of the list window with a function given the component.
using OpenListHook = std::function<int(Tfrm_zlstcomp* listcomp)>;
OpenListHook SetOpenListHook(OpenListHook hook);  // returns the previous one

// Shows the second list window of a program of report group "PGM2"
// modally: create, PgmID, SetupList, RefreshButtons. Returns its modal result.
int OpenSecondListWindow(const QString& programId);

// Shows the Report Management Center modally with the report window of a
// program whose ISREPORT is "Y" (the job page alone when it has none).
int OpenReportCenter(const QString& programId);

// Tests replace the opening of a registered window (after the lookup and
// the rights check) with a function given the program ID.
using OpenWindowHook = std::function<int(const QString& programId)>;
OpenWindowHook SetOpenWindowHook(OpenWindowHook hook);  // returns the previous one
// Tests replace the opening of the Report Management Center the same way.
OpenWindowHook SetOpenReportCenterHook(OpenWindowHook hook);  // returns the previous one
// Tests replace the opening of the second list window the same way.
OpenWindowHook SetOpenSecondListHook(OpenWindowHook hook);  // returns the previous one
class ScopedOpenWindowHook {
 public:
  explicit ScopedOpenWindowHook(OpenWindowHook hook) : previous_(SetOpenWindowHook(std::move(hook))) {}
  ~ScopedOpenWindowHook() { SetOpenWindowHook(std::move(previous_)); }
  ScopedOpenWindowHook(const ScopedOpenWindowHook&) = delete;
  ScopedOpenWindowHook& operator=(const ScopedOpenWindowHook&) = delete;

 private:
  OpenWindowHook previous_;
};
