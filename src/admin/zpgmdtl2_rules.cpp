/*
 * Edits one program's list parameters, stored as ML_PARAMETER rows keyed by program ID (KEY1ID)
 * and key name (KEY2ID). Load reads the rows into a key-to-value map, and Proposals fills a map
 * for a program that has none. Save replaces all the program's rows from the map, with Keys
 * deciding which keys are written and how each value is cased. The other static helpers serve the
 * window's controls and its field chooser, which lists a table's columns through FieldLines and
 * turns the ticked ones into a comma list.
 */
#include "admin/zpgmdtl2_rules.h"

#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/client/kvcall.h"
#include "data/client/zrequest.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

const KvTextTable& TPgmParmSetupRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Program Parameters setup", "Program Parameters setup"},
      {"chooser_caption", "Select Table Fields List", "Select Table Fields List"},
      {"lbl_programid", "Program ID", "Program ID"},
      {"lbl_description", "Description", "Description"},
      {"lbl_formcaption", "Form Caption", "Form Caption"},
      {"lbl_childform", "Child Form Name", "Child Form Name"},
      {"lbl_reportform", "Report Form Name", "Report Form Name"},
      {"lbl_searchform", "Search Form Name", "Search Form Name"},
      {"lbl_fform", "%1 Form", "%1 Form"},
      {"grp_master", "Master", "Master"},
      {"grp_detail", "Detail", "Detail"},
      {"lbl_table", "Table Name", "Table Name"},
      {"lbl_selectcol", "Select Fields List", "Select Fields List"},
      {"lbl_viewcol", "Column Fields List", "Column Fields List"},
      {"lbl_gridcol", "Grid Display Fields", "Grid Display Fields"},
      {"lbl_orderby", "Order by Field Name", "Order by Field Name"},
      {"chk_sort", "Sort Ascending", "Sort Ascending"},
      {"lbl_filter", "Default Filter", "Default Filter"},
      {"lbl_linkfield", "Link Field Name", "Link Field Name"},
      {"chk_invisible", "Invisible", "Invisible"},
      {"btn_fields.hint", "Get Field List", "Get Field List"},
      {"btn_audit.hint", "Add 'First Update,First Staff,Last Update,Last Staff'",
       "Add 'First Update,First Staff,Last Update,Last Staff'"},
      {"btn_chooser_save", "Save", "Save"},
      {"btn_chooser_exit", "Exit", "Exit"},
      {"no_caption", "Form Caption cannot be Blank!", "Form Caption cannot be Blank!"},
      {"no_master", "Master Table Name cannot be Blank!", "Master Table Name cannot be Blank!"},
      {"no_table", "Table Name cannot be Blank!", "Table Name cannot be Blank!"},
      // Not worded by the system: the list hands over no program.
      {"no_program", "没有选择程序!", "No program is selected!"},
  };
  return texts;
}

const QVector<TPgmParmSetupRules::Key>& TPgmParmSetupRules::Keys() {
  using W = Write;
  using V = Value;
  // Always keys are written even when blank, while NotBlank keys are skipped when blank. Upper
  // values pass through UpperAscii, AsTyped values go as entered, and Flag values become "Y" or
  // "N". The order here is the order of the inserts.
  static const QVector<Key> keys = {
      {"FORMCAPTION", W::Always, V::Upper},      {"CHILDFORM", W::NotBlank, V::Upper},
      {"REPORTFORM", W::NotBlank, V::Upper},     {"SEARCHFORM", W::NotBlank, V::Upper},
      {"F9FORM", W::NotBlank, V::Upper},         {"F10FORM", W::NotBlank, V::Upper},
      {"F11FORM", W::NotBlank, V::Upper},        {"F12FORM", W::NotBlank, V::Upper},
      {"F9CAPTION", W::NotBlank, V::AsTyped},    {"F10CAPTION", W::NotBlank, V::AsTyped},
      {"F11CAPTION", W::NotBlank, V::AsTyped},   {"F12CAPTION", W::NotBlank, V::AsTyped},
      {"MASTERTABLE", W::Always, V::Upper},      {"MASTERSELECTCOL", W::NotBlank, V::Upper},
      {"MASTERVIEWCOL", W::NotBlank, V::Upper},  {"MASTERGRIDCOL", W::NotBlank, V::AsTyped},
      {"MASTERORDERBY", W::NotBlank, V::Upper},  {"MASTERSORT", W::Always, V::Flag},
      {"MASTERFILTER", W::NotBlank, V::Upper},   {"DETAILTABLE", W::NotBlank, V::Upper},
      {"DETAILSELECTCOL", W::NotBlank, V::Upper}, {"DETAILVIEWCOL", W::NotBlank, V::Upper},
      {"DETAILGRIDCOL", W::NotBlank, V::AsTyped}, {"DETAILORDERBY", W::NotBlank, V::Upper},
      {"DETAILSORT", W::Always, V::Flag},        {"LINKFIELD", W::NotBlank, V::Upper},
      {"DETAILINVISIBLE", W::Always, V::Flag},
  };
  return keys;
}

QString TPgmParmSetupRules::Description(const QString& programId) const {
  const KvContext::Query q =
      ctx_.Select(QStringLiteral("select description from ml_pgm where programid=") + kvsql::Quote(programId));
  return q->HasRows() ? q->AsString(QStringLiteral("DESCRIPTION")) : QString();
}

QStringList TPgmParmSetupRules::Tables() const {
  const KvContext::Query q = ctx_.NewDataset();
  // The table names come from the fields of the dataset the request fills, not from its rows.
  RunRequest(ctx_.connection, QStringLiteral("GETDBTABLES"), q.get(), QString());
  QStringList tables;
  for (const TdbOField& f : q->Fields()) tables << UpperAscii(f.name);
  return tables;
}

TPgmParmSetupRules::Values TPgmParmSetupRules::Load(const QString& programId) const {
  const KvContext::Query q = ctx_.Select(QStringLiteral("select KEY2ID,PVALUE from ML_PARAMETER where KEY1ID=") +
                                         kvsql::Quote(programId));
  Values v;
  for (q->First(); !q->Eof(); q->Next())
    v.insert(q->AsString(QStringLiteral("KEY2ID")).trimmed().toUpper(), q->AsString(QStringLiteral("PVALUE")));
  return v;
}

QString TPgmParmSetupRules::ProposedChildForm(const QString& programId) {
  // MAS is tried before HDR, each case-sensitively, and text after the mark is dropped. "ZPERDMAS"
  // gives "ZPERDDTL", "ABHDRX" gives "ABDTL", and an ID with neither mark gives "DTL" alone.
  for (const QString& mark : {QStringLiteral("MAS"), QStringLiteral("HDR")}) {
    const int at = programId.indexOf(mark);
    if (at >= 0) return programId.left(at) + QStringLiteral("DTL");
  }
  return QStringLiteral("DTL");
}

TPgmParmSetupRules::Values TPgmParmSetupRules::Proposals(const QString& programId, const QString& description) {
  return {{QStringLiteral("FORMCAPTION"), description},
          {QStringLiteral("CHILDFORM"), ProposedChildForm(programId)},
          {QStringLiteral("REPORTFORM"), programId + QStringLiteral("1")},
          {QStringLiteral("MASTERSORT"), QStringLiteral("Y")},
          {QStringLiteral("DETAILSORT"), QStringLiteral("N")},
          {QStringLiteral("DETAILINVISIBLE"), QStringLiteral("N")}};
}

QStringList TPgmParmSetupRules::SaveStatements(const QString& programId, const Values& values,
                                               const QString& language) {
  const KvTextTable& t = Texts();
  if (values.value(QStringLiteral("FORMCAPTION")).trimmed().isEmpty())
    throw zsub::UserError(t.Get("no_caption", language), QStringLiteral("edt_formcaption"));
  if (values.value(QStringLiteral("MASTERTABLE")).trimmed().isEmpty())
    throw zsub::UserError(t.Get("no_master", language), QStringLiteral("cbo_mastertable"));
  // The delete covers the ID as given and its upper-cased form, so rows saved under either
  // spelling are replaced. The inserts use the ID as given.
  QStringList statements{QStringLiteral("delete from ML_PARAMETER where KEY1ID in (") + kvsql::Quote(programId) +
                         QStringLiteral(",") + kvsql::Quote(UpperAscii(programId)) + QStringLiteral(")")};
  for (const Key& k : Keys()) {
    const QString key = QString::fromLatin1(k.key);
    QString v = values.value(key);
    // A flag is normalised before the blank test, so only an exact "Y" stays "Y"; "y" or blank
    // becomes "N".
    if (k.value == Value::Flag) v = v == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
    // Worked: with only FORMCAPTION and MASTERTABLE "ml_pgm" filled, the list is the delete plus
    // five inserts, with MASTERTABLE as "ML_PGM" and the three flags as "N". Map entries whose key
    // is not in Keys are never written.
    if (k.write == Write::NotBlank && v.trimmed().isEmpty()) continue;
    if (k.value == Value::Upper) v = UpperAscii(v);
    statements << QStringLiteral("insert into ML_PARAMETER (KEY1ID,KEY2ID,PVALUE) values (") + kvsql::Quote(programId) +
                      QStringLiteral(",") + kvsql::Quote(key) + QStringLiteral(",") + kvsql::Quote(v) +
                      QStringLiteral(")");
  }
  return statements;
}

// SaveStatements raises its UserError before anything is sent, so a refused save changes no row.
void TPgmParmSetupRules::Save(const QString& programId, const Values& values) const {
  // One request: a refused row leaves the program's rows as they were.
  RequestExecStatements(ctx_.connection, SaveStatements(programId, values, SessionLanguage()));
}

QString TPgmParmSetupRules::UpperAscii(const QString& text) {
  QString s = text;
  for (QChar& c : s)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  return s;
}

QString TPgmParmSetupRules::AddAuditCaptions(const QString& gridFields) {
  static const QString audit = QStringLiteral("First Update,First Staff,Last Update,Last Staff");
  // The presence test looks only for "First Update", case-sensitively, so a list holding that
  // caption but not the others is returned unchanged.
  if (gridFields.contains(QLatin1String("First Update"))) return gridFields;
  // A comma keeps the last caption apart from the first added one.
  const QString t = gridFields.trimmed();
  if (t.isEmpty()) return audit;
  // Worked: "A,B" gives "A,B,First Update,..." and "A," gives "A,First Update,...". The result is
  // trimmed of outer spaces.
  return t.endsWith(QLatin1Char(',')) ? t + audit : t + QLatin1Char(',') + audit;
}

QString TPgmParmSetupRules::FirstColumn(const QString& fieldList) {
  const int comma = fieldList.indexOf(QLatin1Char(','));
  // Worked: "ID, NAME" gives "ID", while a single column "ID" with no comma gives empty.
  return comma < 0 ? QString() : fieldList.left(comma).trimmed();
}

QString TPgmParmSetupRules::FollowColumnList(const QString& lastCopy, const QString& newSelect,
                                             const QString& columnList) {
  // Worked: lastCopy "A,B", column list "A,B" and new select "A,B,C" give "A,B,C", while a column
  // list the user changed to "A:80" is kept. Following goes on only if the caller passes back, as
  // lastCopy, the text it last copied in.
  return columnList.trimmed().isEmpty() || columnList == lastCopy ? newSelect : columnList;
}

QStringList TPgmParmSetupRules::FieldLines(const QString& table) const {
  const QString name = table.trimmed();
  if (name.isEmpty()) throw zsub::UserError(Texts().Get("no_table", SessionLanguage()));
  // The table's columns without its rows.
  const KvContext::Query q = ctx_.NewDataset();
  q->FunctionCode = QStringLiteral("SQL");
  q->ServerTableName = name;
  // A filter that is never true opens the table with its column definitions but no rows.
  q->Filter = QStringLiteral("1=2");
  q->Open();
  QStringList lines;
  for (const TdbOField& f : q->Fields())
    lines << f.name + QLatin1Char(';') + f.type + QLatin1Char(';') + QString::number(f.size);
  return lines;
}

bool TPgmParmSetupRules::IsChosen(const QString& line, const QString& boxText) {
  const QString name = line.section(QLatin1Char(';'), 0, 0).trimmed();
  if (name.isEmpty()) return false;
  for (const QString& entry : boxText.split(QLatin1Char(','))) {
    // Each box entry is compared up to its first ':', case-insensitively. Line "id;..." matches
    // box "ID:80,NAME" and also "ID,NAME".
    if (entry.section(QLatin1Char(':'), 0, 0).trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString TPgmParmSetupRules::ChosenFields(const QStringList& lines, const QVector<bool>& ticked) {
  QStringList names;
  // Lines and ticks pair by index; extra entries in the longer list are ignored.
  for (int i = 0; i < lines.size() && i < ticked.size(); ++i)
    if (ticked[i]) names << lines[i].section(QLatin1Char(';'), 0, 0);
  return names.join(QLatin1Char(','));
}
