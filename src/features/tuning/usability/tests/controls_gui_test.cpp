// The tuning controls without a drive: the checks of the key-bound edits
// and their messages, the parameter list's editors and cross-row checks, the
// delayed button, the waiting dialog, the read-only edit, and the level bar
// and slider as recorded draw calls. A picture of them all is left in
// build/test-output/tuning-controls.png.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTest>

#include "textbank/lanservices.h"
#include "tuningtestsupport.h"
#include "usability/adjustprogressctrl.h"
#include "usability/comboxadjust.h"
#include "usability/delaybutton.h"
#include "usability/editadjust.h"
#include "usability/editusability.h"
#include "usability/funcrwedit.h"
#include "usability/listctrlusabilityjog.h"
#include "usability/myslider.h"
#include "usability/readonlyedit.h"
#include "usability/usabilitymsgs.h"
#include "usability/usabilitytexts.h"
#include "usability/waitingdlg.h"
#include "winui/ctrlid.h"
#include "winui/messagerecorder.h"

using namespace tuningtest;

namespace {

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptBoxes();
    dialog.resize(640, 420);
  }
  void TearDown() override { CMessageBoxService::Instance()->Reset(); }
  TuningDialog dialog;  // no device: nothing reaches a drive
};

void Enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

TEST_F(Controls, TheIntegerEditChecksItsTextAsTheDrivePagesExpect) {
  auto* edit = new CEditAdjust(&dialog);
  edit->SetKeyInfo("JOG_34", 1590, 0, 31);
  edit->m_nLastValue = 7;
  struct Case {
    const char* text;
    bool accepted;
    int textNumber;     // the box shown, -1 none
    int captionNumber;  // its caption
    const char* after;  // the edit's text afterwards
  } cases[] = {
      {"12abc", true, -1, -1, "12abc"},  // the leading digits
      {"0", true, -1, -1, "0"},
      {"1.5", false, usability::kTextNoDecimals, usability::kTextInputError, "1"},
      {"-0", false, usability::kTextNotANumber, usability::kTextPrompt, "-0"},
      {"abc", false, usability::kTextNotANumber, usability::kTextPrompt, "abc"},
      {"32", false, usability::kTextOutOfRange, usability::kTextInputError, "7"},  // the last good value
      {"-3", false, usability::kTextOutOfRange, usability::kTextInputError, "7"},
      {"", false, usability::kTextEmptyValue, usability::kTextInputError, ""},
  };
  for (const Case& c : cases) {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    edit->setText(c.text);
    EXPECT_EQ(edit->CheckValue(edit->text()), c.accepted) << c.text;
    const auto boxes = Boxes();
    if (c.textNumber < 0) {
      EXPECT_TRUE(boxes.empty()) << c.text;
    } else {
      ASSERT_EQ(boxes.size(), 1u) << c.text;
      EXPECT_EQ(boxes[0].textNumber, c.textNumber) << c.text;
      EXPECT_EQ(boxes[0].caption, usability::Text(c.captionNumber)) << c.text;
      EXPECT_EQ(boxes[0].type & MB_ICONERROR, c.captionNumber == usability::kTextInputError ? MB_ICONERROR : 0u);
    }
    EXPECT_EQ(edit->text(), QString(c.after)) << c.text;
  }
  // The range box names both limits.
  edit->setText("40");
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  edit->CheckValue("40");
  EXPECT_EQ(Boxes()[0].text, usability::OutOfRangeText("0", "31"));
  // A window without a device writes nothing: refused, the last good value kept.
  edit->setText("12");
  EXPECT_FALSE(edit->WriteValue());
  EXPECT_EQ(edit->m_nLastValue, 7);
  EXPECT_FALSE(edit->ReadValue());
}

TEST_F(Controls, TheRealEditTakesEnterAndDropsWhatWasNotEntered) {
  auto* edit = new CFuncRWEdit(&dialog);
  auto* spin = new QSpinBox(&dialog);
  spin->setRange(-32768, 32767);
  edit->SetKeyInfo("JOG_59", 0.1, 100.0, 10.0);
  edit->m_pSpin = spin;
  edit->m_strLastText = "5.0";
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  edit->setFocus();
  // 12.3 is accepted: shown as entered, the spin at 123 (the write finds no device).
  edit->setText("12.3");
  Enter(edit);
  EXPECT_EQ(edit->text(), "12.3");
  EXPECT_EQ(edit->m_strLastText, "12.3");
  EXPECT_EQ(spin->value(), 123);
  EXPECT_TRUE(Boxes().empty());
  // 0 lies below the lower limit: refused with the range, back to 12.3.
  edit->setText("0");
  Enter(edit);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].textNumber, usability::kTextOutOfRange);
  EXPECT_EQ(Boxes()[0].text, usability::OutOfRangeText("0.1", "100"));
  EXPECT_EQ(edit->text(), "12.3");
  // Not a number, and empty.
  for (const char* t : {"x1", ""}) {
    edit->setText(t);
    Enter(edit);
  }
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[1].textNumber, usability::kTextNotANumber);
  EXPECT_EQ(Boxes()[2].textNumber, usability::kTextEmptyValue);
  // Escape changes nothing; 50 typed but not entered is dropped on leaving.
  edit->setText("50");
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->text(), "50");
  spin->setFocus();
  EXPECT_TRUE(WaitFor([&] { return !edit->hasFocus(); }));
  EXPECT_EQ(edit->text(), "12.3");
  EXPECT_EQ(spin->value(), 123);
}

// The positioning list: distance (0.0001 rev), speed, 2 more rows, maximum
// speed, one more, allowed revolutions (0.1 rev).
CListCtrlUsabilityJog* PositioningList(QWidget* parent) {
  auto* list = new CListCtrlUsabilityJog(parent);
  list->setHeaderLabels({"Parameter", "Value", "Range", "Unit"});
  list->InsertParaRow("Distance", 100000, "JOG_26", 0, 2000000000, "0.0001 r");
  list->InsertParaRow("Speed", 500, "JOG_31", 0, 6000, "rpm");
  list->InsertParaRow("Ramp", 100, "JOG_32", 0, 65535, "ms");
  list->InsertParaRow("Wait", 500, "JOG_27", 0, 65535, "ms");
  list->InsertParaRow("Maximum speed", 1000, "JOG_28", 0, 6000, "rpm");
  list->InsertParaRow("Torque", 100, "JOG_29", 0, 1000, "0.1 %");
  list->InsertParaRow("Revolutions", 100, "JOG_30", 0, 65535, "0.1 r");
  list->setColumnWidth(0, 160);
  list->setColumnWidth(1, 110);
  list->setColumnWidth(2, 170);
  return list;
}

// Opens row r's editor as a double-click on its value cell does, types and enters.
void EditRow(CListCtrlUsabilityJog* list, int row, const QString& text) {
  const QRect cell = list->CellRect(row, CListCtrlUsabilityJog::kValue);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  CEditUsability* editor = list->Editor(row);
  ASSERT_TRUE(editor->isVisible());
  editor->setText(text);
  Enter(editor);
}

TEST_F(Controls, TheParameterListChecksRowsAgainstEachOther) {
  CListCtrlUsabilityJog* list = PositioningList(&dialog);
  list->resize(600, 300);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_EQ(list->RowCount(), 7);
  EXPECT_EQ(list->CellText(4, 2), "0 to 6000");
  for (int r = 0; r < 7; ++r) EXPECT_EQ(GetDlgCtrlID(list->Editor(r)), 2078 + r);

  // A double-click opens the row's editor over the value cell, holding its text.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->CellRect(1, 1).center());
  EXPECT_EQ(list->m_nRow, 1);
  EXPECT_EQ(list->m_nCol, 1);
  EXPECT_EQ(list->Editor(1)->geometry(), list->CellRect(1, 1));
  EXPECT_EQ(list->Editor(1)->text(), "500");
  // A speed above the maximum speed is refused; the editor stays, back at its value.
  list->Editor(1)->setText("1200");
  Enter(list->Editor(1));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, QString::fromUtf8("The positioning speed exceeds the highest speed allowed."));
  EXPECT_TRUE(list->Editor(1)->isVisible());
  EXPECT_EQ(list->Editor(1)->text(), "500");
  EXPECT_EQ(list->CellText(1, 1), "500");

  // A maximum speed below the speed is refused, one equal to it passes the check.
  EditRow(list, 4, "400");
  EXPECT_EQ(Boxes().size(), 2u);
  EditRow(list, 4, "500");
  EXPECT_EQ(Boxes().size(), 2u) << "equal to the speed: no refusal";
  // Without a device the write fails: the cell keeps its value, unticked, and
  // the editor holds the value the drive has, not the refused one.
  EXPECT_EQ(list->CellText(4, 1), "1000");
  EXPECT_FALSE(list->RowChecked(4));
  EXPECT_EQ(list->Editor(4)->m_currentValue, "1000");

  // A distance beyond the allowed revolutions (10.0 rev): 12 rev refused.
  EditRow(list, 0, "120000");
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[2].text, QString::fromUtf8("The positioning distance exceeds the turns allowed."));
  // With the revolutions cell empty nothing is checked.
  list->topLevelItem(6)->setText(1, "");
  EditRow(list, 0, "120000");
  EXPECT_EQ(Boxes().size(), 3u);
  // Revolutions below the distance are refused.
  list->topLevelItem(6)->setText(1, "100");
  EditRow(list, 6, "5");
  EXPECT_EQ(Boxes().size(), 4u);

  // The editor's own check comes first: a decimal point is refused by it.
  EditRow(list, 2, "1.5");
  ASSERT_EQ(Boxes().size(), 5u);
  EXPECT_EQ(Boxes()[4].textNumber, usability::kTextNoDecimals);
  EXPECT_EQ(list->Editor(2)->text(), "100");

  // A double-click outside the cells remembers no cell.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 280));
  EXPECT_EQ(list->m_nRow, -1);
  EXPECT_EQ(list->m_nCol, -1);
  EXPECT_FALSE(list->WriteAllRows()) << "no device";
}

// The parameter list shows its titles whole ("Acceleration/deceleration
// time" was cut), and each editor still lies over its value cell.
TEST_F(Controls, TheParameterListShowsItsTitlesWhole) {
  CDialog dialog;
  dialog.resize(700, 400);
  CListCtrlUsabilityJog* list = PositioningList(&dialog);
  list->InsertParaRow(LanText(10006), 50, "JOG_25", 1, 5000, "ms");
  dialog.show();
  QApplication::processEvents();
  for (int row = 0; row < list->topLevelItemCount(); ++row) {
    const QString title = list->CellText(row, CListCtrlUsabilityJog::kTitle);
    const QRect cell = list->visualItemRect(list->topLevelItem(row));
    const int room = list->columnWidth(CListCtrlUsabilityJog::kTitle) -
                     list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) - 8;
    EXPECT_GE(room, list->fontMetrics().horizontalAdvance(title)) << title.toStdString() << " is cut";
    EXPECT_EQ(list->Editor(row)->geometry(), list->CellRect(row, CListCtrlUsabilityJog::kValue)) << row;
    (void)cell;
  }
}

TEST_F(Controls, TheWrittenMessageShowsTheValueInItsCellAndTicksTheRow) {
  CListCtrlUsabilityJog* list = PositioningList(&dialog);
  list->m_nRow = 3;
  list->m_nCol = 1;
  list->Editor(3)->setText("750");
  list->OnMessage(WM_JOG_EDIT_WRITTEN, 0, 0);
  EXPECT_EQ(list->CellText(3, 1), "750");
  EXPECT_TRUE(list->RowChecked(3));
  EXPECT_FALSE(list->Editor(3)->isVisible());
  // A list that is not editable opens no editor.
  list->m_bEditable = 0;
  list->m_nRow = -1;
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->CellRect(0, 1).center());
  EXPECT_EQ(list->m_nRow, -1);
}

TEST_F(Controls, TheDelayedButtonReportsOneClickOfTwo) {
  auto* button = new CDelayButton("Read", &dialog);
  button->SetDelayMs(50);
  dialog.show();
  CMessageRecorder recorder;
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);  // disabled: lost
  EXPECT_TRUE(button->Timers().IsRunning(CDelayButton::kTimerId));
  ASSERT_TRUE(WaitFor([&] { return button->isEnabled(); }));
  const auto sent = recorder.To(&dialog);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].msg, WM_DELAY_READ);
  EXPECT_TRUE(sent[0].sent);
  EXPECT_FALSE(button->Timers().IsRunning(CDelayButton::kTimerId));
}

TEST_F(Controls, TheWaitingDialogCountsDotsAndAsksToStop) {
  QWidget page;
  auto* owner = new QWidget(&page);
  CWaitingDlg wait(owner);
  wait.SetTickMs(100000);  // ticks are delivered by hand
  wait.show();
  ASSERT_TRUE(wait.Timers().IsRunning(CWaitingDlg::kTimerId));
  const QString base = QString::fromUtf8("Please wait");
  for (const char* dots : {"..", "....", "......", ".."}) {
    wait.Timers().Fire(CWaitingDlg::kTimerId);
    EXPECT_EQ(wait.Label()->text(), base + dots);
  }
  CMessageRecorder recorder;
  QTest::mouseClick(wait.StopButton(), Qt::LeftButton);
  const auto sent = recorder.To(&page);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].msg, WM_STOP_SELFADAPT_STATE);
  EXPECT_EQ(sent[0].wParam, 1u);
  EXPECT_FALSE(wait.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(Controls, TheReadOnlyEditTakesNeitherKeysNorClicks) {
  auto* edit = new CReadOnlyEdit(&dialog);
  edit->setText("42");
  dialog.show();
  edit->setFocus();
  QTest::keyClicks(edit, "99");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "42");
  auto* other = new QLineEdit(&dialog);
  other->setFocus();
  QTest::mouseClick(edit, Qt::LeftButton);
  EXPECT_FALSE(edit->hasFocus());
}

std::vector<tagTuneDrawCall> Recorded(const std::function<void(CTuneDC&)>& draw) {
  std::vector<tagTuneDrawCall> calls;
  CTuneDC dc(nullptr, &calls);
  draw(dc);
  return calls;
}

template <class Pred>
std::vector<tagTuneDrawCall> Only(const std::vector<tagTuneDrawCall>& calls, Pred pred) {
  std::vector<tagTuneDrawCall> out;
  for (const tagTuneDrawCall& c : calls)
    if (pred(c)) out.push_back(c);
  return out;
}

TEST_F(Controls, TheLevelBarFillsTheLevelsUpToTheCurrentOne) {
  CAdjustProgressCtrl bar;
  bar.m_nLower = 0;
  bar.m_nUpper = 31;
  bar.m_nCurrent = 0;
  const QSize size(360, 30);
  const auto calls = Recorded([&](CTuneDC& dc) { bar.Draw(dc, size); });
  EXPECT_EQ(bar.m_rcInner, QRect(20, 5, 320, 20));
  const auto boxes = Only(calls, [](const tagTuneDrawCall& c) { return c.op == tagTuneDrawCall::Rectangle; });
  ASSERT_EQ(boxes.size(), 32u);
  // Box i from 20 + i * 10 to that + 10 - 2 (exclusive edges), black outline, white inside.
  EXPECT_EQ(boxes[0].rect, win::RectLTRB(20, 5, 28, 25));
  EXPECT_EQ(boxes[31].rect, win::RectLTRB(330, 5, 338, 25));
  EXPECT_EQ(boxes[5].pen, RGB(0, 0, 0));
  EXPECT_EQ(boxes[5].brush, RGB(255, 255, 255));
  const auto filled = Only(calls, [&](const tagTuneDrawCall& c) {
    return c.op == tagTuneDrawCall::FillRect && c.rect != QRect(QPoint(0, 0), size);
  });
  ASSERT_EQ(filled.size(), 1u) << "level 0: only the first box";
  EXPECT_EQ(filled[0].rect, boxes[0].rect);
  EXPECT_EQ(filled[0].brush, RGB(0, 255, 0));
  // Level 16 of 0..31: 17 boxes, shading from green towards red (steps of 255 / 32).
  bar.m_nCurrent = 16;
  const auto half = Only(Recorded([&](CTuneDC& dc) { bar.Draw(dc, size); }), [&](const tagTuneDrawCall& c) {
    return c.op == tagTuneDrawCall::FillRect && c.rect != QRect(QPoint(0, 0), size);
  });
  ASSERT_EQ(half.size(), 17u);
  EXPECT_EQ(half[16].brush, RGB(127, 127, 0));  // 16 x 255 / 32 = 127.5 up and down, truncated
}

TEST_F(Controls, TheSliderPutsTheMaximumLeftAndTheMarkerBetween) {
  CMySlider slider;
  const QSize size(240, 60);
  slider.SetMinValue(-100);
  slider.SetMaxValue(300);
  slider.SetCurValue(100);
  EXPECT_EQ(slider.MarkerX(size), 120);  // halfway from 220 (minimum) to 20 (maximum)
  slider.SetCurValue(400);               // beyond the maximum: it moves
  EXPECT_EQ(slider.m_maxValue, 400);
  EXPECT_EQ(slider.MarkerX(size), 20);
  slider.SetMaxValue(-200);  // below the minimum: the minimum comes down
  EXPECT_EQ(slider.m_minValue, -200);
  // Equal limits: the marker in the middle.
  slider.m_minValue = slider.m_maxValue = slider.m_curValue = 5;
  EXPECT_EQ(slider.MarkerX(size), 120);

  slider.m_minValue = 0;
  slider.m_maxValue = 1000;
  slider.m_curValue = 250;
  slider.m_crBack = RGB(30, 60, 90);
  const auto calls = Recorded([&](CTuneDC& dc) { slider.Draw(dc, size); });
  const auto lines = Only(calls, [](const tagTuneDrawCall& c) { return c.op == tagTuneDrawCall::Line; });
  ASSERT_EQ(lines.size(), 4u + 20u);  // axis, two end ticks, centre tick, marker
  EXPECT_EQ(lines[0].pts, (std::vector<QPoint>{{20, 30}, {220, 30}}));
  EXPECT_EQ(lines[0].penWidth, 2);
  EXPECT_EQ(lines[1].pts, (std::vector<QPoint>{{20, 10}, {20, 50}}));
  EXPECT_EQ(lines[3].pts, (std::vector<QPoint>{{120, 25}, {120, 35}}));
  const int x = 220 - 50;                                            // a quarter of the way from the minimum
  EXPECT_EQ(lines[4].pts, (std::vector<QPoint>{{x, 30}, {x, 30}}));  // the tip on the axis
  EXPECT_EQ(lines[23].pts, (std::vector<QPoint>{{x - 19, 11}, {x + 19, 11}}));
  EXPECT_EQ(lines[23].pen, CMySlider::kMarkerColour);
  const auto texts = Only(calls, [](const tagTuneDrawCall& c) { return c.op == tagTuneDrawCall::Text; });
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "0");
  EXPECT_EQ(texts[0].rect, win::RectLTRB(190, 36, 250, 50));
  EXPECT_EQ(texts[1].text, "1000");
  EXPECT_EQ(texts[1].rect, win::RectLTRB(-10, 36, 50, 50));
  EXPECT_EQ(texts[0].textColor, RGB(30, 60, 90) ^ 0xFFFFFF);
  slider.m_bHideCenter = 1;
  EXPECT_EQ(Only(Recorded([&](CTuneDC& dc) { slider.Draw(dc, size); }),
                 [](const tagTuneDrawCall& c) { return c.op == tagTuneDrawCall::Line; })
                .size(),
            3u + 20u);
}

TEST_F(Controls, APictureOfTheControls) {
  dialog.resize(720, 420);
  dialog.setWindowTitle("Tuning controls");
  auto* edit = new CEditAdjust(&dialog);
  edit->setGeometry(20, 20, 80, 24);
  edit->setText("12");
  auto* bar = new CAdjustProgressCtrl(&dialog);
  bar->setGeometry(110, 16, 360, 32);
  bar->m_nUpper = 31;
  bar->m_nCurrent = 12;
  auto* real = new CFuncRWEdit(&dialog);
  real->setGeometry(20, 60, 80, 24);
  real->setText("12.3");
  auto* combo = new CComBoxAdjust(&dialog);
  combo->addItems({"Manual", "Standard self-tuning", "Positioning mode"});
  combo->setGeometry(110, 60, 200, 24);
  auto* readOnly = new CReadOnlyEdit(&dialog);
  readOnly->setGeometry(320, 60, 80, 24);
  readOnly->setText("849 Hz");
  auto* button = new CDelayButton("Read", &dialog);
  button->setGeometry(410, 60, 80, 26);
  auto* slider = new CMySlider(&dialog);
  slider->setGeometry(20, 100, 470, 70);
  slider->m_crBack = RGB(240, 240, 240);
  slider->SetMinValue(-52000);
  slider->SetMaxValue(64000);
  slider->SetCurValue(12000);
  CListCtrlUsabilityJog* list = PositioningList(&dialog);
  list->setGeometry(20, 180, 680, 220);
  list->topLevelItem(1)->setCheckState(0, Qt::Checked);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->CellRect(3, 1).center());
  QApplication::processEvents();
  const QImage shot = dialog.grab().toImage();
  EXPECT_TRUE(shot.save(OutputPath("tuning-controls.png")));
  // The level bar's twelfth box is filled, its last one white.
  const QPoint barAt = bar->mapTo(&dialog, QPoint(0, 0));
  EXPECT_NE(shot.pixelColor(barAt + QPoint(20 + 11 * 10 + 4, 16)), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(barAt + QPoint(20 + 31 * 10 + 4, 16)), QColor(Qt::white));
}

}  // namespace
