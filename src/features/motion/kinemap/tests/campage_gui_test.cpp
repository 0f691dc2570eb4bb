// The cam page and its dialogs on the ServoBench servo (offline): the
// master length, the grid's edits and menu, the curve menu, the checks
// before a write, the function-code dialog's list and edits, the crank
// dialog, and the pictures build/test-output/cam-*.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "kinemap/camcurvewnd.h"
#include "kinemap/crankdlg.h"
#include "kinemap/ecamfuncsetdlg.h"
#include "kinemap/kinemapdlg.h"
#include "kinemap/rzunicamapi.h"
#include "kinemap/speclistctrl.h"
#include "paramcatalog/funcode.h"
#include "programfolder.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"
#include "zelkcontrols/editlistctrl.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace kinemap {
namespace {

// Creates the folder if needed, so a test run alone can save its pictures. The closing slash lets
// callers append a bare file name.
QString OutputFolder() {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/");
}

// Each test gets a fresh copy of the sample project, a loaded device and a cam page inside a shown
// host window. The tests then call the page's handlers directly and read the results from its
// points, its grid and the recorded message boxes.
class CamPage : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    // The copy must come before the load, which looks for the project below the current folder.
    ASSERT_TRUE(folder.CopySample("ServoBench"));
    ASSERT_EQ(logic.LoadProjFile("./projects/ServoBench/ServoBench.inx"), 1);
    host.resize(1280, 800);
    ASSERT_EQ(cam.CreateUniCamWnd(host.rect(), &host, "QS7_1", logic.GetIDeviceInterface()), 1);
    host.show();
    // The page exists only once the window has been created, so its pointer is fetched last.
    page = cam.Page();
    ASSERT_NE(page, nullptr);
  }
  // Hands over the texts of the boxes shown since the last call and clears them, so every check
  // sees only what its own step raised. The texts are copied before Reset, and scripting is
  // switched on again after it, as in SetUp.
  std::vector<QString> Shown() {
    std::vector<QString> out;
    for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown()) out.push_back(b.text);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    return out;
  }
  // setText alone does not end an edit, so the commit that leaving the field would bring is called
  // by hand.
  void SetLength(const QString& text) {
    page->Edit(CKinemapDlg::kMasterLength)->setText(text);
    page->CommitField(CKinemapDlg::kMasterLength);
  }
  void Snap(QWidget* w, const char* name) { EXPECT_TRUE(w->grab().save(OutputFolder() + name)); }
  // Types into a grid cell's editor and commits it with Enter, as the user does.
  static void EditCell(CSpecListCtrl* g, int row, int column, const QString& text) {
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its next
    // check.
    ASSERT_TRUE(g->BeginEdit(row, column));
    QWidget* editor = nullptr;
    // Editors are children of the viewport. One from an earlier edit may still await deletion
    // there, so only a visible one counts.
    for (QWidget* w : g->viewport()->findChildren<QWidget*>()) {
      if (w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) editor = w;
    }
    ASSERT_NE(editor, nullptr);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(text);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setCurrentIndex(combo->findText(text));
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's delegate queues the commit that Return asks for, so the new value reaches the grid only
    // when events are processed.
    QApplication::processEvents();
  }

  // Members are destroyed in reverse order: cam goes before its host window and before logic,
  // whose device interface it was given, and the project folder goes last.
  projecttest::ProgramFolder folder{false, true};
  CLogicManage logic;
  QWidget host;
  CRZUniCamAPI cam;
  CKinemapDlg* page = nullptr;
};

TEST_F(CamPage, StartsWithTwoEndPointsAndItsButtonsAsSaid) {
  const auto& k = page->Points().KeyPoints();
  // A new page is not empty: it starts with a first point and one at master 1000, which later
  // tests use as the default length.
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[1].master, 1000);
  EXPECT_EQ(page->Grid()->rowCount(), 2);
  EXPECT_EQ(page->Grid()->item(1, CSpecListCtrl::kMaster)->text(), "1000.000");
  EXPECT_EQ(page->Grid()->item(1, CSpecListCtrl::kType)->text(), "Poly");
  // No unit has been typed and no special cam made, so neither write may start.
  EXPECT_FALSE(page->Control(CKinemapDlg::kStandardWrite)->isEnabled());
  EXPECT_FALSE(page->Control(CKinemapDlg::kSpecialWrite)->isEnabled());
  EXPECT_FALSE(page->Control(CKinemapDlg::kSlavePulses)->isEnabled());
  EXPECT_EQ(page->Edit(CKinemapDlg::kValidCount)->text(), "270");
  EXPECT_FALSE(page->Progress()->isVisible());
  // A unit name enables the unit fields and the standard write.
  page->Edit(CKinemapDlg::kUnit)->setText("mm");
  page->CommitField(CKinemapDlg::kUnit);
  EXPECT_TRUE(page->Control(CKinemapDlg::kStandardWrite)->isEnabled());
  EXPECT_TRUE(page->Control(CKinemapDlg::kSlavePulses)->isEnabled());
  Snap(page, "cam-page.png");
}

TEST_F(CamPage, TheMasterLengthIsCheckedAndScalesTheMasters) {
  // The middle point lies at a quarter of the length, so a scaled master is easy to tell from one
  // that was left alone.
  page->Points().SetKeyPoints({{0, 0, 0, kECamPoly}, {250, 40, 0.5, kECamLinear}, {1000, 10, 0, kECamPoly}});
  SetLength("0");
  EXPECT_EQ(Shown(), std::vector<QString>{"The master length must not be below 1."});
  SetLength("2147484");
  EXPECT_EQ(Shown(), std::vector<QString>{"The master length must not be above 2147483."});
  // As an unsigned 32-bit number -5 is 4294967291, so it meets the upper limit and not the lower
  // one.
  SetLength("-5");
  EXPECT_EQ(Shown(), std::vector<QString>{"The master length must not be above 2147483."}) << "compared unsigned";
  SetLength("12abc");
  EXPECT_EQ(Shown().size(), 1u);
  // None of the four refused texts changed the length.
  EXPECT_EQ(page->MasterLength(), 1000);
  // Masters are multiplied by 2000 / 1000: 250 becomes 500 and 1000 becomes 2000, while the slave
  // 40 stays.
  SetLength("2000");
  EXPECT_TRUE(Shown().empty());
  const auto& k = page->Points().KeyPoints();
  EXPECT_EQ(k[1].master, 500);
  EXPECT_EQ(k[1].slave, 40);
  EXPECT_EQ(k[2].master, 2000);
  // The test does not rebuild the grid here, so the page must have done it with the change of
  // length.
  EXPECT_EQ(page->Grid()->item(1, CSpecListCtrl::kMaster)->text(), "500.000");
  // The limit itself is allowed; 2147484 above was the first value refused.
  SetLength("2147483");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(page->MasterLength(), 2147483);
}

TEST_F(CamPage, TheGridsMenuAddsAfterARowAndNeverDeletesTheFirst) {
  page->Points().SetKeyPoints({{0, 0, 0, kECamPoly}, {1000, 0, 0, kECamPoly}});
  page->RebuildGrid();
  // The new point lies 0.1 in master and 1 in slave beyond the row it follows, here (0, 0). It is
  // Linear, so its speed is the slope to the next point: (0 - 1) / (1000 - 0.1).
  page->OnGridMenu(0, true);
  // A reference to the page's own points, so the sizes checked further down follow each later
  // command.
  const auto& k = page->Points().KeyPoints();
  ASSERT_EQ(k.size(), 3u);
  EXPECT_DOUBLE_EQ(k[1].master, 0.1);
  EXPECT_DOUBLE_EQ(k[1].slave, 1.0);
  EXPECT_EQ(k[1].type, kECamLinear);
  EXPECT_DOUBLE_EQ(k[1].speed, -1.0 / 999.9) << "its chord to the next point";
  EXPECT_EQ(page->Grid()->rowCount(), 3);
  // The old last row has moved down by one and its ID with it.
  EXPECT_EQ(page->Grid()->item(2, CSpecListCtrl::kId)->text(), "2");
  page->OnGridMenu(0, false);
  EXPECT_EQ(Shown(), std::vector<QString>{"The first row cannot be deleted."});
  page->OnGridMenu(2, true);  // after the last row: it would make the last point Linear
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_EQ(k.size(), 3u);
  page->OnGridMenu(1, false);
  EXPECT_EQ(k.size(), 2u);
  EXPECT_EQ(page->Grid()->rowCount(), 2);
}

TEST_F(CamPage, GridEditsKeepMastersBetweenNeighboursAndRewriteEveryRowTheyChange) {
  page->Points().SetKeyPoints({{0, 0, 0, kECamLinear}, {400, 200, 0, kECamLinear}, {1000, 0, 0, kECamPoly}});
  // The points were given with speed 0; this sets the Linear slopes, 200 / 400 = 0.5 for the
  // first, before the grid shows them.
  page->Points().UpdateLinearSpeeds();
  page->RebuildGrid();
  CSpecListCtrl* g = page->Grid();
  // With slave 300 the slopes are 300 / 400 = 0.75 and (0 - 300) / (1000 - 400) = -0.5. The last
  // point has no next one and takes the slope that arrives at it.
  EditCell(g, 1, CSpecListCtrl::kSlave, "300");
  // Row 0's speed follows (the chord to row 1), and row 2's too.
  EXPECT_EQ(g->item(0, CSpecListCtrl::kSpeed)->text(), "0.75");
  EXPECT_EQ(g->item(1, CSpecListCtrl::kSpeed)->text(), "-0.50");
  EXPECT_EQ(g->item(2, CSpecListCtrl::kSpeed)->text(), "-0.50");

  // A master must lie strictly between its neighbours, so even being equal to the next one is
  // refused.
  EditCell(g, 1, CSpecListCtrl::kMaster, "1000");  // not below the next master
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_EQ(page->Points().KeyPoints()[1].master, 400);
  // After a refusal the cell goes back to the stored value, so the grid never shows a master the
  // cam does not have.
  EXPECT_EQ(g->item(1, CSpecListCtrl::kMaster)->text(), "400.000");

  EditCell(g, 1, CSpecListCtrl::kSpeed, "x1");
  EXPECT_EQ(Shown().size(), 1u);

  EditCell(g, 2, CSpecListCtrl::kType, "Linear");
  EXPECT_EQ(Shown().size(), 1u) << "the last point cannot be Linear";
  EXPECT_EQ(page->Points().KeyPoints()[2].type, kECamPoly);

  // An inner point may change its type both ways; only the last one is bound to Poly.
  EditCell(g, 1, CSpecListCtrl::kType, "Poly");
  EXPECT_EQ(page->Points().KeyPoints()[1].type, kECamPoly);
  EditCell(g, 1, CSpecListCtrl::kType, "Linear");
  EXPECT_EQ(page->Points().KeyPoints()[1].type, kECamLinear);
}

// Stands in for the file dialogs: opening gives the path set at construction without asking
// anyone. The tests here only open files, so saving gives no path.
class FixedOpen : public IKinemapFileDialogs {
 public:
  explicit FixedOpen(QString path) : path_(std::move(path)) {}
  QString OpenFile(QWidget*, const QString&, const QString&) override { return path_; }
  QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }

 private:
  QString path_;
};

// A cam file takes any point count from one: one point is a cam of that
// point; a file without points changes nothing.
TEST_F(CamPage, ACamFileOfOnePointIsACamOfThatPoint) {
  QTemporaryDir dir;
  // Writes the eight head lines with one-letter labels, which the import accepts because it goes
  // by the order of the lines. The file is closed when the lambda returns, so its bytes are on
  // disk before the page opens it.
  const auto write = [&dir](const char* name, int count, const QByteArray& points) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("v, 2.2.9\r\nt, 2024\r\nl, 1000\r\nu, mm\r\ns, 1048576/10\r\nm, 10000/100\r\nc,   " +
            QByteArray::number(count) + "\r\nh\r\n" + points);
    return path;
  };
  // The page takes ownership of the dialogs object; the second call further down replaces it.
  page->SetFileDialogs(std::make_unique<FixedOpen>(
      write("one.ecam", 1, "    5.000000,\t     2.500000,\t     0.000000,\t            1\t\r\n")));
  page->OnImport();
  EXPECT_TRUE(Shown().empty());
  const auto& k = page->Points().KeyPoints();
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].master, 5.0);
  EXPECT_EQ(k[0].slave, 2.5);
  EXPECT_EQ(page->Grid()->rowCount(), 1);
  // With one point there is no segment to compute, so the curve is that point alone.
  EXPECT_EQ(page->Points().CurvePoints().size(), 1u);
  Snap(page, "cam-one-point.png");

  // A count of 0 is refused with one message, and the cam from the first import must survive it.
  page->SetFileDialogs(std::make_unique<FixedOpen>(write("none.ecam", 0, "")));
  page->OnImport();
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_EQ(page->Points().KeyPoints().size(), 1u) << "the cam shown stays";
}

TEST_F(CamPage, TheCurveMenuAddsDeletesAndRefusesTheFirstPoint) {
  CECamCurveWnd* pos = page->Curve(0);
  // The place is given in cam values and turned into a pixel, so the test does not depend on the
  // size of the curve window.
  const QPoint at = pos->ValueToPixel(500, 100);
  // The key points lie at masters 0 and 1000, so nothing can be deleted at 500.
  EXPECT_FALSE(page->CurveDeleteEnabled(at));
  page->OnCurveMenu(CKinemapDlg::kMenuAdd, at);
  ASSERT_EQ(page->Points().KeyPoints().size(), 3u);
  // A point added on the curve is Poly with speed 0, unlike one from the grid's menu, which is
  // Linear with a computed speed.
  EXPECT_EQ(page->Points().KeyPoints()[1].type, kECamPoly);
  EXPECT_EQ(page->Points().KeyPoints()[1].speed, 0);
  // Passing through a whole pixel can shift the new point slightly from (500, 100), and the scale
  // may have changed, so its pixel is worked out again from the stored values.
  const QPoint key = pos->ValueToPixel(page->Points().KeyPoints()[1].master, page->Points().KeyPoints()[1].slave);
  EXPECT_TRUE(page->CurveDeleteEnabled(key));
  page->OnCurveMenu(CKinemapDlg::kMenuDelete, key);
  EXPECT_EQ(page->Points().KeyPoints().size(), 2u);
  // (0, 0) is the first key point: one message, and both points stay.
  page->OnCurveMenu(CKinemapDlg::kMenuDelete, pos->ValueToPixel(0, 0));
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_EQ(page->Points().KeyPoints().size(), 2u);
  page->OnCurveMenu(CKinemapDlg::kMenuMarkers, at);
  // One command switches the markers of both curves, wherever it was chosen.
  EXPECT_FALSE(page->Curve(0)->Markers());
  EXPECT_FALSE(page->Curve(1)->Markers());
}

TEST_F(CamPage, WritesAreCheckedBeforeAnythingGoesToTheDrive) {
  page->Edit(CKinemapDlg::kUnit)->setText("mm");
  page->CommitField(CKinemapDlg::kUnit);
  // The unit is set but its four ratio fields are still empty. The checks run in turn, and each
  // step below cures one fault to reach the next.
  page->OnStandardWrite();
  EXPECT_EQ(Shown(), std::vector<QString>{"Type the unit conversion ratio."});
  // Fills all four fields with valid numbers except the slave units, whose 0 must be refused.
  for (auto [id, text] : {std::pair{CKinemapDlg::kSlavePulses, "1048576"},
                          {CKinemapDlg::kSlaveUnits, "0"},
                          {CKinemapDlg::kMasterPulses, "10000"},
                          {CKinemapDlg::kMasterUnits, "100"}})
    page->Edit(id)->setText(text);
  page->OnStandardWrite();
  EXPECT_EQ(Shown(), std::vector<QString>{"A value typed is wrong."});
  // One above the upper end of the range.
  page->Edit(CKinemapDlg::kSlaveUnits)->setText("30001");
  page->OnStandardWrite();
  EXPECT_EQ(Shown(), std::vector<QString>{"The slave units lie outside their range (1 to 30000)."});
  page->Edit(CKinemapDlg::kSlaveUnits)->setText("10");
  // A speed that does not fit 16 bits refuses the table naming its key point.
  page->Points().SetKeyPoints({{0, 0, 0, kECamPoly}, {500, 100, 400, kECamPoly}, {1000, 0, 0, kECamPoly}});
  page->OnStandardWrite();
  const std::vector<QString> refused = Shown();
  ASSERT_EQ(refused.size(), 1u);
  // Key points count from 0, so 1 names the middle one, with speed 400.
  EXPECT_TRUE(refused[0].contains("1")) << refused[0].toStdString();
  // A valid table on a drive that is not connected: the first write fails.
  page->Points().SetKeyPoints({{0, 0, 0, kECamPoly}, {1000, 0, 0, kECamPoly}});
  page->OnStandardWrite();
  EXPECT_EQ(Shown(), std::vector<QString>{"Writing the data failed."});
  // A failed write must not leave the transfer running, or the page would stay busy.
  EXPECT_FALSE(page->Transfer().IsRunning());

  // The special write's count.
  for (const char* n : {"2", "271", "3.5", "12abc"}) {
    page->Edit(CKinemapDlg::kValidCount)->setText(n);
    page->OnSpecialWrite();
    EXPECT_EQ(Shown(), std::vector<QString>{"The point count is wrong: type a whole number from 3 to 270."}) << n;
  }
}

TEST_F(CamPage, ASkinnedButtonsNoticesAreNotTakenForTheEndOfAWrite) {
  // The standard write has to be enabled first; on a disabled button the absence of a write would
  // prove little.
  page->Edit(CKinemapDlg::kUnit)->setText("mm");
  page->CommitField(CKinemapDlg::kUnit);
  ASSERT_TRUE(page->Control(CKinemapDlg::kStandardWrite)->isEnabled());
  // Every skinned button tells its parent of a click by these notices, with its id.
  for (const int id : {int{CKinemapDlg::kStandardWrite}, int{CKinemapDlg::kSave}, 0, 1, 2}) {
    // Posted messages wait in the queue, so nothing is handled until processEvents below.
    PostMessage(HWND(page), WM_ZELK_BUTTON_UP, static_cast<WPARAM>(id), 0);
    PostMessage(HWND(page), WM_ZELK_NOTIFY, static_cast<WPARAM>(id), 0);
  }
  QApplication::processEvents();
  EXPECT_EQ(Shown(), std::vector<QString>{}) << "no write ran, so no write may be reported";
  EXPECT_FALSE(page->Progress()->isVisible());
}

TEST_F(CamPage, TheFunctionCodeDialogListsTheCamCodesTheDeviceHas) {
  int rows = -1;
  // The hook takes the place of the modal loop: it gets the dialog before its window exists, so it
  // calls Create itself, and what it returns is the dialog's result for the page.
  page->SetModalHook([&](CDialog& d) {
    auto& dlg = static_cast<CECamFuncSetDlg&>(d);
    d.Create();
    dlg.resize(600, 380);
    rows = dlg.List()->GetItemCount();
    EXPECT_EQ(dlg.List()->GetItemText(0, 0), "H05-00");
    EXPECT_EQ(dlg.List()->GetItemText(1, 0), "H1B-06");
    EXPECT_TRUE(dlg.List()->GetItemText(1, 2).startsWith("0-")) << "an option's value text";
    EXPECT_EQ(dlg.List()->GetItemText(4, 2), "1") << "H1B-09's default";
    // A read with no row ticked stops at a message, before anything is asked of the drive.
    dlg.OnRead();
    EXPECT_EQ(Shown(), std::vector<QString>{"Select the codes to read."}) << "no row ticked";
    dlg.OnSelectAll(true);
    // Row 9 is the last of the ten, so the tick has gone through the whole list.
    EXPECT_TRUE(dlg.List()->GetCheck(9));
    dlg.show();
    Snap(&dlg, "cam-funcset.png");
    return IDCANCEL;
  });
  page->OnFuncSet();
  // rows starts at -1, so this also fails if the hook was never called.
  EXPECT_EQ(rows, 10);
}

// Escape closes the function-code dialog as its close box does; Return
// confirms nothing.
TEST_F(CamPage, EscapeClosesTheFunctionCodeDialog) {
  // Both flags start opposite to what is expected, so the test cannot pass without the hook having
  // run.
  bool afterReturn = false, afterEscape = true;
  page->SetModalHook([&](CDialog& d) {
    d.Create();
    d.show();
    QTest::keyClick(&d, Qt::Key_Return);
    afterReturn = d.isVisible();
    QTest::keyClick(&d, Qt::Key_Escape);
    afterEscape = d.isVisible();
    return d.result();
  });
  page->OnFuncSet();
  EXPECT_TRUE(afterReturn) << "Return closed the dialog";
  EXPECT_FALSE(afterEscape) << "Escape left the dialog open";
}

// The function-code dialog closes by a button of its own (without a window
// manager its frame has no close box).
TEST_F(CamPage, TheFunctionCodeDialogClosesByItsOwnButton) {
  bool closed = false;
  page->SetModalHook([&](CDialog& d) {
    d.Create();
    d.show();
    QPushButton* close = nullptr;
    // The button is found by the text it shows, kTextClose (42049), so the test needs no control
    // id.
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == LanText(42049)) close = b;
    EXPECT_NE(close, nullptr) << "no Close button";
    // An ASSERT cannot be used here because it returns nothing and the lambda must return an int;
    // hence the check and an early return.
    if (!close) return IDCANCEL;
    EXPECT_TRUE(close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    closed = !d.isVisible();
    return IDCANCEL;
  });
  page->OnFuncSet();
  EXPECT_TRUE(closed);
}

TEST_F(CamPage, TheCrankDialogsChecksAndItsCam) {
  page->SetModalHook([&](CDialog& d) {
    auto& dlg = static_cast<CSpceQuZhouDlg&>(d);
    d.Create();
    dlg.show();
    Snap(&dlg, "cam-crank.png");
    // Just below the lower limit of 10 degrees; OnCompute must give false and leave the dialog
    // open for the next try.
    dlg.SetField(CSpceQuZhouDlg::kAccId, "9.9");
    EXPECT_FALSE(dlg.OnCompute());
    EXPECT_EQ(Shown(), std::vector<QString>{"Set the acceleration zone between 10° and 40°."});
    // The zone is made valid again before the rod is shortened, so the one message that follows
    // can only come from the rod.
    dlg.SetField(CSpceQuZhouDlg::kAccId, "25.2");
    dlg.SetField(CSpceQuZhouDlg::kRodId, "200");
    EXPECT_FALSE(dlg.OnCompute());
    EXPECT_EQ(Shown().size(), 1u);
    dlg.SetField(CSpceQuZhouDlg::kRodId, "780");
    EXPECT_TRUE(dlg.OnCompute());
    // The result left by the successful compute is passed on, so the page takes the cam over as
    // after a real dialog.
    return dlg.result();
  });
  page->OnCrank();
  const auto& k = page->Points().KeyPoints();
  // 3600 equal steps have 3601 ends. As in the other cams here, the last point is Poly because no
  // segment follows it.
  ASSERT_EQ(k.size(), 3601u);
  EXPECT_EQ(k[0].master, 0);
  EXPECT_EQ(k[0].type, kECamLinear);
  EXPECT_EQ(k.back().slave, 26214400.0);
  EXPECT_EQ(k.back().type, kECamPoly);
  EXPECT_EQ(page->SpecialMode(), ESpecialMode::Crank);
  // This button was disabled on the new page; the crank cam is what enables it.
  EXPECT_TRUE(page->Control(CKinemapDlg::kSpecialWrite)->isEnabled());
  EXPECT_EQ(page->Grid()->rowCount(), 3601);
  // A balloon read-out on the position curve.
  CECamCurveWnd* pos = page->Curve(0);
  const auto& c = pos->CurvePairs();
  // Takes a point of the drawn curve itself, the middle one, so the pointer is certain to be on
  // the line.
  const QPoint at = pos->ValueToPixel(c[c.size() / 2].x(), c[c.size() / 2].y());
  pos->Tip()->SetDelayMs(0);
  QTest::mouseMove(pos, at);
  // The move is also sent to the curve directly, so the tip does not depend on the platform
  // delivering the cursor's move.
  QMouseEvent move(QEvent::MouseMove, at, pos->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(pos, &move);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pos->Tip()->isVisible(); }, 2000));
  EXPECT_TRUE(pos->Tip()->Text().startsWith("x:"));
  // The tip is a window of its own and missing from the page's picture, so it is drawn in by hand
  // at its place. Clipping to its mask keeps the page visible around the balloon's outline.
  QImage shot = page->grab().toImage();
  QPainter p(&shot);
  const QPoint at0 = page->mapFromGlobal(pos->Tip()->pos());
  p.setClipRegion(pos->Tip()->mask().translated(at0));
  p.drawPixmap(at0, pos->Tip()->grab());
  EXPECT_TRUE(shot.save(OutputFolder() + "cam-tip.png"));
}

TEST_F(CamPage, TwoPagesKeepTheirOwnCamsAndDestroyingOneLeavesTheOther) {
  QWidget other;
  CRZUniCamAPI second;
  ASSERT_EQ(second.CreateUniCamWnd(QRect(0, 0, 900, 600), &other, "QS7_1", logic.GetIDeviceInterface()), 1);
  // A shared set of points would show here: the first page must still end at master 1000, not 50.
  second.Page()->Points().SetEndPoints({0, 0, 0, kECamPoly}, {50, 5, 0, kECamPoly});
  EXPECT_EQ(page->Points().KeyPoints().back().master, 1000);
  second.DestroyUniCamWnd();
  // After destruction the facade still reports itself as created although its page is gone, so a
  // caller must test Page() for null.
  EXPECT_EQ(second.IsUniCamCreate(), 1) << "the flag stays";
  EXPECT_EQ(second.Page(), nullptr);
  EXPECT_NE(cam.Page(), nullptr);
  // The first facade still has its window, so a second create on it is refused with 0.
  EXPECT_EQ(cam.CreateUniCamWnd(host.rect(), &host, "QS7_1"), 0) << "one window per facade";
}

}  // namespace
}  // namespace kinemap
