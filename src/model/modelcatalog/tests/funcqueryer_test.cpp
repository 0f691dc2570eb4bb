// The function-page tree: keys, insertion, the searches and their result lists.
#include <gtest/gtest.h>

#include "modelcatalog/funcqueryer.h"
#include "modelcatalog/pagekinds.h"
#include "treefixture.h"

using treefixture::Entry;

namespace {

// A null list gives no names, the same as an empty one, so the tests that expect null compare the
// pointer itself.
QStringList Names(const FunctionList* list) {
  QStringList names;
  if (list) {
    for (const _FunctionInfo_* e : *list) names << e->strName;
  }
  return names;
}

// Each test gets its own filled tree, so a test may add entries, attach pages or change states
// without affecting the next one.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override { treefixture::Fill(tree); }
  CFuncQueryer tree;
};

// Levels are packed two decimal digits each: the first three into the low key, the rest into the
// high key. The test builds both keys, looks the entry up by them and checks that the single
// levels come back out.
TEST(FunctionKeys, EntryLevelsComeFromTheKeyOfEveryDepth) {
  struct Case {
    std::initializer_list<int> levels;
    int keyLow, keyHigh;
  };
  const Case cases[] = {
      {{3}, 3, 0},
      {{3, 5}, 305, 0},
      {{1, 2, 3}, 10203, 0},
      {{1, 2, 3, 4}, 10203, 4},
      {{1, 2, 3, 4, 5}, 10203, 405},
      {{1, 2, 3, 4, 5, 6}, 10203, 4 * 10000 + 5 * 100 + 6},
      {{99, 98, 97, 96, 95, 94}, 999897, 969594},
  };
  for (const Case& c : cases) {
    CFuncQueryer tree;
    // Every ancestor first, as the loader adds them.
    std::vector<int> prefix;
    // Each pass adds the entry for the path so far, so a parent is in the tree before its child:
    // {3, 5} adds key 3 at depth 1, then 305 at depth 2.
    for (int l : c.levels) {
      prefix.push_back(l);
      _FunctionInfo_ e;
      e.nDepth = static_cast<int>(prefix.size());
      for (std::size_t i = 0; i < prefix.size(); ++i) {
        // For {1, 2, 3, 4, 5} the low key grows 1, 102, 10203 and the high key 4, 405.
        if (i < 3) e.nKeyLow = e.nKeyLow * 100 + prefix[i];
        else e.nKeyHigh = e.nKeyHigh * 100 + prefix[i];
      }
      ASSERT_EQ(tree.AddFunction(e), 1);
    }
    _FunctionInfo_ found;
    ASSERT_EQ(tree.GetFunctionByLevelId(c.keyLow, c.keyHigh, found), 1) << c.keyLow << " " << c.keyHigh;
    EXPECT_EQ(found.nKeyLow, c.keyLow);
    EXPECT_EQ(found.nKeyHigh, c.keyHigh);
    // The index runs on from the used levels into the unused ones, which must be zero: {3, 5}
    // gives 3, 5, then zeros.
    int i = 0;
    for (int l : c.levels) EXPECT_EQ(found.nLevel[i++], l);
    for (; i < kMaxFunctionDepth; ++i) EXPECT_EQ(found.nLevel[i], 0);
  }
}

TEST(FunctionKeys, AddingBuildsTheTreeInKeyOrderAndIgnoresRepeats) {
  CFuncQueryer tree;
  // The order here is level by level, so 1.1 arrives after 2 and must still be placed under 1.
  for (auto e : {Entry({1}), Entry({2}), Entry({1, 1}), Entry({1, 2}), Entry({2, 1})})
    EXPECT_EQ(tree.AddFunction(e), 1);
  // A repeat also returns 1, so the return value does not tell it from a new entry; only the lists
  // below show that 1.2 is held once.
  EXPECT_EQ(tree.AddFunction(Entry({1, 2})), 1);
  // Positions count from zero and -1 ends the path, so 0 selects the entry with key 1. The result
  // holds the selected entry first, then its direct children.
  const int first[] = {0, -1, -1, -1, -1, -1};
  const int second[] = {1, -1, -1, -1, -1, -1};
  EXPECT_EQ(Names(tree.GetFunctionsAtIndexPath(first)), QStringList({"E1", "E1.1", "E1.2"}));
  EXPECT_EQ(Names(tree.GetFunctionsAtIndexPath(second)), QStringList({"E2", "E2.1"}));
}

TEST(FunctionKeys, DepthsOutsideOneToSixAreRefused) {
  CFuncQueryer tree;
  // The key stays valid and only the depth changes, so the refusals come from the depth alone.
  _FunctionInfo_ e = Entry({1});
  e.nDepth = 0;
  EXPECT_EQ(tree.AddFunction(e), 0);
  e.nDepth = 7;
  EXPECT_EQ(tree.AddFunction(e), 0);
  const int path[] = {0, -1};
  // Position 0 is still vacant, which shows that neither refused call left an entry behind.
  EXPECT_EQ(tree.GetFunctionsAtIndexPath(path), nullptr);
}

TEST_F(TreeTest, IndexPathsSelectChildrenByPosition) {
  struct Case {
    std::vector<int> path;
    QStringList expected;  // empty: null
  };
  const Case cases[] = {
      {{0, 1, -1}, {"E1.2", "E1.2.1", "E1.2.2", "E1.2.3"}},
      {{0, 1, 2, 0, -1}, {"E1.2.3.1"}},
      {{2, -1}, {"E3"}},
      {{5, -1}, {}},
      {{0, 7, -1}, {}},
      {{-1}, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> path = c.path;
    // Padding with -1 gives the search six readable ints however short the case is.
    path.resize(6, -1);
    const FunctionList* list = tree.GetFunctionsAtIndexPath(path.data());
    if (c.expected.isEmpty()) {
      EXPECT_EQ(list, nullptr);
    } else {
      EXPECT_EQ(Names(list), c.expected);
    }
  }
}

TEST_F(TreeTest, AnIndexPathIsReadAtMostSixDeep) {
  const int path[6] = {0, 1, 2, 0, 0, 0};  // no terminator: the seventh int is never read
  EXPECT_EQ(tree.GetFunctionsAtIndexPath(path), nullptr);
}

TEST_F(TreeTest, SiblingsOfAKeyAndThePositionAmongThem) {
  int index = -1;
  // The parent's key comes from dropping the last level, here 10203 to 1.2. The parent takes slot
  // 0 of the list, so the third child has index 3.
  EXPECT_EQ(Names(tree.GetChildFunctionsByKey(10203, 0, index)), QStringList({"E1.2", "E1.2.1", "E1.2.2", "E1.2.3"}));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(Names(tree.GetChildFunctionsByKey(10203, 1, index)), QStringList({"E1.2.3", "E1.2.3.1"}));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(tree.GetChildFunctionsByKey(1, 0, index), nullptr) << "a depth-1 entry's parent is the root";
  EXPECT_EQ(tree.GetChildFunctionsByKey(907, 0, index), nullptr) << "no parent 9";
  // The parent 1 exists, so the list is returned although 1.9 does not. Index 0 is the parent's
  // own slot and therefore means "not found".
  EXPECT_EQ(Names(tree.GetChildFunctionsByKey(109, 0, index)), QStringList({"E1", "E1.1", "E1.2"}));
  EXPECT_EQ(index, 0) << "1.9 is not among the children";
}

TEST_F(TreeTest, NamePathsWalkChildrenFromTheFirstLevelDown) {
  _FunctionInfo_ out;
  // Name paths run from the innermost entry outwards: the last string is the depth-1 entry, where
  // the walk starts.
  QStringList path{"E1.2.3", "E1.2", "E1"};
  ASSERT_EQ(tree.GetFunctionNodeAtName(&path, out), 1);
  EXPECT_EQ(out.nFunctionId, 20);
  // E1.2.3 is a grandchild of E1, and the walk does not skip a level.
  QStringList notAChild{"E1.2.3", "E1"};
  EXPECT_EQ(tree.GetFunctionNodeAtName(&notAChild, out), 0);
  QStringList deeperOnly{"E1.2"};
  EXPECT_EQ(tree.GetFunctionNodeAtName(&deeperOnly, out), 0) << "the first level is searched among depth-1 entries";
  QStringList empty;
  EXPECT_EQ(tree.GetFunctionNodeAtName(&empty, out), 0);
  EXPECT_EQ(tree.GetFunctionNodeAtName(nullptr, out), 0);
  QStringList path2{"E2.1", "E2"};
  EXPECT_EQ(Names(tree.GetFunctionAtName(&path2)), QStringList({"E2.1"}));
}

TEST_F(TreeTest, NameAndIdSearchesTakeTheFirstInPreOrder) {
  CFuncQueryer t;
  treefixture::Fill(t);
  _FunctionInfo_ twin = Entry({3, 1});
  twin.strName = "E1.2";  // same name as 1.2, but later in pre-order
  t.AddFunction(twin);
  _FunctionInfo_ out;
  ASSERT_EQ(t.GetFunctionByName("E1.2", out), 1);
  // Key 102 tells the two entries of the same name apart; the twin has key 301.
  EXPECT_EQ(out.nKeyLow, 102);
  ASSERT_EQ(t.GetFunctionByName("Node", out), 1);
  EXPECT_EQ(out.nDepth, 0) << "the node's own entry is the root";
  ASSERT_EQ(t.GetFunctionById(PageKind::noPage, out), 1);
  EXPECT_EQ(out.strName, "Node") << "the root (kind 0) comes before every group entry";
  ASSERT_EQ(t.GetFunctionById(PageKind::wndModalDisplay, out), 1);
  EXPECT_EQ(out.strName, "E1.2.3");
  EXPECT_EQ(t.GetFunctionById(PageKind::devSpecialApp, out), 0);
  EXPECT_EQ(Names(t.GetChildFunctionsById(PageKind::funcCodePage)),
            QStringList({"E1.2", "E1.2.1", "E1.2.2", "E1.2.3"}));
}

TEST_F(TreeTest, TheTwoResultListsAreReusedSeparately) {
  const FunctionList* byName = tree.GetFunctionsAtName("E2");
  const FunctionList* byId = tree.GetChildFunctionsById(13);
  ASSERT_NE(byName, nullptr);
  ASSERT_NE(byId, nullptr);
  const int path[] = {2, -1, -1, -1, -1, -1};
  const FunctionList* byPath = tree.GetFunctionsAtIndexPath(path);
  // A later search by name or index path overwrites the earlier result: the pointer obtained for
  // E2 now lists E3. A caller that needs both must copy the first.
  EXPECT_EQ(byPath, byName) << "one list serves index paths and names";
  EXPECT_EQ(Names(byName), QStringList({"E3"}));
  EXPECT_EQ(Names(byId), QStringList({"E1.2", "E1.2.1", "E1.2.2", "E1.2.3"}));
}

TEST_F(TreeTest, PagesAreHandedBackOnceUpToADepth) {
  // The addresses are made up; the test only compares these pointers and never dereferences them.
  auto* page1 = reinterpret_cast<CZelkFormView*>(0x1000);
  auto* page2 = reinterpret_cast<CZelkFormView*>(0x2000);
  auto* page3 = reinterpret_cast<CZelkFormView*>(0x3000);
  EXPECT_EQ(tree.SetFunctionPage(102, 0, page1), 1);
  EXPECT_EQ(tree.SetFunctionPage(10203, 1, page2), 1);
  EXPECT_EQ(tree.SetFunctionPage(909, 0, page3), 0);
  _FunctionInfo_ out;
  // SetCurFunctionPage takes no key and works on the current entry, so the search for E3 has to
  // come first.
  ASSERT_EQ(tree.GetFunctionByName("E3", out), 1);
  EXPECT_EQ(tree.SetCurFunctionPage(page3), 1);
  PageList pages;
  // Collecting a page also detaches it from its entry, so the second call with the same depth
  // finds none. The page at depth 4 stays attached until a call reaches that deep.
  tree.GetFunctionPages(2, pages);
  EXPECT_EQ(pages, PageList({page1, page3})) << "the depth-4 page stays";
  pages.clear();
  tree.GetFunctionPages(2, pages);
  EXPECT_TRUE(pages.empty());
  tree.GetFunctionPages(6, pages);
  EXPECT_EQ(pages, PageList({page2}));
  CFuncQueryer fresh;
  EXPECT_EQ(fresh.SetCurFunctionPage(page1), 0) << "no current entry yet";
}

TEST_F(TreeTest, TextsAndStatesComeFromTheirTables) {
  std::vector<QString> texts{"zero", "one", "two"};
  _FunctionInfo_ e = Entry({4});
  e.nNameTextNo = 1;
  e.nSecondTextNo = 2;
  tree.AddFunction(e);
  _FunctionInfo_ outside = Entry({5});
  // The table has three texts, so 3 is the first number out of range.
  outside.nNameTextNo = 3;  // beyond the table: keeps its name
  tree.AddFunction(outside);
  EXPECT_EQ(tree.SetFunctionTexts(nullptr), 0);
  EXPECT_EQ(tree.SetFunctionTexts(&texts), 1);
  _FunctionInfo_ out;
  ASSERT_EQ(tree.GetFunctionByLevelId(4, 0, out), 1);
  EXPECT_EQ(out.strName, "one");
  EXPECT_EQ(out.strText2, "two");
  ASSERT_EQ(tree.GetFunctionByLevelId(5, 0, out), 1);
  EXPECT_EQ(out.strName, "E5");
  ASSERT_EQ(tree.GetRootFunctionInfo(out), 1);
  EXPECT_EQ(out.strName, "Node") << "the root keeps its texts";

  // SetFunctionState takes the new states from the two text-number fields of this record: 7
  // becomes nState1 and 9 becomes nState2.
  _FunctionInfo_ rights;
  rights.nNameTextNo = 7;
  rights.nSecondTextNo = 9;
  EXPECT_EQ(tree.SetFunctionState(102, 0, &rights), 1);
  EXPECT_EQ(tree.SetFunctionState(909, 0, &rights), 0);
  EXPECT_EQ(tree.SetFunctionState(102, 0, nullptr), 0);
  ASSERT_EQ(tree.GetFunctionByLevelId(102, 0, out), 1);
  EXPECT_EQ(out.nState1, 7);
  EXPECT_EQ(out.nState2, 9);
  // The parent of 1.2 keeps its initial states, so a change does not spread upwards.
  ASSERT_EQ(tree.GetFunctionByLevelId(1, 0, out), 1);
  EXPECT_EQ(out.nState1, 2) << "a new entry's states";
  EXPECT_EQ(out.nState2, 0);
}

TEST_F(TreeTest, NameCollectionStopsAboveDepthThree) {
  std::vector<std::int32_t> depths;
  QStringList names, texts;
  // Starting at 1 includes the root, and the walk is in pre-order. Depth 3 is left out, so E1.2
  // appears without its children. The three lists run in parallel, one element per entry.
  tree.GetFunctionNames(1, depths, names, texts);
  EXPECT_EQ(names, QStringList({"Node", "E1", "E1.1", "E1.2", "E2", "E2.1", "E3"}));
  EXPECT_EQ(depths, std::vector<std::int32_t>({0, 1, 2, 2, 1, 2, 1}));
  EXPECT_EQ(texts.first(), "NodeT.bmp");
  EXPECT_EQ(texts.size(), names.size());
  depths.clear();
  names.clear();
  texts.clear();
  tree.GetFunctionNames(0, depths, names, texts);
  EXPECT_EQ(names, QStringList({"E1", "E1.1", "E1.2", "E2", "E2.1", "E3"})) << "from each depth-1 entry";
}

TEST(FunctionKeys, SearchingATreeWithoutEntriesFindsOnlyTheRoot) {
  CFuncQueryer tree;
  _FunctionInfo_ out;
  // The root answers to the key pair 0, 0 even when nothing has been added.
  EXPECT_EQ(tree.GetFunctionByLevelId(0, 0, out), 1);
  EXPECT_EQ(tree.GetFunctionByLevelId(1, 0, out), 0);
  int index = 0;
  EXPECT_EQ(tree.GetChildFunctionsByKey(101, 0, index), nullptr);
  EXPECT_EQ(tree.GetFunctionsAtName("x"), nullptr);
}

}  // namespace
