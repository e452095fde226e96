#pragma once
#include <QString>

// The remark editor as entry windows see it. The editor itself belongs to the
// remark programs; entry windows create it by its registered class name
// ("Tfrm_zremark"), so the framework does not depend on them.
class TRemarkEditor {
 public:
  virtual ~TRemarkEditor() = default;
  // Shows the remark of `remarkId` (a new one without an ID) at the width
  // given (0: the widest); read only unless `writable`.
  virtual void Setup(const QString& remarkId, int width, bool writable) = 0;
  // The remark's ID after a save (empty when its text was emptied).
  virtual QString ResultRemarkID() const = 0;
};
