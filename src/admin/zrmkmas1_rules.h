#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// The Remark Reference List: its range check, its query and the rows it
// prints (one per reference remark).
class TZrmkmas1Rules {
 public:
  explicit TZrmkmas1Rules(KvContext context) : ctx_(context) {}
  static const KvTextTable& Texts();

  // UserError "Input Range Error!" when both ends are given and from > to.
  static void CheckRange(const QString& from, const QString& to, const QString& language);
  static QString QuerySql(const QString& from, const QString& to);

  // TREMARKID, TDESCRIPTION, TCONTENT, TWIDTH (pixels), TWIDTHMM (the box's
  // width in millimetres), TFONTNAME, TFONTSIZE, TLINELIMIT.
  static QStringList Columns();
  QVector<QVariantList> Load(const QString& from, const QString& to) const;

 private:
  KvContext ctx_;
};
