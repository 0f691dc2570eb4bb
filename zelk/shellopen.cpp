/*
 * Opens a document in the desktop's viewer or in a manual window of the program's own. Both ways
 * first put the path through IsOpenableDocument. The manual window belongs to the owner's
 * top-level window and is found again by its object name, so a later call raises it instead of
 * making another.
 */
#include "shellopen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

namespace shell {

bool IsOpenableDocument(const QString& path) {
  // The "://" test turns away web addresses and file URLs alike; only plain paths go on.
  if (path.isEmpty() || path.contains("://")) return false;
  const QFileInfo info(path);
  return info.exists() && info.isFile() && !info.isExecutable();
}

bool OpenDocument(const QString& path) {
  if (!IsOpenableDocument(path)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QWidget* ManualWindow(QWidget* owner) {
  QWidget* top = owner ? owner->window() : nullptr;
  if (!top) return nullptr;
  // The search also reaches browsers embedded in the window, so only a top-level one counts.
  for (QTextBrowser* b : top->findChildren<QTextBrowser*>(QString::fromLatin1(kManualWindowTitle)))
    if (b->isWindow()) return b;
  return nullptr;
}

QWidget* ShowManualWindow(const QString& path, QWidget* owner) {
  QWidget* top = owner ? owner->window() : nullptr;
  if (!top || !IsOpenableDocument(path)) return nullptr;
  auto* browser = static_cast<QTextBrowser*>(ManualWindow(top));
  if (!browser) {
    // Owned by the main window, so it closes with the workbench; links to other
    // pages open with the desktop, anchors within the manual stay here.
    browser = new QTextBrowser(top);
    browser->setWindowFlag(Qt::Window);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setObjectName(QString::fromLatin1(kManualWindowTitle));
    browser->setWindowTitle(QString::fromLatin1(kManualWindowTitle));
    browser->setOpenExternalLinks(true);
    browser->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    // An empty document means nothing was loaded; deleting the browser keeps a blank window from
    // being found and reused next time.
    if (browser->document()->isEmpty()) {
      delete browser;
      return nullptr;
    }
    browser->resize(900, 700);
  }
  browser->showNormal();
  browser->raise();
  browser->activateWindow();
  return browser;
}

}  // namespace shell
