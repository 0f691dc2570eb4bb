// CScopeFacade: what every oscilloscope library's facade does with its
// window: made and bound in CreateOscWnd, sized, shown and repainted while
// it exists, deleted (its threads joined) with the facade. The window
// belongs to the facade that made it: two pages each have their own, and a
// second CreateOscWnd on the same facade makes no second window.
//
//   int CScopeTQ170API::CreateOscWnd(...) {
//     return facade_.Create(rect, parent, device, name, DeviceMode(),
//                           [&](QWidget* p) { return new CScopeTQ170Wnd(p, timings); });
//   }
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

#include "scopebase/scopedevice.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"

template <class Wnd>
class CScopeFacade {
 public:
  static constexpr int kTextNoDevice = 404;
  static constexpr int kTextBindFailed = 405;

  CScopeFacade() = default;
  ~CScopeFacade() { delete wnd_; }
  CScopeFacade(const CScopeFacade&) = delete;
  CScopeFacade& operator=(const CScopeFacade&) = delete;

  // 1 when the window was made; 0 after text 404 (no parent, or no device
  // unless simulating) or 405 (the device lacks what the window needs), or
  // when its children cannot be made (the window then stays until the facade goes).
  int Create(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name, bool deviceMode,
             const std::function<Wnd*(QWidget*)>& make) {
    if (!parent || (deviceMode && !device)) {
      ShowOscMessageLan(kTextNoDevice, OSC_MSG_ERROR);
      return 0;
    }
    if (wnd_) return created_;
    // No program may have loaded the texts when a simulator runs on its own.
    if (!deviceMode) CSingleton<ISysLanServices>::Instance()->LoadLanguageTexts();
    Wnd* wnd = make(parent);
    if (!wnd) return 0;
    SCOPE_DEVICE bound = device ? *device : SCOPE_DEVICE();
    bound.name = name;
    const bool ok = deviceMode ? wnd->BindDevice(bound) : wnd->BindSimulator(name);
    if (!ok) {
      ShowOscMessageLan(kTextBindFailed, OSC_MSG_ERROR);
      delete wnd;
      return 0;
    }
    wnd_ = wnd;
    if (!wnd->CreateChildren()) return 0;
    wnd->setGeometry(rect);
    created_ = 1;
    return 1;
  }
  int IsCreate() const { return created_; }
  void ShowWnd(int show) {
    if (created_) wnd_->setVisible(show != 0);
  }
  void UpdateWnd() {
    if (created_) wnd_->update();
  }
  void UpdateWndSize(const QRect& rect) {
    if (created_) wnd_->setGeometry(rect);
  }
  Wnd* Window() const { return wnd_; }

 private:
  int created_ = 0;
  Wnd* wnd_ = nullptr;
};

// The exported operations every oscilloscope facade forwards to its window;
// a library's facade adds its EnableSimulator and CreateOscWnd.
template <class Wnd>
class CScopeFacadeAPI {
 public:
  CScopeFacadeAPI() = default;
  CScopeFacadeAPI(const CScopeFacadeAPI&) = delete;
  CScopeFacadeAPI& operator=(const CScopeFacadeAPI&) = delete;

  int IsCreate() const { return facade_.IsCreate(); }
  void ShowWnd(int show) { facade_.ShowWnd(show); }
  void UpdateWnd() { facade_.UpdateWnd(); }
  void UpdateWndSize(const QRect& rect) { facade_.UpdateWndSize(rect); }
  Wnd* Window() const { return facade_.Window(); }

 protected:
  CScopeFacade<Wnd> facade_;
};
