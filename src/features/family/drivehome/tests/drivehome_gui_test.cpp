// The home page of a multi-module drive on the sample projects without a
// link: the group split, the rows and the tiles' layout, the offline look,
// the blink of live values, menus and page requests, commands without a
// link, renames refused and done, a device without a data service, and the
// pictures build/test-output/home-offline.png and home-iorack.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>

#include "drivehome/drivehomedlg.h"
#include "drivehome/moduletile.h"
#include "drivehome/tilecontrols.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcodeinterface.h"
#include "programfolder.h"
#include "projectcore/driverobserver.h"
#include "projectcore/logicmanage.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"

namespace {

const QString kDevice = QStringLiteral("DriveSystem_1");

QString Out(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name;
}

// The page's host: records the page requests it is sent.
class Host : public QWidget, public CMsgReceiver {
 public:
  std::vector<DriveHomePageRequest> requests;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_DRIVEHOME_OPEN_PAGE) {
      requests.push_back(*reinterpret_cast<const DriveHomePageRequest*>(wParam));
      return 0;
    }
    return DefWindowProc(this, msg, wParam, lParam);
  }
};

class Renames : public IDriverObserver {
 public:
  QStringList calls;
  void DriveRename(QString n, QString o, QString d) override { calls << o + ">" + n + "@" + d; }
  void DriveAdd(QString, QString) override {}
  void DriveDel(QString, QString) override {}
};

class DriveHome : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CFunCodeInterface::GetLanInfoForFCode().empty()) {
      if (const std::vector<tagLanInfo>* installed = CSingleton<ISysLanServices>::Instance()->GetLanguageList())
        CFunCodeInterface::SetLanInfoForFCode(installed);
    }
    CSingleton<ISysLanServices>::Instance()->LoadLanguageTexts();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  void TearDown() override {
    page.reset();
    // The project logic finds its files in this test's program folder only.
    if (CSingleton<CLogicManage>::Exists()) {
      CLogicManage::Instance()->CleaeIProjForLoad();
      CSingleton<CLogicManage>::DeleteSingleton();
    }
  }
  void Load(const QString& project) {
    CLogicManage::Instance()->CleaeIProjForLoad();
    ASSERT_TRUE(folder.CopySample(project));
    ASSERT_EQ(CLogicManage::Instance()->LoadProjFile("./projects/" + project + "/" + project + ".inx"), 1);
  }
  void Open(const QString& device) {
    host.resize(1300, 1100);
    tagDriveHomeTimings t;
    t.cycleMs = 20;
    t.gapMs = 1;
    t.oscGapMs = 1;
    page = std::make_unique<CDriveHomeDlg>(device, &host, t);
    page->setGeometry(0, 0, 1300, 1100);
    ASSERT_TRUE(page->OnInitDialog());
    page->show();
    host.show();
    QApplication::processEvents();
  }
  CInverterDlg* Tile(int i) const { return dynamic_cast<CInverterDlg*>(page->Tiles().at(static_cast<std::size_t>(i))); }

  projecttest::ProgramFolder folder{false, true};
  Host host;
  std::unique_ptr<CDriveHomeDlg> page;
};

// ---- the group split ----------------------------------------------------------------------------

TEST_F(DriveHome, ALoneGroupIsCutIntoRowsOfFourOthersStay) {
  std::vector<std::unique_ptr<CInverterDlg>> tiles;
  for (int i = 0; i < 8; ++i)
    tiles.push_back(std::make_unique<CInverterDlg>(i, QString::number(i), QString(), nullptr));
  auto groups = [&](std::vector<std::pair<int, int>> spec) {  // (key, tile count)
    TileGroupMap m;
    std::size_t next = 0;
    for (auto [key, count] : spec) {
      m[key] = std::make_unique<TileGroup>();
      m[key]->name = QStringLiteral("G%1").arg(key);
      for (int i = 0; i < count; ++i) m[key]->tiles.push_back(tiles[next++].get());
    }
    return m;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> in;
    std::vector<std::tuple<int, int, QString>> out;  // key, tiles, name
  } cases[] = {
      {"one group of six", {{7, 6}}, {{0, 4, "NLL"}, {1, 2, "NLL"}}},
      {"two groups of three", {{1, 3}, {2, 3}}, {{1, 3, "G1"}, {2, 3, "G2"}}},
      {"one group of four", {{5, 4}}, {{0, 4, "NLL"}}},
      {"no groups", {}, {}},
  };
  for (const Case& c : cases) {
    TileGroupMap m = groups(c.in);
    CDriveHomeDlg::CheckGroup(m);
    ASSERT_EQ(m.size(), c.out.size()) << c.what;
    for (const auto& [key, count, name] : c.out) {
      ASSERT_TRUE(m.count(key)) << c.what << " key " << key;
      EXPECT_EQ(static_cast<int>(m[key]->tiles.size()), count) << c.what;
      EXPECT_EQ(m[key]->name, name) << c.what;
    }
  }
  // The split keeps the tiles' order.
  TileGroupMap m = groups({{3, 6}});
  CDriveHomeDlg::CheckGroup(m);
  EXPECT_EQ(m[1]->tiles[0], tiles[4].get());
}

// ---- the page on the sample rack --------------------------------------------------------------

TEST_F(DriveHome, SixModulesInOneGroupStandInRowsOfFourAndTwo) {
  Load("DriveSystem");
  Open(kDevice);
  ASSERT_EQ(page->Tiles().size(), 6u);
  ASSERT_EQ(page->Groups().size(), 2u);
  EXPECT_TRUE(page->HasDataService());
  EXPECT_TRUE(page->NoteText().isEmpty());
  // Two rectifiers (290 px), then inverters and the servo (250 px), from x = 20; rows 520 high.
  const QRect want[] = {{20, 0, 290, 520},  {310, 0, 290, 520},  {600, 0, 250, 520},
                        {850, 0, 250, 520}, {20, 520, 250, 520}, {270, 520, 250, 520}};
  for (int i = 0; i < 6; ++i) {
    CInverterDlg* t = Tile(i);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->geometry(), want[i]) << i;
    EXPECT_EQ(t->m_bFirstOfGroup, i == 0 || i == 4) << i;
    EXPECT_EQ(t->m_bFirstGroup, i == 0) << i;
    EXPECT_EQ(t->m_bLastOfGroup, i == 3 || i == 5) << i;
    EXPECT_TRUE(t->m_bSeveralGroups) << i;
    EXPECT_EQ(t->m_nModuleId, i);
  }
  EXPECT_NE(dynamic_cast<CRecaDlg*>(Tile(0)), nullptr);
  EXPECT_EQ(dynamic_cast<CRecaDlg*>(Tile(2)), nullptr);
  EXPECT_EQ(page->ContentSize(), QSize(1120, 1040));
  // The PC symbol.
  ASSERT_NE(page->PcButton(), nullptr);
  EXPECT_EQ(page->PcButton()->geometry(), QRect(2, 10, 62, 39));
}

TEST_F(DriveHome, TilesLayTheirControlsOutByPictureWidth) {
  Load("DriveSystem");
  Open(kDevice);
  struct Case {
    int tile;
    int w;  // picture width
  } cases[] = {{0, 120}, {2, 78}, {5, 78}};
  for (const Case& c : cases) {
    CInverterDlg* t = Tile(c.tile);
    EXPECT_EQ(t->GetPictureWidth(), c.w);
    EXPECT_EQ(t->Picture()->geometry(), QRect(20, 60, c.w, 273)) << c.tile;
    EXPECT_EQ(t->NumberLabel()->geometry().left(), (c.w + 20) / 2 - 5);
    EXPECT_EQ(t->NameEdit()->geometry(), QRect(30, 337, 100, 20));
    ASSERT_EQ(t->m_MonitorCodes.size(), 5u) << c.tile;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(t->NameLabel(i)->geometry(), QRect(c.w + 28, 95 + 24 * i, 62, 22)) << c.tile << " row " << i;
      EXPECT_EQ(t->ValueLabel(i)->geometry(), QRect(c.w + 98, 95 + 24 * i, 48, 22));
      EXPECT_EQ(t->UnitLabel(i)->geometry(), QRect(c.w + 148, 95 + 24 * i, 30, 22));
    }
    EXPECT_EQ(t->SeparatorRows(), (std::vector<int>{117, 141, 165, 189, 213}));
    EXPECT_EQ(t->NameLabel(0)->Text(), QStringLiteral("Run state:"));
  }
  // A rectifier has Call and a wide Reset, no Run and no Stop; an inverter all four.
  CInverterDlg* rec = Tile(0);
  EXPECT_EQ(rec->Button(CDevBaseDlg::kRunId), nullptr);
  EXPECT_EQ(rec->Button(CDevBaseDlg::kStopId), nullptr);
  EXPECT_EQ(rec->Button(CDevBaseDlg::kResetId)->geometry(), QRect(10, 388, 115, 24));
  CInverterDlg* inv = Tile(2);
  EXPECT_EQ(inv->Button(CDevBaseDlg::kRunId)->geometry(), QRect(10, 388, 115, 24));
  EXPECT_EQ(inv->Button(CDevBaseDlg::kStopId)->geometry(), QRect(10, 416, 58, 24));
  EXPECT_EQ(inv->Button(CDevBaseDlg::kResetId)->geometry(), QRect(68, 416, 58, 24));
  for (int id : {CDevBaseDlg::kCallId, CDevBaseDlg::kRunId, CDevBaseDlg::kResetId, CDevBaseDlg::kStopId}) {
    EXPECT_TRUE(inv->Button(id)->isEnabled()) << id;
    EXPECT_TRUE(inv->Button(id)->isVisible()) << id;
  }
  EXPECT_EQ(inv->NoCommandsNote(), nullptr) << "a module with commands needs no note";
  // The commands are the module's four control codes: register 0x7001, values 1, 5, 2, 3.
  const unsigned values[] = {1, 5, 2, 3};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(inv->m_CmdCodes[static_cast<std::size_t>(k)].regAddr, 0x7001u);
    EXPECT_EQ(inv->m_CmdCodes[static_cast<std::size_t>(k)].GetAmendValue(), values[k]);
  }
}

TEST_F(DriveHome, OfflineModulesShowOfflineInRedAndSilver) {
  Load("DriveSystem");
  Open(kDevice);
  for (int i = 0; i < 6; ++i) SendMessage(Tile(i), WM_DRIVEHOME_VALUES_READ, 0, 0);
  QApplication::processEvents();
  for (int i = 0; i < 6; ++i) {
    CInverterDlg* t = Tile(i);
    EXPECT_FALSE(t->Picture()->ShowsOnline()) << i;
    EXPECT_EQ(t->ValueLabel(0)->Text(), QStringLiteral("Offline")) << i;
    EXPECT_EQ(t->ValueLabel(0)->m_clrText, CInverterDlg::kOfflineFirst);
    for (int r = 1; r < 5; ++r) EXPECT_EQ(t->ValueLabel(r)->m_clrText, CInverterDlg::kOfflineOther) << i << r;
  }
  // Without a link the poll reads nothing, and a command says the module is not online.
  EXPECT_TRUE(page->Polling());
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  tagBtnNotify run{CDevBaseDlg::kRunId, 0, 0};
  SendMessage(Tile(2), WM_DRIVEHOME_BTN_CLICK, reinterpret_cast<WPARAM>(&run), 0);
  ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].text, QStringLiteral("The module is not online."));
  EXPECT_TRUE(page->RunningModules().empty());
  EXPECT_TRUE(host.grab().save(Out("home-offline.png")));
}

// A tile whose module is online (the link is the test's word).
class OnlineTile : public CInverterDlg {
 public:
  using CInverterDlg::CInverterDlg;
  bool IsModuleOnline() const override { return true; }
};

TEST_F(DriveHome, OnlineValuesBlinkAndShowTheirOptionTexts) {
  OnlineTile tile(3, "Inverter_4", QString(), nullptr);
  CFunCode state;
  state.name = "State";
  state.parseKind = kParseOptionList;
  state.options.resize(3);
  state.options[0].text = "Stopped";
  state.options[1].text = "Running";
  state.options[2].text = "Fault";
  CFunCode hz;
  hz.name = "Hz";
  hz.decimals = 2;
  tile.m_MonitorCodes = {state, hz};
  tile.Create();
  tile.StoreValues({{1, true}, {4321, true}});
  SendMessage(&tile, WM_DRIVEHOME_VALUES_READ, 0, 0);
  EXPECT_EQ(tile.ValueLabel(0)->Text(), "Running");
  EXPECT_EQ(tile.ValueLabel(1)->Text(), "43.21");
  EXPECT_EQ(tile.ValueLabel(1)->m_clrText, CInverterDlg::kBlinkOn);
  EXPECT_TRUE(tile.Picture()->ShowsOnline());
  // A failed read keeps the last value; an option out of range keeps the text.
  tile.StoreValues({{7, true}, {1, false}});
  SendMessage(&tile, WM_DRIVEHOME_VALUES_READ, 0, 0);
  EXPECT_EQ(tile.ValueLabel(0)->Text(), "Running");
  EXPECT_EQ(tile.ValueLabel(1)->Text(), "43.21");
  EXPECT_EQ(tile.ValueLabel(1)->m_clrText, CInverterDlg::kBlinkOff);
  SendMessage(&tile, WM_DRIVEHOME_VALUES_READ, 0, 0);
  EXPECT_EQ(tile.ValueLabel(0)->m_clrText, CInverterDlg::kBlinkOn);
}

TEST_F(DriveHome, MenusAndPictureClicksAskTheHostForTheModulesPages) {
  Load("DriveSystem");
  Open(kDevice);
  auto texts = [](QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << a->text();
    return out;
  };
  EXPECT_EQ(texts(Tile(0)->Menu()), (QStringList{"Parameters", "Continuous oscilloscope", "DP bus settings"}))
      << "a rectifier";
  EXPECT_EQ(texts(Tile(2)->Menu()),
            (QStringList{"Parameters", "Continuous oscilloscope", "Trigger oscilloscope", "DP bus settings"}));
  // A picture click and a menu choice reach the host with the module id and kind 0.
  tagBtnNotify picture{CDevBaseDlg::kPictureId, 5, 5};
  SendMessage(Tile(3), WM_DRIVEHOME_BTN_CLICK, reinterpret_cast<WPARAM>(&picture), 0);
  Tile(2)->Menu()->actions()[2]->trigger();
  ASSERT_EQ(host.requests.size(), 2u);
  EXPECT_EQ(host.requests[0].nModuleId, 3);
  EXPECT_EQ(host.requests[0].nKind, 0);
  EXPECT_EQ(host.requests[0].strPageName, "参数配置");
  EXPECT_EQ(host.requests[1].nModuleId, 2);
  EXPECT_EQ(host.requests[1].strPageName, "触发示波器");
  // Only kind 0 is forwarded; the code list names the device (module -1).
  DriveHomePageRequest other{4, 1, "参数配置", QString()};
  SendMessage(page.get(), WM_DRIVEHOME_MODULE_PAGE, reinterpret_cast<WPARAM>(&other), 0);
  EXPECT_EQ(host.requests.size(), 2u);
  page->OnBnClickedButton1();
  ASSERT_EQ(host.requests.size(), 3u);
  EXPECT_EQ(host.requests[2].nModuleId, -1);
  EXPECT_EQ(host.requests[2].strPageName, "功能码列表");
}

TEST_F(DriveHome, RenamesAreRefusedAsTheTreeRefusesThemAndReachTheProject) {
  Load("DriveSystem");
  Open(kDevice);
  Renames observer;
  CLogicManage::Instance()->RegisterSubscriberForDriveState(&observer);
  CInverterDlg* t = Tile(2);
  IGetDeviceInfo* get = CLogicManage::Instance()->GetIDeviceInterface()->CreateIGetDeviceInfo(kDevice);
  auto rename = [&](const QString& text) {
    t->NameEdit()->setText(text);
    SendMessage(t, WM_DRIVEHOME_EDIT_KILLFOCUS, CDevBaseDlg::kNameEditId, 0);
    return get->GetModuleName(2, kDevice);
  };
  EXPECT_EQ(rename("Inverter_3"), "Inverter_3") << "no change, no rename";
  EXPECT_EQ(rename("   "), "Inverter_3");
  EXPECT_EQ(t->NameEdit()->text(), "Inverter_3") << "the edit shows the name kept";
  EXPECT_EQ(rename("A_name_of_twenty_one1"), "Inverter_3");  // 20 characters are the most
  EXPECT_EQ(rename("Feeder"), "Feeder_3");
  EXPECT_EQ(t->NameEdit()->text(), "Feeder_3");
  EXPECT_EQ(observer.calls, QStringList{"Inverter_3>Feeder_3@" + kDevice});
  EXPECT_TRUE(CLogicManage::Instance()->CheckPrjAmend());
  CLogicManage::Instance()->RemoveSubScriberForDriveState(&observer);
}

TEST_F(DriveHome, ADeviceWithoutADataServiceSaysSoAndPollsNothing) {
  Load("DriveSystem");
  Open("NoSuchDevice");
  EXPECT_TRUE(page->Tiles().empty());
  EXPECT_FALSE(page->HasDataService());
  EXPECT_FALSE(page->NoteText().isEmpty());
  EXPECT_FALSE(page->Polling());
  EXPECT_NE(page->PcButton(), nullptr);
}

TEST_F(DriveHome, TheIORackKeepsItsTwoGroupsAndItsModulesWithoutCommands) {
  Load("IORack");
  Open("BM-Rack_A");
  ASSERT_EQ(page->Groups().size(), 2u);
  EXPECT_EQ(page->Groups().at(1)->name, "Inputs");
  EXPECT_EQ(page->Groups().at(2)->name, "Outputs");
  ASSERT_EQ(page->Tiles().size(), 4u);
  EXPECT_EQ(Tile(2)->geometry().topLeft(), QPoint(20, 520));
  EXPECT_TRUE(Tile(2)->m_bSeveralGroups);
  EXPECT_GT(Tile(0)->m_MonitorCodes.size(), 0u) << "the BM-IO16's home-page codes";
  // A module without control codes offers no button that could not send
  // anything; a sentence in their place says why.
  for (int t = 0; t < 4; ++t) {
    for (int id : {CDevBaseDlg::kCallId, CDevBaseDlg::kResetId}) {
      ASSERT_NE(Tile(t)->Button(id), nullptr);
      EXPECT_FALSE(Tile(t)->Button(id)->isVisible()) << t << " " << id;
      EXPECT_FALSE(Tile(t)->Button(id)->isEnabled()) << t << " " << id;
    }
    QLabel* note = Tile(t)->NoCommandsNote();
    ASSERT_NE(note, nullptr) << t;
    EXPECT_TRUE(note->isVisible()) << t;
    EXPECT_EQ(note->text(), LanText(42605));
    EXPECT_FALSE(note->text().isEmpty());
    const QRect wrapped =
        note->fontMetrics().boundingRect(QRect(0, 0, note->width(), 10000), Qt::TextWordWrap, note->text());
    EXPECT_LE(wrapped.height(), note->height()) << "the sentence is shown whole";
  }
  EXPECT_TRUE(host.grab().save(Out("home-iorack.png")));
}

// The line's home page: a tile offers the commands its device has, and one
// without any (the TQ170, run from the monitor; the BM-IO16s) says so.
TEST_F(DriveHome, TheLinesTilesOfferOnlyTheCommandsTheirDevicesHave) {
  Load("Line470");
  Open("Line 470");
  ASSERT_GE(page->Tiles().size(), 3u);
  for (std::size_t t = 0; t < page->Tiles().size(); ++t) {
    CInverterDlg* tile = Tile(static_cast<int>(t));
    ASSERT_NE(tile, nullptr);
    bool any = false;
    for (int id : {CDevBaseDlg::kCallId, CDevBaseDlg::kRunId, CDevBaseDlg::kResetId, CDevBaseDlg::kStopId}) {
      CMySkinBtn* b = tile->Button(id);
      if (!b) continue;
      const bool defined = tile->m_CmdDefined[static_cast<std::size_t>(id - CDevBaseDlg::kCallId)];
      EXPECT_EQ(b->isVisible(), defined) << t << " " << id;
      any = any || defined;
    }
    EXPECT_EQ(tile->NoCommandsNote() != nullptr, !any) << t;
    if (tile->NoCommandsNote()) EXPECT_TRUE(tile->NoCommandsNote()->isVisible()) << t;
  }
  EXPECT_NE(Tile(0)->NoCommandsNote(), nullptr) << "the TQ170's definitions hold no command";
  EXPECT_TRUE(host.grab().save(Out("home-line470.png")));
}

TEST_F(DriveHome, ClosingWhilePollingJoinsThePoll) {
  Load("DriveSystem");
  Open(kDevice);
  ASSERT_TRUE(simclient::WaitFor([&] { return page->PollCycles() >= 3; }));
  page->Shutdown();
  EXPECT_FALSE(page->Polling());
  page.reset();  // the tiles go after the poll
}

}  // namespace

namespace {

// A tile's label of 62 x 22 pixels in the tiles' label font with `text`.
std::unique_ptr<CMyLabel> TileLabel(const QString& text) {
  auto l = std::make_unique<CMyLabel>(nullptr, 3000);
  l->setGeometry(0, 0, 62, 22);
  l->SetFont(QStringLiteral("幼圆"), 14, 0, false, false);
  l->SetText(text);
  return l;
}

}  // namespace

// A text wider than its label is drawn smaller, then on two lines, and only
// then cut off; whenever it is not drawn whole in the label's font, the
// tool tip holds it. What is drawn lies inside the label.
TEST(TileLabel, ATooWideTextShrinksOrWrapsAndItsToolTipHoldsIt) {
  const struct {
    const char* text;
    bool whole;     // drawn as it is
    bool twoLines;  // drawn on two lines
  } cases[] = {
      {"Counter:", true, false},
      {"Output frequency:", true, true},
      {"Temperature:", true, false},
      {"Supercalifragilistic:", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto l = TileLabel(QString::fromUtf8(c.text));
    const QFontMetrics fm(l->ShownFont());
    const QStringList lines = l->ShownText().split('\n');
    EXPECT_EQ(lines.size() == 2, c.twoLines) << l->ShownText().toStdString();
    EXPECT_EQ(lines.join(' ') == l->Text(), c.whole) << l->ShownText().toStdString();
    for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), l->width()) << line.toStdString();
    if (c.twoLines) {
      EXPECT_LE(2 * CMyLabel::LinePitch(l->ShownFont(), lines) - 1, l->height());
    }
    EXPECT_GE(l->ShownFont().pixelSize(), CMyLabel::kMinTwoLinePixels);
    const bool asItIs = l->ShownText() == l->Text() && l->ShownFont() == l->Font()->Font();
    EXPECT_EQ(l->toolTip(), asItIs ? QString() : l->Text());
  }
  // Back to a short text: drawn as it is, no tool tip.
  const auto l = TileLabel("Output frequency:");
  l->SetText("Run:");
  EXPECT_EQ(l->ShownText(), "Run:");
  EXPECT_TRUE(l->toolTip().isEmpty());
}
