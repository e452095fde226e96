/*
 * Builds and resets the description a list window is made from. The constructor creates the four
 * property objects as Qt children of the component, so they are freed with it, and gives each an
 * object name. ResetProperties puts the component and each property object back into their empty
 * state before the next list is opened.
 */
#include "forms/zlstcomp.h"

void TDataProperty::Reset() {
  DataSet = nullptr;
  SelectColumn.clear();
  ViewColumn.clear();
  GridColumn.clear();
  TableName.clear();
  FilterString.clear();
  OrderBy.clear();
  SortAscending.clear();
  Invisible.clear();
  // Reset leaves one frozen column, whereas a newly built TDataProperty has none.
  FixedColumn = 1;
}

void TPgmProperty::Reset() {
  // All twelve program strings are cleared in one loop over their addresses.
  for (QString* s : {&LstFormPgmID, &ChildPgmID, &ReportPgmID, &SearchPgmID, &F9PgmID, &F9PgmCaption, &F10PgmID,
                     &F10PgmCaption, &F11PgmID, &F11PgmCaption, &F12PgmID, &F12PgmCaption})
    s->clear();
}

Tfrm_zlstcomp::Tfrm_zlstcomp(QObject* owner)
    : QObject(owner),
      LstForm(new TLstFormProperty(this)),
      MasterData(new TDataProperty(this)),
      DetailData(new TDataProperty(this)),
      Pgm(new TPgmProperty(this)) {
  LstForm->setObjectName(QStringLiteral("LstForm"));
  MasterData->setObjectName(QStringLiteral("MasterData"));
  DetailData->setObjectName(QStringLiteral("DetailData"));
  Pgm->setObjectName(QStringLiteral("Pgm"));
}

Tfrm_zlstcomp::~Tfrm_zlstcomp() = default;  // the property objects are children

void Tfrm_zlstcomp::ResetProperties() {
  LookupMode = false;
  LookupField.clear();
  LookupResultField.clear();
  LookupOrderBy.clear();
  // A link field left from the list opened before would take precedence over
  // the next program's LINKFIELD parameter.
  DatasetLinkFieldName.clear();
  // Only the caption of LstForm is cleared; its Width, Height, Top and Left keep their values.
  LstForm->Caption.clear();
  MasterData->Reset();
  DetailData->Reset();
  Pgm->Reset();
}
