/*
 * Turns a program ID into a modal window. LaunchProgram asks PlanLaunch for the kind of launch and
 * hands it to one of four openers. Each opener first calls its replaceable hook, held in a
 * function-local static, and only without a hook builds the real window through
 * zsub::ShowModalForm. Status texts bracket every launch; the closing one is written by a guard
 * object whose destructor sees whether an exception is leaving.
 */
#include "shell/zlauncher.h"

#include <QDialog>

#include <exception>
#include <memory>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "data/zdm_master.h"
#include "forms/frm_zlst.h"
#include "forms/frm_zlst_n.h"
#include "forms/kvtexts.h"
#include "forms/zlstcomp.h"
#include "forms/zregistry.h"
#include "reports/frm_rptsel.h"
#include "shell/zmainmenu_rules.h"
#include "shell/kvsession.h"

namespace {
// Both language columns of each key hold the same English text.
const KvTextTable kTexts = {
    {"executing", "Program %1 is executing...", "Program %1 is executing..."},
    {"completed", "Program %1 is completed.", "Program %1 is completed."},
    {"notrun", "Program %1 was not run.", "Program %1 was not run."},
};

QString Text(const char* key, const QString& programId) {
  // %1 takes the program ID, so "executing" with P001 gives "Program P001 is executing...".
  return kTexts.Get(key, IsEnglish() ? QStringLiteral("E") : QStringLiteral("C")).arg(programId);
}

// Puts `hook` in `slot` and gives back what was there.
template <class H>
H Swap(H& slot, H hook) {
  // Moving the old hook out before storing the new one lets the caller keep it, so a scoped
  // replacement can put it back.
  H previous = std::move(slot);
  slot = std::move(hook);
  return previous;
}

OpenWindowHook& Hook() {
  static OpenWindowHook hook;
  return hook;
}

OpenListHook& ListHook() {
  static OpenListHook hook;
  return hook;
}

OpenWindowHook& ReportCenterHook() {
  static OpenWindowHook hook;
  return hook;
}

OpenWindowHook& SecondListHook() {
  static OpenWindowHook hook;
  return hook;
}

// "... is completed." when the window has run; a launch refused before any
// window opened must not read as a success.
class CompletedText {
 public:
  // Records how many exceptions are already in flight, so a launch started inside a handler
  // compares against its own starting count.
  CompletedText(const TLaunchContext& c, const QString& p)
      : c_(c), p_(p), exceptions_(std::uncaught_exceptions()) {}
  ~CompletedText() {
    if (!c_.status) return;
    // More exceptions now than at construction means the scope is being left by a throw. For
    // example, PlanLaunch throwing gives 1 > 0 and the text "notrun".
    const bool failed = std::uncaught_exceptions() > exceptions_;
    c_.status(Text(failed ? "notrun" : "completed", p_));
  }

 private:
  // Both members are references, so the guard must not outlive the context and ID it was given;
  // LaunchProgram keeps all three on its own stack.
  const TLaunchContext& c_;
  const QString& p_;
  int exceptions_;
};
}  // namespace

OpenWindowHook SetOpenWindowHook(OpenWindowHook hook) { return Swap(Hook(), std::move(hook)); }

int OpenListWindow(Tfrm_zlstcomp* listcomp) {
  // A set hook replaces the whole window, so no Tfrm_zlst is built.
  if (ListHook()) return ListHook()(listcomp);
  return zsub::ShowModalForm([&] { return static_cast<QDialog*>(new Tfrm_zlst(listcomp)); });
}

OpenListHook SetOpenListHook(OpenListHook hook) { return Swap(ListHook(), std::move(hook)); }

int OpenSecondListWindow(const QString& programId) {
  if (SecondListHook()) return SecondListHook()(programId);
  return zsub::ShowModalForm([&]() -> QDialog* {
    // A failed set-up frees the window before the error reaches the caller.
    std::unique_ptr<Tfrm_zlst_n> w(new Tfrm_zlst_n());
    w->PgmID = programId;
    w->SetupList();
    w->RefreshButtons();
    // Ownership passes to ShowModalForm only after both set-up steps have succeeded.
    return w.release();
  });
}

OpenWindowHook SetOpenSecondListHook(OpenWindowHook hook) { return Swap(SecondListHook(), std::move(hook)); }

int OpenReportCenter(const QString& programId) {
  if (ReportCenterHook()) return ReportCenterHook()(programId);
  return zsub::ShowModalForm([&]() -> QDialog* {
    std::unique_ptr<Tfrm_rptsel> w(new Tfrm_rptsel());
    w->SelectReport(programId);
    return w.release();
  });
}

OpenWindowHook SetOpenReportCenterHook(OpenWindowHook hook) { return Swap(ReportCenterHook(), std::move(hook)); }

int OpenProgramWindow(const QString& programId) {
  if (Hook()) return Hook()(programId);
  return zsub::ShowModalForm([&] { return kvforms::CreateProgramWindow(programId); });
}

void LaunchProgram(const QString& programId, const TLaunchContext& context) {
  if (context.status) context.status(Text("executing", programId));
  // Built after the "executing" text, so its destructor writes the closing text on every exit:
  // each case's return, or a throw from PlanLaunch or an opener.
  CompletedText completed(context, programId);
  const TLaunchPlan plan = PlanLaunch(programId);
  switch (plan.kind) {
    case TLaunchKind::SecondList:
      OpenSecondListWindow(programId);
      return;
    case TLaunchKind::Report:
      OpenReportCenter(programId);
      return;
    case TLaunchKind::List: {
      // The component is reused for every list; without one the launch has its own.
      Tfrm_zlstcomp own;
      Tfrm_zlstcomp* l = context.listcomp ? context.listcomp : &own;
      // Clears whatever a previous list left in a reused component, before the new program ID and
      // the framework data module's list datasets are set.
      l->ResetProperties();
      l->Pgm->LstFormPgmID = programId;
      l->MasterData->DataSet = Tzdm_master::Instance()->cds_MasterList;
      l->DetailData->DataSet = Tzdm_master::Instance()->cds_DetailList;
      OpenListWindow(l);
      return;
    }
    case TLaunchKind::Window:
      OpenProgramWindow(programId);
      return;
  }
}
