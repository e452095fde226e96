/*
 * Builds and registers the ISSUEPROD window: the production form run by issue-production rules,
 * with no deduction page because no table is named.
 */
#include "trading/frm_issueprod.h"

#include "forms/zregistry.h"

Tfrm_issueprod::Tfrm_issueprod(QWidget* parent)
    : Tfrm_prodin(parent, QStringLiteral("ISSUEPROD"), std::make_unique<TIssueProdRules>(KvContext::Framework()),
                  TIssueProdRules::Texts().Get("caption", QStringLiteral("C")), QString()) {
  setObjectName(QStringLiteral("frm_issueprod"));
}

KV_REGISTER_WINDOW(Tfrm_issueprod)
