/*
 * Holds the single current KvUi that all prompts go to; it starts as a console UI that prints to
 * stderr and gives fixed answers. Install swaps in another UI and returns the one it replaced.
 * RecordingUi installs itself when constructed and puts back the previous UI when destroyed, so
 * nested instances must end in reverse order. While installed it logs messages and questions and
 * answers through its hooks, or otherwise through the previous UI. zsub::ShowMsg forwards to
 * whichever UI is current.
 */
#include "CommonPgm/kvui.h"

#include <cstdio>
#include <vector>

namespace {
kvui::ConsoleUi g_console;
KvUi* g_ui = &g_console;
}  // namespace

KvUi& kvui::Current() { return *g_ui; }

KvUi* kvui::Install(KvUi* ui) {
  KvUi* previous = g_ui;
  // Passing null brings back the console UI, so g_ui is never null.
  g_ui = ui ? ui : &g_console;
  return previous;
}

int kvui::ConsoleUi::ShowMsg(const QString& text, int kind, const QString&) {
  // Kinds outside 0..4 print nothing and return 0. Kind 2 is answered No and every other kind Yes,
  // so no prompt blocks.
  if (kind < 0 || kind > 4) return 0;
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  return kind == 2 ? No : Yes;
}

bool kvui::ConsoleUi::Ask(const QString& question) {
  std::fprintf(stderr, "%s\n", question.toLocal8Bit().constData());
  // The console never asks for input: Ask declines, AskText gives no text and Choose returns -1.
  return false;
}

std::optional<QString> kvui::ConsoleUi::AskText(const QString&, const QString&) { return std::nullopt; }

int kvui::ConsoleUi::Choose(const QString& question, const QStringList&) {
  std::fprintf(stderr, "%s\n", question.toLocal8Bit().constData());
  return -1;
}

kvui::RecordingUi::RecordingUi() : previous_(Install(this)) {}
kvui::RecordingUi::~RecordingUi() { Install(previous_); }

int kvui::RecordingUi::ShowMsg(const QString& text, int kind, const QString& language) {
  if (kind < 0 || kind > 4) return 0;
  messages.push_back({text, kind});
  // A set hook answers; otherwise the call goes down to the UI that was installed before this one.
  return onMessage ? onMessage(text, kind) : previous_->ShowMsg(text, kind, language);
}

bool kvui::RecordingUi::Ask(const QString& question) {
  questions.push_back(question);
  return onAsk ? onAsk(question) : previous_->Ask(question);
}

std::optional<QString> kvui::RecordingUi::AskText(const QString& title, const QString& label) {
  // Only the title is recorded; the label goes only to the previous UI.
  questions.push_back(title);
  return onAskText ? onAskText() : previous_->AskText(title, label);
}

int kvui::RecordingUi::Choose(const QString& question, const QStringList& buttons) {
  questions.push_back(question);
  return onChoose ? onChoose(question, buttons) : previous_->Choose(question, buttons);
}

void kvui::RecordingUi::WaitBegin() { previous_->WaitBegin(); }
bool kvui::RecordingUi::WaitTick(int elapsedMs) {
  return onWaitTick ? onWaitTick(elapsedMs) : previous_->WaitTick(elapsedMs);
}
void kvui::RecordingUi::WaitEnd() { previous_->WaitEnd(); }

int zsub::ShowMsg(const QString& text, int kind, const QString& language) {
  return kvui::Current().ShowMsg(text, kind, language);
}
