// The page that hosts one feature window, written once.
//
// A feature library hands its window to the workbench through a facade (or
// an exported dialog) with a create call, a created flag, a show, a move and
// usually a destroy. CHostPage<Ops> runs the page operations on it:
//
//   create    header band off when the window fills the page, the device
//             attached when the window takes its accessor, then the create
//             call in the page's client rectangle with the page as parent.
//             Its result is not tested: a window that could not be made
//             leaves an empty page, and the later steps find the created
//             flag false and do nothing.
//   resize    when created: show, then move to the client rectangle. The
//             window takes the client area (never grows by its own size).
//   destroy   when created: the facade's destroy; a facade without one is
//             deleted here, so its window (and any worker it runs) goes
//             while the page's device and data service are still there.
//
// Ops describes one facade:
//
//   struct Ops {
//     using Facade = ...;                 // constructed without arguments
//     static constexpr int kKind = ...;   // the page kind
//     static constexpr unsigned kFlags = ...;  // HostFlag bits
//     static void Create(Facade&, const QRect& client, CZelkFormView& page);
//                                         // optional: else the page's CreateWindowIn
//     static bool IsCreated(const Facade&);
//     static void Show(Facade&);
//     static void Move(Facade&, const QRect&);
//     static void Destroy(Facade&);       // optional: without it the facade is deleted
//   };
//
// A page with more to do overrides the hooks (PrepareCreate, HostRect,
// AfterCreate, AfterResize, CreateWindowIn) and keeps the steps.
//
// CPageHotKeys gives a page Ctrl+1 .. Ctrl+9 with the ids 8448 .. 8456 (the
// ids of the sub-page buttons) while the page exists: shortcuts of the page
// alone, live only while the focus is inside it, never for the whole
// program or the desktop. A key sends WM_HOTKEY (wParam = its id) to the page.
#pragma once

#include <QPointer>
#include <QRect>
#include <QShortcut>
#include <memory>
#include <utility>
#include <vector>

#include "formview.h"

// A page's hot key was pressed (wParam = the key's id).
constexpr UINT WM_HOTKEY = 0x0312;

namespace HostFlag {
enum : unsigned {
  kNone = 0,
  kFillsPage = 1,     // no header band: the client rectangle is the whole page
  kAttachDevice = 2,  // AttachSelectedDevice before the create call
  kHotKeys = 4,       // Ctrl+1 .. Ctrl+9 of the page (CPageHotKeys) from create to destroy
};
}  // namespace HostFlag

class CPageHotKeys {
 public:
  static constexpr int kFirstId = 8448;  // id of Ctrl+1; Ctrl+n has kFirstId + n - 1
  static constexpr int kCount = 9;

  CPageHotKeys() = default;
  ~CPageHotKeys();
  CPageHotKeys(const CPageHotKeys&) = delete;
  CPageHotKeys& operator=(const CPageHotKeys&) = delete;

  // Makes the nine keys on the page (again: the earlier ones go first).
  void Register(QWidget* page);
  // Removes them; the keys are free for the program's other windows.
  void Unregister();
  bool Registered() const { return !keys_.empty(); }
  const std::vector<QPointer<QShortcut>>& Keys() const { return keys_; }

 private:
  std::vector<QPointer<QShortcut>> keys_;
};

template <class Ops>
class CHostPage : public CZelkFormView {
 public:
  using Facade = typename Ops::Facade;
  static constexpr int kPageKind = Ops::kKind;

  CHostPage() : facade_(std::make_unique<Facade>()) {}
  // The window goes (its workers joined) before the page's widgets do.
  ~CHostPage() override {
    hotKeys_.Unregister();
    facade_.reset();
  }

  void CreatePageCtrls() override {
    if (Ops::kFlags & HostFlag::kFillsPage) SetHeaderBand(false);
    if (Ops::kFlags & HostFlag::kAttachDevice) AttachSelectedDevice();
    if (facade_ && PrepareCreate()) {
      CreateWindowIn(*facade_, HostRect());
      AfterCreate();
    }
    if (Ops::kFlags & HostFlag::kHotKeys) RegisterPageHotKeys();
  }

  void ResizePageCtrls() override {
    if (!HasWindow()) return;
    Ops::Show(*facade_);
    Ops::Move(*facade_, HostRect());
    AfterResize();
  }

  void DestroyPageCtrls() override {
    if (Ops::kFlags & HostFlag::kHotKeys) UnregisterPageHotKeys();
    if constexpr (requires(Facade & f) { Ops::Destroy(f); }) {
      if (HasWindow()) Ops::Destroy(*facade_);
    } else {
      facade_.reset();
    }
  }

  void RegisterPageHotKeys() override {
    if (Ops::kFlags & HostFlag::kHotKeys) hotKeys_.Register(this);
  }
  void UnregisterPageHotKeys() override { hotKeys_.Unregister(); }

  // A page's own hot key does nothing (its id is a sub-page button's, which
  // the page has none of).
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_HOTKEY) return 0;
    return CZelkFormView::OnMessage(msg, wParam, lParam);
  }

  // The hosted facade (null once a facade without a destroy step went with the page).
  Facade* Hosted() const { return facade_.get(); }
  bool HasWindow() const { return facade_ && Ops::IsCreated(*facade_); }
  const CPageHotKeys& HotKeys() const { return hotKeys_; }

 protected:
  // The rectangle the window is made in and moved to: the client area.
  virtual QRect HostRect() const { return PageRect(); }
  // Before the create call; false leaves the page empty.
  virtual bool PrepareCreate() { return true; }
  virtual void CreateWindowIn(Facade& facade, const QRect& client) {
    if constexpr (requires(Facade & f, const QRect& r, CZelkFormView& p) { Ops::Create(f, r, p); }) {
      Ops::Create(facade, client, *this);
    }
  }
  virtual void AfterCreate() {}
  virtual void AfterResize() {}

 private:
  std::unique_ptr<Facade> facade_;
  CPageHotKeys hotKeys_;
};
