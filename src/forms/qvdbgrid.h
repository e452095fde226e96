#pragma once
#include <QColor>
#include <QTableView>

#include "forms/kvdatasetmodel.h"
#include "forms/zform_rules.h"

// The grid of every list and line grid: a table view over a dataset with the
// system's colours, whole-row selection, and sorting by a title click.
class TQVDBGrid : public QTableView {
  Q_OBJECT
  Q_PROPERTY(QString GridColumnFieldname READ GridColumnFieldname)
  Q_PROPERTY(int FixedCols READ FixedCols WRITE SetFixedCols)
 public:
  // Colours as the system stores them (0x00BBGGRR).
  static constexpr int kColor = 16247513;       // pale blue background
  static constexpr int kFixedColor = 15451300;  // titles
  static constexpr int kRowColor1 = 16774361;   // alternating rows of list designs
  static constexpr int kRowColor2 = 16768959;

  explicit TQVDBGrid(QWidget* parent = nullptr);

  void SetDataset(TdbOClientDataset* dataset);
  TdbOClientDataset* Dataset() const { return model_->Dataset(); }
  KvDatasetModel* Model() const { return model_; }

  // Columns frozen at the left while the rest scroll (0: none).
  QTableView* FrozenView() const { return frozen_; }

  // Field of the column whose title was clicked last.
  QString GridColumnFieldname() const { return gridColumnFieldname_; }
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int count);
  QColor Color() const { return kvforms::BgrColor(kColor); }
  QColor FixedColor() const { return kvforms::BgrColor(kFixedColor); }

  // What list and line grids add: read-only, alternating row colours, rows 17 high.
  void UseListDesign();

  // Column layout: fields in order with titles and widths (< 0 keeps the
  // default width); an empty layout shows every field.
  void ClearColumns();
  int AddColumn(const QString& field, const QString& title, int width = -1, bool visible = true);
  QString FieldOfColumn(int column) const { return model_->FieldName(column); }

  // Widens every shown column whose title or values (of the rows read so
  // far) do not fit; never narrows one. Runs by itself after rows arrive.
  void FitColumnsToContents();
  // True while FitColumnsToContents resizes: those widths are not the user's.
  bool FittingColumns() const { return fitting_; }

  // Sorts the rows already fetched on `field` (a title click runs it too).
  void SortByColumn(const QString& field);
  // Whether the last sort was ascending.
  bool LastSortAscending() const { return lastAscending_; }
  // Title colours: every title one colour; one field's title (the first
  // column's when `field` is empty).
  void SetTitleColor(const QColor& color);
  void SetFieldTitleColor(const QString& field, const QColor& color);

 signals:
  // After the sort of a title click.
  void TitleClick(const QString& field);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void updateGeometries() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onTitleClicked(int section);
  void syncFrozen();
  void placeFrozen();
  int frozenWidth() const;
  void fitLater();

  KvDatasetModel* model_;
  QTableView* frozen_ = nullptr;
  QString gridColumnFieldname_;
  int fixedCols_ = 1;
  bool fitting_ = false;
  bool fitPending_ = false;
  bool lastAscending_ = true;
  kvforms::MemorySortToggle toggle_;
};
