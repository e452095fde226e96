/*
 * Reads, references and saves one document remark of ML_REMARK2, and decides what the editor's
 * Enter key does under a line limit. Load fills a Remark from ML_REMARK2, or gives a fresh key
 * when there is no ID. ReadReference fills one from ML_REMARK, and ApplyReference merges it into
 * the remark being edited. Save takes one of two paths: a delete-plus-insert request through
 * F_STRBLOB when the text is short and that function exists, or else a cached data set. It records
 * which path it took in oneStatement_, read back through SavedInOneStatement. OnEnter only does
 * arithmetic on the editor's text.
 */
#include "admin/zremark_rules.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/client/kvcall.h"
#include "data/client/zrequest.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

const KvTextTable& TRemarkRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Remark Content Editing", "Remark Content Editing"},
      {"lbl_remarkid", "Doc Remark ID", "Doc Remark ID"},
      {"btn_reference", "Reference Remark ID", "Reference Remark ID"},
      {"btn_reference.hint", "Click to reference other remarks", "Click to reference other remarks"},
      {"lookup_caption", "Remark Reference Search", "Remark Reference Search"},
      {"lbl_linelimit", "行数限制", "Line Limit"},
      {"lbl_width", "宽度", "Width"},
      {"btn_save", "保存", "Save"},
      {"btn_save.hint", "Ctrl-Enter: 保存并退出( Accept )", "Ctrl-Enter: Save and close ( Accept )"},
      {"btn_reject", "退出", "Reject"},
      {"btn_reject.hint", "Esc: 退出( Reject )", "Esc: Close ( Reject )"},
      {"edit_mode", "Edit Mode", "Edit Mode"},
      {"view_mode", "View Mode only", "View Mode only"},
  };
  return texts;
}

QString TRemarkRules::Text(const char* key) const { return Texts().Get(key, SessionLanguage()); }

TRemarkRules::TRemarkRules(KvContext context) : ctx_(context) {}

TRemarkRules::Remark TRemarkRules::Load(const QString& remarkId, int width) const {
  Remark r;
  // A width of 0 or below means the widest; any other width is capped at MaxWidth, so 800 gives
  // 600 and 300 stays 300.
  r.width = width > 0 ? qMin(width, MaxWidth) : MaxWidth;
  r.id = remarkId.trimmed();
  if (r.id.isEmpty()) {
    // A blank ID gets a new key and an empty text without any query being run.
    r.id = zsub::GetNewKey(QStringLiteral("genno"));
    return r;
  }
  const KvContext::Query q = ctx_.Select(
      QStringLiteral("select LineLimit,RemarkFontName,RemarkFontSize,ContentWidth,RemarkContent from ML_remark2 "
                     "where RemarkID=") +
      kvsql::Quote(r.id));
  // A missing row keeps the trimmed ID and the width set above, with empty text and zero font size
  // and line limit.
  if (!q->HasRows()) return r;
  r.text = q->AsString(QStringLiteral("RemarkContent"));
  r.fontName = q->AsString(QStringLiteral("RemarkFontName")).trimmed();
  r.fontSize = q->AsInteger(QStringLiteral("RemarkFontSize"));
  r.lineLimit = q->AsInteger(QStringLiteral("LineLimit"));
  return r;
}

bool TRemarkRules::ReadReference(const QString& referenceId, Remark* reference) const {
  const QString id = referenceId.trimmed();
  if (id.isEmpty()) return false;
  const KvContext::Query q = ctx_.Select(
      QStringLiteral("select RemarkID,LineLimit,RemarkFontName,RemarkFontSize,ContentWidth,RemarkContent "
                     "from ML_remark where RemarkID=") +
      kvsql::Quote(id));
  if (!q->HasRows()) return false;
  reference->id = q->AsString(QStringLiteral("RemarkID")).trimmed();
  reference->text = q->AsString(QStringLiteral("RemarkContent"));
  reference->fontName = q->AsString(QStringLiteral("RemarkFontName")).trimmed();
  reference->fontSize = q->AsInteger(QStringLiteral("RemarkFontSize"));
  reference->lineLimit = q->AsInteger(QStringLiteral("LineLimit"));
  // The width is taken as stored, without bounds; ApplyReference bounds it when the reference is
  // used.
  reference->width = q->AsInteger(QStringLiteral("ContentWidth"));
  return true;
}

void TRemarkRules::ApplyReference(Remark& remark, const Remark& reference) {
  remark.fontName = reference.fontName;
  remark.fontSize = reference.fontSize;
  // A stored width out of range is clamped: -5 gives 0 and 900 gives 600.
  remark.width = qBound(0, reference.width, MaxWidth);
  // The reference text goes below the text already there, on a new line, or replaces an empty
  // text: "A" plus "B" gives "A\nB".
  remark.text = remark.text.isEmpty() ? reference.text : remark.text + QLatin1Char('\n') + reference.text;
}

bool TRemarkRules::hasStrBlob() const {
  // Looks the function up in the Firebird catalogue RDB$FUNCTIONS; the one-statement insert is
  // built only when the function is declared there.
  return ctx_.Exists(QStringLiteral("select 1 from RDB$FUNCTIONS where RDB$FUNCTION_NAME='F_STRBLOB'"));
}

QString TRemarkRules::Save(const Remark& r) {
  // Reset first, so every return below reports false unless the one-statement insert ran.
  oneStatement_ = false;
  const QString id = r.id.trimmed();
  // A blank ID writes nothing and returns empty.
  if (id.isEmpty()) return QString();
  const QString user = ctx_.Session().UserCode();
  const QString remove = QStringLiteral("delete from ml_remark2 where RemarkID=") + kvsql::Quote(id);
  // Old row out and new row in travel in one request, so a refused insert
  // leaves the document's remark as it was.
  if (r.text.trimmed().isEmpty()) {
    // A text of only spaces counts as empty: the row is deleted and the return is empty.
    RequestExecStatements(ctx_.connection, {remove});
    return QString();
  }
  // A 100-character text goes inline when F_STRBLOB exists; 250 characters or more, or no such
  // function, take the data-set path.
  if (r.text.length() < OneStatementLimit && hasStrBlob()) {
    const QString insert =
        QStringLiteral("insert into ml_remark2 (  REMARKID,DESCRIPTION,CONTENTWIDTH,REMARKCONTENT,LINELIMIT,"
                       "REMARKFONTNAME,REMARKFONTSIZE,FIRSTSTAFF,LASTSTAFF) values (") +
        kvsql::Quote(id) + QStringLiteral(",'',") + QString::number(r.width) + QStringLiteral(",f_strblob(") +
        kvsql::Quote(r.text) + QStringLiteral("),") + QString::number(r.lineLimit) + QLatin1Char(',') +
        kvsql::Quote(r.fontName) + QLatin1Char(',') + QString::number(r.fontSize) + QLatin1Char(',') +
        kvsql::Quote(user) + QLatin1Char(',') + kvsql::Quote(user) + QLatin1Char(')');
    RequestExecStatements(ctx_.connection, {remove, insert});
    oneStatement_ = true;
    return id;
  }
  // Longer texts go as a bound value: the cached data set sends its delete
  // and its insert in one ExecCacheSQL.
  TdbOClientDataset ds;
  ds.setObjectName(QStringLiteral("cds_remark2"));
  ds.ServerTableName = QStringLiteral("ML_REMARK2");
  ds.KeyFieldNames = {QStringLiteral("REMARKID")};
  ds.FunctionCode = QStringLiteral("SQL");
  ds.Filter = QStringLiteral("RemarkID=") + kvsql::Quote(id);
  // Cached updates hold the delete and the append until ApplyUpdates, so both reach the server
  // together.
  ds.CachedUpdates = true;
  ds.ClientConnection = ctx_.connection;
  ds.OnDataDone = HandleRequestError;
  // A failed open, like a failed apply below, raises zsub::Abort instead of returning an ID.
  if (!ds.Open()) throw zsub::Abort();
  // The filter limits the set to this ID, so only a row of this ID is marked deleted before the
  // new one is appended.
  if (ds.HasRows()) ds.Delete();
  ds.Append();
  ds.SetFieldValue(QStringLiteral("REMARKID"), id);
  ds.SetFieldValue(QStringLiteral("DESCRIPTION"), QString());
  ds.SetFieldValue(QStringLiteral("CONTENTWIDTH"), r.width);
  ds.SetFieldValue(QStringLiteral("REMARKCONTENT"), r.text);
  ds.SetFieldValue(QStringLiteral("LINELIMIT"), r.lineLimit);
  ds.SetFieldValue(QStringLiteral("REMARKFONTNAME"), r.fontName);
  ds.SetFieldValue(QStringLiteral("REMARKFONTSIZE"), r.fontSize);
  ds.SetFieldValue(QStringLiteral("FIRSTSTAFF"), user);
  ds.SetFieldValue(QStringLiteral("LASTSTAFF"), user);
  // The audit stamp goes on the appended row before Post.
  zsub::StampAudit(&ds);
  ds.Post();
  if (!ds.ApplyUpdates()) throw zsub::Abort();
  return id;
}

TRemarkRules::EnterResult TRemarkRules::OnEnter(const QString& text, int caret, int lineLimit) {
  EnterResult result;
  result.caret = caret;
  // Lines are counted as line breaks plus one, so "a\nb" has 2.
  const int lines = int(text.count(QLatin1Char('\n'))) + 1;
  // With no limit (0 or below), or with room for another line, Enter inserts a break and the caret
  // stays.
  if (lineLimit <= 0 || lines < lineLimit) return result;
  result.insertLine = false;
  const int line = int(text.left(caret).count(QLatin1Char('\n')));
  if (line + 1 < lines && line + 1 < lineLimit) result.caret = int(text.indexOf(QLatin1Char('\n'), caret)) + 1;
  return result;
}
