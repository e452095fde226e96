#pragma once
#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

#include "CommonPgm/kvfieldkind.h"

class TdbOClientDataset;

// Rules of the base windows and shared controls, kept apart from the widgets
// so that they can be checked without a screen.
namespace kvforms {

// ---- Caption and status bar --------------------------------------------------

struct DecoratedCaption {
  QString caption;
  bool localServer = false;  // the status bar turns yellow
};
// The designed caption dressed with the company alias and the server the
// session works against.
DecoratedCaption DecorateCaption(const QString& designed, const QString& compAlias, const QString& serverPort,
                                 const QString& serverIp, const QString& serverLocal);

// Status panels of every window: name and width, in order.
struct StatusPanel {
  const char* name;
  int width;
};
inline constexpr StatusPanel kStatusPanels[] = {
    {"msg", 500}, {"record counts", 80}, {"userid", 90}, {"programid", 110}};

// Session date formats are written as "yyyy/mm/dd" (m month, n minute);
// converts one to a Qt format. Empty gives "yyyy/MM/dd".
QString QtDateFormat(const QString& sessionFormat);
QString FormatSessionDate(const QDateTime& when, const QString& sessionFormat);

// Colours are stored as 0x00BBGGRR numbers.
QColor BgrColor(int bgr);

// The unit name of a window class: "Tfrm_zlst" gives "ZLST".
QString UnitNameOfClass(const QString& className);

// ---- Grid sorting --------------------------------------------------------------

// A dataset with neither a connection nor a query is an in-memory table.
bool IsMemoryTable(const TdbOClientDataset& ds);
// Whether the query orders its rows descending: the word "desc" in its
// last order-by clause. (Looking for "desc" anywhere would also find it in
// column names such as DESCRIPTION.)
bool QueryIsDescending(const QString& sql);
// Compares two values of a field of the kind in the order of the grid's sort
// keys: numbers by value (amounts to 2 decimals, quantities to 4), dates and
// times by time, an empty number or date before every other value, text as text.
int CompareForSort(const QVariant& a, const QVariant& b, KvFieldKind kind);
// The rows of the field in sorted order (stable: equal keys keep their order).
QVector<int> SortedRowOrder(const TdbOClientDataset& ds, int field, bool descending);

// Which way an in-memory table sorts on a title click: ascending, unless the
// same field was sorted ascending last time.
class MemorySortToggle {
 public:
  bool NextAscending(const QString& field);  // also records the sort
  QString LastField() const { return lastField_; }

 private:
  QString lastField_;
  bool lastAscending_ = false;
};

// ---- Desktop helpers -----------------------------------------------------------

// Calculator programs tried in this order.
QStringList CalculatorCandidates();
// The first candidate that `find` resolves to a path (default: the PATH).
QString FindCalculator(const std::function<QString(const QString&)>& find = {});

}  // namespace kvforms
