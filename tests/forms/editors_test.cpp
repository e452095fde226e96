#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>

#include "CommonPgm/zsub_ui.h"
#include "forms/qveditors.h"

namespace {
void Load(TdbOClientDataset& ds) {
  ds.LoadRows({{"BOOKDATE", "ftdatetime"}, {"DUEDATE", "ftdate"}, {"AMOUNT", "ftfloat"}, {"RATE", "ftfloat"}},
              {{QDateTime(QDate(2011, 1, 5), QTime(10, 15)), QVariant(), 1234.5, 7.8},
               {QVariant(), QDate(2012, 2, 29), -0.5, 1.0}});
}
}  // namespace

TEST(DateEditors, Presets) {
  TQVDateEdit e;
  EXPECT_EQ(e.height(), 23);
  EXPECT_EQ(e.font().pixelSize(), 13);
  EXPECT_EQ(e.displayFormat(), "yyyy/MM/dd");
  EXPECT_TRUE(e.calendarPopup());
  auto* cal = qobject_cast<TQVCalendar*>(e.calendarWidget());
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(TQVCalendar::DayNames(), (QStringList{"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"}));
  EXPECT_EQ(TQVCalendar::MonthNames().size(), 12);
  EXPECT_EQ(cal->firstDayOfWeek(), Qt::Monday);
  cal->setCurrentPage(2011, 9);
  EXPECT_EQ(cal->MonthButtonText(), "Sep");

  e.SetValue(QDate());
  EXPECT_TRUE(e.IsNull());
  EXPECT_EQ(e.findChild<QLineEdit*>()->text().trimmed(), "");

  TQVcxDBDateEdit cx;
  EXPECT_TRUE(cx.hasFrame());
  EXPECT_FALSE(cx.isReadOnly());
  EXPECT_EQ(cx.displayFormat(), "yyyy/MM/dd");  // no time part
}

TEST(CurrencyEditors, Presets) {
  TQVCurrencyEdit e;
  EXPECT_DOUBLE_EQ(e.value(), 0.0);
  EXPECT_EQ(e.decimals(), 2);
  EXPECT_TRUE(e.alignment() & Qt::AlignRight);
  EXPECT_TRUE(e.hasFrame());
  EXPECT_EQ(e.DisplayFormat(), ",0.00;-,0.00");
  e.setValue(-1234567.891);
  EXPECT_EQ(e.text(), "-1,234,567.89");
  EXPECT_EQ(TQVCurrencyEdit::FormatAmount(1234.5), "1,234.50");
  EXPECT_EQ(TQVCurrencyEdit::FormatAmount(-0.001), "0.00");
  TQVDBCurrencyEdit db;
  EXPECT_EQ(db.text(), "0.00");
}

TEST(DataEditors, ReadAndWriteTheirField) {
  TdbOClientDataset ds;
  Load(ds);
  TQVDBDateEdit date;
  TQVcxDBDateEdit due;
  TQVDBCurrencyEdit amount;
  date.SetDataSource(&ds, "BOOKDATE");
  due.SetDataSource(&ds, "duedate");
  amount.SetDataSource(&ds, "AMOUNT");
  EXPECT_EQ(date.property(zsub::kDataFieldProperty).toString(), "BOOKDATE");
  EXPECT_EQ(date.date(), QDate(2011, 1, 5));
  EXPECT_TRUE(due.IsNull());
  EXPECT_EQ(amount.text(), "1,234.50");

  // A typed date keeps the time the field held.
  date.setDate(QDate(2011, 2, 1));
  EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
  EXPECT_EQ(ds.AsDateTime("BOOKDATE"), QDateTime(QDate(2011, 2, 1), QTime(10, 15)));
  amount.setValue(99.99);
  EXPECT_DOUBLE_EQ(ds.AsFloat("AMOUNT"), 99.99);
  due.setDate(QDate(2011, 3, 1));
  EXPECT_EQ(ds.FieldByName("DUEDATE"), QVariant(QDate(2011, 3, 1)));
  ds.Post();

  // Moving shows the next row; clearing a date stores null.
  ds.SetRecNo(1);
  EXPECT_TRUE(date.IsNull());
  EXPECT_EQ(due.date(), QDate(2012, 2, 29));
  EXPECT_EQ(amount.text(), "-0.50");
  due.setDate(TQVDateEdit::NullDate());
  EXPECT_TRUE(ds.FieldByName("DUEDATE").isNull());

  // Changes made to the row elsewhere show at once.
  ds.SetFieldValue("AMOUNT", 5.0);
  EXPECT_EQ(amount.text(), "5.00");
  ds.SetFieldValue("AMOUNT", 2.675);  // stored just below the half: still rounds up, as the grid shows it
  EXPECT_EQ(amount.text(), "2.68");
}

// A price (a quantity column) shows and keeps every decimal it is stored
// with; an amount box beside it still shows two.
TEST(DataEditors, PricesKeepTheirDecimals) {
  TdbOClientDataset ds;
  ds.QuantityFields = {"UNITPRICE"};
  ds.LoadRows({{"UNITPRICE", "ftfloat"}, {"AMOUNT", "ftfloat"}}, {{7.1234, 12.5}});
  TQVDBCurrencyEdit price, amount;
  price.SetDataSource(&ds, "UNITPRICE");
  amount.SetDataSource(&ds, "AMOUNT");
  EXPECT_EQ(price.text(), "7.1234");
  EXPECT_EQ(amount.text(), "12.50");
  ds.Edit();
  ds.SetFieldValue("UNITPRICE", 1234.5);
  EXPECT_EQ(price.text(), "1,234.50");
  price.setValue(7.123456);
  EXPECT_DOUBLE_EQ(ds.AsFloat("UNITPRICE"), 7.123456);
}

TEST(DataEditors, ObeyReadOnly) {
  TdbOClientDataset ds;
  ds.ReadOnlyFields = {"AMOUNT"};
  Load(ds);
  TQVDBCurrencyEdit amount;
  TQVDBDateEdit date;
  amount.SetDataSource(&ds, "AMOUNT");
  date.SetDataSource(&ds, "BOOKDATE");
  EXPECT_TRUE(amount.isReadOnly());
  EXPECT_FALSE(date.isReadOnly());
  amount.setValue(1.0);  // not written
  EXPECT_DOUBLE_EQ(ds.AsFloat("AMOUNT"), 1234.5);
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);

  date.SetControlReadOnly(true);
  EXPECT_TRUE(date.isReadOnly());
  date.SetControlReadOnly(false);
  EXPECT_FALSE(date.isReadOnly());

  // A closed dataset offers nothing to write to.
  ds.Close();
  EXPECT_TRUE(date.isReadOnly());
  EXPECT_TRUE(date.IsNull());

  // The shared helper greys a bound editor whose field is read-only.
  Load(ds);
  QWidget panel;
  auto* inPanel = new TQVDBCurrencyEdit(&panel);
  inPanel->SetDataSource(&ds, "RATE");
  zsub::SetControlsReadOnly(&panel, [](const QString& f) { return f == "RATE"; });
  EXPECT_FALSE(inPanel->isEnabled());
}
