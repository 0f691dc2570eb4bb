/*
 * Decides which link setup the shell talks to, one put in place by SetLinkSetup coming before the
 * choice by Qt platform, and loads project files into the logic manager.
 */
#include "linksetup.h"

#include <QGuiApplication>

#include "projectcore/logicmanage.h"

namespace {

// Without a screen nobody could answer the dialogs.
class CNoScreenLinkSetup : public ILinkSetup {
 public:
  int ShowConfigPrjIFace(int, QWidget*, const QString&) override { return 0; }
  // A search reports that it found nothing, while the plain settings dialog counts as cancelled.
  int ShowConfigCommDlg(QWidget*, int search, int) override { return search ? kLinkSetupNothing : kLinkSetupCancelled; }
  int ConfigCommInfo(QWidget*) override { return kLinkSetupCancelled; }
};

ILinkSetup g_library;
CNoScreenLinkSetup g_noScreen;
// Null means the platform decides, and it is asked again on each call.
ILinkSetup* g_setup = nullptr;

}  // namespace

ILinkSetup* GetLinkSetup() {
  if (g_setup) return g_setup;
  return QGuiApplication::platformName() == QLatin1String("offscreen") ? &g_noScreen : &g_library;
}
void SetLinkSetup(ILinkSetup* setup) { g_setup = setup; }

namespace shell {

int LoadProjectFile(const QString& path) {
  CLogicManage* logic = CSingleton<CLogicManage>::Instance();
  // The old project is emptied before the new file is read, so it is already gone when a load
  // fails and 0 is returned.
  logic->CleaeIProjForLoad();
  return logic->LoadProjFile(path) ? 1 : 0;
}

}  // namespace shell
