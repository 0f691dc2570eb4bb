/*
 * Creates the axis scope window for a drive or for a simulator and passes show, repaint and resize
 * calls on to it. A process-wide flag picks between the two, so EnableSimulator has to run before
 * CreateOscWnd. The passed-on calls do nothing until the window and its children have been built.
 */
#include "scopeaxis/scopeaxisapi.h"

#include <atomic>

#include "scopeaxis/scopeaxiswnd.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"

namespace {
CScopeAxisWnd* g_window = nullptr;
std::atomic<bool> g_deviceMode{true};
constexpr int kTextNoDevice = 404;
constexpr int kTextBindFailed = 405;
}  // namespace

CScopeAxisWnd* GetScopeAxisWnd() { return g_window; }

bool ScopeAxisDeviceMode() { return g_deviceMode.load(); }

void CScopeAxisAPI::EnableSimulator() { g_deviceMode = false; }

CScopeAxisAPI::~CScopeAxisAPI() {
  // Another instance may have published its own window since, so the global is cleared only while
  // it still names this one.
  if (g_window == wnd_) g_window = nullptr;
  delete wnd_;
}

int CScopeAxisAPI::CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                                const SamplerTimings& timings) {
  const bool deviceMode = ScopeAxisDeviceMode();
  if (!parent || (deviceMode && !device)) {
    ShowOscMessageLan(kTextNoDevice, OSC_MSG_ERROR);
    return 0;
  }
  if (wnd_) return created_;
  // No program may have loaded the texts when a simulator runs on its own.
  if (!deviceMode) CSingleton<ISysLanServices>::Instance()->LoadLanguageTexts();
  auto* wnd = new CScopeAxisWnd(parent, timings);
  SCOPE_DEVICE bound = device ? *device : SCOPE_DEVICE();
  bound.name = name;
  const bool bound_ok = deviceMode ? wnd->BindDevice(bound) : wnd->BindSimulator(bound.name);
  if (!bound_ok) {
    ShowOscMessageLan(kTextBindFailed, OSC_MSG_ERROR);
    delete wnd;
    return 0;
  }
  // Owned from here on even if CreateChildren fails; a repeated call then returns created_ instead
  // of building a second window.
  wnd_ = wnd;
  g_window = wnd;
  if (!wnd->CreateChildren()) return 0;
  wnd->setGeometry(rect);
  created_ = 1;
  return 1;
}

void CScopeAxisAPI::ShowWnd(bool show) {
  if (created_) wnd_->setVisible(show);
}

void CScopeAxisAPI::UpdateWnd() {
  if (created_) wnd_->update();
}

void CScopeAxisAPI::UpdateWndSize(const QRect& rect) {
  if (created_) wnd_->setGeometry(rect);
}
