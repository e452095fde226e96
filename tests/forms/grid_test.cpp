/*
 * Checks the data grid's sorting, colours, column layout and frozen key column against an
 * in-memory dataset. Fields and Rows build a four-row table whose nulls, negatives and near-equal
 * prices exercise each sort key. Sorting reorders the dataset's own rows, so tests read the
 * results back from the dataset. ExpectKeysBesideTheirRows compares the frozen view and the main
 * view pixel row by pixel row after each scroll, edit, sort, reload and key press.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "CommonPgm/zsub_error.h"
#include "forms/qvdbgrid.h"
#include "forms/zform_rules.h"

namespace {
// The string column has a size of 15; the numeric and date columns take none.
QVector<TdbOField> Fields() {
  return {{"ITEMNO", "ftString", 15}, {"QTY", "ftinteger"}, {"PRICE", "ftfloat"}, {"BOOKDATE", "ftdatetime"}};
}

// Rows: item, qty, price, date.
QVector<QVariantList> Rows() {
  // Row A has a null QTY and a null date. B has a negative QTY. C and D have prices that differ
  // only past the cent (2.5 and 2.504) and dates on the same day.
  return {
      {"C", 10, 2.5, QDateTime(QDate(2011, 3, 1), QTime(0, 0))},
      {"A", QVariant(), -7.0, QVariant()},
      {"B", -50, 100.0, QDateTime(QDate(2010, 12, 31), QTime(23, 0))},
      {"D", 9, 2.504, QDateTime(QDate(2011, 3, 1), QTime(8, 0))},
  };
}

// Reads one column in the dataset's current row order, so it shows the effect of a sort.
QStringList Column(const TdbOClientDataset& ds, const QString& field) {
  QStringList out;
  const int f = ds.FieldIndex(field);
  for (int r = 0; r < ds.RecordCount(); ++r) out << ds.Value(r, f).toString();
  return out;
}

QStringList Items(const TdbOClientDataset& ds) { return Column(ds, "ITEMNO"); }
}  // namespace

// QueryIsDescending must find a DESC keyword in any letter case. The word "desc" inside
// DESCRIPTION, or inside a quoted literal, must not count.
TEST(GridSortRules, QueryDirection) {
  struct Case {
    const char* sql;
    bool descending;
  } cases[] = {
      {"select * from kvitem where 1=1 order by itemno desc", true},
      {"select * from kvitem where 1=1 order by itemno DESC", true},
      {"select * from kvitem where 1=1 order by itemno", false},
      {"select itemno, description from kvitem order by itemno", false},  // not the "desc" of DESCRIPTION
      {"select * from kvitem where remark='desc' order by itemno", false},
      {"select * from kvitem", false},
  };
  // The SQL text is streamed with a failure, so the message names the case that broke.
  for (const Case& c : cases) EXPECT_EQ(kvforms::QueryIsDescending(c.sql), c.descending) << c.sql;
}

// SortedRowOrder returns row indexes without moving rows; the first assertion shows the load order
// stays C, A, B, D.
TEST(GridSortRules, KeysOrderByKind) {
  TdbOClientDataset ds;
  ds.LoadRows(Fields(), Rows());
  // Empty numbers and dates first; negatives below positives; floats to the cent.
  EXPECT_EQ(Items(ds), (QStringList{"C", "A", "B", "D"}));
  // Maps each sorted index back to its ITEMNO, which is field 0.
  auto order = [&](const char* field, bool desc) {
    QStringList out;
    for (int r : kvforms::SortedRowOrder(ds, ds.FieldIndex(field), desc)) out << ds.Value(r, 0).toString();
    return out;
  };
  // QTY ascending: A (null) first, then B (-50), D (9) and C (10). The descending order is exactly
  // the reverse.
  EXPECT_EQ(order("QTY", false), (QStringList{"A", "B", "D", "C"}));
  EXPECT_EQ(order("QTY", true), (QStringList{"C", "D", "B", "A"}));
  // PRICE ascending: A (-7), then C and D, which both round to 2.50 and keep their load order,
  // then B (100).
  EXPECT_EQ(order("PRICE", false), (QStringList{"A", "C", "D", "B"}));  // 2.5 and 2.504 tie: kept in order
  // BOOKDATE: A (null) comes first, then B in 2010. C at midnight sorts before D at 08:00 on the
  // same day.
  EXPECT_EQ(order("BOOKDATE", false), (QStringList{"A", "B", "C", "D"}));
  EXPECT_EQ(order("ITEMNO", true), (QStringList{"D", "C", "B", "A"}));
}

// A dataset with no SQL text is sorted in memory; clicking the same title again flips the
// direction.
TEST(GridSort, MemoryTableTogglesOnSameTitle) {
  TdbOClientDataset ds;
  ds.LoadRows(Fields(), Rows());
  TQVDBGrid grid;
  grid.SetDataset(&ds);
  // Before any sort, no field is reported as the sort column.
  EXPECT_EQ(grid.GridColumnFieldname(), "");

  grid.SortByColumn("ITEMNO");
  EXPECT_EQ(Items(ds), (QStringList{"A", "B", "C", "D"}));
  grid.SortByColumn("ITEMNO");
  EXPECT_EQ(Items(ds), (QStringList{"D", "C", "B", "A"}));
  grid.SortByColumn("ITEMNO");
  EXPECT_EQ(Items(ds), (QStringList{"A", "B", "C", "D"}));
  // Another column starts ascending again.
  grid.SortByColumn("QTY");
  EXPECT_EQ(Items(ds), (QStringList{"A", "B", "D", "C"}));
  EXPECT_EQ(grid.GridColumnFieldname(), "QTY");

  // Titles: all in the fixed colour, the sorted one yellow.
  KvDatasetModel* m = grid.Model();
  // The sorted title gets the yellow background; the other titles keep FixedColor.
  EXPECT_EQ(m->headerData(m->ColumnOfField("QTY"), Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
            QColor(Qt::yellow));
  EXPECT_EQ(m->headerData(m->ColumnOfField("ITEMNO"), Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
            grid.FixedColor());
}

// With SQL text set, the sort direction comes from the query's ORDER BY. Here two clicks on ITEMNO
// both give D, C, B, A instead of toggling.
TEST(GridSort, MiddlewareDatasetFollowsQueryDirection) {
  TdbOClientDataset ds;
  ds.SetSqlText("select itemno, qty, price, bookdate from kvitem where 1=1 order by itemno desc");
  ds.LoadRows(Fields(), Rows());
  TQVDBGrid grid;
  grid.SetDataset(&ds);
  grid.SortByColumn("ITEMNO");
  EXPECT_EQ(Items(ds), (QStringList{"D", "C", "B", "A"}));
  grid.SortByColumn("ITEMNO");
  EXPECT_EQ(Items(ds), (QStringList{"D", "C", "B", "A"}));

  // After the query changes to ascending, two clicks on QTY both give ascending order.
  ds.SetSqlText("select itemno, qty, price, bookdate from kvitem where 1=1 order by itemno");
  grid.SortByColumn("QTY");
  grid.SortByColumn("QTY");
  EXPECT_EQ(Items(ds), (QStringList{"A", "B", "D", "C"}));
}

// A click on the header section is routed to TitleClick with the field name, and the grid sorts by
// PRICE as well.
TEST(GridSort, TitleClickSortsAndReportsField) {
  TdbOClientDataset ds;
  ds.LoadRows(Fields(), Rows());
  TQVDBGrid grid;
  grid.SetDataset(&ds);
  QString clicked;
  QObject::connect(&grid, &TQVDBGrid::TitleClick, [&](const QString& f) { clicked = f; });
  emit grid.horizontalHeader()->sectionClicked(grid.Model()->ColumnOfField("PRICE"));
  EXPECT_EQ(clicked, "PRICE");
  EXPECT_EQ(Items(ds), (QStringList{"A", "C", "D", "B"}));
}

// Loads rows through LoadAnswer, as if from the server, with a table name, a key and cached
// updates. A post after sorting must then queue an update keyed on the record's own ITEMNO, not on
// its new position.
TEST(GridSort, SortedRowsStillUpdateTheirServerCopy) {
  // Rows as the server sends them, so that a save writes an update.
  const QByteArray answer = R"({"status":200,
    "columns":[{"name":"ITEMNO","type":"ftString","size":15},{"name":"QTY","type":"ftinteger"}],
    "rows":[["C",1],["A",2],["B",3]]})";
  TdbOClientDataset ds;
  ds.SetSqlText("select itemno, qty from kvitem order by itemno");
  ds.ServerTableName = "kvitem";
  ds.KeyFieldNames = {"ITEMNO"};
  ds.CachedUpdates = true;
  int code = 0;
  QString message;
  ASSERT_TRUE(ds.LoadAnswer(answer, &code, &message)) << message.toStdString();
  // Record index 2 is "B" in the server's order C, A, B.
  ds.SetRecNo(2);  // "B"
  TQVDBGrid grid;
  grid.SetDataset(&ds);
  grid.SortByColumn("ITEMNO");
  EXPECT_EQ(Items(ds), (QStringList{"A", "B", "C"}));
  // The sort keeps the cursor on the same record, which has moved from index 2 to index 1.
  EXPECT_EQ(ds.AsString("ITEMNO"), "B");  // still on the same record
  EXPECT_EQ(ds.RecNo(), 1);

  ds.Edit();
  ds.SetFieldValue("QTY", 30);
  ds.Post();
  ASSERT_EQ(ds.PendingStatements().size(), 1);
  EXPECT_TRUE(ds.PendingStatements()[0].sql.startsWith("update kvitem set QTY = ?"))
      << ds.PendingStatements()[0].sql.toStdString();
  // The parameters are the new QTY followed by the key value, so the update still reaches row B.
  EXPECT_EQ(ds.PendingStatements()[0].params, (QVariantList{30, "B"}));

  // ReorderRows rejects an order with a repeated index and an order shorter than the row count.
  EXPECT_THROW(ds.ReorderRows({0, 0, 1}), zsub::UserError);
  EXPECT_THROW(ds.ReorderRows({0, 1}), zsub::UserError);
}

// Checks the default colours, one frozen column, whole-row selection and a pointing cursor on the
// titles. UseListDesign then switches to alternating colours, 17-pixel rows and no in-place
// editing.
TEST(Grid, PresetsAndColours) {
  TQVDBGrid grid;
  EXPECT_EQ(grid.Color(), QColor(0xD9, 0xEA, 0xF7));
  EXPECT_EQ(grid.FixedColor(), QColor(0xA4, 0xC4, 0xEB));
  // The grid's base palette colour follows Color(), so cells are painted in it.
  EXPECT_EQ(grid.palette().color(QPalette::Base), grid.Color());
  EXPECT_EQ(grid.FixedCols(), 1);
  EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(grid.horizontalHeader()->cursor().shape(), Qt::PointingHandCursor);

  grid.UseListDesign();
  EXPECT_TRUE(grid.alternatingRowColors());
  EXPECT_EQ(grid.palette().color(QPalette::Base), kvforms::BgrColor(16774361));
  EXPECT_EQ(grid.palette().color(QPalette::AlternateBase), kvforms::BgrColor(16768959));
  EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 17);
  EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
}

// AddColumn sets the title and, when given, the width. Width -1 with false adds a hidden column.
// Only the added columns remain, in the order they were added.
TEST(Grid, ColumnLayoutAndTitleColours) {
  TdbOClientDataset ds;
  ds.LoadRows(Fields(), Rows());
  TQVDBGrid grid;
  grid.SetDataset(&ds);
  grid.AddColumn("PRICE", "单价", 80);
  grid.AddColumn("ITEMNO", "物品编号");
  grid.AddColumn("QTY", "NODISPLAY", -1, false);
  KvDatasetModel* m = grid.Model();
  ASSERT_EQ(m->columnCount(), 3);
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "单价");
  // Column 1 is ITEMNO, so row 0 shows "C".
  EXPECT_EQ(m->data(m->index(0, 1)).toString(), "C");
  EXPECT_EQ(grid.columnWidth(0), 80);
  EXPECT_TRUE(grid.isColumnHidden(2));

  // An empty field name addresses column 0. A later SetTitleColor overwrites every title,
  // including that one.
  grid.SetFieldTitleColor("", Qt::yellow);  // no field: the first column
  EXPECT_EQ(m->TitleColor(0), QColor(Qt::yellow));
  grid.SetTitleColor(Qt::red);
  EXPECT_EQ(m->TitleColor(0), QColor(Qt::red));
  EXPECT_EQ(m->TitleColor(1), QColor(Qt::red));
}

// The frozen view is an extra table laid over the left edge. It shows only the first FixedCols
// columns, is exactly as wide as those columns, and shares the grid's selection model.
TEST(Grid, FrozenColumnsStayLeft) {
  TdbOClientDataset ds;
  ds.LoadRows(Fields(), Rows());
  TQVDBGrid grid;
  grid.SetDataset(&ds);
  grid.resize(300, 200);
  grid.show();
  // The frozen view gets its geometry only once the shown grid has processed its events.
  QCoreApplication::processEvents();
  QTableView* frozen = grid.FrozenView();
  EXPECT_TRUE(frozen->isVisible());
  EXPECT_FALSE(frozen->isColumnHidden(0));
  EXPECT_TRUE(frozen->isColumnHidden(1));
  EXPECT_EQ(frozen->width(), grid.columnWidth(0));
  EXPECT_EQ(frozen->selectionModel(), grid.selectionModel());

  grid.SetFixedCols(2);
  EXPECT_EQ(frozen->width(), grid.columnWidth(0) + grid.columnWidth(1));
  // With no fixed columns, the frozen view is hidden instead of being zero wide.
  grid.SetFixedCols(0);
  EXPECT_FALSE(frozen->isVisible());
}

namespace {
// A list longer than the grid shows: key, name and a wide remark, so that
// both scroll bars appear.
void LoadLongList(TdbOClientDataset& ds, int rows, const QString& prefix = "K") {
  // Keys are zero-padded to three digits (K000, K001, ...). Names count down from the row count.
  // Each remark has 80 characters, which is wide enough to force horizontal scrolling.
  QVector<QVariantList> data;
  for (int r = 0; r < rows; ++r)
    data.push_back({QString("%1%2").arg(prefix).arg(r, 3, 10, QChar('0')), QString("name %1").arg(rows - r),
                    QString(80, QChar('x'))});
  ds.LoadRows({{"KEYNO", "ftString", 10}, {"NAME", "ftString", 20}, {"REMARK", "ftString", 80}}, data);
}

// Every pixel row of the grid shows the same model row, at the same place
// and height, in the frozen key column and in the scrolling columns; the
// highlighted row is the dataset's current row (the one actions act on).
void ExpectKeysBesideTheirRows(TQVDBGrid& grid, const std::string& step) {
  // Pending layout and scroll events are handled first, so both views are compared in their final
  // state.
  QCoreApplication::processEvents();
  SCOPED_TRACE(step);
  QTableView* frozen = grid.FrozenView();
  ASSERT_TRUE(frozen->isVisible());
  QWidget* main = grid.viewport();
  QWidget* side = frozen->viewport();
  // Both viewports are mapped into grid coordinates, so their top and bottom edges can be compared
  // directly.
  const QRect mainRect(main->mapTo(&grid, QPoint(0, 0)), main->size());
  const QRect sideRect(side->mapTo(&grid, QPoint(0, 0)), side->size());
  EXPECT_EQ(sideRect.top(), mainRect.top());
  EXPECT_EQ(sideRect.bottom(), mainRect.bottom());
  int mismatches = 0;
  // Stops after three mismatches, so one misaligned layout does not flood the output with a
  // failure for every pixel.
  for (int y = 0; y < main->height() && mismatches < 3; ++y) {
    // Maps the same pixel row into the frozen viewport, whose y origin can differ from the main
    // viewport's.
    const int sideY = side->mapFrom(&grid, main->mapTo(&grid, QPoint(0, y))).y();
    const int row = grid.rowAt(y);
    if (frozen->rowAt(sideY) != row) {
      ++mismatches;
      ADD_FAILURE() << "y " << y << ": key column shows row " << frozen->rowAt(sideY) << ", data row " << row;
    } else if (row >= 0 && (grid.rowViewportPosition(row) - y != frozen->rowViewportPosition(row) - sideY ||
                            grid.rowHeight(row) != frozen->rowHeight(row))) {
      ++mismatches;
      ADD_FAILURE() << "row " << row << " placed or sized differently";
    }
  }
  TdbOClientDataset* ds = grid.Dataset();
  // The current index and the single selected row must equal RecNo. With no current record (RecNo
  // < 0), nothing may be selected.
  EXPECT_EQ(grid.currentIndex().row(), ds->RecNo());
  const QModelIndexList selected = grid.selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), ds->RecNo() < 0 ? 0 : 1);
  if (!selected.isEmpty()) EXPECT_EQ(selected[0].row(), ds->RecNo());
}
}  // namespace

// Runs one 60-row list through scrolling, deletes, appends, inserts, a sort, a reload, a resize
// and keyboard moves. Alignment is checked after each step, because each step can scroll either
// view on its own.
TEST(GridFrozen, KeyColumnStaysBesideItsRows) {
  TdbOClientDataset ds;
  LoadLongList(ds, 60);
  TQVDBGrid grid;
  grid.UseListDesign();
  grid.SetDataset(&ds);
  grid.resize(320, 260);
  grid.show();
  ExpectKeysBesideTheirRows(grid, "opened");

  // Scrolled from either side, to the end and back.
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
  ExpectKeysBesideTheirRows(grid, "main scrolled to the end");
  // A wheel event with a negative vertical delta of five notches is sent to the frozen viewport.
  // The main view must follow it.
  QWheelEvent wheel(QPointF(5, 40), grid.FrozenView()->viewport()->mapToGlobal(QPointF(5, 40)), QPoint(),
                    QPoint(0, -120 * 5), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(grid.FrozenView()->viewport(), &wheel);
  ExpectKeysBesideTheirRows(grid, "wheel over the key column");
  grid.FrozenView()->verticalScrollBar()->setValue(grid.FrozenView()->verticalScrollBar()->maximum());
  ExpectKeysBesideTheirRows(grid, "key column scrolled to the end");
  ds.Last();
  ExpectKeysBesideTheirRows(grid, "last row current");
  grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
  ExpectKeysBesideTheirRows(grid, "scrolled right");

  // Deleting the last, a middle and the first row.
  ds.Delete();
  ExpectKeysBesideTheirRows(grid, "last row deleted");
  ds.SetRecNo(30);
  ds.Delete();
  ExpectKeysBesideTheirRows(grid, "middle row deleted");
  ds.First();
  // The key of the second row is read before the delete, because after deleting row 0 that record
  // becomes current.
  const QString second = ds.Value(1, 0).toString();
  ds.Delete();
  ExpectKeysBesideTheirRows(grid, "first row deleted");
  EXPECT_EQ(ds.AsString("KEYNO"), second);

  // Rows arriving at the end (a packet) and one inserted in the middle.
  for (int i = 0; i < 5; ++i) {
    ds.Append();
    ds.SetFieldValue("KEYNO", QString("P%1").arg(i));
    ds.Post();
  }
  ExpectKeysBesideTheirRows(grid, "packet appended");
  ds.SetRecNo(10);
  ds.Insert();
  ds.SetFieldValue("KEYNO", "NEW");
  ds.Post();
  ExpectKeysBesideTheirRows(grid, "row inserted");

  // Sorted by a title, the list read again, the grid made smaller.
  grid.SortByColumn("NAME");
  ExpectKeysBesideTheirRows(grid, "sorted");
  ds.Last();
  // The reload happens while the last row is current and brings fewer rows, so the old scroll
  // position is past the new end.
  LoadLongList(ds, 40, "R");
  ds.Last();
  ExpectKeysBesideTheirRows(grid, "read again");
  grid.resize(260, 180);
  ExpectKeysBesideTheirRows(grid, "smaller");

  // Keys move the highlighted row and the dataset's row together.
  grid.setFocus();
  // Each navigation key is sent to the grid itself. After every press, the highlighted row and
  // RecNo must still agree.
  for (int key : {Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&grid, &press);
    ExpectKeysBesideTheirRows(grid, "key " + std::to_string(key));
  }
}

// Dates with their time and long codes are not cut: a column too narrow for
// its values or title widens once the rows are in (never narrows), and no
// row-number column repeats the lists' own line numbers.
TEST(Grid, ColumnsWidenToWhatTheyShow) {
  // Columns are laid out before any rows exist, with widths too small for a code or a date with
  // its time.
  TdbOClientDataset ds;
  TQVDBGrid grid;
  grid.UseListDesign();
  grid.SetDataset(&ds);
  ds.LoadRows({{"VTXNO", "ftString", 15}, {"BOOKDATE", "ftdatetime"}, {"REMARK", "ftString", 60}}, {});
  grid.AddColumn("VTXNO", "进货编号", 30);
  grid.AddColumn("BOOKDATE", "日期", 60);
  grid.AddColumn("REMARK", "备注", 200);
  grid.resize(600, 200);
  grid.show();
  QCoreApplication::processEvents();
  // With no rows, the designed width of 30 is kept as it is.
  EXPECT_EQ(grid.columnWidth(0), 30);  // no rows: the designed widths

  ds.LoadRows({{"VTXNO", "ftString", 15}, {"BOOKDATE", "ftdatetime"}, {"REMARK", "ftString", 60}},
              {{"V000000000123", QDateTime(QDate(2036, 12, 31), QTime(23, 59, 58)), "short"}});
  QCoreApplication::processEvents();
  const QFontMetrics fm(grid.font());
  // Once a row is loaded, columns 0 and 1 must be wider than the rendered text in the grid's font.
  for (int c : {0, 1}) {
    const QString text = grid.Model()->data(grid.Model()->index(0, c)).toString();
    EXPECT_GT(grid.columnWidth(c), fm.horizontalAdvance(text)) << text.toStdString();
  }
  // The frozen view widens together with column 0 because it mirrors that column.
  EXPECT_EQ(grid.FrozenView()->width(), grid.columnWidth(0));
  // REMARK stays at its designed 200, which already fits "short"; the grid never narrows a column.
  EXPECT_EQ(grid.columnWidth(2), 200);
  EXPECT_FALSE(grid.verticalHeader()->isVisible());
}
