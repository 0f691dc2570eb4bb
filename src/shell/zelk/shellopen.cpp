#include "shellopen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

namespace shell {

bool IsOpenableDocument(const QString& path) {
  if (path.isEmpty() || path.contains("://")) return false;
  const QFileInfo info(path);
  return info.exists() && info.isFile() && !info.isExecutable();
}

bool OpenDocument(const QString& path) {
  if (!IsOpenableDocument(path)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

namespace {

// The text window of the workbench named `name` that is open, or null.
QTextBrowser* FindTextWindow(QWidget* top, const char* name) {
  for (QTextBrowser* b : top->findChildren<QTextBrowser*>(QString::fromLatin1(name)))
    if (b->isWindow()) return b;
  return nullptr;
}

// A new text window named `name`, owned by the main window (so it closes with
// the workbench) and gone when the user closes it.
QTextBrowser* NewTextWindow(QWidget* top, const char* name, int w, int h) {
  auto* browser = new QTextBrowser(top);
  browser->setWindowFlag(Qt::Window);
  browser->setAttribute(Qt::WA_DeleteOnClose);
  browser->setObjectName(QString::fromLatin1(name));
  browser->resize(w, h);
  return browser;
}

QWidget* Present(QTextBrowser* browser) {
  browser->showNormal();
  browser->raise();
  browser->activateWindow();
  return browser;
}

}  // namespace

QWidget* ManualWindow(QWidget* owner) {
  QWidget* top = owner ? owner->window() : nullptr;
  return top ? FindTextWindow(top, kManualWindowTitle) : nullptr;
}

QWidget* ShowManualWindow(const QString& path, QWidget* owner) {
  QWidget* top = owner ? owner->window() : nullptr;
  if (!top || !IsOpenableDocument(path)) return nullptr;
  QTextBrowser* browser = FindTextWindow(top, kManualWindowTitle);
  if (!browser) {
    // Links to other pages open with the desktop, anchors within the manual stay here.
    browser = NewTextWindow(top, kManualWindowTitle, 900, 700);
    browser->setWindowTitle(QString::fromLatin1(kManualWindowTitle));
    browser->setOpenExternalLinks(true);
    browser->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    if (browser->document()->isEmpty()) {
      delete browser;
      return nullptr;
    }
  }
  return Present(browser);
}

QWidget* ShowFaultHelpWindow(const QString& title, const QString& html, QWidget* owner) {
  QWidget* top = owner ? owner->window() : nullptr;
  if (!top) return nullptr;
  QTextBrowser* browser = FindTextWindow(top, kFaultHelpWindowTitle);
  if (!browser) browser = NewTextWindow(top, kFaultHelpWindowTitle, 900, 600);
  browser->setWindowTitle(title);
  browser->setHtml(html);
  return Present(browser);
}

}  // namespace shell
