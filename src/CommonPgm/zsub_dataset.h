#pragma once
#include <QString>

class TdbOClientDataset;

namespace zsub {

// Copies the current row of source into target (a new row there when
// insert is set), field by field by name, leaving out the key column,
// "KEYNO" and read-only target fields. Source and target may be the same
// dataset: the values are read before anything is written.
void CopyRecord(TdbOClientDataset* source, TdbOClientDataset* target, const QString& keyColumn, bool insert);

}  // namespace zsub
