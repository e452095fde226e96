/*
 * Shows the program-parameter text in a fixed-width editor with tag-style colouring, loaded
 * through the rules object when the window is built. TPgmParmRules::CanEdit decides whether the
 * text can be changed; OK saves the text and closes the dialog.
 */
#include "admin/frm_zpgmparm.h"

#include <QFont>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QVBoxLayout>

#include "forms/zregistry.h"

namespace {
// Colours the tags, attribute names and quoted values of the text.
class TParmHighlighter : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

 protected:
  void highlightBlock(const QString& text) override {
    // The patterns are compiled once and shared by every block. tag matches an opening or closing
    // tag name such as </row, or a bare > or />; name matches a word followed by optional spaces
    // and =.
    static const QRegularExpression tag(QStringLiteral("</?[A-Za-z_][\\w.-]*|/?>"));
    static const QRegularExpression name(QStringLiteral("\\b[A-Za-z_][\\w.-]*(?=\\s*=)"));
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    auto paint = [&](const QRegularExpression& re, const QColor& colour, bool bold) {
      QTextCharFormat f;
      f.setForeground(colour);
      if (bold) f.setFontWeight(QFont::Bold);
      for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(int(m.capturedStart()), int(m.capturedLength()), f);
      }
    };
    // Later setFormat calls override earlier ones, so quoted values are painted last; a word
    // followed by = inside quotes keeps the value colour.
    paint(name, QColor(0x80, 0x00, 0x80), false);
    paint(tag, QColor(0x00, 0x00, 0xa0), true);
    paint(quoted, QColor(0xa0, 0x30, 0x00), false);
  }
};
}  // namespace

Tfrm_zpgmparm::Tfrm_zpgmparm(QWidget* parent)
    : Tfrm_zsimple(parent, QStringLiteral("ZPGMPARM")), rules_(KvContext::Framework()) {
  SetDesignCaption(TPgmParmRules::Texts().Get("caption", FormLanguage()));
  auto* layout = new QVBoxLayout(ClientArea());
  edt_parameter = new QPlainTextEdit(ClientArea());
  edt_parameter->setObjectName(QStringLiteral("edt_parameter"));
  edt_parameter->setLineWrapMode(QPlainTextEdit::NoWrap);
  edt_parameter->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The highlighter is created with the document as its parent, and the document owns it.
  new TParmHighlighter(edt_parameter->document());
  layout->addWidget(edt_parameter);
  const bool editable = TPgmParmRules::CanEdit();
  edt_parameter->setReadOnly(!editable);
  SetEnableOKBtn(editable);
  btn_ok->setEnabled(editable);  // also keeps Ctrl+Enter from saving
  RunAction([this] { edt_parameter->setPlainText(rules_.Load()); });
}

void Tfrm_zpgmparm::btn_okClick() {
  // The base click runs first; if Save throws, accept is never called and the window stays open.
  Tfrm_zsimple::btn_okClick();
  rules_.Save(edt_parameter->toPlainText());
  accept();
}

KV_REGISTER_WINDOW(Tfrm_zpgmparm)
