#pragma once
#include <QString>

#include <stdexcept>

namespace zsub {

// A rule was broken: the action stops and the text is shown to the user as it
// stands. The field names the control or column to focus, when there is one.
class UserError : public std::runtime_error {
 public:
  explicit UserError(const QString& text, const QString& field = QString())
      : std::runtime_error(text.toStdString()), text_(text), field_(field) {}
  const QString& text() const { return text_; }
  const QString& field() const { return field_; }

 private:
  QString text_;
  QString field_;
};

// Cancels the current action silently: handlers catch it and show nothing.
class Abort : public std::exception {
 public:
  const char* what() const noexcept override { return "operation cancelled"; }
};

}  // namespace zsub
