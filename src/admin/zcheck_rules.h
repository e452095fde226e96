#pragma once
#include <QDate>
#include <QString>

#include <functional>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

class TdbOClientDataset;

// "System Checking": one run writes check.txt in the session's report temp
// folder and reports how many errors the check routine found. The base
// routine checks nothing; TCheckRules runs the database's monthly check.
class TZCheckRules {
 public:
  explicit TZCheckRules(KvContext context);
  virtual ~TZCheckRules();
  TZCheckRules(const TZCheckRules&) = delete;
  TZCheckRules& operator=(const TZCheckRules&) = delete;

  static const KvTextTable& Texts();

  // What the run needs from its window.
  struct Hooks {
    std::function<bool(const QString& question)> askYesCancel;  // default: a confirmation through KvUi
    std::function<void(const QString& text)> status;           // status panel 0
    std::function<void(bool on)> busy;                          // busy cursor
    std::function<bool(const QString& path)> openFile;          // the desktop's program for the file
  };

  // The run after the window's own confirmation: the question, the file,
  // the routine, the result. False when the user cancelled at the question.
  // An error of the routine still closes the file with its result line
  // before it goes on.
  bool Run(const QString& language, const Hooks& hooks);

  QString CheckFilePath() const;
  int ErrorCounter() const { return counter_; }

 protected:
  // Returns the number of errors found.
  virtual int CheckRoutine() { return 0; }
  const KvContext& Context() const { return ctx_; }

 private:
  KvContext ctx_;
  int counter_ = 0;
};

// The monthly data check of SP_CHECKLIST.
class TCheckRules : public TZCheckRules {
 public:
  explicit TCheckRules(KvContext context);
  ~TCheckRules() override;

  int Year = 0, Month = 0;
  bool UpdateError = false;

  // First and last day of a month (December ends on the 31st of that year).
  static QDate FirstDay(int year, int month) { return QDate(year, month, 1); }
  static QDate LastDay(int year, int month);
  QString ProcedureSql() const;
  // The session's findings after a run (null before the first).
  TdbOClientDataset* Result() const { return result_.get(); }

 protected:
  int CheckRoutine() override;

 private:
  KvContext::Query result_;
};
