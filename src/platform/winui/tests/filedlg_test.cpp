/*
 * Drives the file dialog service without a user: answers are queued first, the Ask calls consume
 * them, and Shown() then tells what was asked and answered. A separate test covers the translation
 * of filter strings.
 */
#include <gtest/gtest.h>

#include "qstringprint.h"
#include "winui/filedlg.h"

namespace {

class FileDlg : public ::testing::Test {
 protected:
  // The service instance is shared between tests, so leftover answers or records would upset the
  // order and the counts in the next one.
  void TearDown() override { CFileDialogService::Instance()->Reset(); }
};

TEST_F(FileDlg, QueuedAnswersAreTakenInOrderAndEveryDialogRecorded) {
  auto* svc = CFileDialogService::Instance();
  svc->PushAnswer({"/a/one.png", "/a/two.bmp"});
  svc->PushAnswer({"/a/report"});
  svc->PushAnswer({"/x/1", "/x/2"});
  EXPECT_EQ(svc->AskOpenFiles(nullptr, "Pictures", "/a", "P(*.png)|*.png||", true),
            (QStringList{"/a/one.png", "/a/two.bmp"}));
  EXPECT_EQ(svc->AskSaveFile(nullptr, "Save", "", "report", "R(*.docx)|*.docx||", "docx"), "/a/report.docx")
      << "the default extension is added to a name without one";
  // The queued answer holds two files, but multi-selection is off, so the first one alone comes
  // back.
  EXPECT_EQ(svc->AskOpenFiles(nullptr, "One", "", "", false), QStringList{"/x/1"}) << "one file only";
  // Offscreen nobody can choose: cancelled.
  EXPECT_EQ(svc->AskSaveFile(nullptr, "Save", "/f", "r.docx", "", "docx"), QString());
  const auto shown = svc->Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_FALSE(shown[0].save);
  EXPECT_TRUE(shown[0].multiSelect);
  EXPECT_EQ(shown[0].folder, "/a");
  EXPECT_TRUE(shown[1].save);
  EXPECT_EQ(shown[1].fileName, "report");
  EXPECT_EQ(shown[1].answer, QStringList{"/a/report.docx"});
  EXPECT_EQ(shown[3].folder, "/f");
  EXPECT_TRUE(shown[3].answer.isEmpty());
}

TEST_F(FileDlg, FiltersOfTheMfcFormBecomeQtNameFilters) {
  EXPECT_EQ(CFileDialogService::QtFilter("Debug Report Files(*.docx)|*.docx||"), "Debug Report Files(*.docx)");
  // A name without a pattern in brackets gets one appended, with semicolons turned into blanks; a
  // name that has one is kept, less its leading blank.
  EXPECT_EQ(CFileDialogService::QtFilter("Pictures|*.png;*.bmp| All Files(*.*)|*.*||"),
            "Pictures (*.png *.bmp);;All Files(*.*)");
  EXPECT_EQ(CFileDialogService::QtFilter(""), "");
}

}  // namespace
