/*
 * Gives the flying saw and flying shear pages the same create, show, resize and destroy operations
 * through shared templates. Each facade owns at most one page through page_, and created_ is set
 * once its window was created; showing, updating and resizing do nothing without both.
 */
#include "shearsync/shearsyncapi.h"

#include "shearsync/flypage.h"

namespace {

// The two facades differ only in their page class.
template <class Page>
int CreatePage(Page*& page, int& created, const QRect& rect, QWidget* parent, const QString& device,
               IDeviceManage* db) {
  // An existing page is kept as it is: the new rectangle, device and parent are ignored.
  if (page || !parent) return page ? 1 : 0;  // one window per facade
  page = new Page(device, parent, db);
  if (!page->Create()) return 0;  // the page stays until the destroy operation
  page->setGeometry(rect);
  page->show();
  created = 1;
  return 1;
}

template <class Page>
void DestroyPage(Page*& page) {
  // Makes destruction repeatable, as the destructor also runs after an explicit destroy.
  if (!page) return;
  // Must precede the delete, or the monitor could still be running while its page is freed.
  page->DestroyWindow();  // stops and joins the I/O monitor
  delete page;
  page = nullptr;
}

template <class Page>
void ShowPage(Page* page, int created, int showCommand) {
  // Zero hides the page, any other command shows it.
  if (created && page) page->setVisible(showCommand != 0);
}

}  // namespace

CFlyingSawAPI::~CFlyingSawAPI() { DestroyPage(page_); }

int CFlyingSawAPI::CreateFlySawWnd(const QRect& rect, QWidget* parent, const QString& device, IDeviceManage* db) {
  return CreatePage(page_, created_, rect, parent, device, db);
}
void CFlyingSawAPI::ShowFlySawWnd(int showCommand) { ShowPage(page_, created_, showCommand); }
void CFlyingSawAPI::UpdateFlySawWnd() {
  if (created_ && page_) page_->update();
}
void CFlyingSawAPI::UpdateFlySawWndSize(const QRect& rect) {
  if (created_ && page_) page_->setGeometry(rect);
}
// The rectangle is in the page's own coordinates, starting at (0, 0), and is empty without a page.
void CFlyingSawAPI::GetClientFlyingSawWndRect(QRect& out) const { out = page_ ? page_->rect() : QRect(); }
void CFlyingSawAPI::DestroyFlySawWnd() { DestroyPage(page_); }

CFlyingShearAPI::~CFlyingShearAPI() { DestroyPage(page_); }

int CFlyingShearAPI::CreateFlyShearWnd(const QRect& rect, QWidget* parent, const QString& device, IDeviceManage* db) {
  return CreatePage(page_, created_, rect, parent, device, db);
}
void CFlyingShearAPI::ShowFlyShearWnd(int showCommand) { ShowPage(page_, created_, showCommand); }
void CFlyingShearAPI::UpdateFlyShearWnd() {
  if (created_ && page_) page_->update();
}
void CFlyingShearAPI::UpdateFlyShearWndSize(const QRect& rect) {
  if (created_ && page_) page_->setGeometry(rect);
}
void CFlyingShearAPI::GetClientFlyShearWndRect(QRect& out) const { out = page_ ? page_->rect() : QRect(); }
void CFlyingShearAPI::DestroyFlyShearWnd() { DestroyPage(page_); }
