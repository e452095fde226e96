/*
 * Checks KvDatasetModel, the table model that shows a dataset through Qt's item-model interface.
 * Reads go to the dataset's values and formatting. setData writes through the dataset, so its edit
 * rules and hooks still run. Row and reset signals follow the dataset's append, cancel, delete,
 * close and load calls. Count records how often one signal fires, and a local test server provides
 * a paged dataset for fetchMore.
 */
#include <gtest/gtest.h>

#include <QTableView>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "forms/kvdatasetmodel.h"
#include "kvtest.h"

namespace {
// Counts the emissions of one signal.
struct Count {
  // The sender is also the connection context, so the counting lambda is disconnected when the
  // sender is destroyed.
  template <class Sender, class Signal>
  Count(Sender* sender, Signal signal) {
    QObject::connect(sender, signal, sender, [this] { ++n; });
  }
  int count() const { return n; }
  int n = 0;
};

QVector<TdbOField> Fields() {
  // The fourth value on KEYNO makes it non-editable in the tests below.
  return {{"KEYNO", "ftString", 10, true},
          {"QTY", "ftinteger"},
          {"AMOUNT", "ftfloat"},
          {"BOOKDATE", "ftdatetime"},
          {"REMARK", "ftString", 60}};
}

void Load(TdbOClientDataset& ds) {
  // The second row has a null QTY and a null REMARK, and a date with a time of day.
  ds.LoadRows(Fields(), {{"K1", 5, 1234.5, QDateTime(QDate(2011, 1, 5), QTime(0, 0)), "first"},
                         {"K2", QVariant(), 0.1, QDateTime(QDate(2011, 1, 6), QTime(14, 30)), QVariant()}});
}
}  // namespace

TEST(DatasetModel, ShowsFieldsAndValues) {
  TdbOClientDataset ds;
  Load(ds);
  KvDatasetModel m(&ds);
  ASSERT_EQ(m.rowCount(), 2);
  ASSERT_EQ(m.columnCount(), 5);
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "QTY");
  m.SetTitle("qty", "数量");
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "数量");

  // Floats show thousands separators and two decimals. A datetime at midnight shows only the date;
  // any other time is shown too. A null integer shows as empty text, while EditRole returns the
  // raw value.
  EXPECT_EQ(m.data(m.index(0, 2)).toString(), "1,234.50");
  EXPECT_EQ(m.data(m.index(0, 3)).toString(), "2011/01/05");
  EXPECT_EQ(m.data(m.index(1, 3)).toString(), "2011/01/06 14:30:00");
  EXPECT_EQ(m.data(m.index(1, 1)).toString(), "");
  EXPECT_EQ(m.data(m.index(0, 1), Qt::EditRole), QVariant(5));
  EXPECT_EQ(m.data(m.index(0, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
}

// QuantityFields is matched without regard to case ("price" selects PRICE). Amounts round to two
// decimals with separators. Prices show their stored decimals up to four (1.23456 becomes
// "1.2346"). Integers show every digit with no separator, even past 2^53. -0.001 shows as "0.00",
// with no minus sign.
TEST(DatasetModel, NumbersShowByTheirColumnKind) {
  TdbOClientDataset ds;
  ds.QuantityFields = {"price"};
  ds.LoadRows({{"AMOUNT", "ftfloat"}, {"TOTAL", "ftbcd"}, {"PRICE", "ftfloat"}, {"ID", "ftinteger"}},
              {{0.1 + 0.2, 1234567.005, 2.675, qint64(9007199254740993LL)},
               {-0.001, -1234.5, 1.23456, qint64(-5)},
               {2.675, 1e12 + 0.005, 0.5, 1234567}});
  KvDatasetModel m(&ds);
  const char* expected[3][4] = {{"0.30", "1,234,567.01", "2.675", "9007199254740993"},
                                {"0.00", "-1,234.50", "1.2346", "-5"},
                                {"2.68", "1,000,000,000,000.01", "0.5", "1234567"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.data(m.index(r, c)).toString(), expected[r][c]) << r << "," << c;
}

// Rates and prices show the decimals they are stored with; amounts, also
// double columns, keep their two.
TEST(DatasetModel, RatesAndPricesKeepTheirDecimals) {
  TdbOClientDataset ds;
  ds.LoadRows({{"CURRENCYID", "ftString", 3}, {"RATE", "ftfloat"}, {"UNITPRICE", "ftfloat"}, {"AMOUNT", "ftfloat"},
               {"CUSTPRICE", "ftbcd"}, {"SEQNO", "ftfloat"}},
              {{"USD", 7.1234, 12.3456, 7.1234, 0.125, 3.0}, {"EUR", 8.5, 1234.5, 2.675, 1.0, 1.25}});
  KvDatasetModel m(&ds);
  const char* expected[2][5] = {{"7.1234", "12.3456", "7.12", "0.125", "3.00"},
                                {"8.5", "1,234.5", "2.68", "1", "1.25"}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(m.data(m.index(r, c + 1)).toString(), expected[r][c]) << r << "," << c;
}

// setData first makes the row current, then puts the dataset in edit mode and converts the text to
// the field's type. It emits dataChanged once per call.
TEST(DatasetModel, EditsGoThroughTheDataset) {
  TdbOClientDataset ds;
  Load(ds);
  KvDatasetModel m(&ds);
  Count changed(&m, &QAbstractItemModel::dataChanged);

  EXPECT_TRUE(m.setData(m.index(1, 1), "12"));
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
  EXPECT_EQ(ds.FieldByName("QTY"), QVariant(qint64(12)));
  EXPECT_EQ(changed.count(), 1);

  // Thousands separators in typed text are accepted.
  EXPECT_TRUE(m.setData(m.index(1, 2), "1,000.25"));
  EXPECT_DOUBLE_EQ(ds.AsFloat("AMOUNT"), 1000.25);
  EXPECT_TRUE(m.setData(m.index(1, 1), ""));  // empty number: null
  EXPECT_TRUE(ds.FieldByName("QTY").isNull());

  // Read-only field, and a read-only model.
  EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
  // A read-only field refuses the write and keeps its value. After SetReadOnly(true), every field
  // refuses.
  EXPECT_FALSE(m.setData(m.index(1, 0), "K9"));
  EXPECT_EQ(ds.AsString("KEYNO"), "K2");
  m.SetReadOnly(true);
  EXPECT_FALSE(m.setData(m.index(1, 4), "x"));
}

// When BeforeEdit throws, setData returns false and the error text goes to the message hook
// instead of propagating. The field keeps its old value.
TEST(DatasetModel, RuleBrokenOnEditIsShown) {
  TdbOClientDataset ds;
  Load(ds);
  ds.BeforeEdit = [](TdbOClientDataset&) { throw zsub::UserError("Posted document cannot be changed!"); };
  KvDatasetModel m(&ds);
  QStringList shown;
  // The hook catches shown messages, so none reach the screen. It answers Yes to any question.
  zsub::ScopedShowMsgHook hook([&](const QString& t, int) {
    shown << t;
    return int(QMessageBox::Yes);
  });
  EXPECT_FALSE(m.setData(m.index(0, 4), "x"));
  EXPECT_EQ(shown, QStringList{"Posted document cannot be changed!"});
  EXPECT_EQ(ds.AsString("REMARK"), "first");
}

// Append adds a row at once and Cancel removes it again. Close empties the model and Load refills
// it, with two resets counted over these steps.
TEST(DatasetModel, FollowsRowsOfTheDataset) {
  TdbOClientDataset ds;
  Load(ds);
  KvDatasetModel m(&ds);
  Count inserted(&m, &QAbstractItemModel::rowsInserted);
  Count removed(&m, &QAbstractItemModel::rowsRemoved);
  Count reset(&m, &QAbstractItemModel::modelReset);

  ds.Append();
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(m.rowCount(), 3);
  ds.Cancel();
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(m.rowCount(), 2);
  ds.SetRecNo(0);
  ds.Delete();
  EXPECT_EQ(m.rowCount(), 1);
  EXPECT_EQ(m.data(m.index(0, 0)).toString(), "K2");

  ds.Close();
  EXPECT_EQ(m.rowCount(), 0);
  Load(ds);
  EXPECT_EQ(m.rowCount(), 2);
  EXPECT_EQ(reset.count(), 2);

  {
    TdbOClientDataset other;
    m.SetDataset(&other);
    EXPECT_EQ(m.columnCount(), 0);
  }
  EXPECT_EQ(m.Dataset(), nullptr);  // gone with its dataset
  EXPECT_EQ(m.rowCount(), 0);
}

// SetColumns picks fields by name without regard to case. An empty title falls back to the field
// name. An unknown field gets a column that shows no value. ColumnOfField returns -1 for fields
// that have no column.
TEST(DatasetModel, ColumnsLaidOutByField) {
  TdbOClientDataset ds;
  Load(ds);
  KvDatasetModel m(&ds);
  m.SetColumns({{"remark", "备注"}, {"KEYNO", ""}, {"NOSUCH", "x"}});
  ASSERT_EQ(m.columnCount(), 3);
  EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "备注");
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "KEYNO");
  EXPECT_EQ(m.data(m.index(0, 0)).toString(), "first");
  EXPECT_EQ(m.data(m.index(0, 2)), QVariant());
  EXPECT_EQ(m.ColumnOfField("keyno"), 1);
  EXPECT_EQ(m.ColumnOfField("QTY"), -1);
}

// SyncCurrentRow makes the view's current row and RecNo follow each other in both directions.
TEST(DatasetModel, ViewAndDatasetShareTheCurrentRow) {
  TdbOClientDataset ds;
  Load(ds);
  KvDatasetModel m(&ds);
  QTableView view;
  view.setModel(&m);
  m.SyncCurrentRow(&view);
  EXPECT_EQ(view.currentIndex().row(), 0);

  ds.SetRecNo(1);
  EXPECT_EQ(view.currentIndex().row(), 1);
  view.setCurrentIndex(m.index(0, 2));
  EXPECT_EQ(ds.RecNo(), 0);

  // Leaving a row whose edit breaks a rule keeps both on it.
  ds.BeforePost = [](TdbOClientDataset&) { throw zsub::UserError("Qty must be positive!"); };
  ds.Edit();
  QStringList shown;
  zsub::ScopedShowMsgHook hook([&](const QString& t, int) {
    shown << t;
    return int(QMessageBox::Yes);
  });
  view.setCurrentIndex(m.index(1, 0));
  EXPECT_EQ(shown, QStringList{"Qty must be positive!"});
  EXPECT_EQ(ds.RecNo(), 0);
  EXPECT_EQ(view.currentIndex().row(), 0);
}

// The recursive query yields the numbers 1 to 25. With a packet size of 10, opening loads only the
// first packet. Each fetchMore adds one packet (to 20, then 25) and emits one rowsInserted.
TEST(DatasetModel, PagedDatasetFetchesOnDemand) {
  KvTestServer srv;
  TdbOClientConnection conn;
  conn.setEndpoint("127.0.0.1", QString::number(srv.port()));
  conn.Secret = srv.db().secret();
  conn.Certificate = srv.db().certificate();
  conn.Session = srv.session();
  TdbOClientDataset ds;
  ds.ClientConnection = &conn;
  ds.PacketSize = 10;
  ds.SetSqlText("with recursive n (i) as (select 1 from SETUP union all select i + 1 from n where i < 25) "
                "select i from n");
  ASSERT_TRUE(ds.Open());
  KvDatasetModel m(&ds);
  EXPECT_EQ(m.rowCount(), 10);  // one packet, not all of them
  Count inserted(&m, &QAbstractItemModel::rowsInserted);
  for (int expected : {20, 25}) {
    ASSERT_TRUE(m.canFetchMore());
    m.fetchMore();
    EXPECT_EQ(m.rowCount(), expected);
  }
  EXPECT_FALSE(m.canFetchMore());
  EXPECT_EQ(inserted.count(), 2);
  EXPECT_EQ(m.data(m.index(24, 0)).toString(), "25");
}
