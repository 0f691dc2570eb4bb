#include "linksetup.h"

#include <QFileDialog>
#include <QGuiApplication>

#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "win/paths.h"

namespace {

class CLinkSetupStandIn : public ILinkSetup {
 public:
  int ShowConfigPrjIFace(int kind, QWidget* owner, const QString&) override {
    constexpr int kOpenProject = 2;
    if (kind != kOpenProject || QGuiApplication::platformName() == "offscreen") return 0;
    const QString path =
        QFileDialog::getOpenFileName(owner, LanText(544), win::ProgramFolder() + "projects", QStringLiteral("*.inx"));
    return path.isEmpty() ? 0 : shell::LoadProjectFile(path);
  }
  int ShowConfigCommDlg(QWidget*, int line, int) override { return line ? -1 : 11; }
};

CLinkSetupStandIn g_standIn;
ILinkSetup* g_setup = nullptr;

}  // namespace

ILinkSetup* GetLinkSetup() { return g_setup ? g_setup : &g_standIn; }
void SetLinkSetup(ILinkSetup* setup) { g_setup = setup; }

namespace shell {

int LoadProjectFile(const QString& path) {
  CLogicManage* logic = CSingleton<CLogicManage>::Instance();
  logic->CleaeIProjForLoad();
  return logic->LoadProjFile(path) ? 1 : 0;
}

}  // namespace shell
