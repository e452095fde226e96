#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>
#include <optional>

// The one way the layers below the windows talk to the user: messages,
// questions and the feedback while a request runs. The program installs an
// implementation with message boxes (zsub_ui); tests install one that records
// and answers; without one, texts go to stderr and every question is a No,
// so nothing is agreed to on nobody's behalf.
class KvUi {
 public:
  // Answers of ShowMsg, with the values of the message box buttons.
  static constexpr int Yes = 0x00004000;
  static constexpr int No = 0x00010000;

  virtual ~KvUi() = default;

  // Message kinds: 0 information, 1 error, 2 confirmation (Yes/No),
  // 3 warning, 4 plain. Returns Yes or No; 0 for a kind that shows nothing.
  virtual int ShowMsg(const QString& text, int kind, const QString& language) = 0;
  // A Yes/No question; true for Yes.
  virtual bool Ask(const QString& question) = 0;
  // A line of text; nullopt when cancelled.
  virtual std::optional<QString> AskText(const QString& title, const QString& label) = 0;
  // A question answered with one of `buttons` (captions, in order): the
  // index of the one pressed, -1 when the question was closed unanswered.
  virtual int Choose(const QString& question, const QStringList& buttons) {
    (void)question;
    (void)buttons;
    return -1;
  }

  // A request is waiting for its answer. Between WaitBegin and WaitEnd the
  // user can start nothing; WaitTick is called every few milliseconds with
  // the time waited and returns false when the user asked to cancel.
  // Waits do not nest: one request at a time per program thread.
  virtual void WaitBegin() {}
  virtual bool WaitTick(int elapsedMs) {
    (void)elapsedMs;
    return true;
  }
  virtual void WaitEnd() {}
};

namespace kvui {
// The implementation in use (never null).
KvUi& Current();
// Installs one (null: the console fallback); returns the previous one.
KvUi* Install(KvUi* ui);

// The fallback: stderr, every question a No.
class ConsoleUi : public KvUi {
 public:
  int ShowMsg(const QString& text, int kind, const QString& language) override;
  bool Ask(const QString& question) override;
  std::optional<QString> AskText(const QString& title, const QString& label) override;
  int Choose(const QString& question, const QStringList& buttons) override;
};

// For tests: records every message and question and answers through the
// functions set; what it has no function for goes on to the implementation
// it replaced (recorders nest). Installed while it lives.
class RecordingUi : public KvUi {
 public:
  RecordingUi();
  ~RecordingUi() override;
  RecordingUi(const RecordingUi&) = delete;
  RecordingUi& operator=(const RecordingUi&) = delete;

  struct Message {
    QString text;
    int kind;
  };
  std::vector<Message> messages;
  std::vector<QString> questions;

  std::function<int(const QString& text, int kind)> onMessage;
  std::function<bool(const QString& question)> onAsk;
  std::function<std::optional<QString>()> onAskText;
  std::function<int(const QString& question, const QStringList& buttons)> onChoose;
  std::function<bool(int elapsedMs)> onWaitTick;

  int ShowMsg(const QString& text, int kind, const QString& language) override;
  bool Ask(const QString& question) override;
  std::optional<QString> AskText(const QString& title, const QString& label) override;
  int Choose(const QString& question, const QStringList& buttons) override;
  void WaitBegin() override;
  bool WaitTick(int elapsedMs) override;
  void WaitEnd() override;

  KvUi* Previous() const { return previous_; }

 private:
  KvUi* previous_;
};
}  // namespace kvui

namespace zsub {
// A recorder that answers every message through `hook`.
class ScopedShowMsgHook : public kvui::RecordingUi {
 public:
  explicit ScopedShowMsgHook(std::function<int(const QString& text, int kind)> hook) { onMessage = std::move(hook); }
};

// Shows a message of the kind through the installed UI (see KvUi::ShowMsg).
// `language` is the session language: "E" English, anything else Chinese.
int ShowMsg(const QString& text, int kind, const QString& language = QStringLiteral("C"));
}  // namespace zsub
