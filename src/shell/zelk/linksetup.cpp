/*
 * Chooses which link setup the shell's dialogs use, and opens project files, telling the user the
 * reason when one fails.
 */
#include "linksetup.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include "log/log.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"

namespace {

// Without a screen nobody could answer the dialogs.
class CNoScreenLinkSetup : public ILinkSetup {
 public:
  int ShowConfigPrjIFace(int, QWidget*, const QString&) override { return 0; }
  int ShowConfigCommDlg(QWidget*, int search, int) override { return search ? kLinkSetupNothing : kLinkSetupCancelled; }
  int ConfigCommInfo(QWidget*) override { return kLinkSetupCancelled; }
};

ILinkSetup g_library;
CNoScreenLinkSetup g_noScreen;
ILinkSetup* g_setup = nullptr;

}  // namespace

ILinkSetup* GetLinkSetup() {
  // A setup that was set wins even on the offscreen platform.
  if (g_setup) return g_setup;
  return QGuiApplication::platformName() == QLatin1String("offscreen") ? &g_noScreen : &g_library;
}
void SetLinkSetup(ILinkSetup* setup) { g_setup = setup; }

namespace shell {

int LoadProjectFile(const QString& path) {
  CLogicManage* logic = CSingleton<CLogicManage>::Instance();
  // The old project goes before the load, and nothing here restores it if the load fails.
  logic->CleaeIProjForLoad();
  return logic->LoadProjFile(path) ? 1 : 0;
}

int LoadProjectFileOrTell(QWidget* owner, const QString& path) {
  const QFileInfo file(path);
  // The file checks come first, so a missing or unreadable path never empties the open project.
  if (file.isFile() && file.isReadable() && LoadProjectFile(path)) return 1;
  // The reason: the file's own state first, then what the loader found.
  QString reason;
  // A folder exists but is no file, so it gets 41105, not 41104.
  if (!file.exists()) reason = LanText(41104);
  else if (!file.isFile() || !file.isReadable()) reason = LanText(41105);
  else reason = LanText(41106) + "\n" + CLog::Instance()->GetLastErrorW();
  // arg() runs before the reason is appended, so a "%1" in the loader's message stays untouched.
  const QString text =
      LanText(41103).arg(QDir::toNativeSeparators(file.absoluteFilePath())) + "\n\n" + reason + "\n\n" + LanText(41107);
  CMessageBoxService::Instance()->Show(owner, text, QString(), MB_OK | MB_ICONERROR, 41103);
  return 0;
}

}  // namespace shell
