// The control dialog's commands: the dispatcher's ranges, the checks that
// end a command, save as, the firmware loader's start, documents.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "modelcatalog/iindustryproc.h"
#include "projectcore/logicmanage.h"
#include "shellfixture.h"
#include "shellopen.h"

// Stands in for the desktop's viewer: records the documents handed to it.
class DocumentViewer : public QObject {
  Q_OBJECT
 public:
  // Kept in order of arrival, so the size tells whether a command opened something and back() is
  // the latest document.
  QList<QUrl> opened;
 public slots:
  // Qt finds this slot by the name given to setUrlHandler, so it must stay a slot taking one QUrl,
  // and a rename must be made there too.
  void Open(const QUrl& url) { opened << url; }
};

namespace {

using shelltest::ShellTest;
using shelltest::WaitFor;
using namespace shell;

// A menu of entries of the servo, as the device menu of a cascade device is made.
tagMenuInfo EntryMenu() {
  tagMenuInfo menu;
  menu.strCaption = "Servo";
  tagMenuItemInfo params;
  // The two items lie in different command ranges, so each takes another way through the
  // dispatcher. Their numbers must stay clear of those the dispatcher test sends as unclaimed,
  // such as 103, 251 and 300.
  params.nCommand = kCmdMenuFirst + 1;
  params.strText = "Parameters";
  tagMenuItemInfo scope;
  scope.nCommand = kCmdDeviceMenuFirst + 10;
  scope.strText = "Oscilloscope";
  menu.items = {params, scope};
  return menu;
}

TEST_F(ShellTest, TheDispatcherSendsEachRangeItsOwnWay) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  // The page counts below build on this one: 2 after the menu item, 3 after the device entry.
  ASSERT_EQ(CPageProc::Instance()->PageCount(), 1) << "the servo's home page";
  Dialog()->AppendMenu(EntryMenu());
  // 101..239: a menu item opens the entries of its text.
  EXPECT_EQ(Command(kCmdMenuFirst + 1), 1);
  EXPECT_EQ(CPageProc::Instance()->PageCount(), 2);
  EXPECT_EQ(Command(kCmdMenuFirst + 1), 1) << "the open page is shown again";
  EXPECT_EQ(CPageProc::Instance()->PageCount(), 2);
  // 250 and above: the same through the selected device's entries.
  EXPECT_EQ(Command(kCmdDeviceMenuFirst + 10), 1);
  EXPECT_EQ(CPageProc::Instance()->PageCount(), 3);
  // 21..30 look for a button of their number (the table has none); 240 to
  // 249 and numbers without an item or a handler do nothing.
  CPageProc::Instance()->Previous();  // another page in front: a command that opened one would show it
  CChildFrame* front = Frame()->PageArea()->ActiveFrame();
  // Both checks are needed: showing a page that is already open would leave the count at 3 and
  // change only the active frame.
  for (int n : {21, 25, 30, 103, 240, 242, 249, 251, 300}) {
    Command(n);
    EXPECT_EQ(CPageProc::Instance()->PageCount(), 3) << n;
    EXPECT_EQ(Frame()->PageArea()->ActiveFrame(), front) << n;
  }
  EXPECT_TRUE(Boxes().empty());
  // The home page command shows the home page again; 41 closes the device's pages.
  EXPECT_EQ(Command(kCmdHomePage), 1);
  EXPECT_EQ(CPageProc::Instance()->PageCount(), 3);
  EXPECT_EQ(Command(kCmdClosePages), 1);
  EXPECT_EQ(CPageProc::Instance()->PageCount(), 0);
}

TEST_F(ShellTest, CommandsThatNeedAProjectSayThereIsNone) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  // The shell keeps running without a project, so the refusals come from the commands' own checks.
  DropProject();
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  for (int n : {kCmdConnect, kCmdDisconnect, kCmdHomePage, kCmdCheckDevice}) EXPECT_EQ(Command(n), 0) << n;
  EXPECT_EQ(Boxes(), (std::vector<int>{787, 787, 787, 787}));
  // Starts the record of boxes again, so the next list holds only the two refusals that follow.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  EXPECT_EQ(Command(kCmdLineComm), 0);
  EXPECT_EQ(Command(kCmdAddDevice), 0);
  EXPECT_EQ(Boxes(), (std::vector<int>{787, 787}));
  // The refusal comes before the link settings are asked for; a box alone would not show that.
  EXPECT_TRUE(setup.commCalls.empty());
}

TEST_F(ShellTest, PreviousAndNextStepThroughTheOpenPages) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  Dialog()->AppendMenu(EntryMenu());
  Command(kCmdMenuFirst + 1);
  CPageArea* area = Frame()->PageArea();
  // Taken once in the order of opening, home page first, and used as the fixed reference while the
  // active page changes.
  const std::vector<CChildFrame*> pages = area->Frames();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(area->ActiveFrame(), pages[1]);
  EXPECT_EQ(Command(kCmdNextPage), 0) << "the last page has no successor";
  EXPECT_EQ(Command(kCmdPreviousPage), 1);
  EXPECT_EQ(area->ActiveFrame(), pages[0]);
  EXPECT_EQ(Command(kCmdPreviousPage), 0);
  EXPECT_EQ(area->ActiveFrame(), pages[0]) << "nothing activated";
}

TEST_F(ShellTest, SaveAsRefusesAFolderThatExistsAndSavesIntoANewOne) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  QTemporaryDir target;
  // The copy goes into a subfolder named after the project, so this folder alone, though empty, is
  // enough for a refusal.
  ASSERT_TRUE(QDir(target.path()).mkdir("ServoBench"));
  EXPECT_EQ(Dialog()->SaveProjectCopy(target.path()), 0);
  EXPECT_EQ(Boxes(), std::vector<int>{963});
  EXPECT_FALSE(QFileInfo::exists(target.path() + "/ServoBench/ServoBench.inx"));
  QTemporaryDir fresh;
  EXPECT_EQ(Dialog()->SaveProjectCopy(fresh.path()), 1);
  // The boxes were not reset: 963 is the earlier refusal and 991 is said on success.
  EXPECT_EQ(Boxes(), (std::vector<int>{963, 991}));
  EXPECT_TRUE(QFileInfo::exists(fresh.path() + "/ServoBench/ServoBench.inx"));
}

TEST_F(ShellTest, TheFirmwareLoaderStartsWhenInstalledElseItsAbsenceIsSaid) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  QTemporaryDir dir;
  // Nothing exists at this path yet, which makes the first command the case of a missing loader.
  CControlDialog::SetFlashbayPath(dir.filePath("Flashbay/Flashbay"));
  EXPECT_EQ(Command(kCmdFlashbay), 0);
  EXPECT_EQ(Boxes(), std::vector<int>{1173});
  // An installed loader is started and not waited for.
  QDir(dir.path()).mkpath("Flashbay");
  QFile program(dir.filePath("Flashbay/Flashbay"));
  ASSERT_TRUE(program.open(QIODevice::WriteOnly));
  // The script writes to a relative name, so the place where the file appears shows the working
  // folder it was started in.
  program.write("#!/bin/sh\ntouch started\n");
  program.close();
  program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(Command(kCmdFlashbay), 1);
  // The command has already returned 1 by now, so the script's file has to be waited for.
  EXPECT_TRUE(WaitFor([&] { return QFileInfo::exists(dir.filePath("Flashbay/started")); })) << "run in its folder";
  EXPECT_EQ(Boxes(), std::vector<int>{1173});
  // The path is static and outlives this test; it must not keep pointing into a temporary folder
  // that is removed with dir.
  CControlDialog::SetFlashbayPath(QString());
}

TEST(ShellOpen, OnlyLocalDocumentsThatAreNotProgramsAreOpened) {
  QTemporaryDir dir;
  QFile doc(dir.filePath("UserManual.pdf"));
  ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
  doc.close();
  EXPECT_TRUE(shell::IsOpenableDocument(doc.fileName()));
  // Same file and same name, now with the execute bit: the permission alone turns the answer,
  // whatever the suffix says.
  doc.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_FALSE(shell::IsOpenableDocument(doc.fileName())) << "executable";
  EXPECT_FALSE(shell::IsOpenableDocument(dir.filePath("missing.pdf")));
  EXPECT_FALSE(shell::IsOpenableDocument(dir.path())) << "a folder";
  // The name ends like the accepted document, but a web address is not a local file.
  EXPECT_FALSE(shell::IsOpenableDocument("http://example.com/UserManual.pdf"));
}

TEST_F(ShellTest, AMissingUserManualIsSaid) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  // No manual has been copied into this test's program folder, so the command returns 0 and says
  // so in a box.
  EXPECT_EQ(Command(kCmdManual), 0);
  EXPECT_EQ(Boxes(), std::vector<int>{185});
}

// Help > User manual opens the manual installed in the program folder, a
// local HTML file (the maker's PDF first, when one is installed).
TEST_F(ShellTest, TheUserManualOpensAsALocalFile) {
  const QString installed = folder->Installed("UserManual.html");
  ASSERT_TRUE(QFileInfo(installed).isFile()) << "the build installs the manual";
  QFile html(installed);
  ASSERT_TRUE(html.open(QIODevice::ReadOnly));
  const QByteArray text = html.readAll();
  for (const char* part : {"<title>", "Connecting a device", "parameter list", "Link settings", "Ctrl"})
    EXPECT_TRUE(text.contains(part)) << part;
  // Puts the manual where the command looks for it; the test above leaves this step out and gets
  // box 185.
  ASSERT_TRUE(QFile::copy(installed, folder->Path("UserManual.html")));

  DocumentViewer viewer;
  // The handler holds for the whole process: from here Qt passes file URLs to viewer.Open instead
  // of starting a desktop program.
  QDesktopServices::setUrlHandler("file", &viewer, "Open");
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  EXPECT_EQ(Command(kCmdManual), 1);
  ASSERT_EQ(viewer.opened.size(), 1);
  EXPECT_EQ(viewer.opened.front(), QUrl::fromLocalFile(QFileInfo(folder->Path("UserManual.html")).absoluteFilePath()));
  // The HTML manual stays in place, so the second command has both to choose from. An empty PDF
  // will do, since the viewer only records the URL.
  QFile pdf(folder->Path("UserManual.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.close();
  EXPECT_EQ(Command(kCmdManual), 1);
  ASSERT_EQ(viewer.opened.size(), 2);
  EXPECT_TRUE(viewer.opened.back().toLocalFile().endsWith("UserManual.pdf"));
  EXPECT_TRUE(Boxes().empty());
  // Gives file URLs back to the desktop before viewer goes out of scope, so that later tests in
  // this process do not meet this handler.
  QDesktopServices::unsetUrlHandler("file");
}

}  // namespace

namespace {

using shelltest::ShellTest;

TEST_F(ShellTest, TheContextRenamesWithinTwentyCharactersAndClassifiesTreePaths) {
  ASSERT_TRUE(Start({Sample("IORack")}));
  CProjProc* proc = CProjProc::Instance();
  ASSERT_EQ(proc->GetSelectDeviceName(), "BM-Rack_A");
  // One character over the limit. DeviceRename takes the name by reference and on refusal writes
  // the old one back, which the check on name reads.
  QString name = QString(21, 'R');
  EXPECT_EQ(proc->DeviceRename("BM-Rack_A", name), 0);
  EXPECT_EQ(name, "BM-Rack_A") << "the edit falls back to the old name";
  EXPECT_EQ(Boxes(), std::vector<int>{540});
  // Exactly twenty is still accepted, and the selection follows the device to its new name.
  name = QString(20, 'R');
  EXPECT_EQ(proc->DeviceRename("BM-Rack_A", name), 1);
  EXPECT_EQ(proc->GetSelectDeviceName(), name);
  const QString rack = name;
  // Paths run from the node up to the root, so the device stands just before "top". They use the
  // new name, which shows that the lookup knows the device by it after the rename.
  struct Case {
    QStringList path;
    int kind;
  } cases[] = {
      {{}, -2},
      {{rack, "top"}, 1},               // a cascade device
      {{"BM-IO16_2", rack, "top"}, 2},  // one of its modules
      {{"Nobody", rack, "top"}, -1},
      {{"Parameters", "BM-IO16_2", rack, "top"}, -1},  // four texts
      {{"Nobody", "top"}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(proc->GetNodeKind(&c.path), c.kind) << c.path.join('/').toStdString();
  // A path of one text is matched against the industry's name and gives kind 3.
  const QStringList industry{proc->m_pIndustry->GetIndustryName()};
  EXPECT_EQ(proc->GetNodeKind(&industry), 3);
}

TEST_F(ShellTest, AProjectWithoutDevicesSaysSoAndClosesNothing) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  CProjProc* proc = CProjProc::Instance();
  // The views are released before the devices they show are deleted; keep this order.
  ReleaseProjectViews();
  ASSERT_EQ(CSingleton<CLogicManage>::Instance()->DeleteAllDeviceInfo(), 1);
  // Sets the context up again on the emptied project, so the calls below meet a project that is
  // open but has no devices.
  proc->InitProj();
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  EXPECT_EQ(proc->GetDeviceNum(true), 0);
  EXPECT_EQ(proc->CloseDeviceConnect(), 0);
  // One box for each of the two calls. The number differs from 787, which is said when there is no
  // project at all.
  EXPECT_EQ(Boxes(), (std::vector<int>{788, 788}));
  EXPECT_EQ(proc->m_pDataSrv, nullptr) << "no service of a deleted device stays bound";
}

}  // namespace

#include "controldialog_test.moc"
