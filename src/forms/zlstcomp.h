#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include "data/client/dbclient.h"

// The description of one list window; the list window is built from it.

class TLstFormProperty : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Caption MEMBER Caption)
  Q_PROPERTY(int Width MEMBER Width)
  Q_PROPERTY(int Height MEMBER Height)
  Q_PROPERTY(int Top MEMBER Top)
  Q_PROPERTY(int Left MEMBER Left)
 public:
  using QObject::QObject;
  QString Caption;  // the only one the list window reads
  int Width = 700;
  int Height = 480;
  int Top = 0;
  int Left = 0;
};

class TDataProperty : public QObject {
  Q_OBJECT
  Q_PROPERTY(TdbOClientDataset* DataSet READ DataSetPtr WRITE SetDataSet)
  Q_PROPERTY(QString SelectColumn MEMBER SelectColumn)
  Q_PROPERTY(QString ViewColumn MEMBER ViewColumn)
  Q_PROPERTY(QString GridColumn MEMBER GridColumn)
  Q_PROPERTY(int FixedColumn MEMBER FixedColumn)
  Q_PROPERTY(QString TableName MEMBER TableName)
  Q_PROPERTY(QString FilterString MEMBER FilterString)
  Q_PROPERTY(QString OrderBy MEMBER OrderBy)
  Q_PROPERTY(QString SortAscending MEMBER SortAscending)
  Q_PROPERTY(QString Invisible MEMBER Invisible)
 public:
  using QObject::QObject;
  QPointer<TdbOClientDataset> DataSet;  // the dataset the grid shows
  QString SelectColumn;                 // columns of the select
  QString ViewColumn;                   // grid fields with widths
  QString GridColumn;                   // grid titles
  int FixedColumn = 0;                  // frozen columns
  QString TableName;
  QString FilterString;                 // where condition
  QString OrderBy;
  QString SortAscending = QStringLiteral("Y");
  QString Invisible;                    // "Y" hides the detail grid

  TdbOClientDataset* DataSetPtr() const { return DataSet.data(); }
  void SetDataSet(TdbOClientDataset* ds) { DataSet = ds; }
  // The empty state before a list is opened.
  void Reset();
};

class TPgmProperty : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString LstFormPgmID MEMBER LstFormPgmID)
  Q_PROPERTY(QString ChildPgmID MEMBER ChildPgmID)
  Q_PROPERTY(QString ReportPgmID MEMBER ReportPgmID)
  Q_PROPERTY(QString SearchPgmID MEMBER SearchPgmID)
  Q_PROPERTY(QString F9PgmID MEMBER F9PgmID)
  Q_PROPERTY(QString F9PgmCaption MEMBER F9PgmCaption)
  Q_PROPERTY(QString F10PgmID MEMBER F10PgmID)
  Q_PROPERTY(QString F10PgmCaption MEMBER F10PgmCaption)
  Q_PROPERTY(QString F11PgmID MEMBER F11PgmID)
  Q_PROPERTY(QString F11PgmCaption MEMBER F11PgmCaption)
  Q_PROPERTY(QString F12PgmID MEMBER F12PgmID)
  Q_PROPERTY(QString F12PgmCaption MEMBER F12PgmCaption)
 public:
  using QObject::QObject;
  QString LstFormPgmID;  // the list's own program
  QString ChildPgmID;    // entry window
  QString ReportPgmID;
  QString SearchPgmID;   // advanced-search window
  QString F9PgmID, F9PgmCaption, F10PgmID, F10PgmCaption, F11PgmID, F11PgmCaption, F12PgmID, F12PgmCaption;
  void Reset();
};

class Tfrm_zlstcomp : public QObject {
  Q_OBJECT
  Q_PROPERTY(TLstFormProperty* LstForm READ LstFormPtr)
  Q_PROPERTY(TDataProperty* MasterData READ MasterDataPtr)
  Q_PROPERTY(TDataProperty* DetailData READ DetailDataPtr)
  Q_PROPERTY(TPgmProperty* Pgm READ PgmPtr)
  Q_PROPERTY(QString DatasetLinkFieldName MEMBER DatasetLinkFieldName)
  Q_PROPERTY(bool LookupMode MEMBER LookupMode)
  Q_PROPERTY(QString LookupField MEMBER LookupField)
  Q_PROPERTY(QString LookupResultField MEMBER LookupResultField)
  Q_PROPERTY(QString LookupOrderBy MEMBER LookupOrderBy)
 public:
  explicit Tfrm_zlstcomp(QObject* owner = nullptr);
  ~Tfrm_zlstcomp() override;

  TLstFormProperty* const LstForm;
  TDataProperty* const MasterData;
  TDataProperty* const DetailData;
  TPgmProperty* const Pgm;
  QString DatasetLinkFieldName;  // links a detail row to its master row
  bool LookupMode = false;       // opened to pick a value
  QString LookupField;           // returned when a row is picked
  QString LookupResultField;     // returned instead of LookupField when set
  QString LookupOrderBy;         // kept; the list window does not read it

  // Back to the empty state used before each list is opened.
  void ResetProperties();

  TLstFormProperty* LstFormPtr() const { return LstForm; }
  TDataProperty* MasterDataPtr() const { return MasterData; }
  TDataProperty* DetailDataPtr() const { return DetailData; }
  TPgmProperty* PgmPtr() const { return Pgm; }
};
