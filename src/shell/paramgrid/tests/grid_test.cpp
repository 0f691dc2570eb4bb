// The parameter grid: groups, rows, the check rule, colours, edits and refreshes.
#include <gtest/gtest.h>

#include "codeeditors.h"
#include "funtctl.h"
#include "testcodes.h"
#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/msgbox.h"

#include <QFontMetrics>
#include <QScrollBar>

using paramtest::CodeStore;

namespace {

// Six codes in one module, reached by their position in codes_: 0 and 1 make the first Basic
// group, 2 and 3 Motor, 4 the second Basic, 5 the group without a number. Inserting a code
// anywhere but at the end shifts the indexes and the group rows the tests use.
class Grid : public ::testing::Test {
 protected:
  void SetUp() override {
    auto add = [&](const char* number, const char* group, int value, int attr = 0) {
      CFunCode* c = store_.Add(number, value, attr);
      c->groupName = group;
      codes_.push_back(c);
      return c;
    };
    add("H00-00", "Basic", 0);
    add("H00-01", "Basic", 5);  // differs from its default
    // The attribute decides what a code allows: 2 is read only, 1 is writable at stop, 0 is the
    // default of the helper above.
    add("H01-00", "Motor", 0, 2);
    add("H01-01", "Motor", 0, 1);
    add("H00-02", "Basic", 0);  // the group comes back after another
    CFunCode* noBlank = add("X", "", 0);
    noBlank->groupNumber = "";  // the group name " NoBlank" has no blank after its first character
    noBlank->groupName = "NoBlank";
    codes_[2]->rangeText = "stored";
    Load();
  }
  // Each call builds a new grid, so an index taken from the earlier one must not be used
  // afterwards. The columns are set up before the rows are filled.
  void Load(int level = 0) {
    model_.LoadCodesForTest("Dev", 1, {codes_}, level);
    grid_ = std::make_unique<CFunTCtl>();
    grid_->SetListModel(&model_);
    grid_->InitColumns();
    grid_->FillList();
  }
  CFunTreeModel* M() { return grid_->Model(); }
  QString Text(int g, int r, int c) { return M()->index(r, c, M()->index(g, 0)).data().toString(); }
  QVariant Background(const CFunCode* code, int column) {
    return grid_->IndexOf(code, false, column).data(Qt::BackgroundRole);
  }
  bool Checked(const QModelIndex& i) { return i.data(Qt::CheckStateRole).toInt() == Qt::Checked; }

  // Members are destroyed in reverse order: the grid goes before the model it was given, and the
  // model before the code store. Keep this order.
  CodeStore store_;
  std::vector<CFunCode*> codes_;
  CParamListModel model_;
  std::unique_ptr<CFunTCtl> grid_;
};

TEST_F(Grid, GroupsFollowTheCodeList) {
  // Basic, Motor, Basic again, NoBlank, then the custom group.
  ASSERT_EQ(M()->rowCount(), 5);
  const std::vector<std::pair<QString, QString>> groups = {
      {"H00", "Basic"}, {"H01", "Motor"}, {"H00", "Basic"}, {" NoBlank", " NoBlank"}};
  for (int g = 0; g < 4; ++g) {
    EXPECT_EQ(M()->index(g, 0).data().toString(), groups[static_cast<size_t>(g)].first);
    EXPECT_EQ(M()->index(g, 1).data().toString(), groups[static_cast<size_t>(g)].second);
    // Slots count from 1 while rows count from 0, so row 0 has slot 1 and the custom group in row
    // 4 has slot 5. GroupCheckState and GroupOpen are called with the slot, not the row.
    EXPECT_EQ(M()->Groups()[static_cast<size_t>(g)].slot, g + 1);
  }
  EXPECT_EQ(M()->rowCount(M()->index(0, 0)), 2);
  EXPECT_EQ(M()->rowCount(M()->index(2, 0)), 1) << "a group that comes back makes a second group row";
  EXPECT_TRUE(M()->Groups()[4].custom);
  EXPECT_EQ(M()->Groups()[4].slot, 5);
  EXPECT_EQ(grid_->GetGroupNames()->size(), 5);
  // A read-only code shows its stored range and cannot be edited.
  EXPECT_EQ(Text(1, 0, 4), "stored");
  // The change attribute in the workbench's language (texts 356 to 358).
  EXPECT_EQ(Text(1, 0, 6), LanText(358));
  // The text number is 356 plus the attribute: 0 gives 356, 1 gives 357 and 2 gives 358.
  EXPECT_EQ(Text(1, 1, 6), LanText(357));
  EXPECT_EQ(Text(0, 0, 6), LanText(356));
  EXPECT_EQ(M()->Groups()[1].rows[0].editor, CFunTreeModel::kNotEditable);
  EXPECT_EQ(M()->Groups()[0].rows[0].editor, CFunTreeModel::kInPlaceEdit);
  EXPECT_EQ(Text(0, 0, 2), "0");
}

// The change-attribute and attribute columns hold their longest texts whole
// ("After power cycle"); the other columns keep their widths.
TEST_F(Grid, TheAttributeColumnsAreWideEnoughForTheirTexts) {
  // Measured with the grid's own font, so the check holds for whatever font and language the test
  // machine uses.
  const QFontMetrics metrics(grid_->font());
  // Each pair is a column and the first of its three texts: 356 to 358 for column 6, 897 to 899
  // for column 7.
  for (const auto& [column, first] : {std::pair{6, 356}, std::pair{7, 897}}) {
    for (int t = first; t < first + 3; ++t)
      EXPECT_GT(grid_->columnWidth(column), metrics.horizontalAdvance(LanText(t))) << LanText(t).toStdString();
  }
  EXPECT_EQ(grid_->columnWidth(1), 200);
  EXPECT_GE(grid_->columnWidth(7), 80);
}

TEST_F(Grid, NothingShownNoRowsAndRightsFailClosed) {
  // Hiding every code through its mark must also drop the custom group, which would otherwise
  // leave one row.
  for (tagRowMark& m : *model_.Marks(0)) m.shown = 0;
  grid_->FillList();
  EXPECT_EQ(M()->rowCount(), 0);
  // With nothing shown the result is a null pointer, not an empty list, so a caller has to test it
  // before asking for the size.
  EXPECT_EQ(grid_->GetGroupNames(), nullptr);
  Load(-1);  // user store not loaded
  EXPECT_EQ(M()->rowCount(), 0);
}

TEST_F(Grid, ColoursShowPendingAndNotDefault) {
  // H00-01 holds 5 against a default of 0. The value cell gets the stronger cell colour and the
  // rest of the coloured row the row colour.
  EXPECT_EQ(Background(codes_[1], 2).value<QColor>(), win::ToQColor(CFunTCtl::kNotDefaultCell));
  EXPECT_EQ(Background(codes_[1], 1).value<QColor>(), win::ToQColor(CFunTCtl::kNotDefaultRow));
  EXPECT_FALSE(Background(codes_[1], 0).isValid()) << "column 0 is never coloured";
  EXPECT_FALSE(Background(codes_[1], 8).isValid());
  EXPECT_FALSE(Background(codes_[0], 2).isValid()) << "default value: list colours";

  // An edit within range: changed colours, the row ticked.
  const QModelIndex value = grid_->IndexOf(codes_[0], false, CFunTCtl::kValueColumn);
  grid_->OnCellEdited(value, "7", -1);
  EXPECT_EQ(codes_[0]->GetAmendValue(), 7u);
  EXPECT_EQ(value.data().toString(), "7");
  // The value 7 differs both from the current 0 and from the default 0; the pending colour takes
  // precedence over the not-default one.
  EXPECT_EQ(Background(codes_[0], 2).value<QColor>(), win::ToQColor(CFunTCtl::kChangedCell));
  EXPECT_EQ(Background(codes_[0], 8).value<QColor>(), win::ToQColor(CFunTCtl::kChangedRow))
      << "an edit colours column 8 too";
  EXPECT_TRUE(Checked(grid_->IndexOf(codes_[0])));
  // The tick has to reach the model's mark as well, because a download of ticked codes picks its
  // job from the marks and not from the grid.
  EXPECT_EQ((*model_.Marks(0))[0].ticked, 1);

  // Out of range: refused, the cell shows the value again.
  grid_->OnCellEdited(value, "5000", -1);
  EXPECT_EQ(codes_[0]->GetAmendValue(), 7u);
  EXPECT_EQ(value.data().toString(), "7");

  // Back to the current value: default colours, unticked.
  grid_->OnCellEdited(value, "0", -1);
  EXPECT_FALSE(Background(codes_[0], 2).isValid());
  EXPECT_FALSE(Checked(grid_->IndexOf(codes_[0])));

  // An upload made amend and current equal: the refreshed rows are unticked.
  codes_[3]->SetAmendValue(9);
  // Setting the amend value directly bypasses OnCellEdited, so the grid learns of it only through
  // a refresh. Amend 9 against current 0 is pending, hence the tick.
  grid_->RefreshAllValues();
  EXPECT_TRUE(Checked(grid_->IndexOf(codes_[3])));
  codes_[3]->SetCurValue(9);
  grid_->RefreshValues({codes_[3]});
  EXPECT_FALSE(Checked(grid_->IndexOf(codes_[3])));
  // Amend and current are both 9, so nothing is pending, but 9 still differs from the default 0.
  EXPECT_EQ(Background(codes_[3], 2).value<QColor>(), win::ToQColor(CFunTCtl::kNotDefaultCell));
}

// The remark cell that an edit coloured: pending while the edit is, plain once
// a download wrote the value or an upload brought the drive's value back.
TEST_F(Grid, TheRemarkCellLosesThePendingColourWhenTheValueSettles) {
  // This index is used again after refreshes, which works only as long as a refresh updates the
  // rows in place instead of rebuilding them.
  const QModelIndex value = grid_->IndexOf(codes_[0], false, CFunTCtl::kValueColumn);
  grid_->OnCellEdited(value, "7", -1);
  ASSERT_EQ(Background(codes_[0], 8).value<QColor>(), win::ToQColor(CFunTCtl::kChangedRow));
  grid_->RefreshValues({codes_[0]});  // a refresh while the edit is still pending keeps it
  EXPECT_EQ(Background(codes_[0], 8).value<QColor>(), win::ToQColor(CFunTCtl::kChangedRow));
  codes_[0]->SetCurValue(7);  // downloaded: the drive holds the value
  grid_->RefreshValues({codes_[0]});
  EXPECT_FALSE(Background(codes_[0], 8).isValid()) << "after the download";
  // The value 7 is settled but is not the default, so column 1 changes to the not-default colour,
  // while column 8 has no colour for that state.
  EXPECT_EQ(Background(codes_[0], 1).value<QColor>(), win::ToQColor(CFunTCtl::kNotDefaultRow));

  // The current value is now 7, so 3 is pending again and column 8 is coloured a second time.
  grid_->OnCellEdited(value, "3", -1);
  ASSERT_TRUE(Background(codes_[0], 8).isValid());
  codes_[0]->SetAmendValue(codes_[0]->GetCurValue());  // a new upload: amend and current agree again
  grid_->RefreshAllValues();
  EXPECT_FALSE(Background(codes_[0], 8).isValid()) << "after the upload";
}

TEST_F(Grid, GroupCheckRule) {
  const QModelIndex basic = M()->index(0, 0);
  // Ticking a group row passes the tick down to its code rows and their marks; the reverse
  // direction, from code rows up to the group, is checked below.
  ASSERT_TRUE(M()->setData(basic, Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(Checked(grid_->IndexOf(codes_[0])));
  EXPECT_TRUE(Checked(grid_->IndexOf(codes_[1])));
  EXPECT_TRUE(Checked(basic));
  EXPECT_EQ((*model_.Marks(0))[1].ticked, 1);
  EXPECT_EQ(grid_->GroupCheckState(1), 1);
  M()->setData(grid_->IndexOf(codes_[1]), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_FALSE(Checked(basic)) << "one unticked code row unticks its group";
  EXPECT_EQ(grid_->GroupCheckState(1), 0);
  M()->setData(grid_->IndexOf(codes_[1]), Qt::Checked, Qt::CheckStateRole);
  EXPECT_TRUE(Checked(basic)) << "all ticked: the group is ticked";
}

TEST_F(Grid, GroupsOpenAndCloseAcrossRefills) {
  grid_->ExpandAllGroups(true);
  EXPECT_TRUE(grid_->isExpanded(M()->index(1, 0)));
  grid_->ExpandAllGroups(false);
  grid_->FillList();
  // A refill must not reopen groups that were closed. The indexes are fetched anew because
  // FillList has run since.
  for (int g = 0; g < M()->rowCount(); ++g) EXPECT_FALSE(grid_->isExpanded(M()->index(g, 0))) << g;
  grid_->expand(M()->index(1, 0));
  // The group was opened through the view's own expand, as a user would do it, and the grid must
  // still record it. Slot 2 is row 1.
  EXPECT_TRUE(grid_->GroupOpen(2));
  grid_->FillList();
  EXPECT_TRUE(grid_->isExpanded(M()->index(1, 0))) << "the group state survives the refill";
  EXPECT_FALSE(grid_->isExpanded(M()->index(0, 0)));
}

TEST_F(Grid, EditorsOpenOnlyWhereAllowed) {
  // A bit code opens its editor; OK gives the value, Cancel keeps the amend value.
  CFunCode* bits = codes_[4];
  bits->parseKind = kParseBitList;
  bits->displayType = 2;
  tagParamOption bit0;
  bit0.kind = 10;
  bits->options = {bit0};
  // The code was changed after Load, so the grid is filled again before the click.
  grid_->FillList();
  int opened = 0;
  // The runner takes the place of showing the dialog: it plays the user and returns the button
  // pressed, so the test never waits for input.
  grid_->SetEditorRunner([&](CCodeEditorDlg& dlg) {
    ++opened;
    EXPECT_TRUE(dlg.editingAllowed);
    EXPECT_FALSE(dlg.online);
    dlg.Create();
    // The cast is unchecked and relies on a bit list with these settings opening a CSB1Dlg.
    // Ticking box 0 sets bit 0, which gives the value 1 expected below.
    static_cast<CSB1Dlg&>(dlg).Box(0)->setChecked(true);
    dlg.OnOK();
    return IDOK;
  });
  grid_->OnCellClicked(grid_->IndexOf(bits, false, CFunTCtl::kValueColumn));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(bits->GetAmendValue(), 1u);
  EXPECT_TRUE(Checked(grid_->IndexOf(bits)));
  // This runner still counts, so any dialog opened by the two clicks below would raise opened to
  // 2.
  grid_->SetEditorRunner([&](CCodeEditorDlg&) {
    ++opened;
    return IDCANCEL;
  });
  grid_->OnCellClicked(grid_->IndexOf(bits, false, 1));
  EXPECT_EQ(opened, 1) << "only the value cell edits";
  grid_->OnCellClicked(grid_->IndexOf(codes_[2], false, CFunTCtl::kValueColumn));
  EXPECT_EQ(opened, 1) << "read-only codes never open an editor";
}

TEST_F(Grid, MenuCommandsPostToThePage) {
  grid_->setCurrentIndex(M()->index(0, 0));
  EXPECT_FALSE(grid_->RunMenuCommand(CFunTCtl::ID_FUNTCTL_MONITOR_ADD)) << "group rows have no menu";
  grid_->setCurrentIndex(grid_->IndexOf(codes_[1]));
  EXPECT_TRUE(grid_->RunMenuCommand(CFunTCtl::ID_FUNTCTL_CUSTOM_ADD));
}

TEST(GridBounds, GroupsBeyondTheStateSlotsAreLeftOutWithAMessage) {
  // The message service is shared by the whole test program, so it is reset here and again at the
  // end to keep boxes from leaking between tests.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  CodeStore store;
  std::vector<CFunCode*> codes;
  // Every code starts a group of its own. The count must stay above the number of ordinary groups
  // that fit, or no group is left out and no message appears.
  for (int g = 0; g < 1200; ++g) codes.push_back(store.Add(QString::asprintf("G%04d-00", g)));
  CParamListModel model;
  model.LoadCodesForTest("Dev", 0, {codes}, 0);
  CFunTCtl grid;
  grid.SetListModel(&model);
  grid.FillList();
  // The second fill leaves groups out again but must not repeat the message.
  grid.FillList();
  const int groups = grid.Model()->rowCount();
  // Slot 0 is not used, so slots 1 to kGroupSlots - 1 remain, and the custom group takes the last
  // of them.
  EXPECT_EQ(groups, CFunTCtl::kGroupSlots - 1) << "the ordinary groups that fit, then the custom group";
  EXPECT_EQ(grid.Model()->Groups().back().slot, CFunTCtl::kGroupSlots - 1);
  EXPECT_TRUE(grid.Model()->Groups().back().custom);
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{24002}) << "said once";
  grid.ExpandAllGroups(true);
  EXPECT_TRUE(grid.GroupOpen(CFunTCtl::kGroupSlots - 1));
  CMessageBoxService::Instance()->Reset();
}

TEST_F(Grid, ScrollingToAGroup) {
  // The view is kept low so that the opened groups do not fit and the grid really has to scroll.
  grid_->resize(400, 120);
  grid_->ExpandAllGroups(true);
  grid_->ScrollToGroup("H01 Motor");
  // The point lies just inside the top left corner, so it finds column 0 of the topmost visible
  // row.
  EXPECT_EQ(grid_->indexAt(QPoint(5, 2)).data().toString(), "H01");
  // A group that is not found scrolls the list to its end.
  grid_->ScrollToGroup("Q99 Nothing");
  EXPECT_EQ(grid_->verticalScrollBar()->value(), grid_->verticalScrollBar()->maximum());
}

}  // namespace
