#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// "Program Parameters setup": the ML_PARAMETER rows (list parameters) of one
// program, and the field chooser of its "..." buttons.
class TPgmParmSetupRules {
 public:
  explicit TPgmParmSetupRules(KvContext context) : ctx_(context) {}

  static const KvTextTable& Texts();

  enum class Write { Always, NotBlank };
  enum class Value { Upper, AsTyped, Flag };
  struct Key {
    const char* key;
    Write write;
    Value value;
  };
  // Every key the window writes, in the order it writes them.
  static const QVector<Key>& Keys();

  // Key → value as the controls hold them ("Y"/"N" for check boxes).
  using Values = QMap<QString, QString>;

  // The program's English description; empty when there is no such program.
  QString Description(const QString& programId) const;
  // Names of the database's tables, upper-cased (GETDBTABLES).
  QStringList Tables() const;
  // The program's rows; empty when it has none.
  Values Load(const QString& programId) const;
  // What a program without rows starts with.
  static Values Proposals(const QString& programId, const QString& description);
  static QString ProposedChildForm(const QString& programId);

  // Checks and writes the rows: every row of the program is replaced, in one
  // request (all or nothing). Throws UserError for a blank form caption or
  // master table.
  void Save(const QString& programId, const Values& values) const;
  // The statements Save sends, after its checks.
  static QStringList SaveStatements(const QString& programId, const Values& values, const QString& language);

  // Upper-cases a to z only; other text (Chinese) passes unchanged.
  static QString UpperAscii(const QString& text);
  // The "D" button: the audit captions appended unless already there.
  static QString AddAuditCaptions(const QString& gridFields);
  // A select list's first column for "Order by" / "Link Field": the part
  // before its first comma, empty when there is no comma.
  static QString FirstColumn(const QString& fieldList);
  // The column list while the user types a select list: it follows the
  // select list as long as it is blank or still holds `lastCopy`, the text
  // last copied into it.
  static QString FollowColumnList(const QString& lastCopy, const QString& newSelect, const QString& columnList);

  // Field chooser. The table's columns as "name;type;size" (the server's
  // column description of the table). Throws UserError for a blank table.
  QStringList FieldLines(const QString& table) const;
  // Whether a line's column is named in the box that opened the chooser
  // (a select list "A,B" or a column list "A:80,B:120").
  static bool IsChosen(const QString& line, const QString& boxText);
  // The ticked lines' column names, joined by ",", in list order.
  static QString ChosenFields(const QStringList& lines, const QVector<bool>& ticked);

 private:
  KvContext ctx_;
};
