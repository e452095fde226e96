#pragma once
#include <QString>

class TdbOClientDataset;

// Rules of the schedules (ML_SCHH) and their lines (ML_SCHL).
namespace TScheduleRules {
// A new schedule: a new key, run type "0", owned by the session user, open.
void NewHeader(TdbOClientDataset& header);
// A new line: its schedule's key and a sequence one above the last line's.
void NewLine(const TdbOClientDataset& header, TdbOClientDataset& line);
// The schedule ID may be typed only while the schedule is new; stamps it.
void BeforePostHeader(TdbOClientDataset& header, const QString& editedId);
// A line needs a program, a description and at least one parameter.
void BeforePostLine(TdbOClientDataset& line);
void Install(TdbOClientDataset& header, TdbOClientDataset& lines);
}  // namespace TScheduleRules
