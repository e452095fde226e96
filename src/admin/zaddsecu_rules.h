#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// "Add User Security": grants one user the twelve functions of one program
// (one ML_SECU row per user and program).
class TAddSecuRules {
 public:
  explicit TAddSecuRules(KvContext context) : ctx_(context) {}

  static const KvTextTable& Texts();

  // Active users other than SUPERVISOR, by user ID.
  QStringList Users() const;

  struct Program {
    QString id;
    QString descriptionC;  // Chinese
    QString description;   // English
  };
  // Programs with a menu entry that is shown, by program ID.
  QList<Program> Programs() const;

  // The twelve function captions of `program`; an empty one marks a slot
  // that is not in use (its box is hidden).
  QStringList Captions(const QString& program) const;

  struct Grant {
    bool exists = false;
    QVector<bool> granted = QVector<bool>(12, false);
    QString lastUpdate;  // shown as the session's report date format
    QString lastStaff;
  };
  // The user's grant for the program. Without a row: nothing granted, today
  // and the current user.
  Grant LoadGrant(const QString& user, const QString& program, const QDate& today) const;

  // "Select All": the slots whose caption is in use.
  static QVector<bool> SelectAll(const QStringList& captions);

  // Inserts or updates the user's row with the twelve boxes (hidden ones as
  // they stand), stamped with today and the current user. Returns the status
  // line in `language`.
  QString Save(const QString& user, const QString& program, const QVector<bool>& granted, const QDate& today,
               const QString& language) const;

  // Status line once a program is chosen.
  static QString SelectedText(const QString& program, const QString& language);

 private:
  KvContext ctx_;
};
