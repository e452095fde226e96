#pragma once
#include <QVariantList>

#include "reports/qvreport.h"
#include "reports/rptsel_rules.h"
#include "reports/zrpt.h"

// The second family of report windows: the window prints itself in
// ProcessReport, normally through `qvreport` (Generate raises its events,
// then runs `pplist` to the selected output). Produce calls CheckData, then
// ProcessReport. After a printer has taken the pages, the statement in
// qvreport.UpdateDocTableSQL runs when there is one.
class Tfrm_zreport : public TKvReportForm {
  Q_OBJECT
 public:
  explicit Tfrm_zreport(QWidget* parent = nullptr, const QString& unitName = QString());

  TQVReport qvreport;

  // ---- Hooks ---------------------------------------------------------------------
  virtual void ProcessReport() { qvreport.Generate(); }
  virtual void SetDefaultScreenParm(QVariantList& parm) { (void)parm; }
  virtual void SetScreenParm(const QVariantList& parm) { (void)parm; }
  // Validation; throws zsub::UserError (with the field to focus) to stop.
  virtual void CheckData() {}

 protected:
  void Validate() override { CheckData(); }
  void Process() override { ProcessReport(); }
  void FillDefaults(QVariantList& parm) override { SetDefaultScreenParm(parm); }
  void ApplyDefaults(const QVariantList& parm) override { SetScreenParm(parm); }
  void Printed() override;
};

// A window of the second family with the standard page frame, which its
// InitReport adds (a descendant overrides InitReport, calls this one first,
// then adds its bands). Letter programs ("LETTER_..." or "LET_...") also
// hold the letterhead: the user's name and floor telephone and fax, and the
// company's name, address, phone, fax and e-mail.
class Tfrm_zreport1 : public Tfrm_zreport, public TKvPageFrame {
  Q_OBJECT
 public:
  explicit Tfrm_zreport1(QWidget* parent = nullptr, const QString& unitName = QString());

  // Read at creation for a letter program; `loaded` stays false otherwise.
  TRptSelRules::Letterhead Letterhead;

  virtual void InitReport();

 protected:
  void CompleteLayout() override { AddEndOfReport(); }
  void showEvent(QShowEvent* event) override;
  void Process() override;

 private:
  void readLetterhead();
  bool letterheadRead_ = false;
};
