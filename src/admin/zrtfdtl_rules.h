#pragma once
#include <QString>
#include <QStringList>

#include "forms/zdtl_rules.h"

// Entry program "ZRTFDTL": one letter template of ML_RTF. The content is
// kept as HTML, which the rich-text editor reads and writes.
class TRtfDtlRules : public TDtlMasRules {
 public:
  explicit TRtfDtlRules(KvContext context);

  static const KvTextTable& Texts();

  // The template ID may be typed only while a new template is made.
  QStringList MasterReadOnlyFields() const override;

  // Table rule of ML_RTF before a post: a new template ID must not exist
  // yet; every save is stamped.
  static void BeforePost(TdbOClientDataset& rtf, const KvContext& context);
};
