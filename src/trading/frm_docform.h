#pragma once
#include <QString>

#include <functional>

#include "forms/zsimple.h"
#include "trading/docform_rules.h"

class QFrame;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TQVDBCurrencyEdit;
class TQVDBDateEdit;
class TQVDBGrid;
class TdbOClientDataset;

// Base of the document windows: a header panel, a page control with the
// list page "列表" (line buttons and the read-only line grid) and the detail
// page "明细" (确定 / 取消 and the fields of one line). The tabs cannot be
// clicked; only the commands switch pages. Rules live in a TDocRules
// descendant that the window hands over through Rules().
//
// A derived window puts its header controls into Panel_header and its line
// fields into Panel_detail, binds them in BindControls, and enables or locks
// them in ShowLineFields. The opener sets EntryMode/EntryKeyNo and calls
// SetupScreen, as for every Tfrm_zsimple.
class TKvDocForm : public Tfrm_zsimple {
  Q_OBJECT
 public:
  explicit TKvDocForm(QWidget* parent = nullptr, const QString& unitName = QString());
  ~TKvDocForm() override;

  virtual TDocRules& Rules() = 0;

  QFrame* Panel_header = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* TabList = nullptr;
  QWidget* TabDetail = nullptr;
  QPushButton *btn_new = nullptr, *btn_edit = nullptr, *btn_del = nullptr, *btn_view = nullptr;
  QFrame* Panel_linebuttons = nullptr;  // room for more list-page buttons
  TQVDBGrid* Grid_lines = nullptr;
  QPushButton *btn_lineok = nullptr, *btn_linecancel = nullptr;
  QFrame* Panel_detail = nullptr;
  // The document header; built by BuildDocHeader / BuildAmountPanel.
  TQVDBDateEdit* edt_bookdate = nullptr;
  QLineEdit *edt_vtxno = nullptr, *edt_remark = nullptr;
  QFrame* Panel_amount = nullptr;
  TQVDBCurrencyEdit *edt_dtlsumamt = nullptr, *edt_otamt = nullptr, *edt_allamt = nullptr, *edt_paidamt = nullptr;

  // Opens the rules in EntryMode with EntryKeyNo and shows the list page.
  void SetupScreen() override;
  void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void btn_okClick() override;
  void btn_exitClick() override;
  void FormClose() override;
  void ApplyTexts() override;

  // The line commands, as their buttons run them.
  void NewLineClick();
  void EditLineClick();
  void DeleteLineClick();
  void ViewLineClick();
  void ConfirmLineClick();
  void CancelLineClick();

  bool OnListPage() const;
  bool OnDetailPage() const;
  // Enables 修改/删除 when there are lines (never in view mode).
  void RefreshLineButtons();

  // Extra pages (not clickable either) and switching to one.
  int AddPage(QWidget* page, const QString& title);
  void ShowPage(QWidget* page);

 protected:
  // After the rules opened the datasets: bind controls to fields.
  virtual void BindControls() {}
  // The detail page opened for the rules' State(): enable, lock, focus.
  virtual void ShowLineFields() {}
  // After set-up and after each line command (view mode disabling is done).
  virtual void AfterLineCommand() {}

  // A line edit on a field: typed text reaches the field; numbers only for
  // number fields; strings cut at the field's size (or `maxLength` > 0).
  void BindEdit(QLineEdit* edit, TdbOClientDataset* dataset, const QString& field, int maxLength = 0);
  // Date, number (read-only) and remark on rows 0-1 of a new grid on
  // Panel_header; the window adds its own rows from 2 on.
  QGridLayout* BuildDocHeader(const QString& bookdateText, const QString& vtxnoText, const QString& remarkText);
  // The amount panel (lines' sum, other costs, total, paid or received) across
  // `row` of the header grid; a finished other-costs entry recomputes the total.
  void BuildAmountPanel(QGridLayout* grid, int row, const QString& dtlsumText, const QString& otText,
                        const QString& allText, const QString& paidText);
  // Binds the header controls that were built to the rules' header; the
  // amount panel shows only with the price right.
  void BindDocHeader();
  // Lays out the line grid from the rules' view and titles ("iseq" ordered).
  void LayoutLineGrid();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs a rules step; a refusal that names a column is shown and the
  // control bound to that column takes the focus.
  void focusingField(const std::function<void()>& step);
  void buildControls();
  void syncPage();
  void applyViewMode();
};
