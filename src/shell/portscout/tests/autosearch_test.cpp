// The search's station range, progress, merge of nameplates and the module selection.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "portscout/autosearch.h"
#include "qstringprint.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {

using portscout::KeepTickedRows;
using portscout::MergeEntries;

tagElecTagName Entry(unsigned key1, unsigned key2, const char* type3, int station, const char* version = "V1.00",
                     const char* moduleText = "") {
  tagElecTagName e;
  e.nTypeKey1 = key1;
  e.nTypeKey2 = key2;
  e.strType3 = type3;
  tagElecTagModule m;
  m.nStation = station;
  m.strModuleType = moduleText;
  m.strText = version;
  e.modules.push_back(m);
  return e;
}

TEST(StationRangeTest, ValidAndInvalidRanges) {
  struct Case {
    const char* first;
    const char* last;
    bool ok;
    size_t count;
  };
  const Case cases[] = {{"1", "64", true, 64}, {"1", "1", true, 1},  {"3", "5", true, 3}, {"0", "64", false, 0},
                        {"10", "5", false, 0}, {"", "64", false, 0}, {"1", "", false, 0}};
  for (const Case& c : cases) {
    std::vector<unsigned> stations{99};
    EXPECT_EQ(portscout::ParseStationRange(c.first, c.last, &stations), c.ok) << c.first << "~" << c.last;
    if (c.ok) {
      ASSERT_EQ(stations.size(), c.count);
      EXPECT_EQ(stations.front(), QString(c.first).toUInt());
    }
  }
  EXPECT_EQ(portscout::ProgressOfStation(1, 1, 1), 100);
  EXPECT_EQ(portscout::ProgressOfStation(32, 1, 64), 50);
  EXPECT_EQ(portscout::ProgressOfStation(64, 1, 64), 100);
  EXPECT_EQ(portscout::ProgressOfStation(12, 10, 3), 100);  // a range above 1 ends at 100 too
}

TEST(MergeTest, OneEntryPerKindAndStationsInRowOrder) {
  std::vector<tagElecTagName> entries{Entry(0xB, 0x112, "BM-Rack", 1), Entry(0x1, 0x701, "QS7", 2),
                                      Entry(0xB, 0x112, "BM-Rack", 3), Entry(0xB, 0x112, "BM-Rack", 5)};
  std::vector<unsigned> stations{1, 2, 3, 5};
  MergeEntries(entries, stations);
  ASSERT_EQ(entries.size(), 2u);
  ASSERT_EQ(entries[0].modules.size(), 3u);
  EXPECT_EQ(entries[0].modules[1].nStation, 3);
  EXPECT_EQ(entries[0].modules[2].nStation, 5);
  EXPECT_EQ(stations, (std::vector<unsigned>{1, 3, 5, 2}));
}

TEST(MergeTest, KeepsOnlyTickedRows) {
  std::vector<tagElecTagName> entries{Entry(0xB, 0x112, "BM-Rack", 1), Entry(0x1, 0x701, "QS7", 2)};
  entries[0].modules.push_back(entries[0].modules[0]);
  entries[0].modules[1].nStation = 3;
  std::vector<unsigned> stations{1, 3, 2};
  KeepTickedRows(entries, stations, {1, 0, 1});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].modules.size(), 1u);
  EXPECT_EQ(stations, (std::vector<unsigned>{1, 2}));
  KeepTickedRows(entries, stations, {0, 1});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].strType3, "QS7");
  EXPECT_EQ(stations, std::vector<unsigned>{2});
}

TEST(ModuleSelectionTest, RowsAndOk) {
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  std::vector<tagElecTagName> entries{Entry(0xB, 0x112, "BM-Rack", 1, "V2.10", "IOModule"),
                                      Entry(0x1, 0x701, "QS7", 2, "V1.00", "QS7-Axis")};
  entries[0].modules.push_back(entries[0].modules[0]);
  entries[0].modules[1].nStation = 3;
  std::vector<unsigned> stations{1, 3, 2};
  CSelSpecModDlg dlg(&stations, &entries);
  ASSERT_TRUE(dlg.Create());
  ASSERT_EQ(dlg.RowCount(), 3);
  EXPECT_EQ(dlg.RowText(0, 1), "1");
  EXPECT_EQ(dlg.RowText(1, 1), "3");
  EXPECT_EQ(dlg.RowText(2, 1), "2");
  // The kind's third-level text and the module record's text, not its version.
  EXPECT_EQ(dlg.RowText(0, 2), "BM-Rack - IOModule");
  EXPECT_EQ(dlg.List()->topLevelItem(2)->text(2), "QS7 - QS7-Axis");
  dlg.OnOK();  // nothing ticked
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{1262});
  EXPECT_EQ(stations.size(), 3u);
  dlg.List()->topLevelItem(0)->setCheckState(0, Qt::Checked);  // a click on the row's box
  dlg.SetTick(2, true);
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(stations, (std::vector<unsigned>{1, 2}));
  CMessageBoxService::Instance()->Reset();
}

TEST(SearchDialogTest, InvalidRangeIsResetAndNothingStarts) {
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  CAutoSearchDlg dlg("");
  ASSERT_TRUE(dlg.Create());
  EXPECT_TRUE(dlg.IsBusMode());
  // The skinned progress dialog: its bar, its Start and Stop, its caption.
  EXPECT_NE(dynamic_cast<CZelkProgressCtrl*>(GetDlgItem(&dlg, CAutoSearchDlg::IDC_PROGRESS)), nullptr);
  EXPECT_EQ(dlg.ProgressText(), "0 - 100%");
  EXPECT_EQ(dlg.m_strTitle, LanText(818));
  EXPECT_FALSE(dlg.FirstButton()->isHidden()) << "Start";
  EXPECT_EQ(dlg.FirstButton()->text(), LanText(818));
  EXPECT_EQ(dlg.SecondButton()->text(), LanText(820));
  EXPECT_EQ(dlg.size(), QSize(480, 180));
  for (auto [first, last] : {std::pair{"0", "64"}, std::pair{"10", "5"}, std::pair{"", "3"}}) {
    dlg.FirstEdit()->setText(first);
    dlg.LastEdit()->setText(last);
    dlg.OnStart();
    EXPECT_FALSE(dlg.IsScanning());
    EXPECT_EQ(dlg.FirstEdit()->text(), "1");
    EXPECT_EQ(dlg.LastEdit()->text(), "64");
  }
  EXPECT_EQ(CMessageBoxService::Instance()->Shown().size(), 3u);
  CMessageBoxService::Instance()->Reset();
}

}  // namespace
