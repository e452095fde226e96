/*
 * Implements the schedule header and line rules and wires them into the two datasets' handlers.
 * Install shares one string between the header's edit and post handlers; it holds the schedule ID
 * as it was when editing began. The lines' new-record handler keeps a reference to the header
 * dataset, which must outlive the lines' use of it.
 */
#include "data/zschedule_rules.h"

#include <memory>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "shell/kvsession.h"

void TScheduleRules::NewHeader(TdbOClientDataset& d) {
  d.SetFieldValue(QStringLiteral("KEYNO"), zsub::GetNewKey(QString()));
  d.SetFieldValue(QStringLiteral("RUNTYPE"), QStringLiteral("0"));
  d.SetFieldValue(QStringLiteral("OWNERID"), MLglobal().UserCode());
  d.SetFieldValue(QStringLiteral("STATUS"), QStringLiteral("O"));
}

void TScheduleRules::NewLine(const TdbOClientDataset& header, TdbOClientDataset& d) {
  // The key is copied only when the header has a row; otherwise KEYNO is not set here.
  if (header.HasRows())
    d.SetFieldValue(QStringLiteral("KEYNO"), header.FieldByName(QStringLiteral("KEYNO")));
  double last = 0;
  const int seq = d.FieldIndex(QStringLiteral("SEQNO"));
  // The new row itself is skipped. With other SEQNO values 1, 3 and 2 the new line gets 4; with no
  // other rows it gets 1.
  for (int r = 0; r < d.RecordCount(); ++r)
    if (r != d.RecNo()) last = qMax(last, d.Value(r, seq).toDouble());
  d.SetFieldValue(QStringLiteral("SEQNO"), last + 1);
}

void TScheduleRules::BeforePostLine(TdbOClientDataset& d) {
  if (d.AsString(QStringLiteral("PROGRAMID")).trimmed().isEmpty())
    throw zsub::UserError(QStringLiteral("Program ID Cannot not be blank!"), QStringLiteral("PROGRAMID"));
  if (d.AsString(QStringLiteral("DESCRIPTION")).trimmed().isEmpty())
    throw zsub::UserError(QStringLiteral("Description Cannot not be blank!"), QStringLiteral("DESCRIPTION"));
  bool any = false;
  // Stops at the first non-blank among PARM1 to PARM20.
  for (int i = 1; i <= 20 && !any; ++i) any = !d.AsString(QStringLiteral("PARM%1").arg(i)).trimmed().isEmpty();
  if (!any) throw zsub::UserError(QStringLiteral("At least 1 parameter should be set!"));
  zsub::StampAudit(&d);
}

// Only a header in edit state is checked; a new header may carry any schedule ID.
void TScheduleRules::BeforePostHeader(TdbOClientDataset& header, const QString& editedId) {
  // The schedule ID is part of the key its lines hang on.
  if (header.State() == TDataSetState::dsEdit && header.AsString(QStringLiteral("SCHEDULEID")) != editedId)
    throw zsub::UserError(QStringLiteral("Input Field: 'ScheduleID' cannot be changed!"), QStringLiteral("ScheduleID"));
  zsub::StampAudit(&header);
}

void TScheduleRules::Install(TdbOClientDataset& header, TdbOClientDataset& lines) {
  auto editedId = std::make_shared<QString>();
  header.OnNewRecord = NewHeader;
  header.BeforeEdit = [editedId](TdbOClientDataset& d) { *editedId = d.AsString(QStringLiteral("SCHEDULEID")); };
  header.BeforePost = [editedId](TdbOClientDataset& d) { BeforePostHeader(d, *editedId); };
  lines.OnNewRecord = [&header](TdbOClientDataset& d) { NewLine(header, d); };
  lines.BeforePost = BeforePostLine;
}
