#pragma once
#include <QVector>

#include "admin/zpgmdtl2_rules.h"
#include "forms/zlst3.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Program Parameters setup": the list parameters of the program list's
// current row (ProcessKey is the program ID); OK writes them all.
class Tfrm_zpgmdtl2 : public Tfrm_zlst3 {
  Q_OBJECT
 public:
  explicit Tfrm_zpgmdtl2(QWidget* parent = nullptr);

  void SetupForm() override;
  void Process_detail() override;

  // The controls of one data set (0 master, 1 detail).
  struct DataSetBox {
    QComboBox* table = nullptr;
    QLineEdit* selectcol = nullptr;
    QPushButton* selectFields = nullptr;
    QPushButton* selectClear = nullptr;
    QLineEdit* viewcol = nullptr;
    QPushButton* viewFields = nullptr;
    QPushButton* viewClear = nullptr;
    QLineEdit* gridcol = nullptr;
    QPushButton* audit = nullptr;  // master only
    QLineEdit* orderby = nullptr;
    QCheckBox* sort = nullptr;
    QLineEdit* filter = nullptr;     // master only
    QLineEdit* linkfield = nullptr;  // detail only
    QCheckBox* invisible = nullptr;  // detail only
  };
  DataSetBox master, detail;

  QLineEdit* edt_programid = nullptr;
  QLineEdit* edt_description = nullptr;
  QLineEdit* edt_formcaption = nullptr;
  QLineEdit* edt_childform = nullptr;
  QLineEdit* edt_reportform = nullptr;
  QLineEdit* edt_searchform = nullptr;
  QVector<QLineEdit*> edt_fform;     // F9..F12 at 0..3
  QVector<QLineEdit*> edt_fcaption;  // F9..F12 at 0..3

  // The "..." buttons: `select` for a select list, else a column list.
  void GetFieldList(DataSetBox& box, bool select);
  TPgmParmSetupRules::Values Values() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildDataSet(DataSetBox& box, const QString& prefix, bool isMaster, QWidget* group);
  void fill(const TPgmParmSetupRules::Values& values);

  TPgmParmSetupRules rules_;
  QString lastCopy_[2];  // what typing a select list last copied into its column list
};
