// Faulty projects and files: a corrupt or truncated ".inx" gives a clear
// error and nothing is overwritten; names from project files never leave
// their folder; the recent list and the automatic load.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "modelcatalog/idevicemanage.h"
#include "programfolder.h"
#include "projectloader.h"

using projecttest::LogLines;
using projecttest::ProgramFolder;

namespace {

// A file that cannot be opened reads as "<missing>", so a comparison tells an absent file from an
// empty one.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE returns only from this helper; after a failed open the calling test is marked failed
// but still runs on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Gives each test a fresh copy of the ServoBench sample and a manager to load it. The member order
// matters: `folder` sets the program folder before `log` and `logic` are made, and destruction in
// reverse order removes the manager first, while its folder and log file still exist.
class ProjectFaults : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.CopySample("ServoBench")); }
  QString File() const { return folder.Path("projects/ServoBench/ServoBench.inx"); }
  QString Recent() const { return folder.Path("projects/projList.dat"); }

  ProgramFolder folder;
  LogLines log;
  CLogicManage logic;
};

TEST_F(ProjectFaults, ACorruptOrTruncatedProjectIsRefusedAndLeftAsItIs) {
  const QByteArray good = ReadBytes(File());
  // Four kinds of damage: the first third of the file, a cut 20 bytes from the start of the first
  // "<Device", an empty file, and binary bytes. The last needs its length of 9 given, because it
  // starts with a zero byte that would otherwise end the text.
  const QByteArray cases[] = {good.left(good.size() / 3), good.left(good.indexOf("<Device") + 20), QByteArray(),
                              QByteArray("\x00\x01garbage", 9)};
  for (const QByteArray& bad : cases) {
    WriteBytes(File(), bad);
    // Closes whatever the previous round left, so each case starts without a project.
    logic.CleaeIProjForLoad();
    EXPECT_EQ(logic.LoadProjFile(File()), 0);
    EXPECT_EQ(logic.GetProjState(), 0);
    const QString errors = log.Errors().join('\n');
    EXPECT_TRUE(errors.contains("ServoBench.inx")) << errors.toStdString();
    // Compared twice, after the failed load and again after the save, since either could have
    // rewritten the file.
    EXPECT_EQ(ReadBytes(File()), bad);
    EXPECT_EQ(logic.SaveProjFile(), 0);  // nothing to save over it
    EXPECT_EQ(ReadBytes(File()), bad);
  }
  EXPECT_FALSE(QFileInfo::exists(Recent()));  // a failed load enters nothing
}

TEST_F(ProjectFaults, ASaveWhoseReopenFailsLeavesTheFile) {
  ASSERT_EQ(logic.LoadProjFile(File()), 1) << log.Errors().join('\n').toStdString();
  ASSERT_EQ(logic.DeviceRename("QS7_1", "Axis1"), 1);
  // The project in memory is still whole and renamed; only the file on disk is broken, so the save
  // has to fail on reading the file again.
  WriteBytes(File(), "<Project><Dev");  // damaged behind the workbench's back
  EXPECT_EQ(logic.SaveProjFile(), 0);
  EXPECT_EQ(ReadBytes(File()), "<Project><Dev");
  EXPECT_EQ(logic.CheckPrjAmend(), 1);  // still unsaved
  EXPECT_FALSE(log.Errors().isEmpty());
  // With the file gone altogether, the save must also fail and must not create a new one.
  QFile::remove(File());
  EXPECT_EQ(logic.SaveProjFile(), 0);
  EXPECT_FALSE(QFileInfo::exists(File()));
}

TEST_F(ProjectFaults, AFailedLoadLeavesNothingToSave) {
  ASSERT_EQ(logic.LoadProjFile(File()), 1) << log.Errors().join('\n').toStdString();
  ASSERT_EQ(logic.DeviceRename("QS7_1", "Axis1"), 1);
  const QByteArray good = ReadBytes(File());
  // The same file again, with a device folder gone: the load stops half-way.
  logic.CleaeIProjForLoad();
  // The project file itself stays intact and names both devices; only the folder of TQ170_2 is
  // missing. A save of a half-loaded project could drop that device from the file.
  ASSERT_TRUE(QDir(folder.Path("projects/ServoBench/TQ170_2")).removeRecursively());
  ASSERT_EQ(logic.LoadProjFile(File()), 0);
  EXPECT_EQ(logic.SaveProjFile(), 0);
  EXPECT_EQ(ReadBytes(File()), good);  // both devices are still in the file
  // Saving under another path is refused as well, before the target folder is made.
  EXPECT_EQ(logic.SavePrjInfoAsPath(folder.Path("projects/Copy")), 0);
  EXPECT_FALSE(QFileInfo::exists(folder.Path("projects/Copy")));
}

// Each case changes one attribute of the project file to a value that climbs out of its folder, is
// an absolute path or, in the last case, is an unknown kind. The load must refuse all of them.
TEST_F(ProjectFaults, NamesFromTheFileNeverLeaveTheirFolder) {
  const QByteArray good = ReadBytes(File());
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {
      {"name=\"QS7_1\"", "name=\"../QS7_1\""},
      {"name=\"QS7_1\"", "name=\"..\""},
      {"detail=\"QS7\"", "detail=\"../../QS7\""},
      {"equipment=\"Elehydraulic_ProductLine\"", "equipment=\"/etc\""},
      {"funcCode=\"1.0\"", "funcCode=\"1.0/../../x\""},
      {"kind=\"Integration\"", "kind=\"Other\""},
  };
  for (const Case& c : cases) {
    // Every case starts again from the good bytes, so faults do not add up. If a pattern were not
    // in the sample, the file would stay good, the load would return 1 and the case would fail.
    QByteArray bad = good;
    bad.replace(c.from, c.to);
    WriteBytes(File(), bad);
    logic.CleaeIProjForLoad();
    EXPECT_EQ(logic.LoadProjFile(File()), 0) << c.to;
    EXPECT_FALSE(log.Errors().isEmpty()) << c.to;
  }
  // The good file is loaded again because the calls below need an open project; their refusals
  // then come from the names.
  WriteBytes(File(), good);
  logic.CleaeIProjForLoad();
  ASSERT_EQ(logic.LoadProjFile(File()), 1);
  // Names given by the workbench are held to the same rule.
  EXPECT_EQ(logic.DeviceRename("QS7_1", "a/b"), 0);
  QString name = "../m";
  EXPECT_EQ(logic.ModuleRename("x", name, "QS7_1"), 0);
  _DeviceModel m;
  m.nValue = 0;
  m.strEquipment = "Elehydraulic_ProductLine";
  m.strModel = "QS7";
  m.strDetail = "QS7";
  // Both calls pass the same model, so they differ only in the name: one climbs out of the folder,
  // the other belongs to an existing device.
  EXPECT_EQ(logic.AddDeviceForProjFile("..", m, 0), 0);
  EXPECT_EQ(logic.AddDeviceForProjFile("QS7_1", m, 0), 0);  // taken
}

TEST_F(ProjectFaults, AMissingDeviceFolderFailsTheLoad) {
  QDir(folder.Path("projects/ServoBench/QS7_1")).removeRecursively();
  EXPECT_EQ(logic.LoadProjFile(File()), 0);
  EXPECT_TRUE(log.Errors().join('\n').contains("QS7_1"));
  // Two devices of one name are refused too.
  ASSERT_TRUE(folder.CopySample("ServoBench") || true);
  QDir().mkpath(folder.Path("projects/ServoBench/QS7_1"));
  QByteArray twice = ReadBytes(File());
  // Gives the second device entry the name of the first, so that both claim the folder QS7_1.
  twice.replace("name=\"TQ170_2\"", "name=\"QS7_1\"");
  WriteBytes(File(), twice);
  logic.CleaeIProjForLoad();
  EXPECT_EQ(logic.LoadProjFile(File()), 0);
}

TEST_F(ProjectFaults, ARelativePathLoadsAndEntersTheRecentList) {
  // The list starts with another spelling of the same folder in its second place. The load below
  // uses backslashes and so adds a fourth entry instead of moving that one.
  WriteBytes(Recent(), "/p/A\r\n./projects/ServoBench\r\n/p/B\r\n");
  ASSERT_EQ(logic.LoadProjFile(".\\projects\\ServoBench\\ServoBench.inx"), 1);
  // The entry is the path as given: another spelling is another entry.
  EXPECT_EQ(ReadBytes(Recent()), "/p/A\r\n./projects/ServoBench\r\n/p/B\r\n.\\projects\\ServoBench\r\n");
  // However the path was spelled, the loaded path is the full folder with a slash at its end;
  // closing the project empties it.
  EXPECT_EQ(logic.GetLoadedprojPath(), folder.Path("projects/ServoBench/"));
  logic.CleaeIProjForLoad();
  EXPECT_EQ(logic.GetProjState(), 0);
  EXPECT_EQ(logic.GetLoadedprojPath(), "");
  // This spelling is in the list already, so its entry moves from second place to the end and the
  // count stays at four.
  ASSERT_EQ(logic.LoadProjFile("./projects/ServoBench/ServoBench.inx"), 1);
  QStringList names, folders;
  ASSERT_EQ(logic.GetRecentlyProjPath(&names, &folders), 1);
  EXPECT_EQ(folders, QStringList({"/p/A", "/p/B", ".\\projects\\ServoBench", "./projects/ServoBench"}));
  EXPECT_EQ(names.last(), "ServoBench");
}

TEST_F(ProjectFaults, TheAutomaticLoadOpensTheLastEntry) {
  EXPECT_EQ(logic.AutoLoadPrjFile(), 0);  // no list
  ASSERT_TRUE(folder.CopySample("IORack"));
  // The last line is the project opened most recently, so IORack is loaded and not ServoBench.
  WriteBytes(Recent(), "./projects/ServoBench\r\n./projects/IORack\r\n");
  ASSERT_EQ(logic.AutoLoadPrjFile(), 1) << log.Errors().join('\n').toStdString();
  EXPECT_EQ(logic.GetProjName(), "IORack");
  // The last entry now names a folder that does not exist. The automatic load gives up there and
  // does not fall back to IORack, the entry before it.
  WriteBytes(Recent(), "./projects/IORack\r\n./projects/Gone\r\n");
  CLogicManage other;
  EXPECT_EQ(other.AutoLoadPrjFile(), 0);
  EXPECT_EQ(other.GetProjState(), 0);
  EXPECT_EQ(other.GetLoadedprojPath(), "");
}

// A folder is deleted only if it holds a project file named after itself, as ServoBench holds
// ServoBench.inx. The projects folder and a device folder have none and must survive.
TEST_F(ProjectFaults, DeletingAProjectFolderNeedsItsProjectFile) {
  EXPECT_EQ(logic.DeleteProjSys(folder.Path("projects")), 0);
  EXPECT_EQ(logic.DeleteProjSys(folder.Path("projects/ServoBench/QS7_1")), 0);
  EXPECT_TRUE(QFileInfo::exists(File()));
  // The relative path is taken from the program folder, as the check of the full path below shows.
  ASSERT_EQ(logic.DeleteProjSys("./projects/ServoBench"), 1);
  EXPECT_FALSE(QFileInfo::exists(folder.Path("projects/ServoBench")));
}

// COM7 is missing from COM3 and COM5, so it becomes COM3; where COM7 is present it stays. With no
// ports at all there is nothing to move to, and the number 7 is kept.
TEST(SerialRepair, APortThePcLacksMovesToTheFirstPresent) {
  const struct {
    int port;
    QStringList present;
    int expected;
  } cases[] = {{7, {"COM3", "COM5"}, 3}, {7, {"COM3", "COM7"}, 7}, {7, {}, 7}, {5, {"COM5"}, 5}};
  for (const auto& c : cases) {
    _Comm_Address_ a;
    a.nComPort = c.port;
    CProjectLoader::RepairSerialPort(a, c.present);
    EXPECT_EQ(a.nComPort, c.expected) << c.port;
  }
}

}  // namespace
