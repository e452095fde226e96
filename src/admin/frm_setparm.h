#pragma once
#include <QList>

#include <array>

#include <functional>

#include "admin/setparm_rules.h"
#include "forms/zform.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;

// "Setup System Parameter": a five-page wizard over the set-up row. Leaving
// a page forward runs its check; Finish saves and refreshes the session,
// Cancel drops the changes; both end the window with OK.
class Tfrm_setparm : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_setparm(QWidget* parent = nullptr);
  ~Tfrm_setparm() override;

  enum Page { PageCompany, PageJobCase, PageAccount, PageReport, PageEmail };
  int CurrentPage() const;

  void btn_backClick();
  void btn_nextClick();
  void btn_finishClick();
  void btn_cancelClick();
  void btn_refreshClick();  // due-day range labels

  QStackedWidget* pages = nullptr;
  QLabel* lbl_banner = nullptr;
  QPushButton *btn_back = nullptr, *btn_next = nullptr, *btn_cancel = nullptr, *btn_finish = nullptr;

  // Company
  QLineEdit *edt_prefix = nullptr, *edt_currency = nullptr, *edt_dboport = nullptr, *edt_versionno = nullptr,
            *edt_compalias = nullptr;
  QToolButton* btn_currency = nullptr;
  QComboBox* cbo_dateformat = nullptr;
  QRadioButton *rb_english = nullptr, *rb_chinese = nullptr;
  QCheckBox *chk_userlevel = nullptr, *chk_securemenu = nullptr;
  QSpinBox* spn_maxtry = nullptr;
  // Job case
  QSpinBox* spn_dueday[5] = {};
  QLabel* lbl_duerange[5] = {};
  QLineEdit* edt_lettertype[5] = {};
  QToolButton* btn_lettertype[5] = {};
  QPushButton* btn_refresh = nullptr;
  QComboBox *cbo_invotype = nullptr, *cbo_outvotype = nullptr, *cbo_tivotype = nullptr, *cbo_tovotype = nullptr;
  // Account
  QSpinBox *spn_periodmonth = nullptr, *spn_shares = nullptr;
  QLineEdit *edt_placcount = nullptr, *edt_retainaccount = nullptr, *edt_clientaccount = nullptr;
  QToolButton *btn_placcount = nullptr, *btn_retainaccount = nullptr, *btn_clientaccount = nullptr;
  QCheckBox *chk_accountsecurity = nullptr, *chk_accountrate = nullptr, *chk_otherrate = nullptr;
  // Report
  QSpinBox *spn_topmargin = nullptr, *spn_topadjust = nullptr, *spn_keepjobday = nullptr;
  QCheckBox* chk_printconame = nullptr;
  QLineEdit* edt_reportpath = nullptr;
  QLabel* lbl_printdoc = nullptr;
  QButtonGroup* grp_printdoc = nullptr;  // hidden with its label
  // Email
  QLineEdit *edt_smtpserver = nullptr, *edt_smtpport = nullptr, *edt_useraccount = nullptr,
            *edt_username = nullptr, *edt_useremail = nullptr;

  TSetParmRules& Rules() { return rules_; }

 protected:
  void done(int result) override;

 private:
  // A control and the column it shows: `load` puts the row's value in,
  // `store` writes the control's value back.
  struct Binding {
    std::function<void()> load, store;
  };
  QLineEdit* textEdit(const char* name, const char* field, int letterCase);
  QToolButton* lookupButton(QLineEdit* edit, const char* caption, const char* program, const char* column,
                            const QString& filter);
  QCheckBox* checkBox(const char* name, const char* text, const char* field);
  QSpinBox* spinBox(const char* name, const char* field, int min, int max);
  QComboBox* comboList(const char* name, const char* field);
  QButtonGroup* radioGroup(const char* field, const QList<QPair<QRadioButton*, QString>>& codes);
  void buildPages();
  void open();
  void loadAll();
  void storeAll();
  void showPage(int page);

  TSetParmRules rules_;
  QList<Binding> bindings_;
  bool opened_ = false;
};
