/*
 * Checks that Tfrm_zlstcomp publishes its own properties in a fixed order with the entry window's
 * design defaults, that ResetProperties brings every list setting back to an empty state while
 * leaving sizes alone, and that the Tdostatus values keep fixed numbers.
 */
#include <gtest/gtest.h>

#include <QMetaProperty>

#include "shell/kvsession.h"
#include "forms/zlstcomp.h"

TEST(ListComponent, PublishedPropertiesInOrder) {
  Tfrm_zlstcomp c;
  const QMetaObject* mo = c.metaObject();
  QStringList names;
  // Starting at propertyOffset skips properties inherited from base classes, such as objectName,
  // so only the component's own properties are listed, in declaration order.
  for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) names << mo->property(i).name();
  EXPECT_EQ(names, (QStringList{"LstForm", "MasterData", "DetailData", "Pgm", "DatasetLinkFieldName", "LookupMode",
                                "LookupField", "LookupResultField", "LookupOrderBy"}));
  // Entry windows' design defaults.
  EXPECT_EQ(c.LstForm->Width, 700);
  EXPECT_EQ(c.LstForm->Height, 480);
  EXPECT_EQ(c.MasterData->FixedColumn, 0);
  EXPECT_EQ(c.DetailData->SortAscending, "Y");
}

TEST(ListComponent, ResetPropertiesEmptiesEverything) {
  Tfrm_zlstcomp c;
  TdbOClientDataset master, detail;
  c.LookupMode = true;
  c.LookupField = c.LookupResultField = c.LookupOrderBy = c.DatasetLinkFieldName = "ITEMNO";
  c.LstForm->Caption = "Items";
  for (TDataProperty* d : {c.MasterData, c.DetailData}) {
    // Each data property gets a different dataset, so a reset that cleared only one of them would
    // show up below.
    d->DataSet = d == c.MasterData ? &master : &detail;
    d->SelectColumn = d->ViewColumn = d->GridColumn = d->TableName = d->FilterString = d->OrderBy = "x";
    d->SortAscending = "N";
    d->Invisible = "Y";
    d->FixedColumn = 3;
  }
  // Every program id and function-key caption gets a non-empty value, so the check after the reset
  // shows that each one is cleared.
  for (QString* s : {&c.Pgm->LstFormPgmID, &c.Pgm->ChildPgmID, &c.Pgm->ReportPgmID, &c.Pgm->SearchPgmID,
                     &c.Pgm->F9PgmID, &c.Pgm->F9PgmCaption, &c.Pgm->F10PgmID, &c.Pgm->F10PgmCaption,
                     &c.Pgm->F11PgmID, &c.Pgm->F11PgmCaption, &c.Pgm->F12PgmID, &c.Pgm->F12PgmCaption})
    *s = "P";

  c.ResetProperties();

  EXPECT_FALSE(c.LookupMode);
  EXPECT_TRUE(c.LookupField.isEmpty() && c.LookupResultField.isEmpty() && c.LookupOrderBy.isEmpty());
  EXPECT_TRUE(c.DatasetLinkFieldName.isEmpty());
  EXPECT_TRUE(c.LstForm->Caption.isEmpty());
  EXPECT_EQ(c.LstForm->Width, 700);  // sizes are not part of the empty state
  for (TDataProperty* d : {c.MasterData, c.DetailData}) {
    EXPECT_EQ(d->DataSet, nullptr);
    for (const QString& s : {d->SelectColumn, d->ViewColumn, d->GridColumn, d->TableName, d->FilterString,
                             d->OrderBy, d->SortAscending, d->Invisible})
      EXPECT_TRUE(s.isEmpty());
    // FixedColumn goes to 1, not to the design default of 0 checked in the first test, so the
    // empty state is not the same as a fresh component.
    EXPECT_EQ(d->FixedColumn, 1);
  }
  for (const QString* s : {&c.Pgm->LstFormPgmID, &c.Pgm->ChildPgmID, &c.Pgm->ReportPgmID, &c.Pgm->SearchPgmID,
                           &c.Pgm->F9PgmID, &c.Pgm->F9PgmCaption, &c.Pgm->F10PgmID, &c.Pgm->F10PgmCaption,
                           &c.Pgm->F11PgmID, &c.Pgm->F11PgmCaption, &c.Pgm->F12PgmID, &c.Pgm->F12PgmCaption})
    EXPECT_TRUE(s->isEmpty());
}

TEST(ListComponent, StatusValuesAreFixed) {
  // Stored and compared as numbers.
  EXPECT_EQ(int(Tdostatus::doNone), 0);
  EXPECT_EQ(int(Tdostatus::doInsert), 2);
  EXPECT_EQ(int(Tdostatus::doEdit), 3);
  EXPECT_EQ(int(Tdostatus::doCopy), 7);
  EXPECT_EQ(int(Tdostatus::doPrint), 8);
}
