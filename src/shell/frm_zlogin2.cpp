/*
 * Shows the session user's login record read-only, as loaded through TLogin2Rules, and lets the
 * user confirm it or clear the failure counter. The constructor builds the rows, applies the
 * texts, wires both buttons through RunAction and then loads the user. Each handler makes a fresh
 * TLogin2Rules on the framework context, so no rules object is kept between calls. Esc is sent to
 * Reset, so only OK closes the window.
 */
#include "shell/frm_zlogin2.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "shell/zlogin2_rules.h"

namespace {
// Rows are looked up by key and form language. The label keys are the labels' object names, so
// renaming a label needs a matching row here.
const KvTextTable kTexts = {
    {"caption", "User Login Status", "User Login Status"},
    {"lblUserID", "用户编号", "User ID"},
    {"lblLastLoginTime", "最后登录日期", "Last Login Date"},
    {"lblLastLoginStatus", "最后登录状态", "Last Login Status"},
    {"lblFailLoginCount", "登录失败次数", "Login Fail Count"},
    {"lblSuccessLoginCount", "登录成功次数", "Login Success Count"},
    {"btn_ok", "确定", "OK"},
    {"btn_reset", "Reset", "Reset"},
    {"btn_reset.hint", "Reset Login Fail Counter", "Reset Login Fail Counter"},
};
}  // namespace

Tfrm_zlogin2::Tfrm_zlogin2(QWidget* parent) : Tfrm_zform(parent, QStringLiteral("ZLOGIN2")) {
  setObjectName(QStringLiteral("frm_zlogin2"));
  QWidget* area = ClientArea();
  auto* grid = new QGridLayout;
  // Each call adds one label and box below the rows already in the grid. The boxes are read-only
  // and take no focus, so Tab and Enter go to the buttons.
  auto row = [&](const char* label, const char* edit, QLabel*& l, QLineEdit*& e) {
    l = new QLabel(area);
    l->setObjectName(QLatin1String(label));
    e = new QLineEdit(area);
    e->setObjectName(QLatin1String(edit));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    l->setBuddy(e);
    const int r = grid->rowCount();
    grid->addWidget(l, r, 0);
    grid->addWidget(e, r, 1);
  };
  row("lblUserID", "edtUserID", lblUserID, edtUserID);
  row("lblLastLoginTime", "edtLastLoginTime", lblLastLoginTime, edtLastLoginTime);
  row("lblLastLoginStatus", "edtLastLoginStatus", lblLastLoginStatus, edtLastLoginStatus);
  row("lblFailLoginCount", "edtFailLoginCount", lblFailLoginCount, edtFailLoginCount);
  row("lblSuccessLoginCount", "edtSuccessLoginCount", lblSuccessLoginCount, edtSuccessLoginCount);
  grid->setColumnStretch(1, 1);

  btn_ok = new QPushButton(area);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  // OK is the default button and Reset opts out of auto-default, so Enter presses OK even after
  // Reset has been clicked.
  btn_ok->setDefault(true);
  btn_reset = new QPushButton(area);
  btn_reset->setObjectName(QStringLiteral("btn_reset"));
  btn_reset->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_reset);
  auto* v = new QVBoxLayout(area);
  v->setContentsMargins(18, 14, 18, 10);
  v->addLayout(grid);
  v->addStretch();
  v->addLayout(buttons);

  StatusBar()->SetPanelWidth(0, 120);
  resize(460, 280);
  ApplyTexts();

  connect(btn_ok, &QPushButton::clicked, this, [this] { RunAction([this] { btn_okClick(); }); });
  connect(btn_reset, &QPushButton::clicked, this, [this] { RunAction([this] { btn_resetClick(); }); });
  // The user is loaded last, once every box it fills exists.
  RunAction([this] { LoadUser(); });
}

Tfrm_zlogin2::~Tfrm_zlogin2() = default;

void Tfrm_zlogin2::ApplyTexts() {
  const QString lang = FormLanguage();
  SetDesignCaption(kTexts.Get("caption", lang));
  for (QLabel* l : {lblUserID, lblLastLoginTime, lblLastLoginStatus, lblFailLoginCount, lblSuccessLoginCount})
    l->setText(kTexts.Get(l->objectName().toLatin1().constData(), lang));
  btn_ok->setText(kTexts.Get("btn_ok", lang));
  btn_reset->setText(kTexts.Get("btn_reset", lang));
  btn_reset->setToolTip(kTexts.Get("btn_reset.hint", lang));
}

void Tfrm_zlogin2::LoadUser() {
  const TLogin2Rules::Status st = TLogin2Rules(KvContext::Framework()).Load();
  edtUserID->setText(st.userId);
  edtLastLoginTime->setText(st.lastLogin);
  edtLastLoginStatus->setText(st.lastStatus);
  edtFailLoginCount->setText(st.failCount);
  edtSuccessLoginCount->setText(st.successCount);
}

void Tfrm_zlogin2::btn_okClick() {
  // accept runs only when RecordLogin returns normally, so a failing record keeps the window open.
  TLogin2Rules(KvContext::Framework()).RecordLogin();
  accept();
}

void Tfrm_zlogin2::btn_resetClick() {
  TLogin2Rules(KvContext::Framework()).ResetFailCount();
  // The box is set directly rather than reloaded, so the other boxes keep the values read at
  // opening.
  edtFailLoginCount->setText(QStringLiteral("0"));
}

void Tfrm_zlogin2::keyPressEvent(QKeyEvent* event) {
  // Reset is the cancel button: Esc presses it and the window stays.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    btn_reset->click();
    event->accept();
    return;
  }
  Tfrm_zform::keyPressEvent(event);
}
