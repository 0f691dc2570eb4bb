#include "zelkapp.h"
#include "win/atomicsave.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

#include "certificate/userinterface.h"
#include "controldialog.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "linksetup.h"
#include "log/log.h"
#include "mainframe.h"
#include "pagemanager.h"
#include "pages.h"
#include "projectcore/logicmanage.h"
#include "projproc.h"
#include "sheetbridge/msexcelhelper.h"
#include "textbank/lanservices.h"
#include "utilbox/iutilbox.h"
#include "win/paths.h"
#include "winui/msgbox.h"
#include "zelkcontrols/skincolors.h"

namespace {

QString g_dataHome;

const char* kCompany = "Quorvane";
const char* kApplication = "Zelk";
const char* kRecentKey = "Settings/RecentFiles";
const char* kMimeType = "application/x-zelk-project";
const char* kDesktopFile = "zelk.desktop";
const char* kMimeFile = "zelk-project.xml";

CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }

QString DesktopEntry(const QString& program) {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Zelk\n"
             "Comment=Quorvane drive workbench\n"
             "Exec=\"%1\" %f\n"
             "MimeType=%2;\n"
             "Terminal=false\n"
             "Categories=Development;Engineering;\n")
      .arg(program, QString::fromLatin1(kMimeType));
}

QString MimeInfo() {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"%1\">\n"
             "    <comment>INX File</comment>\n"
             "    <glob pattern=\"*.inx\"/>\n"
             "  </mime-type>\n"
             "</mime-info>\n")
      .arg(QString::fromLatin1(kMimeType));
}

bool WriteWhole(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return win::SaveBytesAtomically(path, text.toUtf8(), nullptr);  // whole or not at all
}

QString ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs a desktop cache tool on `folder` in the background; it ends on its
// own (or with the application).
void RefreshDesktopCache(const QString& tool, const QString& folder) {
  auto* process = new QProcess(QCoreApplication::instance());
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) process->deleteLater();  // not installed
  });
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start(tool, {folder});
}

}  // namespace

CZelkApp::CZelkApp() = default;
CZelkApp::~CZelkApp() { DestroyFrame(); }

QString CZelkApp::LockFilePath() { return win::UserFolder() + "zelk.lock"; }

void CZelkApp::SetDataHome(const QString& folder) { g_dataHome = folder; }

QString CZelkApp::DataHome() {
  if (!g_dataHome.isEmpty()) return win::WithTrailingSeparator(g_dataHome);
  return win::WithTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

int CZelkApp::RegisterAssociation(const QString& program) {
  const QString desktop = DataHome() + "applications/" + kDesktopFile;
  const QString mime = DataHome() + "mime/packages/" + kMimeFile;
  const QString entry = DesktopEntry(program);
  if (ReadAll(desktop) == entry && ReadAll(mime) == MimeInfo()) return 0;
  if (!WriteWhole(mime, MimeInfo()) || !WriteWhole(desktop, entry)) {
    CSingleton<CLog>::Instance()->Error(QStringLiteral("association of .inx files not written in %1").arg(DataHome()));
    return -1;
  }
  // The desktop's caches follow when their tools are installed; nobody waits
  // for them. They run as the workbench's own children: a detached start
  // would wait for a new session's first turn on the processor, which a busy
  // machine may not give it for a long while.
  RefreshDesktopCache("update-mime-database", DataHome() + "mime");
  RefreshDesktopCache("update-desktop-database", DataHome() + "applications");
  return 1;
}

QString CZelkApp::ProfilePath() { return win::UserFolder() + kCompany + "/" + kApplication + ".ini"; }

QStringList CZelkApp::RecentFiles() {
  QSettings profile(ProfilePath(), QSettings::IniFormat);
  return profile.value(kRecentKey).toStringList();
}

void CZelkApp::AddRecentFile(const QString& path) {
  QSettings profile(ProfilePath(), QSettings::IniFormat);
  QStringList files = profile.value(kRecentKey).toStringList();
  const QString full = QFileInfo(path).absoluteFilePath();
  files.removeAll(full);
  files.prepend(full);
  while (files.size() > kRecentFiles) files.removeLast();
  profile.setValue(kRecentKey, files);
}

bool CZelkApp::InitInstance(const QStringList& args) {
  // 1. One instance per user; the lock of a run that ended without unlocking is taken over.
  lock_ = std::make_unique<QLockFile>(LockFilePath());
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    alreadyRunning_ = true;
    CSingleton<ISysLanServices>::Instance()->LoadLanguageTexts();
    MessageBoxLan(nullptr, 1251, MB_OK);
    return false;
  }
  // 5, 6. Profile and program folder.
  QCoreApplication::setOrganizationName(kCompany);
  QCoreApplication::setApplicationName(kApplication);
  programFolder_ = QDir(win::ProgramFolder()).absolutePath();
  // 7. The ".inx" association of this user (written only when missing or stale).
  RegisterAssociation(QCoreApplication::applicationFilePath());
  // Whether workbooks can be written is the office back-end's answer.
  CIUtilBox::SetWorkbookProbe([] { return CMSExcelHelper::CheckHasExcel() == 1; });
  // 8. Language texts, then the user store.
  CSingleton<ISysLanServices>::Instance()->LoadLanguageTexts();
  CSingleton<CUserInterface>::Instance()->InitUserXmlInfo();
  // 10. The main frame.
  frame_ = new CMainFrame;
  if (!frame_->Create()) {
    DestroyFrame();
    return false;
  }
  // 11. The command line: the first argument that is not an option.
  QString project;
  for (const QString& a : args) {
    if (!a.startsWith('-')) {
      project = a;
      break;
    }
  }
  // 12. Shown maximised, with no page open.
  frame_->showMaximized();
  // 13. The installed catalogues.
  Logic()->LoadSoftwaveCollectInfo();
  // 14 to 16. A project, then what shows it.
  if (OpenStartProject(project)) frame_->ShowLoadedProject(true);
  return true;
}

bool CZelkApp::OpenStartProject(const QString& commandLineProject) {
  CControlDialog* dialog = frame_->ControlDialog();
  if (!commandLineProject.isEmpty()) {
    if (!shell::LoadProjectFileOrTell(frame_, QFileInfo(commandLineProject).absoluteFilePath())) {
      dialog->ShowProjectDialog(0);
      return false;
    }
    return true;
  }
  if (Logic()->AutoLoadPrjFile()) return true;
  if (!Logic()->GetProjState())
    Logic()->LoadSoftwaveSpecifiedIndustry(shell::kDefaultIndustry, shell::kDefaultProductLine);
  dialog->ShowProjectDialog(0);
  return false;
}

void CZelkApp::DestroyFrame() {
  if (!frame_) return;
  delete frame_;
  frame_ = nullptr;
}

int CZelkApp::ExitInstance() {
  DestroyFrame();
  if (lock_) {
    lock_->unlock();
    lock_.reset();
  }
  shutdownSteps_ << "lock";
  CPageProc::DeleteSingleton();
  CPageManager::DeleteSingleton();
  shutdownSteps_ << "pages";
  CSkinColors::DeleteSingleton();
  shutdownSteps_ << "skin";
  CSingleton<CUserInterface>::DeleteSingleton();
  shutdownSteps_ << "users";
  CSingleton<CProjProc>::Instance()->Clear();
  CSingleton<CProjWnd>::Instance()->Clear();
  CSingleton<CLogicManage>::DeleteSingleton();
  shutdownSteps_ << "project";
  // The links go after the project that used them.
  CDevExterBusFrame::DeleteSingleton();
  CLinkPool::DeleteSingleton();
  shutdownSteps_ << "links";
  // The log goes last, so that everything before it could still write to it.
  CSingleton<CLog>::DeleteSingleton();
  shutdownSteps_ << "log";
  return 0;
}
