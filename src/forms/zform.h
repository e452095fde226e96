#pragma once
#include <QDialog>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QStringList>

#include <functional>

#include "forms/kvtexts.h"

class QLabel;
class QMenu;
class QAction;
class QVBoxLayout;

// Status bar of the base window: text panels addressed by index, each of a
// fixed width; a double click and the context menu are passed to the window.
class TKvStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit TKvStatusBar(QWidget* parent = nullptr);
  int AddPanel(const QString& name, int width);  // returns its index
  int PanelCount() const { return panels_.size(); }
  QLabel* Panel(int index) const;
  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);
  int PanelWidth(int index) const;
  void SetPanelWidth(int index, int width);
  QString PanelName(int index) const;

 signals:
  void DoubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QLabel*> panels_;
};

// Base of every program window: four-panel status bar, caption dressed with
// the company and server of the session, popup menu (calculator, calendar,
// language) and the screen capture on a status-bar double click.
//
// A descendant passes its unit name (the registered class name without
// "Tfrm_", e.g. "SALE") to the constructor, or leaves it empty to have it
// taken from the class name when the window is first shown, and sets its
// designed caption with SetDesignCaption. Its own widgets go into
// ClientArea(); bars above it are inserted with AddTopPanel.
class Tfrm_zform : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString DesignCaption READ DesignCaption)
  Q_PROPERTY(QString UnitName READ UnitName)
 public:
  explicit Tfrm_zform(QWidget* parent = nullptr, const QString& unitName = QString());
  ~Tfrm_zform() override;

  TKvStatusBar* StatusBar() const { return statusBar_; }
  QMenu* popup_baseform() const { return popup_; }
  QWidget* ClientArea() const { return client_; }

  // The caption as designed, before decoration.
  QString DesignCaption() const { return designCaption_; }
  void SetDesignCaption(const QString& caption);
  QString UnitName() const;

  // Puts text into a status panel and repaints it at once (progress messages).
  void SetStatusText(int index, const QString& text);
  QString StatusText(int index) const;
  int LastPanel() const { return statusBar_->PanelCount() - 1; }
  // Whether the status bar shows the local-server colour.
  bool StatusBarIsLocal() const { return localServer_; }

  // The language of this window's texts: the session's, until the user picks
  // another from the popup menu ("C" Chinese, "E" English).
  QString FormLanguage() const { return language_; }
  void SetFormLanguage(const QString& language);
  // The languages the popup offers; an empty list hides the item.
  virtual QStringList Languages() const;

  // The window that windows without a parent are centred on (the login window).
  static void SetMainWindow(QWidget* window);
  static QWidget* MainWindow();

  // Runs one user action: a UserError is shown as an error box and its field
  // focused, an Abort ends it silently. Returns false when it failed.
  bool RunAction(const std::function<void()>& action);

  // Hooks for descendants.
  virtual void DecorateCaption();
  virtual void CalculatorClick();
  virtual void CalendarClick();
  virtual void LanguageClick(const QString& language);
  virtual void StatusBarDblClick();
  // Re-applies this window's captions and hints in FormLanguage().
  virtual void ApplyTexts() {}

 protected:
  // Inserts a bar above the client area (below bars added before).
  void AddTopPanel(QWidget* panel);
  void showEvent(QShowEvent* event) override;

 private:
  void centre();
  void buildLanguageMenu();

  TKvStatusBar* statusBar_ = nullptr;
  QMenu* popup_ = nullptr;
  QMenu* languageMenu_ = nullptr;
  QAction* languageItem_ = nullptr;
  QWidget* client_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  int topPanels_ = 0;
  QString designCaption_;
  QString unitName_;
  QString language_;
  bool localServer_ = false;
  bool shown_ = false;
};

// A small modal calendar opened from the popup menu.
class TKvCalendarDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TKvCalendarDialog(QWidget* parent = nullptr);
};
