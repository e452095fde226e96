#pragma once
#include <QString>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// "Remark Content Editing": one document remark (ML_REMARK2) as its editor
// shows it, read, referenced and saved.
class TRemarkRules {
 public:
  explicit TRemarkRules(KvContext context);

  static const KvTextTable& Texts();
  QString Text(const char* key) const;

  static constexpr int MaxWidth = 600;
  // Texts shorter than this go in one insert through F_STRBLOB.
  static constexpr int OneStatementLimit = 250;

  struct Remark {
    QString id;
    QString text;
    QString fontName;  // empty: the editor's default font
    int fontSize = 0;
    int lineLimit = 0;  // 0: no limit
    int width = MaxWidth;
  };

  // The remark of `remarkId` at the width given (0: the widest); without an
  // ID a new key becomes its ID. An ID without a row gives an empty text.
  Remark Load(const QString& remarkId, int width) const;

  // The reference remark (ML_REMARK) of the ID; false when there is none.
  bool ReadReference(const QString& referenceId, Remark* reference) const;
  // Takes over a reference remark: its look and width, its text below the
  // text already there.
  static void ApplyReference(Remark& remark, const Remark& reference);

  // Replaces the stored remark in one transaction (the old row stays when
  // the write fails). Returns the remark's ID, empty when the text is
  // empty (the row is then gone).
  QString Save(const Remark& remark);
  // Whether the last Save wrote its row in the one insert statement.
  bool SavedInOneStatement() const { return oneStatement_; }

  // Enter in the text under a line limit: whether a line break goes in,
  // else where the caret moves to (the start of the next line when there is
  // one within the limit, else where it is).
  struct EnterResult {
    bool insertLine = true;
    int caret = 0;
  };
  static EnterResult OnEnter(const QString& text, int caret, int lineLimit);

 private:
  bool hasStrBlob() const;

  KvContext ctx_;
  bool oneStatement_ = false;
};
