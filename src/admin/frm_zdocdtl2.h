#pragma once
#include "admin/zdocdtl2_rules.h"
#include "forms/zlst3.h"

class QComboBox;
class QLineEdit;
class QListWidget;

// "Document Sequence Summary": a process window on the document list's
// current row (ProcessKey is the DOCID); compares the last numbers of a
// prefix and year with the documents stored. Nothing to save.
class Tfrm_zdocdtl2 : public Tfrm_zlst3 {
  Q_OBJECT
 public:
  explicit Tfrm_zdocdtl2(QWidget* parent = nullptr);

  void SetupForm() override;

  QLineEdit* edt_docid = nullptr;
  QLineEdit* edt_seqmethod = nullptr;
  QComboBox* cbo_year = nullptr;
  QComboBox* cbo_prefix = nullptr;
  QListWidget* lst_result = nullptr;  // prefix;month;last number;count;verdict
  QLineEdit* edt_used = nullptr;
  QLineEdit* edt_count = nullptr;

 private:
  void summarize();
  TDocSeqSummaryRules rules_;
  TDocSeqSummaryRules::DocType doc_;
};
