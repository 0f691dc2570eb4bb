#include "pagehost.h"

#include <QKeySequence>
#include <QShortcut>

CPageHotKeys::~CPageHotKeys() { Unregister(); }

void CPageHotKeys::Register(QWidget* page) {
  Unregister();
  if (!page) return;
  for (int i = 0; i < kCount; ++i) {
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), page);
    // The page's own: only while the focus is on the page or one of its windows.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    key->setAutoRepeat(false);
    const int id = kFirstId + i;
    key->setProperty("hotKeyId", id);
    QObject::connect(key, &QShortcut::activated, page,
                     [page, id] { SendMessage(HWND(page), WM_HOTKEY, static_cast<WPARAM>(id), 0); });
    keys_.push_back(key);
  }
}

void CPageHotKeys::Unregister() {
  for (const QPointer<QShortcut>& key : keys_) delete key.data();
  keys_.clear();
}
