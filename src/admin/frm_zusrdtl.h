/*
 * Declares the entry window for one user's details, built on Tfrm_zdtlmas. It answers the base
 * class's Rules() hook with its own TUsrDtlRules member, so the window and its rules live and die
 * together. Its editor, button, check-box and group-box pointers start out null and are public for
 * other code to reach.
 */
#pragma once
#include "admin/zusrdtl_rules.h"
#include "forms/frm_zdtlmas.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

// "User Maintenance ": the entry window of one user.
class Tfrm_zusrdtl : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  explicit Tfrm_zusrdtl(QWidget* parent = nullptr);
  TDtlMasRules& Rules() override { return rules_; }
  void Prepare_screen() override;

  QLineEdit *edt_userid = nullptr, *edt_name = nullptr, *edt_section = nullptr, *edt_levelno = nullptr,
            *edt_password = nullptr, *edt_equaluserid = nullptr, *edt_lastlogintime = nullptr,
            *edt_lastloginstatus = nullptr, *edt_floor = nullptr;
  QToolButton *btn_userid = nullptr, *btn_equaluserid = nullptr;  // pick through the user list
  QComboBox* cbo_usertypeno = nullptr;
  QSpinBox *spn_faillogincount = nullptr, *spn_successlogincount = nullptr;
  QCheckBox *chk_status = nullptr, *chk_loadall = nullptr, *chk_autodisplay = nullptr, *chk_autocalculate = nullptr,
            *chk_showwhwarning = nullptr;
  QGroupBox* grp_preference = nullptr;

 private:
  TUsrDtlRules rules_;
};
