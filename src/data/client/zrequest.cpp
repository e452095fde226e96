/*
 * Turns failed server answers into messages for the user, using three hooks set from outside: a
 * folder for the error file, a language getter and a stack of column namers. HandleRequestError is
 * the common exit. It picks a database rule text for the user, else a rewritten constraint or
 * value error, else a generic line. It then writes the message to the error folder and throws
 * zsub::Abort. The dataset helpers point datasets at a connection, copy their settings and route
 * their failures into that same handler.
 */
#include "data/client/zrequest.h"

#include <QHash>
#include <QRegularExpression>

#include <QDir>
#include <QFile>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"

namespace {
// This is a function-local static, built on first use. While it is empty, no error file is
// written.
std::function<QString()>& ErrorFolder() {
  static std::function<QString()> folder;
  return folder;
}
}  // namespace

void SetRequestErrorFolder(std::function<QString()> folder) { ErrorFolder() = std::move(folder); }

namespace {
// While it is empty, HandleRequestError uses the language "C".
std::function<QString()>& RequestLanguage() {
  static std::function<QString()> language;
  return language;
}
// Head of a stack of namers. Each namer links to the one that was innermost when it was built.
KvColumnNamer*& innermostNamer() {
  static KvColumnNamer* namer = nullptr;
  return namer;
}
}  // namespace

void SetRequestLanguage(std::function<QString()> language) { RequestLanguage() = std::move(language); }

// The constructor pushes this namer and the destructor pops it. Namers must therefore be destroyed
// in the reverse order of their construction, as scoped objects are, or the head will point at a
// dead namer.
KvColumnNamer::KvColumnNamer(Fn fn) : fn_(std::move(fn)), previous_(innermostNamer()) { innermostNamer() = this; }
KvColumnNamer::~KvColumnNamer() { innermostNamer() = previous_; }

// Asks namers from the innermost outward, and the first non-empty answer wins. If none answers,
// the column comes back unchanged. The truncation case passes an empty column, so it then gets an
// empty string.
QString KvColumnNamer::Name(const QString& column, int expectedLength) {
  for (KvColumnNamer* n = innermostNamer(); n; n = n->previous_) {
    if (!n->fn_) continue;
    const QString name = n->fn_(column, expectedLength);
    if (!name.isEmpty()) return name;
  }
  return column;
}

// "E" gives English and any other language gives the Chinese text. The checks run in a fixed order
// and the first match wins. An empty result tells the caller to fall back to its generic line.
QString DatabaseValueText(const QString& message, const QString& language) {
  const bool en = language == QLatin1String("E");
  auto tr = [en](const char* zh, const char* enText) { return en ? QString::fromUtf8(enText) : QString::fromUtf8(zh); };
  // Problematic key value is ("COL" = 'v', "COL2" = 'w')
  static const QRegularExpression keyValues(QStringLiteral("Problematic key value is \\((.*)\\)"));
  // A value is either a quoted string with doubled quotes inside, or a run up to a comma or
  // parenthesis. Example: ("CODE" = 'O''Hara', "NO" = 3) gives the names CODE and NO, passed
  // through the namer, and the values O'Hara and 3.
  static const QRegularExpression pair(QStringLiteral("\"([^\"]+)\" = ('(?:[^']|'')*'|[^,)]*)"));
  auto namesAndValues = [&](QString* names, QString* values) {
    const auto m = keyValues.match(message);
    if (!m.hasMatch()) return;
    QStringList n, v;
    for (auto it = pair.globalMatch(m.captured(1)); it.hasNext();) {
      const auto p = it.next();
      n << KvColumnNamer::Name(p.captured(1));
      QString value = p.captured(2).trimmed();
      // The size check keeps a lone quote from being cut to a negative length.
      if (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')) && value.size() >= 2)
        value = value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
      v << value.trimmed();
    }
    *names = n.join(en ? QStringLiteral(", ") : QStringLiteral("、"));
    *values = v.join(QStringLiteral(", "));
  };
  QString names, values;
  // The database refuses what the user's rights do not give:
  // "no permission for INSERT access to TABLE ML_CUR".
  static const QRegularExpression permission(QStringLiteral("no permission for (\\w+) access to (\\w+) \"?(\\w+)"));
  // Example: "no permission for INSERT access to TABLE ML_CUR" captures INSERT, TABLE and ML_CUR.
  // In English it becomes: No permission: you may not add to "ML_CUR"; ask the administrator.
  if (const auto m = permission.match(message); m.hasMatch()) {  // 335544352
    static const QHash<QString, QPair<const char*, const char*>> verbs{
        {QStringLiteral("SELECT"), {"读取", "read"}},        {QStringLiteral("INSERT"), {"新增", "add to"}},
        {QStringLiteral("UPDATE"), {"修改", "change"}},      {QStringLiteral("DELETE"), {"删除", "delete from"}},
        {QStringLiteral("EXECUTE"), {"执行", "run"}},        {QStringLiteral("USAGE"), {"使用", "use"}}};
    // An operation not listed falls back to the wording for "use".
    const auto verb = verbs.value(m.captured(1).toUpper(), {"使用", "use"});
    return tr("权限不足: 您没有%1 [%2] 的权限, 请联系系统管理员!", "No permission: you may not %1 \"%2\"; ask the administrator.")
        .arg(en ? QString::fromUtf8(verb.second) : QString::fromUtf8(verb.first), m.captured(3));
  }
  if (message.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY constraint"))) {  // 335544665, 335544349
    namesAndValues(&names, &values);
    // When no key values can be parsed, the message names no field.
    if (names.isEmpty()) return tr("该资料已经存在, 不能重复!", "This record already exists!");
    return tr("%1 [%2] 已经存在, 不能重复!", "%1 \"%2\" already exists!").arg(names, values);
  }
  if (message.contains(QLatin1String("violation of FOREIGN KEY constraint"))) {  // 335544466
    // This case is a delete of a record that others still reference, so it is checked before the
    // key values are parsed.
    if (message.contains(QLatin1String("references are present")))
      return tr("该资料已被其他资料使用, 不能删除!", "This record is used by other records and cannot be deleted!");
    namesAndValues(&names, &values);
    if (names.isEmpty()) return tr("引用的资料不存在!", "A referenced record does not exist!");
    return tr("%1 [%2] 不存在!", "%1 \"%2\" does not exist!").arg(names, values);
  }
  static const QRegularExpression truncation(QStringLiteral("string right truncation(?:.*expected length (\\d+))?"));
  if (const auto m = truncation.match(message); m.hasMatch()) {  // 335544321, 335544914
    // Without "expected length" the group is empty and toInt gives 0, which leads to the generic
    // text.
    const int length = m.captured(1).toInt();
    // No column name is known here, so only a namer that can tell the field from the length alone
    // can name it.
    const QString name = KvColumnNamer::Name(QString(), length);
    if (name.isEmpty() || length <= 0)
      return tr("输入的内容太长, 请缩短!", "A value typed is too long, shorten it!");
    return tr("%1 最多只能输入 %2 个字符!", "%1 cannot be longer than %2 characters!").arg(name).arg(length);
  }
  static const QRegularExpression notNull(QStringLiteral("validation error for column \"?([^\"\\s,]+)\"?\\.\"?([^\"\\s,]+)\"?, value \"\\*\\*\\* null"));
  // The second group is the column after the table: validation error for column "ML_CUR"."CODE",
  // value "*** null" names CODE.
  if (const auto m = notNull.match(message); m.hasMatch())  // 335544347
    return tr("%1 不能为空!", "%1 cannot be blank!").arg(KvColumnNamer::Name(m.captured(2)));
  if (message.contains(QLatin1String("numeric value is out of range")) ||
      message.contains(QLatin1String("numeric overflow")))  // 335544779, 335544321
    return tr("输入的数字超出范围!", "A number typed is out of range!");
  if (message.contains(QLatin1String("conversion error from string")))  // 335544334
    return tr("输入的内容不是有效的数字或日期!", "A value typed is not a valid number or date!");
  return QString();
}

// Returns without doing anything on a null connection or dataset, on a connection that is not set
// up, or on empty SQL. The one exception is GETDBTABLES in any case, which needs no SQL. The
// dataset is closed before its settings change and opened last.
void RunRequest(TdbOClientConnection* connection, const QString& functionCode, TdbOClientDataset* dataset,
                const QString& sql) {
  if (!connection || !dataset) return;
  if (!connection->isSetUp()) return;
  if (sql.isEmpty() && functionCode.compare(QLatin1String("GETDBTABLES"), Qt::CaseInsensitive) != 0) return;
  dataset->Close();
  dataset->ClientConnection = connection;
  dataset->Port = connection->Port;
  dataset->Server = connection->Server;
  dataset->FunctionCode = functionCode;
  dataset->SetSqlText(sql);
  dataset->Open();
}

// Example: "exception 1 - KV_STOCK - Not enough stock - At procedure 'KV_DRAW' line: 3" gives "Not
// enough stock". Exceptions whose name does not start with KV_ give an empty string.
// DotMatchesEverything lets the text span several lines.
QString DatabaseRuleText(const QString& message) {
  // The server joins the database's status lines with " - ":
  // "exception 1 - KV_STOCK - <text> - At procedure 'KV_DRAW' line: …".
  static const QRegularExpression shape(QStringLiteral("^exception \\d+ - (KV_\\w+) - (.*?)(?: - At (?:procedure|trigger|block|function) .*)?$"),
                                        QRegularExpression::DotMatchesEverythingOption);
  const auto m = shape.match(message.trimmed());
  return m.hasMatch() ? m.captured(2).trimmed() : QString();
}

void HandleRequestError(int errorCode, const QString& message) {
  // A refused connection is checked before code 0 and throws a UserError instead of showing a box.
  if (errorCode == KvWireClient::ConnectionRefused)
    throw zsub::UserError(QStringLiteral("错误:链接数据库失败,可能是服务器程序没有打开!"));
  if (errorCode == 0) return;
  // The user's own cancel needs no box: the action just stops.
  if (errorCode == KvWireClient::Cancelled) throw zsub::Abort();
  // Only code 500 is parsed for a rule text or a rewritten database error.
  const QString rule = errorCode == 500 ? DatabaseRuleText(message) : QString();
  const QString language = RequestLanguage() ? RequestLanguage()() : QStringLiteral("C");
  const QString value = errorCode == 500 && rule.isEmpty() ? DatabaseValueText(message, language) : QString();
  if (!rule.isEmpty())
    zsub::ShowMsg(rule, 0);
  else if (!value.isEmpty())
    zsub::ShowMsg(value, 1, language);
  else if (errorCode != 501)
    zsub::ShowMsg(QStringLiteral("Error: ") + QString::number(quint16(errorCode)) + QStringLiteral(", Msg: ") + message,
                  0);
  // The file is truncated on each failure, so it holds only the latest message. It is written only
  // when both the open and the permission change succeed.
  const QString folder = ErrorFolder() ? ErrorFolder()() : QString();
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(QStringLiteral("ErrorSQL.txt")));
    // The failed SQL may carry data: the owner's only.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) f.write(message.toUtf8());
  }
  // Every code other than 0 ends here or in an earlier throw. The handler never returns after
  // reporting.
  throw zsub::Abort();
}

TdbOClientDataset* CloneDataset(const TdbOClientDataset* s) {
  if (!s) return nullptr;
  // The copy has no parent, so the caller owns it. Only the fields listed below are copied, so
  // OnDataDone is not carried over, and the copy is not opened here.
  auto* d = new TdbOClientDataset(nullptr, s->objectName());
  d->SQL = s->SQL;
  d->FunctionCode = s->FunctionCode;
  d->Filter = s->Filter;
  d->OrderBy = s->OrderBy;
  d->ServerTableName = s->ServerTableName;
  d->KeyFieldNames = s->KeyFieldNames;
  d->CachedUpdates = s->CachedUpdates;
  d->Server = s->Server;
  d->Port = s->Port;
  d->ClientConnection = s->ClientConnection;
  d->PacketSize = s->PacketSize;
  d->ReadOnlyFields = s->ReadOnlyFields;
  return d;
}

void SetDatasetSql(QObject* dataset, const QString& text, bool append) {
  auto* ds = qobject_cast<TdbOClientDataset*>(dataset);
  // Objects that are not a TdbOClientDataset are ignored. Appending joins the old and new text
  // with a single space.
  if (!ds) return;
  if (append)
    ds->SetSqlText(ds->SqlText() + QLatin1Char(' ') + text);
  else
    ds->SetSqlText(text);
}

void PrepareDatasets(QObject* module) {
  // Only direct children are changed. A dataset that is already open is reported in a message, but
  // its settings are still reset.
  for (TdbOClientDataset* ds : module->findChildren<TdbOClientDataset*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (ds->Active()) zsub::ShowMsg(QStringLiteral("dataset ") + ds->objectName() + QStringLiteral(" is opened"), 0);
    ds->OnDataDone = HandleRequestError;
    ds->FunctionCode = QStringLiteral("MetaSql");
    ds->Filter = QStringLiteral("1=2");
    ds->CachedUpdates = false;
  }
}
