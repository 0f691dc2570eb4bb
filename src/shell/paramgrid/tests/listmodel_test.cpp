// The parameter-list model: rights, visible codes, marks, exclude groups, module choice.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "paramlistmodel.h"
#include "testcodes.h"

using paramtest::CodeStore;

namespace {

TEST(ParamListModel, RightsFailClosed) {
  // One rule: the level is known and not below the code's access level.
  struct Case {
    int level;
    int access;
    bool sees;
  } cases[] = {
      {-1, 0, false},  // user store not loaded
      {-1, -1, false}, {0, 0, true},  {0, 1, false}, {3, 3, true},
      {3, 2, true},    {2, 3, false}, {5, -2, true},  // a negative access level is below every known level
  };
  // The pair -1/-1 shows why both halves of the rule are needed: the level is not below the access
  // level, yet an unknown level sees nothing.
  for (const Case& c : cases)
    EXPECT_EQ(CParamListModel::UserMaySee(c.level, c.access), c.sees) << c.level << "/" << c.access;
}

TEST(ParamListModel, ListsOnlyTheCodesTheUserMaySeeWithFreshMarks) {
  CodeStore store;
  std::vector<CodeList> modules(2);
  // The last argument is the access level. The null entry must be skipped without leaving a gap in
  // the list or an extra mark.
  modules[0] = {store.Add("H00-00", 0, 0, 0), nullptr, store.Add("H00-01", 0, 0, 3), store.Add("H01-00", 0, 0, 1)};
  modules[1] = {store.Add("P0-00", 0, 0, 9)};
  struct Case {
    int level;
    std::vector<QString> first;
    size_t second;
  } cases[] = {
      {-1, {}, 0},
      {0, {"H00-00"}, 0},
      {1, {"H00-00", "H01-00"}, 0},
      {9, {"H00-00", "H00-01", "H01-00"}, 1},
  };
  // Level 1 lists the codes with access 0 and 1 but not H00-01 with access 3; level 9 is the first
  // to reach the only code of the second module.
  for (const Case& c : cases) {
    CParamListModel model;
    model.LoadCodesForTest("Dev", 1, modules, c.level);
    std::vector<QString> listed;
    for (CFunCode* code : *model.ListedCodes(0)) listed.push_back(code->number);
    EXPECT_EQ(listed, c.first) << "level " << c.level;
    EXPECT_EQ(model.ListedCodes(1)->size(), c.second);
    // Marks run parallel to the listed codes, not to the codes loaded: at level 1 the mark at
    // index 1 belongs to H01-00, which is fourth in the module.
    ASSERT_EQ(model.Marks(0)->size(), listed.size());
    for (const tagRowMark& m : *model.Marks(0)) {
      EXPECT_EQ(m.shown, 1);
      EXPECT_EQ(m.ticked + m.written + m.spare, 0);
    }
    EXPECT_TRUE(model.Job(0)->empty());
    // A module counts as having codes only if the user may see one, so the second module is empty
    // below level 9.
    EXPECT_EQ(model.ModuleHasCodes(1), c.second > 0);
  }
}

TEST(ParamListModel, ModulesAreChosenByTheirFirstName) {
  CodeStore store;
  CParamListModel model;
  model.LoadCodesForTest("Dev", 1, {{store.Add("A0-00")}, {store.Add("B0-00")}, {store.Add("C0-00")}}, 0);
  // In a device with several modules the names are numbered from 1 while the index starts at 0, so
  // Module3 is index 2. A single-module device uses its device name instead.
  EXPECT_EQ(model.ModuleNames(), QStringList({"Module1", "Module2", "Module3"}));
  model.SelectModule("Module3");
  EXPECT_EQ(model.CurrentModule(), 2);
  model.SelectModule("NoSuchModule");
  EXPECT_EQ(model.CurrentModule(), 2) << "an unknown name changes nothing";
  EXPECT_EQ(model.CurrentModuleName(), "Module3");

  CParamListModel one;
  one.LoadCodesForTest("Drive", 0, {{store.Add("H00-00")}}, 0);
  one.SetCurrentModule(0);
  one.SelectModule("Anything");
  EXPECT_EQ(one.CurrentModule(), 0) << "an integration device is always module 0";
  EXPECT_EQ(one.ModuleName(0), "Drive");
}

TEST(ParamListModel, ExcludeGroupsComeFromEachModulesSettingsFile) {
  QTemporaryDir dir;
  const QString first = dir.filePath("first.ini");
  QFile f(first);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Only the values become options, in file order; the keys are dropped. The empty value of "all"
  // must stay as option 0, since a choice is stored as an index, and the two blanks in the last
  // value must survive unchanged.
  f.write(
      "[Description_Read_ExcludeGroup]\r\nall=\r\nno motor=H00 H01\r\n"
      "[Description_Write_ExcludeGroup]\r\nall=\r\nkeep=H02\r\nb=H03  H04\r\n");
  // Closing writes out the buffered text before the model reads the file by its path.
  f.close();

  CodeStore store;
  CParamListModel model;
  model.LoadCodesForTest("Dev", 1, {{store.Add("H00-00")}, {store.Add("H00-00")}}, 0);
  model.SetSettingsFile(0, first);
  model.SetSettingsFile(1, dir.filePath("missing.ini"));
  // The settings files have to be set first, because this call reads them.
  model.LoadExcludeGroups();

  auto* choices = model.ExplanFunctions(0);
  ASSERT_NE(choices, nullptr);
  ASSERT_EQ(choices->size(), 2u);
  EXPECT_EQ((*choices)[0]->kind, CParamListModel::kReadExclusion);
  EXPECT_EQ((*choices)[0]->options, QStringList({"", "H00 H01"}));
  EXPECT_EQ((*choices)[1]->kind, CParamListModel::kWriteExclusion);
  EXPECT_EQ((*choices)[1]->options, QStringList({"", "H02", "H03  H04"}));
  // The first option is chosen at the start, here the empty one, which excludes no group.
  EXPECT_EQ((*choices)[1]->chosen, 0);
  auto* none = model.ExplanFunctions(1);
  ASSERT_EQ(none->size(), 2u) << "a missing file gives choices without options";
  EXPECT_TRUE((*none)[0]->options.isEmpty());
  EXPECT_TRUE((*none)[1]->options.isEmpty());
  // This is the largest count of any one module, not the sum: both modules have two choices, and
  // the result is 2 rather than 4.
  EXPECT_EQ(model.MaxChoiceCount(), 2);
}

}  // namespace
