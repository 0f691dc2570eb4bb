/*
 * Shows a line of text with clickable links and tells the parent when one is activated.
 * SetWindowText turns the markup into rich text in which only the link tags survive; mouse or
 * keyboard activation then runs Click, which posts the control's id to the parent.
 */
#include "zelkcontrols/zelklinkctrl.h"

#include <QRegularExpression>

#include "winui/ctrlid.h"
#include "winui/messages.h"
#include "zelkcontrols/notify.h"

CZelkLinkCtrl::CZelkLinkCtrl(QWidget* parent, int id, const QString& markup) : QLabel(parent) {
  SetDlgCtrlID(this, id);
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  setOpenExternalLinks(false);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  connect(this, &QLabel::linkActivated, this, [this](const QString&) { Click(); });
  SetWindowText(markup);
}

void CZelkLinkCtrl::SetWindowText(const QString& markup) {
  // Everything but the links is plain text; a link without href gets one.
  QString html = markup.toHtmlEscaped();
  // The patterns match the escaped form of the tags, so toHtmlEscaped has to run first.
  static const QRegularExpression open(R"(&lt;a(\s+href=&quot;([^&]*)&quot;)?\s*&gt;)",
                                       QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression close(R"(&lt;/a&gt;)", QRegularExpression::CaseInsensitiveOption);
  // Each link gets the same target, since the message carries only the control id.
  html.replace(open, QStringLiteral("<a href=\"#\">"));
  html.replace(close, QStringLiteral("</a>"));
  setText(html);
}

void CZelkLinkCtrl::Click() {
  PostMessage(parentWidget(), WM_ZELK_LINK_CLICK, static_cast<WPARAM>(GetDlgCtrlID(this)), 0);
}
