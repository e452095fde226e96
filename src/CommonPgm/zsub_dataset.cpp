/*
 * Copies one dataset row onto another by field name, with names compared in upper case. Every
 * source field is first read into a hash. The target then gets a new row, or is put into edit mode
 * from browse state, and each writable target field that has a matching name is set from the hash.
 */
#include "CommonPgm/zsub_dataset.h"

#include <QHash>

#include "data/client/dbclient.h"

namespace zsub {

void CopyRecord(TdbOClientDataset* source, TdbOClientDataset* target, const QString& keyColumn, bool insert) {
  if (!source || !target) return;
  QHash<QString, QVariant> values;
  for (const TdbOField& f : source->Fields()) values.insert(f.name.toUpper(), source->FieldByName(f.name));
  // When insert is false and the target is not in browse state (it is already inserting or
  // editing), Edit is not called and the fields are written into the row as it stands.
  if (insert)
    target->Append();
  else if (target->State() == TDataSetState::dsBrowse)
    target->Edit();
  const QString key = keyColumn.toUpper();
  for (const TdbOField& f : target->Fields()) {
    const QString name = f.name.toUpper();
    // The skip is tested on the target's field names, so a key column that exists only in the
    // source is ignored anyway.
    if (name == key || name == QLatin1String("KEYNO") || f.readOnly) continue;
    const auto it = values.constFind(name);
    if (it != values.constEnd()) target->SetFieldValue(f.name, it.value());
  }
}

}  // namespace zsub
