/*
 * Provides the base dialog for the program's windows: a client area above a status bar of
 * fixed-width named panels, plus a right-click menu on the bar with calculator, calendar and a
 * language submenu. Every menu and double-click handler runs through RunAction, which turns thrown
 * errors into messages instead of letting them leave the slot. The caption and the bar's colour
 * come from the session's server settings. On its first show the window fills in its unit name and
 * centres itself. The status bar class and the calendar dialog also live here.
 */
#include "forms/zform.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "forms/qveditors.h"
#include "forms/zform_rules.h"
#include "shell/kvsession.h"

namespace {
// Each entry is a key followed by the Chinese and the English text; Get picks one by the form's
// language, "C" or "E".
const KvTextTable kTexts = {
    {"calculator", "Calculator", "Calculator"},
    {"calendar", "Calendar", "Calendar"},
    {"language", "Language", "Language"},
    {"lang.C", "中文", "中文"},
    {"lang.E", "English", "English"},
    {"capturing", "Form image is captured...", "Form image is captured..."},
    {"captured", "Form image is saved to Clipboard.", "Form image is saved to Clipboard."},
    {"no_calculator", "找不到计算器程序, 请安装一个计算器 (gnome-calculator, kcalc, galculator 或 xcalc)。",
     "No calculator program was found. Please install one (gnome-calculator, kcalc, galculator or xcalc)."},
    {"calculator_failed", "计算器程序无法启动: ", "The calculator could not be started: "},
    {"calendar_title", "日历", "Calendar"},
    {"close", "关闭", "Close"},
};

// The function-local static exists from its first use. QPointer becomes null when the registered
// window is destroyed, so MainWindow returns null rather than a dangling pointer.
QPointer<QWidget>& mainWindow() {
  static QPointer<QWidget> w;
  return w;
}
}  // namespace

// ---------------------------------------------------------------- status bar

TKvStatusBar::TKvStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

// Returns the new panel's index in creation order; for example, the third panel added returns 2.
// The event filter lets double clicks on the label reach the bar.
int TKvStatusBar::AddPanel(const QString& name, int width) {
  auto* label = new QLabel(this);
  label->setObjectName(name);
  label->setFixedWidth(width);
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  label->installEventFilter(this);
  addWidget(label);
  panels_ << label;
  return panels_.size() - 1;
}

// An out-of-range index gives null, so the accessors below return an empty text or 0 and the
// setters do nothing.
QLabel* TKvStatusBar::Panel(int index) const { return index >= 0 && index < panels_.size() ? panels_[index] : nullptr; }
QString TKvStatusBar::PanelText(int index) const { return Panel(index) ? Panel(index)->text() : QString(); }
void TKvStatusBar::SetPanelText(int index, const QString& text) {
  if (QLabel* l = Panel(index)) l->setText(text);
}
int TKvStatusBar::PanelWidth(int index) const { return Panel(index) ? Panel(index)->width() : 0; }
void TKvStatusBar::SetPanelWidth(int index, int width) {
  QLabel* l = Panel(index);
  if (!l) return;
  l->setFixedWidth(width);
  // The bar's inner row keeps the old width until it is told; a window
  // narrowed before it is shown would otherwise be widened back on show.
  std::function<void(QLayout*)> invalidate = [&](QLayout* lay) {
    if (!lay) return;
    lay->invalidate();
    for (int i = 0; i < lay->count(); ++i) invalidate(lay->itemAt(i)->layout());
  };
  // The recursion walks nested layouts. It is a std::function so that the lambda can call itself
  // through its by-reference capture.
  invalidate(layout());
}
QString TKvStatusBar::PanelName(int index) const { return Panel(index) ? Panel(index)->objectName() : QString(); }

void TKvStatusBar::mouseDoubleClickEvent(QMouseEvent* event) {
  emit DoubleClicked();
  event->accept();
}

bool TKvStatusBar::eventFilter(QObject* watched, QEvent* event) {
  // The panels cover the bar; their double clicks are the bar's.
  if (event->type() == QEvent::MouseButtonDblClick && panels_.contains(static_cast<QLabel*>(watched))) {
    emit DoubleClicked();
    return true;
  }
  return QStatusBar::eventFilter(watched, event);
}

// ---------------------------------------------------------------- base window

Tfrm_zform::Tfrm_zform(QWidget* parent, const QString& unitName) : QDialog(parent), unitName_(unitName.toUpper()) {
  // The language is fixed from IsEnglish at creation and is only ever "C" or "E"; SetFormLanguage
  // changes it later.
  language_ = IsEnglish() ? QStringLiteral("E") : QStringLiteral("C");
  setObjectName(QStringLiteral("frm_zform"));
  resize(800, 547);

  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("ClientArea"));
  root_->addWidget(client_, 1);

  statusBar_ = new TKvStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar"));
  // One panel is added per entry of kStatusPanels, so panel indexes follow that table's order.
  for (const kvforms::StatusPanel& p : kvforms::kStatusPanels)
    statusBar_->AddPanel(QString::fromLatin1(p.name), p.width);
  root_->addWidget(statusBar_);

  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("popup_baseform"));
  // The calculator and calendar actions must stay the first two actions, because SetFormLanguage
  // renames them by position 0 and 1.
  QAction* calc = popup_->addAction(kTexts.Get("calculator", language_));
  calc->setObjectName(QStringLiteral("Calculator"));
  // Wrapping each handler in RunAction means a thrown error becomes a message box instead of
  // escaping the Qt slot.
  connect(calc, &QAction::triggered, this, [this] { RunAction([this] { CalculatorClick(); }); });
  QAction* cal = popup_->addAction(kTexts.Get("calendar", language_));
  cal->setObjectName(QStringLiteral("Calendar"));
  connect(cal, &QAction::triggered, this, [this] { RunAction([this] { CalendarClick(); }); });
  languageMenu_ = new QMenu(kTexts.Get("language", language_), popup_);
  languageItem_ = popup_->addMenu(languageMenu_);
  languageItem_->setObjectName(QStringLiteral("Language"));
  // Filled when it opens, so that a descendant's Languages() counts.
  connect(popup_, &QMenu::aboutToShow, this, &Tfrm_zform::buildLanguageMenu);
  statusBar_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(statusBar_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(statusBar_->mapToGlobal(at)); });
  connect(statusBar_, &TKvStatusBar::DoubleClicked, this, [this] { RunAction([this] { StatusBarDblClick(); }); });

  // Window creation: caption, panels, languages.
  DecorateCaption();
  // Panel 0 holds messages, 1 the session date, 2 the user code, and the last panel the unit name.
  SetStatusText(0, QString());
  SetStatusText(1, kvforms::FormatSessionDate(QDateTime::currentDateTime(), MLglobal().RptDateFormat()));
  SetStatusText(2, MLglobal().UserCode());
  SetStatusText(LastPanel(), UnitName());
  buildLanguageMenu();
}

Tfrm_zform::~Tfrm_zform() = default;

void Tfrm_zform::buildLanguageMenu() {
  // Clearing first matters because this runs on every aboutToShow; without it each opening would
  // add duplicate entries. With no languages the submenu item is hidden.
  languageMenu_->clear();
  const QStringList langs = Languages();
  for (const QString& l : langs) {
    QAction* a = languageMenu_->addAction(kTexts.Get(("lang." + l.toLatin1()).constData(), language_));
    a->setData(l);
    connect(a, &QAction::triggered, this, [this, l] { RunAction([this, l] { LanguageClick(l); }); });
  }
  languageItem_->setVisible(!langs.isEmpty());
}

QStringList Tfrm_zform::Languages() const { return {QStringLiteral("C"), QStringLiteral("E")}; }

void Tfrm_zform::SetDesignCaption(const QString& caption) {
  designCaption_ = caption;
  DecorateCaption();
}

QString Tfrm_zform::UnitName() const {
  // unitName_ is already upper-cased by the constructor. When it is empty, the name comes from the
  // runtime class name.
  return unitName_.isEmpty() ? kvforms::UnitNameOfClass(QString::fromLatin1(metaObject()->className())) : unitName_;
}

void Tfrm_zform::DecorateCaption() {
  const TMLglobal& g = MLglobal();
  const kvforms::DecoratedCaption d =
      kvforms::DecorateCaption(designCaption_, g.CompAliasName(), g.ServerPort(), g.ServerIp(), g.ServerLocal());
  setWindowTitle(d.caption);
  localServer_ = d.localServer;
  QPalette p = statusBar_->palette();
  // Yellow marks a local server. Auto-fill is on only then, so a bar for any other server keeps
  // its normal background.
  p.setColor(QPalette::Window, d.localServer ? QColor(Qt::yellow) : palette().color(QPalette::Window));
  statusBar_->setPalette(p);
  statusBar_->setAutoFillBackground(d.localServer);
}

void Tfrm_zform::SetStatusText(int index, const QString& text) {
  statusBar_->SetPanelText(index, text);
  // Repainting at once makes the text visible even while the caller keeps the event loop busy, as
  // StatusBarDblClick does between "capturing" and "captured".
  statusBar_->repaint();
}

QString Tfrm_zform::StatusText(int index) const { return statusBar_->PanelText(index); }

void Tfrm_zform::SetFormLanguage(const QString& language) {
  // Any value other than "E" falls back to "C".
  language_ = language == QLatin1String("E") ? QStringLiteral("E") : QStringLiteral("C");
  popup_->actions().at(0)->setText(kTexts.Get("calculator", language_));
  popup_->actions().at(1)->setText(kTexts.Get("calendar", language_));
  languageMenu_->setTitle(kTexts.Get("language", language_));
  ApplyTexts();
}

void Tfrm_zform::SetMainWindow(QWidget* window) { mainWindow() = window; }
QWidget* Tfrm_zform::MainWindow() { return mainWindow().data(); }

// Returns true only when the action finishes. Abort ends it silently. A UserError is shown and
// focus moves to the child widget named by its field. Other std::exception types show their what()
// text. Exceptions of any other type are not caught here.
bool Tfrm_zform::RunAction(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const zsub::Abort&) {
  } catch (const zsub::UserError& e) {
    zsub::ShowMsg(e.text(), 1, language_);
    if (!e.field().isEmpty())
      if (QWidget* w = findChild<QWidget*>(e.field())) zsub::TryFocus(w);
  } catch (const std::exception& e) {
    zsub::ShowMsg(QString::fromLocal8Bit(e.what()), 1, language_);
  }
  return false;
}

void Tfrm_zform::CalculatorClick() {
  // An empty result means no calculator was found.
  const QString calculator = kvforms::FindCalculator();
  if (calculator.isEmpty()) {
    zsub::ShowMsg(kTexts.Get("no_calculator", language_), 3, language_);
    return;
  }
  // The calculator is started detached with no arguments, so it outlives this window.
  if (!QProcess::startDetached(calculator, {}))
    zsub::ShowMsg(kTexts.Get("calculator_failed", language_) + calculator, 1, language_);
}

void Tfrm_zform::CalendarClick() {
  TKvCalendarDialog dialog(this);
  dialog.setWindowTitle(kTexts.Get("calendar_title", language_));
  dialog.exec();
}

void Tfrm_zform::LanguageClick(const QString& language) { SetFormLanguage(language); }

void Tfrm_zform::StatusBarDblClick() {
  SetStatusText(0, kTexts.Get("capturing", language_));
  // grab() captures the whole dialog, status bar included.
  const QImage image = grab().toImage();
  QApplication::clipboard()->setImage(image);
  SetStatusText(0, kTexts.Get("captured", language_));
}

void Tfrm_zform::AddTopPanel(QWidget* panel) {
  // topPanels_ counts the inserted panels, so each new one goes below the earlier ones and above
  // the client area: the first at position 0, the next at 1.
  root_->insertWidget(topPanels_++, panel);
}

void Tfrm_zform::showEvent(QShowEvent* event) {
  // Only the first show centres the window; later shows keep wherever the user left it.
  if (!shown_) {
    shown_ = true;
    // A descendant that gave no unit name is known by its class only now.
    if (unitName_.isEmpty() && StatusText(LastPanel()) == QLatin1String("ZFORM"))
      SetStatusText(LastPanel(), UnitName());
    centre();
  }
  QDialog::showEvent(event);
}

void Tfrm_zform::centre() {
  // Centres over the parent's top window, else the registered main window, else the active window.
  // Itself or an invisible target is dropped in favour of the screen's available area. Example: an
  // 800x547 window over a 1920x1080 area centred at (959,539) moves to (559,266).
  QWidget* target = parentWidget() ? parentWidget()->window() : MainWindow();
  if (!target) target = QApplication::activeWindow();
  if (target == this || (target && !target->isVisible())) target = nullptr;
  QRect area;
  if (target) {
    area = target->frameGeometry();
  } else if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    area = s->availableGeometry();
  }
  if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

// ---------------------------------------------------------------- calendar

TKvCalendarDialog::TKvCalendarDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CalendarDialog"));
  auto* layout = new QVBoxLayout(this);
  // The calendar opens on today. The only button is Close, which rejects the dialog.
  auto* calendar = new TQVCalendar(this);
  calendar->setObjectName(QStringLiteral("Calendar"));
  calendar->setSelectedDate(QDate::currentDate());
  layout->addWidget(calendar);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}
