/*
 * Checks the message box service without a user: queued answers are consumed in order, and a box
 * with nothing queued gives its default button. Shown boxes are recorded with text, caption and
 * answer. One test builds a real QMessageBox to measure its width, and another asks from a worker
 * thread.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <atomic>
#include <thread>

#include "textbank/lanservices.h"
#include "winui/msgbox.h"

namespace {

class MsgBox : public ::testing::Test {
 protected:
  // Answers and records live in the shared service instance; without the reset a queued answer
  // left by one test would be given in the next.
  void TearDown() override { CMessageBoxService::Instance()->Reset(); }
};

TEST_F(MsgBox, QueuedAnswersAreTakenInOrderAndTextsRecorded) {
  auto* svc = CMessageBoxService::Instance();
  svc->PushAnswer(IDCANCEL);
  svc->PushAnswer(IDYES);
  EXPECT_EQ(MessageBoxLan(nullptr, 1168, MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "plain", "cap", MB_YESNO | MB_ICONQUESTION), IDYES);
  // Offscreen nobody can answer: the default button.
  EXPECT_EQ(MessageBox(nullptr, "x", "", MB_YESNO | MB_DEFBUTTON2), IDNO);
  // Only the box opened through MessageBoxLan has a text number; those given plain text are
  // recorded as -1.
  EXPECT_EQ(svc->ShownTextNumbers(), (std::vector<int>{1168, -1, -1}));
  const auto shown = svc->Shown();
  EXPECT_EQ(shown[0].text, LanText(1168));
  EXPECT_EQ(shown[1].caption, "cap");
  EXPECT_EQ(shown[1].answer, IDYES);
}

TEST_F(MsgBox, DefaultAnswers) {
  EXPECT_EQ(CMessageBoxService::DefaultAnswer(MB_OK), IDOK);
  EXPECT_EQ(CMessageBoxService::DefaultAnswer(MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  EXPECT_EQ(CMessageBoxService::DefaultAnswer(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  // MB_YESNO has two buttons, so a default of three falls back to the first, Yes.
  EXPECT_EQ(CMessageBoxService::DefaultAnswer(MB_YESNO | MB_DEFBUTTON3), IDYES);  // no third button
}

// A box with a short text and no caption ("Logged in.") carries the program's
// name and is wide enough that the window manager need not shorten it.
TEST_F(MsgBox, AShortBoxIsWideEnoughForItsTitle) {
  QGuiApplication::setApplicationDisplayName("Zelk drive workbench");
  for (const QString& caption : {QString(), QStringLiteral("A caption of some length for the title bar")}) {
    QMessageBox box;
    CMessageBoxService::PrepareBox(box, "Logged in.", caption);
    box.addButton(QMessageBox::Ok);
    box.show();
    // Lets the box take its final size before the width is read.
    QApplication::processEvents();
    const QString title = caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
    EXPECT_EQ(box.windowTitle(), title);
    // The text width is measured in the box's own font, with 100 pixels to spare for the rest of
    // the title bar; the 260 below is a floor for short titles.
    EXPECT_GE(box.width(), QFontMetrics(box.font()).horizontalAdvance(title) + 100) << title.toStdString();
    EXPECT_GE(box.width(), 260);
  }
}

TEST_F(MsgBox, AWorkerGetsItsAnswer) {
  CMessageBoxService::Instance()->PushAnswer(IDRETRY);
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = MessageBox(nullptr, "link lost", "", MB_RETRYCANCEL); });
  // The UI thread is blocked here and runs no event loop, so a queued answer must reach the worker
  // without its help.
  worker.join();
  EXPECT_EQ(answer.load(), IDRETRY);
}

}  // namespace
