// The flying-saw and flying-shear pages offline, on the ServoBench sample's
// parameter sets: the facades' create and destroy, the curve from the set's
// values, the curve window's read-out and commit edit, the settings dialogs'
// lists, apply parsing and missing-code texts, the lamps, and the pictures
// build/test-output/saw-*.png and shear-*.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "programfolder.h"
#include "projectcore/logicmanage.h"
#include "shearsync/flypage.h"
#include "shearsync/shearsyncapi.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/messagerecorder.h"
#include "winui/msgbox.h"

namespace shearsync {
namespace {

QString OutputFolder() {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/");
}

// A mouse move as the window gets it (the offscreen platform moves no real cursor).
void MoveMouse(QWidget* w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

class FlyPages : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    ASSERT_TRUE(folder.CopySample("ServoBench"));
    ASSERT_EQ(logic.LoadProjFile("./projects/ServoBench/ServoBench.inx"), 1);
    host.resize(1100, 700);
    host.show();
  }
  std::vector<QString> Shown() {
    std::vector<QString> out;
    for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown()) out.push_back(b.text);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    return out;
  }
  IDeviceManage* Db() { return logic.GetIDeviceInterface(); }
  // Each settings dialog of the saw and the shear, made and shown in each
  // language in turn, handed to `check`; the language is put back after.
  void ForEachSettingsDialog(const std::function<void(CFlyParamDlg&, EFlyDialog, int)>& check) {
    CFlyingSawAPI saw;
    ASSERT_EQ(saw.CreateFlySawWnd(host.rect(), &host, "QS7_1", Db()), 1);
    CFlyingShearAPI shear;
    ASSERT_EQ(shear.CreateFlyShearWnd(host.rect(), &host, "QS7_1", Db()), 1);
    ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
    const int before = lan->GetCurLanguage();
    for (const int language : {1, 0}) {
      ASSERT_NE(lan->SetCurLanguage(language), 0);
      for (EFlyDialog which :
           {EFlyDialog::Order, EFlyDialog::Wheel, EFlyDialog::Mark, EFlyDialog::Machine, EFlyDialog::Cutting}) {
        CFlyPageBase* page = which == EFlyDialog::Cutting ? static_cast<CFlyPageBase*>(shear.Page())
                                                          : static_cast<CFlyPageBase*>(saw.Page());
        CFlyParamDlg dlg(which, page->Access(), page);
        ASSERT_TRUE(dlg.Create());
        dlg.show();
        QApplication::processEvents();
        check(dlg, which, language);
        dlg.DestroyWindow();
      }
    }
    lan->SetCurLanguage(before);
    Shown();
  }

  projecttest::ProgramFolder folder{false, true};
  CLogicManage logic;
  QWidget host;
};

TEST_F(FlyPages, FacadesOwnTheirWindowsAndDestroyOnce) {
  CFlyingSawAPI saw, other;
  QRect r;
  EXPECT_EQ(saw.IsFlySawCreate(), 0);
  saw.ShowFlySawWnd(1);  // before a create: nothing
  saw.UpdateFlySawWndSize(QRect(0, 0, 10, 10));
  saw.GetClientFlyingSawWndRect(r);
  EXPECT_TRUE(r.isNull());
  EXPECT_EQ(saw.CreateFlySawWnd(host.rect(), nullptr, "QS7_1", Db()), 0) << "no parent";
  ASSERT_EQ(saw.CreateFlySawWnd(host.rect(), &host, "QS7_1", Db()), 1);
  ASSERT_EQ(other.CreateFlySawWnd(host.rect(), &host, "QS7_1", Db()), 1);
  EXPECT_EQ(saw.IsFlySawCreate(), 1);
  EXPECT_NE(saw.Page(), other.Page()) << "each facade its own page";
  saw.GetClientFlyingSawWndRect(r);
  EXPECT_EQ(r.size(), host.rect().size());
  QPointer<QWidget> first = saw.Page(), second = other.Page();
  EXPECT_TRUE(first->findChild<QWidget*>() != nullptr);
  saw.DestroyFlySawWnd();
  EXPECT_TRUE(first.isNull());
  EXPECT_FALSE(second.isNull()) << "destroying one page leaves the other";
  EXPECT_TRUE(second->isVisible());
  saw.DestroyFlySawWnd();  // a second destroy does nothing
  EXPECT_EQ(saw.IsFlySawCreate(), 1) << "the created flag stays";
  CFlyingShearAPI shear;
  ASSERT_EQ(shear.CreateFlyShearWnd(host.rect(), &host, "QS7_1", Db()), 1);
  EXPECT_TRUE(shear.Page()->MonitorRunning());
  shear.DestroyFlyShearWnd();
  shear.DestroyFlyShearWnd();
  EXPECT_EQ(shear.Page(), nullptr);
}

TEST_F(FlyPages, TheSawPageDrawsTheSetsCurveAndShowsItsLamps) {
  CFlyingSawAPI saw;
  ASSERT_EQ(saw.CreateFlySawWnd(host.rect(), &host, "QS7_1", Db()), 1);
  CFlyingSawDlg* page = saw.Page();
  // The set's defaults: L 1000 mm, p 50 %, O 3000 mm, c 0, the cut signal: the long cycle at 30 m/min.
  const tagSawInputs& in = page->Inputs();
  EXPECT_DOUBLE_EQ(in.stroke, 1000);
  EXPECT_DOUBLE_EQ(in.syncShare, 0.5);
  EXPECT_DOUBLE_EQ(in.order, 3000);
  EXPECT_EQ(in.timeBased, 0);
  EXPECT_DOUBLE_EQ(page->Feed(), 30);
  EXPECT_EQ(page->FeedEdit()->text(), "30.0");
  tagSawInputs expected = in;
  expected.feed = 30;
  expected.lead = 10;
  const tagFlyCurve curve = BuildSawCurve(expected);
  ASSERT_EQ(page->Curve()->Position().size(), curve.position.size());
  EXPECT_EQ(page->Curve()->Position().back().y, 750);
  EXPECT_DOUBLE_EQ(page->Curve()->K(), 100);
  // The QS7 set has eight DI and five DO function codes.
  int diShown = 0, doShown = 0;
  for (int i = 0; i < 10; ++i) diShown += page->LampShown(i) ? 1 : 0;
  for (int i = 10; i < 18; ++i) doShown += page->LampShown(i) ? 1 : 0;
  EXPECT_EQ(static_cast<std::size_t>(diShown), page->ListSize(CFlyPageBase::kDiFunctions));
  EXPECT_EQ(static_cast<std::size_t>(doShown), page->ListSize(CFlyPageBase::kDoFunctions));
  EXPECT_GT(diShown, 0);
  EXPECT_FALSE(page->LampLabel(0).isEmpty()) << "the label is the function's option text";
  // The read-out follows the mouse inside the plot and hides in the margin.
  page->ToggleReadOut();
  CCurveWnd* wnd = page->Curve();
  MoveMouse(wnd, QPoint(wnd->width() / 2, wnd->height() / 2));
  QApplication::processEvents();
  EXPECT_FALSE(wnd->ReadOutBox().isEmpty());
  EXPECT_TRUE(wnd->ReadOutTexts().value(0).startsWith("X: "));
  MoveMouse(wnd, QPoint(wnd->width() - 60, 60));
  QApplication::processEvents();
  EXPECT_LT(wnd->ReadOutBox().right(), wnd->width() - 60) << "near the right border the box lies left of the line";
  EXPECT_TRUE(page->grab().save(OutputFolder() + "saw-page.png"));
  MoveMouse(wnd, QPoint(10, wnd->height() / 2));
  QApplication::processEvents();
  EXPECT_TRUE(wnd->ReadOutBox().isEmpty());
  EXPECT_EQ(wnd->ReadOutPoint(), QPoint(-1, -1));
  // An empty list keeps the curves and k.
  wnd->SetCurves({}, {{0, 1}}, 5);
  EXPECT_DOUBLE_EQ(wnd->K(), 100);
  EXPECT_TRUE(Shown().empty());
}

// The charts' numbers are readable at the workbench's size and narrower: each
// holds its text whole inside the window, and the master axis' numbers do
// not run together.
TEST_F(FlyPages, TheChartsNumbersNeitherRunTogetherNorLeaveTheWindow) {
  CFlyingSawAPI saw;
  CFlyingShearAPI shear;
  ASSERT_EQ(saw.CreateFlySawWnd(host.rect(), &host, "QS7_1", Db()), 1);
  ASSERT_EQ(shear.CreateFlyShearWnd(host.rect(), &host, "QS7_1", Db()), 1);
  for (CCurveWnd* wnd : {saw.Page()->Curve(), shear.Page()->Curve()}) {
    for (const int width : {460, 380, 300}) {
      SCOPED_TRACE(width);
      wnd->resize(width, wnd->height());
      const auto labels = wnd->AxisLabels();
      ASSERT_FALSE(labels.empty());
      const QFontMetrics metrics(QFont(QStringLiteral("Arail"), 9));
      QRect previous;
      for (const CCurveWnd::tagAxisLabel& l : labels) {
        int textWidth = 0;
        for (const QString& line : l.text.split('\n')) textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
        EXPECT_LE(textWidth, l.box.width()) << "'" << l.text.toStdString() << "' cut off";
        EXPECT_TRUE(wnd->rect().contains(l.box)) << "'" << l.text.toStdString() << "' leaves the window";
        if (l.axis != 2) continue;
        const QRect text(l.box.center().x() - textWidth / 2, l.box.top(), textWidth, l.box.height());
        if (!previous.isNull()) {
          EXPECT_GT(text.left(), previous.right() + 2) << "'" << l.text.toStdString() << "' runs into its neighbour";
        }
        previous = text;
      }
    }
  }
  EXPECT_TRUE(saw.Page()->grab().save(OutputFolder() + "singledrive-saw-chart.png"));
}

// Every label and button of the settings dialogs shows its text whole, in
// both languages.
TEST_F(FlyPages, TheSettingsDialogsShowTheirTextsWhole) {
  ForEachSettingsDialog([&](CFlyParamDlg& dlg, EFlyDialog which, int language) {
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      QString text;
      int room = 0;
      if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->wordWrap()) {
          const QRect wrapped =
              l->fontMetrics().boundingRect(QRect(0, 0, l->contentsRect().width(), 10000), Qt::TextWordWrap, l->text());
          EXPECT_LE(wrapped.height(), l->contentsRect().height() + 2)
              << "'" << l->text().toStdString() << "' cut below in dialog " << static_cast<int>(which) << ", language "
              << language;
          continue;
        }
        text = l->text();
        room = l->contentsRect().width();
      } else if (auto* b = qobject_cast<QPushButton*>(w)) {
        text = b->text();
        room = b->width() - 2;
      }
      if (text.isEmpty()) continue;
      EXPECT_LE(w->fontMetrics().horizontalAdvance(text), room) << "'" << text.toStdString() << "' cut off in dialog "
                                                                << static_cast<int>(which) << ", language " << language;
    }
  });
}

// Each label's first line stands level with its field's text, also on a
// line made taller by a wrapped label in the other column.
TEST_F(FlyPages, TheSettingsLabelsStandLevelWithTheirFields) {
  ForEachSettingsDialog([&](CFlyParamDlg& dlg, EFlyDialog which, int language) {
    for (const tagFlyParamRow& row : FlyParamTable(which).rows) {
      const QString text = LanText(row.label);
      QLabel* label = nullptr;
      for (QLabel* l : dlg.findChildren<QLabel*>())
        if (l->text() == text) label = l;
      QWidget* field = GetDlgItem(&dlg, row.control);
      ASSERT_TRUE(label && field) << row.number;
      // Where the label draws its first line.
      const QRect box = label->contentsRect().translated(label->pos());
      const int block =
          label->fontMetrics().boundingRect(QRect(0, 0, box.width(), 10000), Qt::TextWordWrap, text).height();
      int top = box.top();
      if (label->alignment() & Qt::AlignVCenter) top += (box.height() - block) / 2;
      else if (label->alignment() & Qt::AlignBottom) top += box.height() - block;
      const int lineMiddle = top + label->fontMetrics().height() / 2;
      EXPECT_LE(std::abs(lineMiddle - field->geometry().center().y()), 2)
          << "'" << text.toStdString() << "' (" << row.number << ") stands off its field in dialog "
          << static_cast<int>(which) << ", language " << language;
    }
  });
}

TEST_F(FlyPages, TheFeedEditCommitsOnEnterAndAgainOnFocusLoss) {
  CFlyingShearAPI shear;
  ASSERT_EQ(shear.CreateFlyShearWnd(host.rect(), &host, "QS7_1", Db()), 1);
  CFlyingShearDlg* page = shear.Page();
  CMessageRecorder recorder;
  struct Case {
    const char* text;
    const char* message;
    double feed;
  };
  const Case cases[] = {
      {"", "Type the feed speed.", 30},
      {"12,5", "The feed speed typed is wrong.", 30},
      {"-3", "The feed speed typed is wrong.", 30},
      {"12.5.3", "The feed speed typed is wrong.", 30},
      {"6553.6", "The feed speed typed is wrong.", 30},  // beyond H13-06's range
      {"12.5", nullptr, 12.5},
      {"12.504", nullptr, 12.5},  // below 0.01: no change
  };
  for (const Case& c : cases) {
    page->FeedEdit()->setText(c.text);
    QTest::keyClick(page->FeedEdit(), Qt::Key_Return);
    const std::vector<QString> shown = Shown();
    if (c.message) {
      EXPECT_EQ(shown, std::vector<QString>{QString::fromUtf8(c.message)}) << c.text;
    } else {
      EXPECT_TRUE(shown.empty()) << c.text;
    }
    EXPECT_DOUBLE_EQ(page->Feed(), c.feed) << c.text;
  }
  // The same curve twice: the knife pitch comes from the loaded circumference each time.
  const CurvePoints first = page->Curve()->Position();
  page->FeedEdit()->setText("20");
  QTest::keyClick(page->FeedEdit(), Qt::Key_Return);
  page->FeedEdit()->setText("12.5");
  QTest::keyClick(page->FeedEdit(), Qt::Key_Return);
  ASSERT_EQ(page->Curve()->Position().size(), first.size());
  EXPECT_EQ(page->Curve()->Position().back().y, first.back().y);
  EXPECT_DOUBLE_EQ(page->Curve()->Speed().front().y, 12.5);
  EXPECT_TRUE(page->grab().save(OutputFolder() + "shear-page.png"));
}

TEST_F(FlyPages, SettingsDialogsListApplyAndRefuse) {
  CFlyingSawAPI saw;
  ASSERT_EQ(saw.CreateFlySawWnd(host.rect(), &host, "QS7_1", Db()), 1);
  CFlyingSawDlg* page = saw.Page();
  // Hot spot 4: the machine dialog. Apply takes 12a as 12 and abc as 0, tells the page, writes nothing.
  bool opened = false;
  page->SetModalHook([&](CFlyParamDlg& dlg) {
    opened = true;
    EXPECT_EQ(dlg.Which(), EFlyDialog::Machine);
    if (!dlg.Create()) return -1;
    EXPECT_EQ(dlg.Params().size(), 13u);
    EXPECT_EQ(dlg.Edit(1336)->text(), "1000000");
    QComboBox* fast = dlg.Combo(1306);
    EXPECT_EQ(fast->count(), 2);
    EXPECT_EQ(fast->currentData().toInt(), 0);
    dlg.Edit(1340)->setText("12a");
    dlg.Edit(1341)->setText("abc");
    dlg.Edit(1336)->setText("2000000");  // the stroke: 2000 mm
    EXPECT_TRUE(dlg.grab().save(OutputFolder() + "saw-dialog.png"));
    dlg.Apply();
    EXPECT_EQ(dlg.Params()[7]->GetAmendValue(), 12u);
    EXPECT_EQ(dlg.Params()[8]->GetAmendValue(), 0u);
    dlg.DestroyWindow();
    return 2;
  });
  page->OnHotSpot(4);
  EXPECT_TRUE(opened);
  EXPECT_DOUBLE_EQ(page->Inputs().stroke, 2000) << "the apply redrew the curve from the amend values";
  EXPECT_TRUE(Shown().empty());
  // A hot spot number without a dialog opens nothing.
  opened = false;
  page->OnHotSpot(7);
  EXPECT_FALSE(opened);
  // A device whose set lacks the codes: one box naming the first, and the dialog closes.
  CDeviceParamAccess tq;
  tq.m_strDevName = "TQ170_2";
  ASSERT_TRUE(tq.InitDevice(Db()));
  for (EFlyDialog which : {EFlyDialog::Order, EFlyDialog::Wheel}) {
    CFlyParamDlg dlg(which, tq, nullptr);
    EXPECT_FALSE(dlg.Create());
    EXPECT_TRUE(dlg.Refused());
  }
  EXPECT_EQ(
      Shown(),
      (std::vector<QString>{
          QString::fromUtf8("Code H13-15 is not in the present definitions.\nAdd the code to the definitions first."),
          QString::fromUtf8(
              "Code H13-01 is not in the present definitions.\nAdd the code to the definitions first.")}));
  // Without a link the read button and the write fail, and nothing is written.
  CFlyParamDlg order(EFlyDialog::Order, page->Access(), page);
  ASSERT_TRUE(order.Create());
  EXPECT_EQ(order.Combo(1289)->count(), 3);
  order.Read(true);
  order.Write();
  EXPECT_EQ(Shown(), (std::vector<QString>{QString::fromUtf8("Reading the parameters failed."),
                                           QString::fromUtf8("Writing the codes failed.")}));
  order.DestroyWindow();
  EXPECT_EQ(LeadingInteger("12a"), 12);
  EXPECT_EQ(LeadingInteger("abc"), 0);
  EXPECT_EQ(LeadingInteger("-7x"), -7);
}

TEST_F(FlyPages, ClicksOnThePictureOpenTheHotSpotsDialogs) {
  CFlyingShearAPI shear;
  ASSERT_EQ(shear.CreateFlyShearWnd(host.rect(), &host, "QS7_1", Db()), 1);
  CFlyingShearDlg* page = shear.Page();
  std::vector<EFlyDialog> opened;
  page->SetModalHook([&](CFlyParamDlg& dlg) {
    opened.push_back(dlg.Which());
    return 2;
  });
  for (const auto& [number, r] : MachineHotSpots(EMachine::Shear))
    QTest::mouseClick(page->Picture(), Qt::LeftButton, {}, r.center());
  QTest::mouseClick(page->Picture(), Qt::LeftButton, {}, QPoint(300, 10));  // outside every hot spot
  EXPECT_EQ(opened,
            (std::vector<EFlyDialog>{EFlyDialog::Order, EFlyDialog::Wheel, EFlyDialog::Mark, EFlyDialog::Cutting}));
  // The picture carries the labels of the current language inside its hot spots.
  const QImage saw = MachinePicture(EMachine::Saw);
  EXPECT_EQ(saw.size(), QSize(600, 370));
  EXPECT_TRUE(saw.save(OutputFolder() + QStringLiteral("saw-picture.png")));
}

}  // namespace
}  // namespace shearsync
