/*
 * Creates and owns one scope window per API object and passes show, redraw and size calls on to it
 * once created_ is set. The window bound last can also be reached through GetScopeAxisWnd until
 * its owner is destroyed.
 */
#include "scopeaxis/scopeaxisapi.h"

#include "scopeaxis/scopeaxiswnd.h"
#include "scopeaxis/scopesupport.h"

namespace {
CScopeAxisWnd* g_window = nullptr;
constexpr int kTextNoDevice = 404;
constexpr int kTextBindFailed = 405;
}  // namespace

CScopeAxisWnd* GetScopeAxisWnd() { return g_window; }

CScopeAxisAPI::~CScopeAxisAPI() {
  // Another object may have registered its own window since, so the global is cleared only if it
  // still points to this one.
  if (g_window == wnd_) g_window = nullptr;
  delete wnd_;
}

int CScopeAxisAPI::CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                                const SamplerTimings& timings) {
  if (!parent || !device) {
    ShowOscMessageLan(kTextNoDevice, OSC_MSG_ERROR);
    return 0;
  }
  if (wnd_) return created_;
  auto* wnd = new CScopeAxisWnd(parent, timings);
  SCOPE_DEVICE bound = *device;
  bound.name = name;
  if (!wnd->BindDevice(bound)) {
    ShowOscMessageLan(kTextBindFailed, OSC_MSG_ERROR);
    delete wnd;
    return 0;
  }
  // Stored before CreateChildren, so that the destructor frees the window even if that step fails;
  // created_ is set only after it succeeds.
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
