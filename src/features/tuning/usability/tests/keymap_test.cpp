// The key map's lists: which device's list a key is looked up in, its reload
// when the device's definitions change, a missing or faulty list, and the
// refusals that come before any drive is asked.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "usability/usabilitykeymap.h"

namespace {

// Devices whose folders the test chooses; none has a data service.
class FakeDevices : public IUsabilityDevices {
 public:
  std::map<QString, QString> folders;
  QString DeviceFolder(const QString& device) override {
    const auto it = folders.find(device);
    return it == folders.end() ? QString() : it->second;
  }
  CDataSrvBase* DataSrv(const QString&) override { return nullptr; }
};

class KeyMap : public ::testing::Test {
 protected:
  void SetUp() override {
    devices = std::make_shared<FakeDevices>();
    map->SetDevices(devices);
  }
  void TearDown() override { map->SetDevices(nullptr); }

  // A definition folder holding a key list with these keys (name, address, width).
  QString Folder(const QString& name, const std::vector<std::tuple<const char*, unsigned, int>>& keys) {
    const QString folder = dir.filePath(name) + "/";
    QDir().mkpath(folder);
    QByteArray xml = "<ParaKeys>\n";
    for (const auto& [key, address, width] : keys)
      xml += QString("<Key name=\"%1\" address=\"%2\" width=\"%3\"/>\n").arg(key).arg(address).arg(width).toUtf8();
    xml += "</ParaKeys>\n";
    QFile f(folder + CUsabilityKeyMap::kKeyFileName);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    return folder;
  }

  QTemporaryDir dir;
  CUsabilityKeyMap* map = CUsabilityKeyMap::Instance();
  std::shared_ptr<FakeDevices> devices;
};

TEST_F(KeyMap, EachDeviceHasItsOwnListAndANewModelBringsItsOwn) {
  devices->folders["A"] = Folder("model1", {{"JOG_34", 0x0901, 16}, {"JOG_0", 0x2F0E, 32}});
  devices->folders["B"] = Folder("model2", {{"JOG_34", 0x0A01, 16}});
  tagParaKeyInfo info;
  ASSERT_EQ(map->LoadKeyList("A"), 0);
  ASSERT_EQ(map->LoadKeyList("B"), 0);
  ASSERT_TRUE(map->GetKeyInfo("A", "JOG_34", &info));
  EXPECT_EQ(info.address, 0x0901u);
  ASSERT_TRUE(map->GetKeyInfo("B", "JOG_34", &info));
  EXPECT_EQ(info.address, 0x0A01u) << "the second device reads its own model's register";
  EXPECT_FALSE(map->GetKeyInfo("B", "JOG_0", nullptr));
  // Device A becomes another model (its definitions lie elsewhere now): its list is read again.
  devices->folders["A"] = devices->folders["B"];
  ASSERT_EQ(map->LoadKeyList("A"), 0);
  ASSERT_TRUE(map->GetKeyInfo("A", "JOG_34", &info));
  EXPECT_EQ(info.address, 0x0A01u);
  EXPECT_FALSE(map->GetKeyInfo("A", "JOG_0", nullptr));
}

TEST_F(KeyMap, KeysAreWholeCaseSensitiveNamesAndWidthsOtherThan16Are32) {
  devices->folders["A"] = Folder("m", {{"JOG_0", 0x2F0E, 32}, {"JOG_9", 0x2F00, 16}});
  ASSERT_EQ(map->LoadKeyList("A"), 0);
  tagParaKeyInfo info;
  ASSERT_TRUE(map->GetKeyInfo("A", "JOG_0", &info));
  EXPECT_EQ(info.width, 32);
  for (const char* other : {"jog_0", "JOG_", "JOG_00", " JOG_0"})
    EXPECT_FALSE(map->GetKeyInfo("A", other, nullptr)) << other;
}

TEST_F(KeyMap, AMissingListGivesNoKeysAndIsLookedForAgain) {
  const QString folder = dir.filePath("later") + "/";
  QDir().mkpath(folder);
  devices->folders["A"] = folder;
  int value = 5;
  EXPECT_EQ(map->ReadFunCodeByKey("A", "JOG_9", &value), -2);
  EXPECT_EQ(map->WriteFunCodeByKey("A", "JOG_9", 1), -2);
  EXPECT_EQ(value, 5);
  // The file arrives (a folder repaired): the next call finds it.
  Folder("later", {{"JOG_9", 0x2F00, 16}});
  EXPECT_EQ(map->ReadFunCodeByKey("A", "JOG_9", &value), -1) << "known key; this device has no data service";
  EXPECT_EQ(value, 5);
}

TEST_F(KeyMap, AFaultyListIsRefusedWhole) {
  devices->folders["A"] = Folder("bad", {{"JOG_9", 0x2F00, 16}, {"JOG_10", 0x2F01, 24}});
  int value = 0;
  EXPECT_EQ(map->ReadFunCodeByKey("A", "JOG_9", &value), -2);
}

TEST_F(KeyMap, WithoutADeviceNothingIsReadOrWritten) {
  devices->folders["A"] = Folder("m", {{"JOG_9", 0x2F00, 16}});
  int value = 3;
  EXPECT_EQ(map->ReadFunCodeByKey("", "JOG_9", &value), -1);
  EXPECT_EQ(map->WriteFunCodeByKey("", "JOG_9", 60), -1);
  EXPECT_EQ(map->ReadFunCode("", 0x2F00, 16, &value), -1);
  EXPECT_EQ(map->WriteFunCode("", 0x2F00, 16, 60), -1);
  EXPECT_EQ(map->LoadKeyList(""), -1);
  EXPECT_EQ(value, 3);
  // A known device without a data service: a key of its list -1, an unknown key -2.
  EXPECT_EQ(map->WriteFunCodeByKey("A", "JOG_9", 60), -1);
  EXPECT_EQ(map->WriteFunCodeByKey("A", "JOG_8", 60), -2);
  EXPECT_EQ(map->m_pDataSrv.load(), nullptr);
}

}  // namespace
