#include "reports/zreport.h"

#include "shell/kvcontext.h"

Tfrm_zreport::Tfrm_zreport(QWidget* parent, const QString& unitName) : TKvReportForm(parent, unitName) {
  qvreport.RunReport = [this] {
    CompleteLayout();
    PrintReport();
  };
}

void Tfrm_zreport::Printed() {
  if (!qvreport.UpdateDocTableSQL.trimmed().isEmpty()) KvContext::Framework().Exec(qvreport.UpdateDocTableSQL);
}

// ---- Tfrm_zreport1 ---------------------------------------------------------------

Tfrm_zreport1::Tfrm_zreport1(QWidget* parent, const QString& unitName)
    : Tfrm_zreport(parent, unitName), TKvPageFrame(static_cast<TKvReportForm&>(*this)) {
  qvreport.InitReport = [this] { InitReport(); };
  // Without a unit name the program ID is the class name, known only once
  // the object is complete: the letterhead is read when first shown then.
  if (!unitName.isEmpty()) RunAction([this] { readLetterhead(); });
}

void Tfrm_zreport1::InitReport() { AddPageFrame(); }

void Tfrm_zreport1::showEvent(QShowEvent* event) {
  Tfrm_zreport::showEvent(event);
  if (!letterheadRead_) RunAction([this] { readLetterhead(); });
}

void Tfrm_zreport1::Process() {
  readLetterhead();
  Tfrm_zreport::Process();
}

void Tfrm_zreport1::readLetterhead() {
  if (letterheadRead_) return;
  letterheadRead_ = true;
  // Other programs do not touch the database for it.
  if (!TRptSelRules::UsesLetterhead(ProgramID())) return;
  Letterhead = TRptSelRules(KvContext::Framework()).LoadLetterhead(ProgramID());
}
