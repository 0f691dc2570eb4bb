// Start-up and shutdown of the workbench: one instance, which project opens,
// what is open afterwards, the order of the shutdown, the association.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include "devicetree.h"
#include "modelcatalog/pagekinds.h"
#include "projectcore/logicmanage.h"
#include "shellfixture.h"
#include "shellpage.h"
#include "zelkcontrols/skincolors.h"

namespace {

using shelltest::ShellTest;

CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }

// The pages open in the frame's page area, as (device, kind).
std::vector<std::pair<QString, int>> OpenPages(CMainFrame* frame) {
  std::vector<std::pair<QString, int>> out;
  for (CChildFrame* f : frame->PageArea()->Frames()) {
    auto* page = dynamic_cast<CShellPage*>(f->View());
    out.emplace_back(page ? page->Device() : QString(), page ? page->PageKind() : -1);
  }
  return out;
}

TEST_F(ShellTest, ASecondStartShowsItsTextAndEndsTheFirstRunsOn) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  CZelkApp second;
  EXPECT_FALSE(second.InitInstance({}));
  EXPECT_TRUE(second.AlreadyRunning());
  EXPECT_EQ(second.Frame(), nullptr);
  EXPECT_EQ(Boxes(), std::vector<int>{1251});
  // The second one ends without touching what the first one uses.
  QLockFile probe(CZelkApp::LockFilePath());
  EXPECT_FALSE(probe.tryLock(0));
  EXPECT_NE(CMainFrame::Current(), nullptr);
  EXPECT_EQ(Logic()->GetProjName(), "ServoBench");
}

TEST_F(ShellTest, TheLockOfACrashedRunIsTakenOver) {
  // A lock file naming a process that no longer exists.
  QFile lock(CZelkApp::LockFilePath());
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.write("2147483000\nzelk\n" + QHostInfo::localHostName().toUtf8() + "\n");
  lock.close();
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  EXPECT_FALSE(app->AlreadyRunning());
  EXPECT_EQ(Boxes(), std::vector<int>{});
}

TEST_F(ShellTest, AProjectOnTheCommandLineWinsOverTheRecentOne) {
  const QString rack = Sample("IORack");
  const QString bench = Sample("ServoBench");
  {
    // IORack becomes the most recent project.
    CLogicManage l;
    ASSERT_EQ(l.LoadProjFile(rack), 1);
  }
  ASSERT_TRUE(Start({bench}));
  EXPECT_EQ(Logic()->GetProjName(), "ServoBench");
  EXPECT_TRUE(setup.projectKinds.empty()) << "no project dialog";
  EXPECT_EQ(Frame()->windowTitle(), LanText(1000) + "   ----   ServoBench");
  EXPECT_EQ(CZelkApp::RecentFiles().value(0), QFileInfo(bench).absoluteFilePath());
  // The first device is selected and its home page is the one page open.
  EXPECT_EQ(CProjProc::Instance()->GetSelectDeviceName(), "QS7_1");
  EXPECT_EQ(OpenPages(Frame()), (std::vector<std::pair<QString, int>>{{"QS7_1", PageKind::NetMapyPage}}));
  EXPECT_NE(Frame()->DeviceTree()->DeviceItem("TQ170_2"), nullptr);
}

TEST_F(ShellTest, WithoutACommandLineTheRecentProjectOpens) {
  const QString rack = Sample("IORack");
  {
    CLogicManage l;
    ASSERT_EQ(l.LoadProjFile(rack), 1);
  }
  ASSERT_TRUE(Start());
  EXPECT_EQ(Logic()->GetProjName(), "IORack");
  EXPECT_TRUE(setup.projectKinds.empty());
}

TEST_F(ShellTest, WithoutAnyProjectTheDefaultIndustryLoadsAndTheProjectDialogShows) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(setup.projectKinds, std::vector<int>{0});
  EXPECT_EQ(Logic()->GetProjState(), 1) << "the default industry is set up";
  EXPECT_TRUE(Logic()->GetIDeviceInterface()->GetIndustryEffect());
  // The dialog was cancelled: the workbench stays open on the new line.
  EXPECT_TRUE(Frame()->isVisible());
  EXPECT_EQ(Frame()->windowTitle().left(LanText(1000).size()), LanText(1000));
}

// A project named on the command line that cannot be opened: a box names the
// file and says why, then the project dialog follows.
TEST_F(ShellTest, AProjectThatCannotLoadSaysWhyAndShowsTheProjectDialog) {
  const QString broken = folder->Path("projects/Broken/Broken.inx");
  QDir().mkpath(QFileInfo(broken).absolutePath());
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<Project version=\"1\"><Device");
  f.close();
  const QString folderNamed = folder->Path("projects/Folder.inx");
  QDir().mkpath(folderNamed);
  struct Case {
    QString path;
    int reason;
  } const cases[] = {{broken, 41106}, {folder->Path("projects/Missing/Missing.inx"), 41104}, {folderNamed, 41105}};
  for (const Case& c : cases) {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    setup.projectKinds.clear();
    ASSERT_TRUE(Start({c.path}));
    EXPECT_EQ(Boxes(), std::vector<int>{41103}) << c.path.toStdString();
    const QString text = CMessageBoxService::Instance()->Shown().front().text;
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(c.path))) << text.toStdString();
    EXPECT_TRUE(text.contains(LanText(c.reason))) << text.toStdString();
    EXPECT_EQ(setup.projectKinds, std::vector<int>{0}) << "the project dialog follows the box";
    EXPECT_TRUE(OpenPages(Frame()).empty());
    Stop();
  }
}

TEST_F(ShellTest, NoEmptyPageWindowIsLeftAfterTheStart) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  for (CChildFrame* f : Frame()->PageArea()->Frames()) {
    ASSERT_NE(f->View(), nullptr) << "every page window holds its page";
  }
  EXPECT_EQ(CPageProc::Instance()->PageCount(), static_cast<int>(Frame()->PageArea()->Frames().size()));
  EXPECT_EQ(Frame()->PageArea()->ActiveFrame(), Frame()->PageArea()->Frames().front());
}

TEST_F(ShellTest, TheShutdownReleasesInItsOrder) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  app->DestroyFrame();
  app->ExitInstance();
  EXPECT_EQ(app->ShutdownSteps(), QStringList({"lock", "pages", "skin", "users", "project", "links", "log"}));
  EXPECT_FALSE(CPageProc::Exists());
  EXPECT_FALSE(CSkinColors::Exists());
  EXPECT_FALSE(CSingleton<CLogicManage>::Exists());
  EXPECT_FALSE(CSingleton<CLog>::Exists());
  EXPECT_EQ(CMainFrame::Current(), nullptr);
  QLockFile next(CZelkApp::LockFilePath());
  EXPECT_TRUE(next.tryLock(0)) << "the next start may run";
  app.reset();
}

TEST_F(ShellTest, TheAssociationIsWrittenOnlyWhenMissingOrStale) {
  EXPECT_EQ(CZelkApp::RegisterAssociation("/opt/zelk/bin/zelk"), 1);
  EXPECT_EQ(CZelkApp::RegisterAssociation("/opt/zelk/bin/zelk"), 0) << "already right";
  EXPECT_EQ(CZelkApp::RegisterAssociation("/home/me/zelk/build/bin/zelk"), 1) << "the program moved";
  QFile desktop(dataHome.filePath("applications/zelk.desktop"));
  ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
  const QString entry = QString::fromUtf8(desktop.readAll());
  EXPECT_TRUE(entry.contains("Exec=\"/home/me/zelk/build/bin/zelk\" %f"));
  EXPECT_TRUE(entry.contains("MimeType=application/x-zelk-project;"));
  QFile mime(dataHome.filePath("mime/packages/zelk-project.xml"));
  ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
  EXPECT_TRUE(mime.readAll().contains("<glob pattern=\"*.inx\"/>"));
  // A data folder that cannot be written: no box, the start goes on.
  if (geteuid() == 0) return;  // root writes anywhere
  QTemporaryDir locked;
  QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
  CZelkApp::SetDataHome(locked.path() + "/sub");
  EXPECT_EQ(CZelkApp::RegisterAssociation("/opt/zelk/bin/zelk"), -1);
  EXPECT_TRUE(Boxes().empty());
  QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The desktop's cache tools run in the workbench's own session: a start
// that opened a new session for them would wait for that session's first
// turn on the processor, which a busy machine may keep back for a long time.
TEST_F(ShellTest, TheDesktopCacheToolsRunInTheWorkbenchsSession) {
  QTemporaryDir tools;
  ASSERT_TRUE(tools.isValid());
  for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
    QFile script(tools.filePath(tool));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Field 6 of the process's stat line is its session.
    script.write(
        QStringLiteral("#!/bin/sh\nawk '{print $6}' /proc/$$/stat > \"%1.sid\"\n").arg(tools.filePath(tool)).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", tools.path().toUtf8() + ":" + path);
  EXPECT_EQ(CZelkApp::RegisterAssociation("/opt/zelk/bin/zelk"), 1);
  qputenv("PATH", path);
  const QByteArray session = QByteArray::number(getsid(0));
  for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
    QFile sid(tools.filePath(tool) + ".sid");
    ASSERT_TRUE(shelltest::WaitFor([&] { return sid.exists() && sid.size() > 0; })) << tool;
    ASSERT_TRUE(sid.open(QIODevice::ReadOnly));
    EXPECT_EQ(sid.readAll().trimmed().toStdString(), session.toStdString()) << tool;
  }
}

}  // namespace
