#pragma once
#include <QString>
#include <QVariant>

#include "CommonPgm/kvfieldkind.h"

// Amounts, quantities and prices: rounding, tolerances and display.
namespace kvmoney {

// Rounds half away from zero to `decimals` places, with a bias of 0.000001 of
// the last place kept, so binary noise does not decide a half: 2.675 (stored
// as 2.67499999...) gives 2.68, 3 * 0.895 gives 2.69, and 0.0049999995 gives
// 0.01. The integer part is kept as it is, so 1e12 + 0.005 keeps its cents.
// Results below 0.00000001 in size are 0. The result is the double nearest
// to the rounded decimal, so it compares equal to the literal
// (RoundTo(2, 2.675) == 2.68). Decimals below 0 count as 0.
double RoundTo(int decimals, double value);

inline constexpr int kAmountDecimals = 2;
inline constexpr int kQuantityDecimals = 4;

// Amounts agree when they differ by less than 0.009, quantities and prices
// when by less than 0.0000999.
bool SameAmount(double a, double b);
bool SameQuantity(double a, double b);

// "#,##0.00": thousands separators, two decimals, rounded with RoundTo;
// never "-0.00".
QString FormatAmount(double value);
// "#,##0.####": up to four decimals, trailing zeros dropped.
QString FormatQuantity(double value);

// The kind a column of the name is shown as: a float column of rates or
// prices (RATE, ORATE, UNITPRICE, ...) keeps the decimals it is stored with
// (Quantity, up to four) instead of an amount's two; others keep `kind`.
KvFieldKind KindOfColumn(const QString& fieldName, KvFieldKind kind);

// A number as an editor shows it for changing: no thousands separators,
// amounts with at least two decimals, every kind with the decimals the value
// holds (up to six; binary noise beyond them dropped): 12.5 -> "12.50",
// 7.1234 -> "7.1234", a quantity 3 -> "3".
// `grouped` adds the thousands separators.
QString FormatForEditor(KvFieldKind kind, double value, bool grouped = false);

// Decimals a value of the kind is rounded and compared to (-1: not a float kind).
int DecimalsOfKind(KvFieldKind kind);

// The text a value shows in a grid for a column of the kind: amounts as
// FormatAmount, quantities as FormatQuantity, dates "yyyy/MM/dd" (with the
// time when there is one), times "HH:mm:ss", booleans "True"/"False", binary
// "(BLOB)", null as "".
QString FormatForKind(KvFieldKind kind, const QVariant& value);

}  // namespace kvmoney
