// The mapping page's model: the definition version of a module folder, the
// kinds loaded from the installed 470 definitions, online states and kinds
// by bus address, the entry choices with the 64-bit rule and the codes that
// cannot be mapped, and the export file names.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <random>

#include "fakedeviceinfo.h"
#include "mappingdesk/pdocontroller.h"
#include "mappingdesk/pdomodel.h"
#include "paramcatalog/funcode.h"
#include "pdotestbus.h"

namespace {

using pdotest::FakeDeviceInfo;
using pdotest::FakeModule;

// The tests check how CPDOModel turns installed definition folders and bus modules into drive
// slots, and how it accepts or refuses entries for them. The fixture loads the kinds and builds
// their lists; Attach then feeds in fake modules, whose address minus one is the slot, and
// refreshes online states and kinds. From there SetEntry works on selectedSlot, storing the two
// mapping words and keeping each group's bit sum. Plain tests without the fixture cover the
// version found in a folder and the export file names.
TEST(PdoModel, TheNewestDefinitionFolderGivesTheVersion) {
  struct Case {
    QStringList folders;
    const char* version;
  };
  const Case cases[] = {
      {{"FuncCodeInf 1.0", "FuncCodeInf 1.1"}, "1.1"},
      {{"FuncCodeInf 1.2", "FuncCodeInf 1.10"}, "1.2"},  // "1.10" reads as ".10", 0.1
      {{"FuncCodeInf 2.10"}, "0.1"},
      {{}, "0.0"},  // only "." and ".."
      {{"FuncCodeInf 1.0", "notes"}, "1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folders.join(",").toStdString());
    QTemporaryDir dir;
    for (const QString& f : c.folders) ASSERT_TRUE(QDir(dir.path()).mkpath(f));
    // The path is passed with its closing slash. An existing folder without definitions gives
    // "0.0", while a folder that does not exist gives an empty string.
    EXPECT_EQ(CPDOModel::FindDefinitionVersion(dir.path() + "/"), c.version);
  }
  EXPECT_EQ(CPDOModel::FindDefinitionVersion("/no/such/module/folder/"), "");
}

class PdoModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdotest::InstallLanguages();
    // The lists are built from the loaded kinds, so loading comes first; when it fails, the fatal
    // assertion keeps the test body from running.
    ASSERT_EQ(model.LoadKinds(), 1);
    model.BuildKindLists();
  }
  // Replaces the modules instead of adding to them. Kinds are reset before they are updated, so a
  // slot without a module ends with the reset kind and not one from an earlier call.
  void Attach(std::vector<FakeModule> modules) {
    device.modules = std::move(modules);
    model.SetDevice("TQ470_1", &device);
    model.ResetDriveKinds();
    model.UpdateOnlineStates();
    model.UpdateDriveKinds();
  }
  static FakeModule Module(int id, unsigned address, const char* type, bool online = true) {
    FakeModule m;
    m.id = id;
    m.address = address;
    m.type = type;
    m.online = online;
    return m;
  }
  // The item of a code in the slot's list of the group.
  int Item(int slot, int group, const char* number) const {
    // The list is null for a slot whose kind has no lists; that and an unknown number both give
    // -1, the value SetEntry takes as a clear.
    const std::vector<CFunCode*>* list = model.drives[static_cast<std::size_t>(slot)].List(group);
    for (std::size_t i = 0; list && i < list->size(); ++i)
      if ((*list)[i]->number == number) return static_cast<int>(i);
    return -1;
  }

  CPDOModel model;
  FakeDeviceInfo device;
};

TEST_F(PdoModelTest, KindsComeFromTheNewestInstalledDefinitionsWithTheirWidths) {
  ASSERT_EQ(model.kinds.size(), 3u);
  const PDOKindDef& inverter = *model.Kind(CPDOModel::kInverter);
  EXPECT_EQ(inverter.name, "Inverter");
  QStringList numbers;
  for (const CFunCode* c : inverter.receiveCodes) numbers << c->number;
  // Item 0 of a list is the "NULL" code, which stands for no mapping.
  EXPECT_EQ(numbers.first(), "NULL");
  EXPECT_TRUE(numbers.contains("H0E-1A")) << "version 1.1's code";
  for (const CFunCode* c : inverter.receiveCodes) {
    if (c->number == "H0E-14") EXPECT_EQ(c->width, 32) << "from the definitions, not the bare list";
    if (c->number == "H0E-12") EXPECT_EQ(c->width, 16);
  }
  ASSERT_EQ(inverter.receiveEntries.size(), 8u);
  // Eight entries are two PDOs of four. Entry 5 is the second of receive PDO 2 and uses parameters
  // 2 * 5 = 0x0A and 0x0B.
  EXPECT_EQ(inverter.receiveEntries[5].mapCode->number, "H1D-0A");
  EXPECT_EQ(inverter.receiveEntries[5].secondCode->number, "H1D-0B");
  EXPECT_EQ(inverter.transmitEntries[0].mapCode->number, "H1E-00");
  EXPECT_EQ(model.Kind(CPDOModel::kServo)->name, "Servo");
}

TEST_F(PdoModelTest, SlotsFollowTheModulesAtTheirBusAddresses) {
  // Listed out of address order: a servo at 4 among inverters at 2 and 3, a
  // module at address 31, one of a type without lists at 6, one offline at 5.
  Attach({Module(10, 4, "Servo"), Module(11, 2, "Inverter"), Module(12, 3, "Inverter"), Module(13, 31, "Inverter"),
          Module(14, 6, "IOModule"), Module(15, 5, "Rectifier", false)});
  EXPECT_TRUE(model.anyOnline);
  // Address 5 is offline and address 31 lies beyond the 30 slots, so neither counts. The leading
  // run starts at address 1 and is therefore 0, however many drives follow.
  EXPECT_EQ(model.CountOnline(), 4) << "addresses 2, 3, 4 and 6";
  EXPECT_EQ(model.CountLeadingOnline(), 0) << "address 1 is offline";
  struct Want {
    int slot;
    bool online;
    int moduleId;
    int kind;
  };
  const Want wants[] = {
      {0, false, -1, CPDOModel::kRectifier},  // no module: the reset kind
      {1, true, 11, CPDOModel::kInverter},    {2, true, 12, CPDOModel::kInverter}, {3, true, 10, CPDOModel::kServo},
      {4, false, 15, CPDOModel::kRectifier},  {5, true, 14, CPDOModel::kNoKind},  // a type the page has no lists for
      {29, false, -1, CPDOModel::kRectifier},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.slot);
    const PDODriveSlot& s = model.drives[static_cast<std::size_t>(w.slot)];
    EXPECT_EQ(s.online, w.online);
    EXPECT_EQ(s.moduleId, w.moduleId);
    EXPECT_EQ(s.kind, w.kind);
  }
  // The pointers are compared: a slot refers to its kind's own vector, not to a copy.
  EXPECT_EQ(model.drives[3].receiveList, &model.Kind(CPDOModel::kServo)->receiveCodes) << "the servo's own lists";
  EXPECT_EQ(model.drives[5].receiveList, nullptr);
  EXPECT_EQ(model.drives[5].groups[0].size(), 0u);

  // A module whose state cannot be read leaves its slot as it was.
  device.hasService = false;
  model.UpdateOnlineStates();
  EXPECT_TRUE(model.drives[1].online);
}

TEST_F(PdoModelTest, GroupSumsAreTheSumOfTheCodesTheyHoldAfterEveryChoice) {
  Attach({Module(1, 1, "Inverter")});
  model.selectedSlot = 0;
  const std::vector<CFunCode*>& rx = *model.drives[0].receiveList;
  // The fixed seed gives the same choices on every run, so a failing step number can be
  // reproduced.
  std::mt19937 random(1301);
  for (int step = 0; step < 3000; ++step) {
    const int group = static_cast<int>(random() % 4);
    const int row = static_cast<int>(random() % 4);
    const int listSize = static_cast<int>(model.drives[0].List(group)->size());
    // The remainder runs from 0 to listSize, and taking 1 off gives -1 to listSize - 1, which
    // covers the clear and every item.
    const int item = static_cast<int>(random() % (listSize + 1)) - 1;  // -1 clears
    const int before = model.drives[0].bits[static_cast<std::size_t>(group)];
    const CFunCode* old = model.EntryCode(0, group, row);
    const bool stored = model.SetEntry(group, row, item);
    // The sum is counted afresh from the codes the entries hold, so a stored sum that drifts after
    // a replacement or a clear shows up at that very step.
    int sum = 0;
    for (int r = 0; r < 4; ++r)
      if (const CFunCode* c = model.EntryCode(0, group, r)) sum += c->width;
    ASSERT_EQ(model.drives[0].bits[static_cast<std::size_t>(group)], sum) << "step " << step;
    ASSERT_LE(sum, 64) << "step " << step;
    if (!stored) {
      ASSERT_EQ(model.EntryCode(0, group, row), old) << "a refused choice changes nothing";
      ASSERT_EQ(sum, before);
    }
  }
  (void)rx;
}

TEST_F(PdoModelTest, ThirdWideCodeAndUnmappableCodesAreRefused) {
  Attach({Module(1, 1, "Inverter")});
  model.selectedSlot = 0;
  const int wide1 = Item(0, 0, "H0E-14"), wide2 = Item(0, 0, "H0E-16"), narrow = Item(0, 0, "H0E-12");
  ASSERT_TRUE(model.SetEntry(0, 0, wide1));
  ASSERT_TRUE(model.SetEntry(0, 1, wide2));
  // Two 32-bit codes fill the 64 bits, and a third would make 96. The arguments are slot, item,
  // group and row.
  EXPECT_EQ(model.CheckGroupBits(0, wide1, 0, 2), 0) << "a third 32-bit code";
  EXPECT_FALSE(model.SetEntry(0, 2, wide1));
  // The code being replaced must not count: 64 - 32 + 16 = 48. That leaves room for one more
  // 16-bit code, and the same code may stand twice in a group.
  EXPECT_EQ(model.CheckGroupBits(0, narrow, 0, 1), 1) << "replacing a 32-bit code by a 16-bit one";
  ASSERT_TRUE(model.SetEntry(0, 1, narrow));
  EXPECT_TRUE(model.SetEntry(0, 2, narrow));
  EXPECT_EQ(model.drives[0].bits[0], 64);
  EXPECT_EQ(model.CheckGroupBits(0, 99, 0, 3), 0) << "an item beyond the list";

  // Index byte 0xFF: its word 2 would be 0x0010; item 0 and a clear map nothing.
  EXPECT_FALSE(model.CheckMappable(0, Item(0, 0, "H0E-FF"), 0));
  // Word 2 carries the index byte plus one, 0x12 becoming 0x13. 0xFF plus one leaves 0x00 in that
  // byte, a sub-index that names no code when read back.
  EXPECT_FALSE(model.SetEntry(1, 0, Item(0, 1, "H0E-FF")));
  EXPECT_EQ(model.EntryCode(0, 1, 0), nullptr);
  // The item was looked up in group 0's list and is valid here because both receive groups share
  // the receive list.
  ASSERT_TRUE(model.SetEntry(1, 0, narrow));
  const _PeerFun& e = model.drives[0].groups[1][0];
  EXPECT_EQ(e.word1, 0x200E);
  EXPECT_EQ(e.word2, 0x1310);
  // Choosing "NULL" succeeds and empties the entry, both words included.
  ASSERT_TRUE(model.SetEntry(1, 0, 0));
  EXPECT_EQ(model.drives[0].groups[1][0].word1, 0);
  EXPECT_EQ(model.drives[0].groups[1][0].mapped, nullptr);
}

TEST_F(PdoModelTest, AKindWithFewerEntriesLeavesGroupsShort) {
  Attach({Module(1, 1, "Inverter")});
  auto& inverter = model.kinds[static_cast<std::size_t>(CPDOModel::kInverter)];
  inverter.receiveEntries.resize(6);   // receive PDO 2 gets two entries
  inverter.transmitEntries.resize(3);  // transmit PDO 1 three, PDO 2 none
  // Groups take their rows from the kind when a slot changes to it, and a change to the present
  // kind does nothing. Going to the servo and back makes the slot pick up the shortened entries: 6
  // gives 4 + 2 rows, 3 gives 3 + 0.
  ASSERT_EQ(model.ChangeDriveKind(CPDOModel::kServo, 0), 1);
  ASSERT_EQ(model.ChangeDriveKind(CPDOModel::kInverter, 0), 1);
  model.selectedSlot = 0;
  EXPECT_EQ(model.GroupRows(0, 0), 4);
  EXPECT_EQ(model.GroupRows(0, 1), 2);
  EXPECT_EQ(model.GroupRows(0, 2), 3);
  EXPECT_EQ(model.GroupRows(0, 3), 0);
  EXPECT_FALSE(model.SetEntry(1, 2, 1)) << "no third entry there";
  EXPECT_FALSE(model.SetEntry(3, 0, 1));
  EXPECT_EQ(model.GetEntrySelection(0, 3, 0), -1);
  EXPECT_EQ(model.CheckGroupBits(0, 1, 3, 0), 1) << "an empty group allows";
}

TEST_F(PdoModelTest, AKindChangeEmptiesTheSlotAndKeepsItsOnlineFlag) {
  Attach({Module(1, 1, "Inverter")});
  model.selectedSlot = 0;
  ASSERT_TRUE(model.SetEntry(0, 0, Item(0, 0, "H0E-14")));
  // The result is 0 for the kind the slot already has, 1 for a change and -1 for a kind that does
  // not exist. Only the change empties the entries and their bit sum.
  EXPECT_EQ(model.ChangeDriveKind(CPDOModel::kInverter, 0), 0) << "unchanged";
  EXPECT_EQ(model.ChangeDriveKind(CPDOModel::kServo, 0), 1);
  EXPECT_TRUE(model.drives[0].online);
  EXPECT_EQ(model.drives[0].bits[0], 0);
  EXPECT_EQ(model.EntryCode(0, 0, 0), nullptr);
  EXPECT_EQ(model.ChangeDriveKind(7, 0), -1);
}

TEST(PdoExportName, TheFileNameRule) {
  struct Case {
    const char* name;
    bool allowed;
  };
  // One dot before the suffix is allowed, a second is not. Brackets, quotes, colon and bar are
  // refused wherever they stand, while letters outside ASCII pass.
  const Case cases[] = {
      {"plan", true},   {"plan.xls", true}, {"plan.old.xls", false}, {"plan.xlsx", true},
      {"pl:an", false}, {"a[1]", false},    {"it's", false},         {"", false},
      {"计划", true},   {"plan`", false},   {"x|y", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CPDOController::IsValidExportName(c.name), c.allowed) << c.name;
  // The suffix is added only when it is absent, so applying the function twice changes nothing.
  EXPECT_EQ(pdokit::WithXlsSuffix("/tmp/plan"), "/tmp/plan.xls");
  EXPECT_EQ(pdokit::WithXlsSuffix("/tmp/plan.xls"), "/tmp/plan.xls");
}

}  // namespace
