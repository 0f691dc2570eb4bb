// The project file: what the writer writes reads back through the reader;
// faulty files are refused; saves replace the file atomically.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "defstore/projectqueryer.h"
#include "defstore/queryercreater.h"
#include "testsupport.h"

using testsupport::LogCapture;
using testsupport::WriteFile;

namespace {

// Fills the fields the tests compare and leaves nUniqueId, strType and nModuleGroup to the caller.
// The kind goes into nValue: 0 for the integration device, 1 for the cascade device, 2 for a
// module. The low version 0.900005 has six decimals, so a writer that rounds to fewer would fail
// the read-back comparison.
_DeviceModel Model(const char* equipment, const char* detail, const char* address, int kind) {
  _DeviceModel m;
  m.byFlag = 1;
  m.nValue = kind;
  m.strEquipment = equipment;
  m.strModel = "M";
  m.strDetail = detail;
  m.strAddress = address;
  m.dLowVersion = 0.900005;
  m.dHighVersion = 1.99;
  m.dVersion = 1.0;
  m.strVersion = "1.0";
  m.strFuncCodeVersion = "1.0";
  m.strFuncInfoVersion = "1.0";
  m.list1 = QStringList({"H01-00"});
  m.list2 = QStringList({"MCU"});
  return m;
}

// Gives each test a new temporary folder and a factory of its own, so no project file or temporary
// is carried from one test to the next. Tests take writers and readers from the factory and never
// release them themselves.
class ProjectFile : public ::testing::Test {
 protected:
  QString path() const { return dir.filePath("P1.inx"); }
  // A file that cannot be opened gives a marker text, so a comparison can tell a missing file from
  // an empty one.
  QByteArray bytes() const {
    QFile f(path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  // A project with an industry, an integration device and a cascade device with two modules.
  void WriteSample(IXProjAmend* w) {
    // The ASSERT macros return from the function they stand in, which is why this helper returns
    // void. A failed step ends the helper, but the calling test still goes on to its next line.
    ASSERT_EQ(w->NewProjFile(path()), 1);
    _IndustryRecord_ rec;
    rec.strIndustryFolder = "Inv_ProductLine";
    rec.strAppFolder = "Line470";
    rec.strFuncInfoVersion = "1.0";
    ASSERT_EQ(w->AddIndustry(QString::fromUtf8("产线 1"), rec), 1);
    _Comm_Address_ line;
    line.nType = 1;
    line.nComPort = 3;
    line.nBaudRate = 19200;
    ASSERT_EQ(w->AddIndustryComm(line), 1);

    // The calls that follow AddDevice carry no device name or id: link, appendix and variables go
    // to the device added last. Moving one of them below the next AddDevice would attach it to the
    // rack.
    _DeviceModel servo = Model("Elehydraulic_ProductLine", "QS7", "5", 0);
    servo.nUniqueId = 0;
    ASSERT_EQ(w->AddDevice("QS7_5", servo), 1);
    _Comm_Address_ can;
    can.nType = 4;
    can.canBaudrate.nRateKbps = 500;
    can.canBaudrate.bytes[1] = 0x00;
    can.canBaudrate.bytes[2] = 0x1C;
    can.strCanModel = "USBCAN-II";
    ASSERT_EQ(w->AddDeviceComm(can), 1);
    ASSERT_EQ(w->AddDeviceAppendix({{"a", "b", "c"}}), 1);
    // Two numbers go to the first list and one to the second, so the counts read back later tell
    // the two lists apart.
    ASSERT_EQ(w->AddVariables({"H0B-00", "H0B-03"}), 1);
    ASSERT_EQ(w->AddVariables2({"H0B-01"}), 1);

    _DeviceModel rack = Model("VivuZazudu_DEZir", "BM-Rack", "", 1);
    // The id 4 differs from the position 1 of this device, so a mix-up of id and position would
    // show in the id list read back.
    rack.nUniqueId = 4;
    ASSERT_EQ(w->AddDevice("BM-Rack_A", rack), 1);
    ASSERT_EQ(w->AddDeviceComm(line), 1);
    ASSERT_EQ(w->AddModuleGroups({{1, "Inputs", {0}}, {2, "Outputs", {1}}}), 1);
    // Pass 0 adds BM-IO16_1 with id 0, address "1" and group 1; pass 1 adds BM-IO16_2 with id 1,
    // address "2" and group 2. The 4 passed to AddModule is the rack's unique id.
    for (int id = 0; id < 2; ++id) {
      _DeviceModel m = Model("VivuZazudu_DEZir", "BM-IO16", id ? "2" : "1", 2);
      m.strType = "IOModule";
      m.nModuleGroup = id + 1;
      ASSERT_EQ(w->AddModule(id, QString("BM-IO16_%1").arg(id + 1), 4, m), 1);
      ASSERT_EQ(w->AddModuleVariables({"U0-00"}), 1);
    }
    // Stands after the loop, so the appendix goes to the module added last, BM-IO16_2, where the
    // reading test looks for it.
    ASSERT_EQ(w->AddModuleAppendix({{"x", "", ""}}), 1);
  }

  // Members are destroyed in reverse order, so the factory goes first and the folder is removed
  // after it.
  QTemporaryDir dir;
  IQueryerCreater factory;
};

TEST_F(ProjectFile, WhatIsWrittenReadsBack) {
  IXProjAmend* w = factory.CreateProjectAmend();
  WriteSample(w);
  ASSERT_EQ(w->SaveProjFile(), 1);

  // The reader is given nothing but the path, so all values compared below have passed through the
  // saved file.
  IXProjectQueryer* r = factory.CreateProjectQueryer();
  ASSERT_EQ(r->LoadProjFile(path()), 1);
  QString name, line, key, version;
  ASSERT_EQ(r->GetIndustryInfo(&name, &line, &key, &version), 1);
  EXPECT_EQ(name, QString::fromUtf8("产线 1"));
  EXPECT_EQ(line, "Line470");
  EXPECT_EQ(key, "Inv_ProductLine");
  EXPECT_EQ(version, "1.0");
  _Comm_Address_ comm;
  ASSERT_EQ(r->GetIndustryComm(&comm), 1);
  EXPECT_EQ(comm.nComPort, 3);
  EXPECT_EQ(comm.nBaudRate, 19200);

  int count = 0;
  QStringList names, kinds, ids;
  ASSERT_EQ(r->GetDeviceList(&count, &names, &kinds, &ids), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(names, QStringList({"QS7_5", "BM-Rack_A"}));
  // The kind numbers 0 and 1 given to Model come back as these words.
  EXPECT_EQ(kinds, QStringList({"Integration", "Cascade"}));
  EXPECT_EQ(ids, QStringList({"0", "4"}));

  // Selecting a device sets what the getters below read; they take no device name themselves.
  ASSERT_EQ(r->SelectDevice("QS7_5"), 1);
  QString equipment, model, detail, address;
  ASSERT_EQ(r->GetDeviceTexts(&equipment, &model, &detail, &address), 1);
  EXPECT_EQ(detail, "QS7");
  EXPECT_EQ(address, "5");
  _DeviceModel m;
  m.nValue = 0;
  ASSERT_EQ(r->GetDeviceModel(&m), 1);
  EXPECT_EQ(m.byFlag, 1);
  EXPECT_DOUBLE_EQ(m.dLowVersion, 0.900005);
  EXPECT_EQ(m.strFuncCodeVersion, "1.0");
  EXPECT_EQ(m.list2, QStringList({"MCU"}));
  ASSERT_EQ(r->GetDeviceComm(&comm), 1);
  EXPECT_EQ(comm.nType, 4);
  EXPECT_EQ(comm.canBaudrate.bytes[2], 0x1C);
  EXPECT_EQ(comm.strCanModel, "USBCAN-II");
  std::vector<_ExAppendixInfo_> appendix;
  ASSERT_EQ(r->GetDeviceAppendix(&appendix), 1);
  ASSERT_EQ(appendix.size(), 1u);
  EXPECT_EQ(appendix[0].strText3, "c");
  ASSERT_EQ(r->GetVariableCount(&count), 1);
  EXPECT_EQ(count, 2);
  // Counting also picks the list that GetVariableText reads. With this call last, index 0 gives
  // "H0B-01" from the second list and not "H0B-00" from the first, so the order of the two counts
  // matters.
  ASSERT_EQ(r->GetVariable2Count(&count), 1);
  EXPECT_EQ(count, 1);
  QString number;
  ASSERT_EQ(r->GetVariableText(0, &number), 1);  // the list counted last
  EXPECT_EQ(number, "H0B-01");
  // A device without modules is no error: the call succeeds and reports 0.
  ASSERT_EQ(r->GetModuleCount(&count), 1);
  EXPECT_EQ(count, 0);

  ASSERT_EQ(r->SelectDevice("BM-Rack_A"), 1);
  std::vector<_moduleGroupInfo> groups;
  ASSERT_EQ(r->GetModuleGroups(&groups), 1);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].nGroupId, 2);
  EXPECT_EQ(groups[1].strGroupName, "Outputs");
  ASSERT_EQ(r->GetModuleCount(&count), 1);
  ASSERT_EQ(count, 2);
  QString idText;
  // The index is a position from 0, so 1 means the second module. The call also makes that module
  // the one the module getters below read. Its id comes back as text.
  ASSERT_EQ(r->GetModuleEntry(1, &name, &idText), 1);
  EXPECT_EQ(name, "BM-IO16_2");
  EXPECT_EQ(idText, "1");
  QString type;
  ASSERT_EQ(r->GetModuleTexts(&type, &equipment, &model, &detail, &address), 1);
  EXPECT_EQ(type, "IOModule");
  EXPECT_EQ(address, "2");
  QString group;
  ASSERT_EQ(r->GetModuleGroupNumber(&group), 1);
  EXPECT_EQ(group, "2");
  // The vector still holds the one appendix entry of the first device. A size of 1 afterwards
  // shows that the getter replaces the content and does not append to it.
  ASSERT_EQ(r->GetModuleAppendix(&appendix), 1);
  EXPECT_EQ(appendix.size(), 1u);
  ASSERT_EQ(r->GetModuleVariableCount(&count), 1);
  EXPECT_EQ(count, 1);
  // Two modules have the positions 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(r->GetModuleEntry(2, &name, &idText), 0);
  EXPECT_EQ(r->SelectDevice("qs7_5"), 0);  // names are case-sensitive
}

TEST_F(ProjectFile, AmendingReplacesDevicesAndIndustryTexts) {
  IXProjAmend* w = factory.CreateProjectAmend();
  WriteSample(w);
  ASSERT_EQ(w->SaveProjFile(), 1);
  IXProjAmend* a = factory.CreateProjectAmend();
  ASSERT_EQ(a->OpenProjFile(path()), 1);
  ASSERT_EQ(a->SetIndustryName("Line B"), 1);
  // Takes out QS7_5; its id 0 is used again for QS7_6 below.
  ASSERT_EQ(a->RemoveDevice(0), 1);
  ASSERT_EQ(a->RemoveDevice(17), 1);  // none: nothing to remove
  _DeviceModel servo = Model("Elehydraulic_ProductLine", "QS7", "6", 0);
  servo.nUniqueId = 0;
  ASSERT_EQ(a->AddDevice("QS7_6", servo), 1);
  ASSERT_EQ(a->AddDeviceComm(_Comm_Address_()), 1);
  EXPECT_EQ(a->AddModule(0, "x", 99, servo), 0);  // no device with id 99
  // After the refused AddModule there is no module to receive variables, so this call must fail
  // too and not write into a module of the rack.
  EXPECT_EQ(a->AddModuleVariables({"U0-00"}), 0);
  ASSERT_EQ(a->SaveProjFile(), 1);

  IXProjectQueryer* r = factory.CreateProjectQueryer();
  ASSERT_EQ(r->LoadProjFile(path()), 1);
  QString name;
  // Callers may pass null for the texts they do not want.
  ASSERT_EQ(r->GetIndustryInfo(&name, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(name, "Line B");
  QStringList names;
  ASSERT_EQ(r->GetDeviceList(nullptr, &names, nullptr, nullptr), 1);
  // A new device goes to the end, so QS7_6 does not take over the place QS7_5 had before the rack.
  EXPECT_EQ(names, QStringList({"BM-Rack_A", "QS7_6"}));
}

TEST_F(ProjectFile, AProjectWithoutIndustryHasNoIndustryInfo) {
  IXProjAmend* w = factory.CreateProjectAmend();
  ASSERT_EQ(w->NewProjFile(path()), 1);
  // Setting the name changes an existing industry and does not create one.
  EXPECT_EQ(w->SetIndustryName("x"), 0);
  ASSERT_EQ(w->SaveProjFile(), 1);
  IXProjectQueryer* r = factory.CreateProjectQueryer();
  ASSERT_EQ(r->LoadProjFile(path()), 1);
  EXPECT_EQ(r->GetIndustryInfo(nullptr, nullptr, nullptr, nullptr), 0);
  // Starts at -1 so that the 0 expected below proves that the call wrote the count.
  int count = -1;
  ASSERT_EQ(r->GetDeviceList(&count, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(count, 0);
}

TEST_F(ProjectFile, CorruptOrTruncatedFilesAreRefusedClearly) {
  IXProjAmend* w = factory.CreateProjectAmend();
  WriteSample(w);
  ASSERT_EQ(w->SaveProjFile(), 1);
  const QByteArray good = bytes();
  // From the "no id" case on, the texts are well-formed XML with one part missing, out of range or
  // unreadable, so the parser accepts them and the reader's own checks have to refuse them. The
  // baud value 1e9999, for example, is a number in form but beyond the range of a double.
  const QByteArray cases[] = {
      good.left(good.size() / 2),                                                                         // truncated
      QByteArray(),                                                                                       // empty
      QByteArray("<Project><Device name=\"D\" kind=\"Integration\"><Model/><Comm/></Device></Project>"),  // no id
      QByteArray("<Project><Device name=\"D\" kind=\"Integration\" id=\"-3\"><Model/><Comm/></Device></Project>"),
      QByteArray("<Project><Device name=\"D\" kind=\"Integration\" id=\"0\"><Comm/></Device></Project>"),  // no model
      QByteArray(
          "<Project><Device name=\"D\" kind=\"Integration\" id=\"0\"><Model low=\"x\"/><Comm/></Device></Project>"),
      QByteArray("<Project><Device name=\"D\" kind=\"Integration\" id=\"0\"><Model/><Comm baud=\"1e9999\"/></Device>"
                 "</Project>"),
      QByteArray("<Project><Industry name=\"I\"/></Project>"),  // no link
      QByteArray("<Other/>"),
  };
  for (const QByteArray& text : cases) {
    WriteFile(path(), text);
    // A new capture for each case keeps the errors of earlier cases out of the check below.
    LogCapture log;
    IXProjectQueryer* r = factory.CreateProjectQueryer();
    EXPECT_EQ(r->LoadProjFile(path()), 0) << text.constData();
    // After a refused load the list call itself fails. That differs from an empty project, where
    // it succeeds with a count of 0.
    EXPECT_EQ(r->GetDeviceList(nullptr, nullptr, nullptr, nullptr), 0);
    const QStringList errors = log.Errors();
    ASSERT_FALSE(errors.isEmpty()) << text.constData();
    // The message has to name the file, so that a user with several projects can tell which one
    // was refused.
    EXPECT_TRUE(errors.join('\n').contains("P1.inx")) << qPrintable(errors.join('\n'));
  }
}

TEST_F(ProjectFile, AWriterWithoutDocumentWritesNothing) {
  WriteFile(path(), "<Project><Device");  // corrupt
  IXProjAmend* w = factory.CreateProjectAmend();
  LogCapture log;
  // A failed open leaves the writer without a document, so the add and the save after it return 0.
  // If the save went ahead, it would replace the user's damaged but perhaps recoverable file with
  // an empty project.
  EXPECT_EQ(w->OpenProjFile(path()), 0);
  EXPECT_EQ(w->AddDevice("D", _DeviceModel()), 0);
  EXPECT_EQ(w->SaveProjFile(), 0);
  EXPECT_EQ(bytes(), "<Project><Device");
  EXPECT_FALSE(log.Errors().isEmpty());
  // Opening is not creating: a missing file fails here, and the save after it must not bring the
  // file into being.
  EXPECT_EQ(w->OpenProjFile(dir.filePath("missing.inx")), 0);
  EXPECT_EQ(w->SaveProjFile(), 0);
  EXPECT_FALSE(QFile::exists(dir.filePath("missing.inx")));
}

TEST_F(ProjectFile, AFailedSaveSaysSo) {
  IXProjAmend* w = factory.CreateProjectAmend();
  // Starting a project succeeds although the folder is missing, since the target is first needed
  // by the save. The return value of SaveProjFile is therefore the one that tells whether anything
  // reached the disk.
  ASSERT_EQ(w->NewProjFile(dir.filePath("gone/P2.inx")), 1);  // its folder does not exist
  LogCapture log;
  EXPECT_EQ(w->SaveProjFile(), 0);
  EXPECT_FALSE(log.Errors().isEmpty());
  QDir(dir.path()).mkpath("P3.inx");  // a folder stands where the file should go
  ASSERT_EQ(w->NewProjFile(dir.filePath("P3.inx")), 1);
  EXPECT_EQ(w->SaveProjFile(), 0);
  // The failed save must leave the folder in place and not remove it to make room for the file.
  EXPECT_TRUE(QFileInfo(dir.filePath("P3.inx")).isDir());
}

// A save killed before its rename leaves "<file>.XXXXXX" beside the project
// file: the next save or load removes those of this project file, and only those.
TEST_F(ProjectFile, SavesAndLoadsRemoveTheTemporariesOfAKilledSave) {
  IXProjAmend* w = factory.CreateProjectAmend();
  WriteSample(w);
  ASSERT_EQ(w->SaveProjFile(), 1);
  // Both names are the project file name, a dot and exactly six letters or digits, the pattern
  // that marks a temporary.
  const QStringList stale = {"P1.inx.aBc123", "P1.inx.QwErTy"};
  // Each name misses the pattern in one way: a suffix of three or seven characters, a hyphen among
  // the six, another file name before the suffix, a character in front, or no dot. P1.inx itself
  // is listed to check that the project survives the cleaning.
  const QStringList kept = {"P1.inx.bak",     "P1.inx.abc1234", "P1.inx.abc-12", "P2.inx.aBc123",
                            "xP1.inx.aBc123", "P1.inxaBc1234",  "P1.inx"};
  const auto put = [&] {
    for (const QString& n : stale + kept) {
      // The project file is skipped, because "left over" is no project and the later load would
      // fail on it.
      if (n != "P1.inx") WriteFile(dir.filePath(n), "left over");
    }
  };
  const auto expectOnlyStaleGone = [&](const char* when) {
    for (const QString& n : stale) EXPECT_FALSE(QFile::exists(dir.filePath(n))) << when << ": " << n.toStdString();
    for (const QString& n : kept) EXPECT_TRUE(QFile::exists(dir.filePath(n))) << when << ": " << n.toStdString();
  };

  put();
  ASSERT_EQ(w->SaveProjFile(), 1);
  expectOnlyStaleGone("save");

  // The save has removed the stale files, so they are put back before the load is tried on its
  // own.
  put();
  IXProjectQueryer* r = factory.CreateProjectQueryer();
  ASSERT_EQ(r->LoadProjFile(path()), 1);
  expectOnlyStaleGone("load");

  // A folder with such a name is not ours to remove.
  QDir(dir.path()).mkpath("P1.inx.Folder");
  // "Folder" has six letters, so the name fits the pattern, and being a folder is what must keep
  // it.
  ASSERT_EQ(w->SaveProjFile(), 1);
  EXPECT_TRUE(QFileInfo(dir.filePath("P1.inx.Folder")).isDir());
}

}  // namespace
