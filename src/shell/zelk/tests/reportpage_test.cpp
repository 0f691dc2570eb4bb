// The debugging-report page on the sample projects (no drive needed): the
// steps and buttons, the input check, the device summary, the layout, the
// file names and footer, the picture limit, and the document read back by
// python-docx slot by slot.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextStream>

#include "docbuilder/debugprinter.h"
#include "reportfixture.h"
#include "shellfixture.h"
#include "textbank/lanservices.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

using namespace reporttest;
using shelltest::ShellTest;
using shelltest::WaitFor;

// Fixture for the report page: file dialogs and message boxes are answered from a script and
// recorded, so a test can run a whole report without a user and then check what was asked.
class ReportPage : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The dialog service is one object shared by all tests, so anything an earlier test left in it
    // is dropped first.
    CFileDialogService::Instance()->Reset();
    CFileDialogService::Instance()->SetScripted(true);
  }
  void TearDown() override {
    CFileDialogService::Instance()->Reset();
    // The clock is static and outlives the page. Left in place, a fixed time would date the
    // reports of later tests.
    CPage_2::SetClock(nullptr);
    ShellTest::TearDown();
  }
  CPage_2* Open(const QString& project) {
    // Null stands for a project that did not start as well as for a page that did not open, so
    // callers assert on the result before using it.
    if (!Start({project})) return nullptr;
    Frame()->resize(1400, 900);
    // Reset after the start, so boxes shown while the project was loading do not count in a test's
    // expectations.
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    return OpenReportPage(Frame());
  }
  // The IORack sample with its fourth module taken out.
  QString ThreeModuleRack() {
    const QString path = Sample("IORack");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    // The same QFile object is opened again for writing below, which needs it closed first.
    f.close();
    // The search text includes the indentation, so the cut begins at the start of the line and
    // leaves no stray blanks.
    const qsizetype from = text.indexOf("    <Module name=\"BM-IO16_4\"");
    // sizeof counts the terminating zero, hence the minus one: nine characters of the tag and the
    // line break make 10. The end therefore lies just behind the line break.
    const qsizetype to = text.indexOf("</Module>", from) + int(sizeof("</Module>\n") - 1);
    // indexOf gives -1 when the text is missing, so a sample without this module is reported here.
    EXPECT_GT(from, 0);
    text.remove(from, to - from);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    return path;
  }
  // The IORack sample with `n` modules (the first one repeated).
  QString RackOf(int n) {
    const QString path = Sample("IORack");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    f.close();
    const qsizetype from = text.indexOf("    <Module name=");
    // The last closing tag ends the range to be replaced, while the first one, found next, ends
    // the single module used as the pattern.
    const qsizetype to = text.lastIndexOf("</Module>") + int(sizeof("</Module>\n") - 1);
    const qsizetype oneEnd = text.indexOf("</Module>", from) + int(sizeof("</Module>\n") - 1);
    const QString one = text.mid(from, oneEnd - from);
    QString modules;
    for (int i = 0; i < n; ++i) {
      // Each copy starts from the untouched pattern, so the name, id and address to be replaced
      // are still in it. Ids count from 0, names and addresses from 1: the twelfth copy gets
      // BM-IO16_12, id 11 and address 12.
      QString m = one;
      m.replace("BM-IO16_1", QStringLiteral("BM-IO16_%1").arg(i + 1));
      m.replace("id=\"0\"", QStringLiteral("id=\"%1\"").arg(i));
      m.replace("address=\"1\"", QStringLiteral("address=\"%1\"").arg(i + 1));
      modules += m;
    }
    // Replaces the whole run of modules at once; what stands before and after it in the project
    // stays as it was.
    text.replace(from, to - from, modules);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    return path;
  }
  QString Scratch(const QString& name) const { return dataHome.filePath(name); }
};

// The shown step and which buttons are enabled, used both for the state read from the page and for
// the state a test expects.
struct Buttons {
  int step;
  bool back;
  bool next;
  bool finish;
};

Buttons StateOf(CPage_2* page) {
  return {page->CurrentStep(), page->BackButton()->isEnabled(), page->NextButton()->isEnabled(),
          page->FinishButton()->isEnabled()};
}

// Compares the page with an expected state. Each check is an EXPECT, so one failure still lets the
// others report, and the text in when tells which transition went wrong.
void ExpectState(CPage_2* page, Buttons want, const char* when) {
  const Buttons got = StateOf(page);
  EXPECT_EQ(got.step, want.step) << when;
  EXPECT_EQ(got.back, want.back) << when;
  EXPECT_EQ(got.next, want.next) << when;
  EXPECT_EQ(got.finish, want.finish) << when;
  // Visibility is checked against the expected step for each index, so a second step left showing
  // fails as well as a missing one.
  for (int i = 0; i < CPage_2::kSteps; ++i)
    EXPECT_EQ(page->Steps()[static_cast<std::size_t>(i)]->isVisible(), i == want.step) << when << ": step " << i;
}

// Walks the page forward and back through its three steps. Back is off on the first, Next is off
// on the last, and Finish is on only there.
TEST_F(ReportPage, StepsAndButtonsFollowTheStateTable) {
  CPage_2* page = Open(Sample("ServoBench"));
  ASSERT_NE(page, nullptr) << "the QS7's \"Debugging report\" entry opens page kind 12";
  EXPECT_EQ(page->BackButton()->text(), LanText(246));
  EXPECT_EQ(page->NextButton()->text(), LanText(247));
  EXPECT_EQ(page->FinishButton()->text(), LanText(report::kTextFinish));
  ExpectState(page, {0, false, true, false}, "opened");

  // Next on an empty step: the check message, same step.
  page->OnStepNext();
  // The list holds exactly one entry, so the refused Next raised a single message.
  EXPECT_EQ(Boxes(), std::vector<int>{report::kTextIncomplete});
  ExpectState(page, {0, false, true, false}, "check fails on step 0");

  // FillStep numbers the texts from 0, so the first edit gets \"a 0\", which is looked for again
  // after the way back.
  FillStep(page->Step1(), "a");
  page->OnStepNext();
  ExpectState(page, {1, true, true, false}, "Next from step 0");
  page->OnStepNext();  // step 2 (S2) is empty
  ExpectState(page, {1, true, true, false}, "check fails on step 1");
  FillStep(page->Step2(), "b");
  page->OnStepNext();
  ExpectState(page, {2, true, false, true}, "Next from step 1");
  page->OnStepBack();
  ExpectState(page, {1, true, true, false}, "Back from step 2");
  page->OnStepBack();
  ExpectState(page, {0, false, true, false}, "Back from step 1");
  EXPECT_EQ(page->Step1()->EditPairs()[0].edit->GetWindowText(), "a 0") << "the steps keep their texts";

  // The buttons reach the page through its notifications.
  PostMessage(HWND(page), WM_ZELK_NOTIFY, CPage_2::kNextId, 0);
  // The notice is posted, so the step changes only once the event loop has run. Both steps are
  // filled by now, so the input check does not hold Next back.
  ASSERT_TRUE(WaitFor([&] { return page->CurrentStep() == 1; }));
  PostMessage(HWND(page), WM_ZELK_NOTIFY, CPage_2::kBackId, 0);
  ASSERT_TRUE(WaitFor([&] { return page->CurrentStep() == 0; }));
}

// Back and Next pressed and released with the mouse on the buttons: each
// click moves one step, whichever of the button's notices reach the page.
TEST_F(ReportPage, OneClickOnBackOrNextMovesOneStep) {
  CPage_2* page = Open(Sample("ServoBench"));
  ASSERT_NE(page, nullptr);
  // The click helper asserts that the button is visible, which needs the main window on the
  // screen.
  Frame()->show();
  const auto click = [&](CZelkButton* b) {
    // A failed ASSERT leaves only this lambda and not the test, which is why each call is wrapped
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(b->isVisible() && b->isEnabled());
    QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
    // Several rounds give a further notice time to arrive before the state is read, so a click
    // that moved two steps would be seen.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();  // the button's posted notices
  };
  // Both steps are filled beforehand, so Next depends on the clicks alone and the input check
  // raises no message.
  FillStep(page->Step1(), "a");
  FillStep(page->Step2(), "b");
  ASSERT_NO_FATAL_FAILURE(click(page->NextButton()));
  ExpectState(page, {1, true, true, false}, "one Next from step 0");
  ASSERT_NO_FATAL_FAILURE(click(page->NextButton()));
  ExpectState(page, {2, true, false, true}, "one Next from step 1");
  ASSERT_NO_FATAL_FAILURE(click(page->BackButton()));
  ExpectState(page, {1, true, true, false}, "one Back from step 2");
  ASSERT_NO_FATAL_FAILURE(click(page->BackButton()));
  ExpectState(page, {0, false, true, false}, "one Back from step 1");
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

TEST_F(ReportPage, TheCheckRefusesOnlyEditsOfSpaces) {
  CPage_2* page = Open(Sample("ServoBench"));
  ASSERT_NE(page, nullptr);
  CReportStep* s2 = page->Step2();
  struct Case {
    const char* text;
    bool passes;
  };
  // Only the empty text and plain blanks count as missing. A tab or a line break passes, and so
  // does text with blanks around it.
  for (const Case c : {Case{"", false}, Case{"   ", false}, Case{"\t", true}, Case{"\n", true}, Case{" x ", true},
                       Case{"调试", true}}) {
    // Every edit is filled again before one is changed, so the outcome hangs on that single edit:
    // one blank field is enough to refuse the step.
    FillStep(s2, "ok");
    s2->EditPairs()[3].edit->SetWindowText(QString::fromUtf8(c.text));
    EXPECT_EQ(s2->CheckInput(), c.passes) << "\"" << c.text << "\"";
    // The free function has to give the same answer as the step for each text.
    EXPECT_EQ(report::HasText(QString::fromUtf8(c.text)), c.passes);
  }
  // A list is never checked: step 3 with its text filled passes whatever the list shows.
  FillStep(page->Step3(), "end");
  EXPECT_TRUE(page->Step3()->CheckInput());
}

TEST_F(ReportPage, AnIntegrationDeviceSummarisesInTwoRows) {
  CPage_2* page = Open(Sample("ServoBench"));
  ASSERT_NE(page, nullptr);
  // The rows are copied before LoadDeviceModels runs, so the comparison below sets the step's own
  // text against the model the page loads for the report.
  const auto rows = page->Step1()->SummaryRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], std::make_pair(LanText(162) + ":", QString("QS7_1")));
  EXPECT_EQ(rows[1].first, LanText(report::kTextDeviceModel) + ":");
  EXPECT_FALSE(rows[1].second.isEmpty());
  page->LoadDeviceModels();
  EXPECT_EQ(rows[1].second, page->Context().model.strModel);
  ASSERT_EQ(page->Step1()->SummaryPairs().size(), 2u);
  // The label on the screen has to show the same text as the computed row.
  EXPECT_EQ(page->Step1()->SummaryPairs()[1].value->text(), rows[1].second);
}

TEST_F(ReportPage, ACascadeDeviceOfThreeModulesSummarisesInFiveRows) {
  CPage_2* page = Open(ThreeModuleRack());
  ASSERT_NE(page, nullptr) << "the BM rack's \"Debugging report\" entry opens page kind 12";
  const auto rows = page->Step1()->SummaryRows();
  // One row for the device name, one for the module count and one for each module: 2 + 3 = 5.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].second, "BM-Rack_A");
  EXPECT_EQ(rows[1], std::make_pair(LanText(report::kTextModuleCount) + ":", QString("3")));
  for (int k = 1; k <= 3; ++k) {
    // Modules are numbered from 1 and their rows begin at index 2, so module k stands in row k +
    // 1.
    EXPECT_EQ(rows[static_cast<std::size_t>(k + 1)].first,
              LanText(report::kTextModulePrefix) + QString::number(k) + LanText(report::kTextModuleSuffix) + ":");
    EXPECT_EQ(rows[static_cast<std::size_t>(k + 1)].second, "IOModule");
  }
  // The page's own module models are the same three modules.
  page->LoadDeviceModels();
  ASSERT_EQ(page->Context().modules.size(), 3u);
  // The ids run alongside the models, one for each module.
  EXPECT_EQ(page->Context().moduleIds.size(), 3u);
}

TEST_F(ReportPage, ARackOfTwelveModulesKeepsEveryModuleModel) {
  CPage_2* page = Open(RackOf(12));
  ASSERT_NE(page, nullptr);
  const auto rows = page->Step1()->SummaryRows();
  // Two head rows and twelve modules make 14, so index 13 is the row of the last module.
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows[1].second, "12");
  EXPECT_EQ(rows[13].second, "IOModule");
  // 0 is the success result. The count that follows shows that models beyond the ninth are kept
  // too.
  ASSERT_EQ(page->LoadDeviceModels(), 0);
  EXPECT_EQ(page->Context().modules.size(), 12u);
}

TEST_F(ReportPage, TheReportDescribesThePagesOwnDeviceWhateverIsSelectedLater) {
  CPage_2* page = Open(Sample("ServoBench"));
  ASSERT_NE(page, nullptr);
  FillAllSteps(page);
  // The selection moves to another device after the page was opened and filled. The report must
  // still describe the device the page belongs to.
  CProjProc::Instance()->SelectDevice("TQ170_2");
  ASSERT_EQ(CProjProc::Instance()->GetSelectDeviceName(), "TQ170_2");
  CFileDialogService::Instance()->PushAnswer({Scratch("own.doc")});
  page->OnBuildReport();
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::Written);
  EXPECT_EQ(page->ModuleName(), "QS7_1");
  const QStringList body = BodyTexts(Read("docx", Scratch("own.docx")));
  ASSERT_FALSE(body.isEmpty());
  EXPECT_EQ(body[0], "QS7_1" + LanText(report::kTextTitleSuffix));
  // filter returns each block that contains the text, so an empty result means the other device is
  // named nowhere in the body.
  EXPECT_TRUE(body.filter("TQ170").isEmpty());

  // No to the workbook's question: the report is written, the old workbook stays, no completion message.
  const QByteArray oldBook = Bytes(Scratch("own.xlsx"));
  // Bytes gives an empty array for a file it cannot open. Without this check, two failed reads
  // would compare as equal below.
  ASSERT_FALSE(oldBook.isEmpty());
  CMessageBoxService::Instance()->Reset();
  // The answers are used up in order: Yes is for the document's question, No for the workbook's.
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  CFileDialogService::Instance()->PushAnswer({Scratch("own.doc")});
  page->OnBuildReport();
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::WorkbookSkipped);
  EXPECT_EQ(Bytes(Scratch("own.xlsx")), oldBook);
  const auto shown = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(shown.size(), 2u) << "the two questions only";
  EXPECT_EQ(shown[0].text, Scratch("own.docx") + LanText(report::kTextReplaceQuestion));
  EXPECT_EQ(shown[1].text, Scratch("own.xlsx") + LanText(report::kTextReplaceQuestion));
}

TEST_F(ReportPage, TheStepsAndButtonsStandWhereTheLayoutPutsThem) {
  CPage_2* page = Open(Sample("ServoBench"));
  ASSERT_NE(page, nullptr);
  // The steps share one rectangle, so moving between them changes only which one is visible.
  for (CZelkDialogFlat* d : page->Steps()) EXPECT_EQ(d->geometry(), QRect(10, 50, 900, 400));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(page->Buttons()[static_cast<std::size_t>(k)]->geometry(), QRect(110 + 130 * k, 450, 80, 35));

  // Each pair: the label at (x, y), 20 high; the field below it.
  auto expectPair = [](const stIStaticAndIEdit& p, int x, int y, int w, int h, const char* what) {
    // The height given for a pair covers both parts. A pair of height 50 at y 5 has its label from
    // 5 to 25 and a field 30 high starting at 25.
    EXPECT_EQ(p.label->geometry(), QRect(x, y, w, 20)) << what;
    EXPECT_EQ(p.edit->geometry(), QRect(x, y + 20, w, h - 20)) << what;
  };
  const auto& s1 = page->Step1()->EditPairs();
  ASSERT_EQ(s1.size(), 4u);
  expectPair(s1[0], 40, 5, 140, 50, "S1 0");
  expectPair(s1[1], 220, 5, 140, 50, "S1 1");
  // The wide field spans both columns above it: 40 + 320 = 360, the right edge of the second
  // column (220 + 140).
  expectPair(s1[2], 40, 70, 320, 80, "S1 2");
  expectPair(s1[3], 40, 165, 320, 80, "S1 3");
  const auto& rows = page->Step1()->SummaryPairs();
  for (std::size_t j = 0; j < rows.size(); ++j) {
    // Rows stand 30 apart, so the second one starts at y 50.
    EXPECT_EQ(rows[j].label->geometry(), QRect(380, 20 + 30 * int(j), 200, 15));
    EXPECT_EQ(rows[j].value->geometry(), QRect(585, 20 + 30 * int(j), 150, 15));
  }
  const auto& s2 = page->Step2()->EditPairs();
  ASSERT_EQ(s2.size(), 5u);
  expectPair(s2[0], 40, 5, 500, 70, "S2 0");
  expectPair(s2[1], 40, 90, 500, 90, "S2 1");
  expectPair(s2[2], 40, 195, 500, 90, "S2 2");
  expectPair(s2[3], 40, 300, 230, 60, "S2 3");
  // The two narrow fields share the width of the wide ones: 310 + 230 = 540, which is also 40 +
  // 500.
  expectPair(s2[4], 310, 300, 230, 60, "S2 4");
  CProp_DocBuilderS3* s3 = page->Step3();
  expectPair(s3->EditPairs()[0], 40, 5, 500, 90, "S3 0");
  EXPECT_EQ(s3->Note()->geometry(), QRect(40, 125, 450, 17));
  // The second line of the note follows the first without a gap: 125 + 17 = 142.
  EXPECT_EQ(s3->Note2()->geometry(), QRect(40, 142, 450, 17));
  EXPECT_TRUE(s3->Note2()->text().startsWith(QString(10, ' ')));
  EXPECT_EQ(s3->Frame()->geometry(), QRect(40, 169, 500, 70));
  EXPECT_EQ(s3->ListPairs()[0].label->geometry(), QRect(50, 179, 200, 20));
  EXPECT_EQ(s3->ListPairs()[0].list->geometry(), QRect(50, 199, 200, 40));
  EXPECT_EQ(s3->Buttons()[0]->geometry(), QRect(270, 189, 120, 30));
  EXPECT_EQ(s3->Buttons()[1]->geometry(), QRect(400, 189, 120, 30));
  EXPECT_EQ(s3->ListPairs()[0].list->count(), 2);
  EXPECT_EQ(s3->ListPairs()[0].list->currentIndex(), 0) << "the export scope starts at the changed parameters";
  EXPECT_FALSE(s3->IsExportAll());

  // Pictures for the eye: the three steps and the check message.
  FillAllSteps(page);
  // FillAllSteps ends on the third step, so two steps back are needed before the pictures are
  // taken from the first.
  page->OnStepBack();
  page->OnStepBack();
  const char* names[] = {"report-step1.png", "report-step2.png", "report-step3.png"};
  for (int i = 0; i < 3; ++i) {
    // Lets the step just shown lay itself out and paint before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(Frame()->grab().save(OutputFolder() + "/" + names[i]));
    // Two moves are enough for three pictures; Next is off on the last step.
    if (i < 2) page->OnStepNext();
  }
  QMessageBox box;
  CMessageBoxService::PrepareBox(box, LanText(report::kTextIncomplete), QString());
  // show() returns at once, whereas exec() would wait for a user. The pictures are not compared
  // with anything, only their saving is checked.
  box.show();
  QApplication::processEvents();
  EXPECT_TRUE(box.grab().save(OutputFolder() + "/report-check.png"));
}

// Only the extension after the last dot is replaced: report.v2.doc loses .doc and keeps .v2. A dot
// in a folder name is no extension, so /d.x/r just gets one added, and paths with backslashes
// follow the same rule.
TEST(ReportRules, TheWorkbookAndDocumentNamesFollowTheChosenName) {
  struct Case {
    const char* chosen;
    const char* document;
    const char* workbook;
  };
  for (const Case c :
       {Case{"/d/report.v2.doc", "/d/report.v2.docx", "/d/report.v2.xlsx"}, Case{"/d/r.docx", "/d/r.docx", "/d/r.xlsx"},
        Case{"/d.x/r", "/d.x/r.docx", "/d.x/r.xlsx"}, Case{"C:\\a\\b.c.doc", "C:\\a\\b.c.docx", "C:\\a\\b.c.xlsx"}}) {
    EXPECT_EQ(report::DocumentPathFor(c.chosen), c.document) << c.chosen;
    EXPECT_EQ(report::WorkbookPathFor(c.chosen), c.workbook) << c.chosen;
  }
}

// QDate counts Monday as 1 and Sunday as 7, while the footer needs Sunday as 0 and Saturday as 6.
TEST(ReportRules, TheFooterCountsTheWeekdayFromSunday) {
  // 13 December 2026 is a Sunday, the 19th a Saturday.
  EXPECT_EQ(report::WeekdayFromSunday(QDate(2026, 12, 13)), 0);
  EXPECT_EQ(report::WeekdayFromSunday(QDate(2026, 12, 14)), 1);
  EXPECT_EQ(report::WeekdayFromSunday(QDate(2026, 12, 19)), 6);
  // 1 February 2026 is a Sunday, so the text ends in 0. Month, day and time are padded to two
  // digits (02, 01, 08:05:09), the weekday is not.
  const QString footer = report::FooterText(QDateTime(QDate(2026, 2, 1), QTime(8, 5, 9)));
  EXPECT_EQ(footer, "2026" + LanText(report::kTextYear) + "02" + LanText(report::kTextMonth) + "01" +
                        LanText(report::kTextDay) + "08:05:09" + LanText(report::kTextWeekday) + "0");
}

TEST_F(ReportPage, AReportTakesAtMost93PicturesAndOnlyReadableOnes) {
  CPage_2* page = Open(Sample("ServoBench"));
  ASSERT_NE(page, nullptr);
  const QString png = MakePicture(Scratch("p.png"), 8, 6, 1);
  QFile notPicture(Scratch("notes.png"));
  // The extension says PNG but the content is text, so a check by name alone would let it through.
  ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
  notPicture.write("not a picture");
  notPicture.close();

  CProp_DocBuilderS3* s3 = page->Step3();
  // One answer with three paths stands for a multiple selection in a single dialog.
  CFileDialogService::Instance()->PushAnswer({png, notPicture.fileName(), png});
  s3->OnAddImages();
  ASSERT_EQ(s3->Images().size(), 2u) << "the same file twice is taken twice; the text file is refused";
  EXPECT_EQ(Boxes(), std::vector<int>{-1});
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.contains(notPicture.fileName()));
  const auto dialogs = CFileDialogService::Instance()->Shown();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(dialogs[0].multiSelect);
  EXPECT_EQ(dialogs[0].title, LanText(report::kTextPicturesTitle));

  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  // Two pictures are already there, so 90 more make 92, still below the limit of 93.
  EXPECT_EQ(s3->AddImages(QStringList(90, png)), 0) << "92 pictures";
  // The first of the pair becomes the 93rd and is kept, the second is turned away. The result is
  // the number refused, here 1.
  EXPECT_EQ(s3->AddImages({png, png}), 1) << "the 94th is refused";
  EXPECT_EQ(s3->Images().size(), 93u);
  ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  // The message takes the number refused first and then the limit.
  EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].text, LanText(report::kTextPicturesRefused).arg(1).arg(93));
  // A full list refuses the new picture and keeps what it has.
  EXPECT_EQ(s3->AddImages({png}), 1);
  EXPECT_EQ(s3->Images().size(), 93u);
}

// A picture whose head is sound but whose data is cut off is refused when it
// is chosen, with its name in the message; the chosen pictures stay.
TEST_F(ReportPage, ACutPictureIsRefusedWhenChosen) {
  CPage_2* page = Open(Sample("ServoBench"));
  ASSERT_NE(page, nullptr);
  CProp_DocBuilderS3* s3 = page->Step3();
  const QString good = MakePicture(Scratch("good.png"), 40, 30, 1);
  ASSERT_EQ(s3->AddImages({good}), 0);
  // Run for two formats, since each has its own decoder.
  for (const char* name : {"cut.png", "cut.bmp"}) {
    const QString whole = MakePicture(Scratch(QString("whole-") + name), 300, 200, 2);
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QFile cut(Scratch(name));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The first third of the bytes keeps the file's head, so reading the size alone would not
    // reveal the damage.
    cut.write(bytes.left(bytes.size() / 3));
    cut.close();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    // The result counts only pictures turned away by the limit. An unreadable one gives 0 and is
    // reported by the message box instead.
    EXPECT_EQ(s3->AddImages({cut.fileName()}), 0) << name;
    ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u) << name;
    EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.contains(cut.fileName())) << name;
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(s3->Images().size(), 1u) << name;
    EXPECT_EQ(s3->Images()[0].getImagePath(), good) << name;
  }
}

TEST_F(ReportPage, TheDocumentHoldsEverySlotInOrder) {
  CPage_2::SetClock([] { return QDateTime(QDate(2026, 12, 13), QTime(23, 4, 5)); });  // a Sunday
  CPage_2* page = Open(Sample("ServoBench"));
  ASSERT_NE(page, nullptr);
  FillAllSteps(page);
  // A text of two lines shows that the line break survives into the table cell.
  page->Step2()->EditPairs()[1].edit->SetWindowText(QString::fromUtf8("第一行\n第二行"));
  const QString bmp = MakePicture(Scratch("a.bmp"), 64, 48, 2);
  const QString png = MakePicture(Scratch("b.png"), 40, 30, 3);
  page->Step3()->AddImages({bmp, png});
  const QString chosen = Scratch("report.v2.doc");
  CFileDialogService::Instance()->PushAnswer({chosen});
  page->OnBuildReport();
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::Written);
  EXPECT_EQ(Boxes(), std::vector<int>{report::kTextBothWritten});
  EXPECT_TRUE(page->Step3()->Images().empty()) << "the pictures were taken by the report";
  EXPECT_EQ(page->CurrentStep(), 2) << "Finish keeps the step";
  EXPECT_TRUE(page->FinishButton()->isEnabled());
  const auto dialogs = CFileDialogService::Instance()->Shown();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(dialogs[0].save);
  EXPECT_EQ(dialogs[0].fileName, LanText(report::kTextProposedName));
  EXPECT_TRUE(dialogs[0].folder.contains("FuncData")) << dialogs[0].folder.toStdString();
  ASSERT_TRUE(QFile::exists(Scratch("report.v2.docx")));
  ASSERT_TRUE(QFile::exists(Scratch("report.v2.xlsx")));
  // The chosen name ends in .doc, but the report goes to the .docx beside it and no file of the
  // chosen name appears.
  EXPECT_FALSE(QFile::exists(chosen));

  const QJsonObject doc = Read("docx", Scratch("report.v2.docx"));
  // The header and footer paragraphs end with the page layout's own tabs and blanks.
  EXPECT_TRUE(doc["header"].toString().startsWith("  " + LanText(report::kTextPageHeader)));
  EXPECT_EQ(doc["header"].toString().trimmed(), LanText(report::kTextPageHeader));
  // The fixed clock makes the end of the footer predictable: 23:04:05 on a Sunday, weekday 0.
  EXPECT_TRUE(doc["footer"].toString().trimmed().endsWith("23:04:05" + LanText(report::kTextWeekday) + "0"))
      << doc["footer"].toString().toStdString();
  const QStringList body = BodyTexts(doc);
  QStringList s1;
  // The labels have consecutive text numbers, so the first one plus k gives the label of edit k.
  for (int k = 0; k < 4; ++k) s1 << LanText(report::kTextS1First + k) + ": Job " + QString::number(k);
  QStringList s2;
  for (int k = 0; k < 5; ++k)
    s2 << LanText(report::kTextS2First + k) + ": " +
              (k == 1 ? QString::fromUtf8("第一行\n第二行") : "Work " + QString::number(k));
  // The expected summary is taken from the step itself, so the document is held to what the page
  // shows.
  const auto summary = page->Step1()->SummaryRows();
  const QStringList want = {
      "QS7_1" + LanText(report::kTextTitleSuffix),
      "1." + LanText(report::kTextSection1),
      "<table> " + s1.join(" / "),
      "2." + LanText(report::kTextSection2),
      "<table> " + summary[0].first + summary[0].second + " / " + summary[1].first + summary[1].second,
      "3." + LanText(report::kTextSection3),
      "<table> " + s2.join(" / "),
      "4." + LanText(report::kTextSection4),
      "<table> " + LanText(report::kTextConclusion) + ": End 0",
      "5." + LanText(report::kTextPicture),
  };
  // Checked first so that the slice compared next has its full length.
  ASSERT_GE(body.size(), want.size());
  // Only the front of the body is compared block by block; it ends with the heading of the first
  // picture.
  EXPECT_EQ(body.mid(0, want.size()), want);
  // Picture headings go on with the section numbers: the first picture is 5 and the second 6, each
  // with its own heading.
  EXPECT_EQ(body.filter("6." + LanText(report::kTextPicture)).size(), 1);
  EXPECT_LT(body.indexOf("5." + LanText(report::kTextPicture)), body.indexOf("6." + LanText(report::kTextPicture)));
  const QJsonArray media = doc["media"].toArray();
  ASSERT_EQ(media.size(), 2);
  // Equal hashes mean the file was stored byte for byte and not encoded anew.
  EXPECT_EQ(media[0].toString(), Sha256(bmp)) << "the picture's bytes as chosen";
  EXPECT_EQ(media[1].toString(), Sha256(png));

  // A second Finish has no pictures.
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  // Both files exist from the first run, so each raises its overwrite question and needs a Yes.
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  CFileDialogService::Instance()->PushAnswer({chosen});
  page->OnBuildReport();
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::Written);
  // The first report used up the pictures, so the file written over it holds none.
  EXPECT_EQ(Read("docx", Scratch("report.v2.docx"))["media"].toArray().size(), 0);
}

TEST_F(ReportPage, AFailedReportKeepsItsPicturesAndLeavesNothingForTheNext) {
  CPage_2* page = Open(Sample("ServoBench"));
  ASSERT_NE(page, nullptr);
  FillAllSteps(page);
  const QString png = MakePicture(Scratch("c.png"), 20, 20, 4);
  page->Step3()->AddImages({png, png, png});
  // A folder that cannot be made: its parent is a file.
  QFile blocker(Scratch("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The path runs through a plain file, so its folder can neither exist nor be created, and both
  // outputs fail.
  CFileDialogService::Instance()->PushAnswer({Scratch("file/report.doc")});
  page->OnBuildReport();
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::BothFailed);
  const std::vector<int> boxes = Boxes();
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), report::kTextBothWritten), 0) << "no completion message";
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), report::kTextReportNotWritten), 1);
  // The message that nothing was written comes last, after the one about the report.
  EXPECT_EQ(boxes.back(), report::kTextNothingWritten);
  EXPECT_EQ(page->Step3()->Images().size(), 3u) << "the pictures return to the third step";
  // The printer is a single shared object. An item left in one of its slots could turn up in the
  // next report, so each slot has to be empty after a failure.
  for (int slot = 0; slot < CDebugPrinter::kSlotCount; ++slot)
    EXPECT_EQ(CDebugPrinter::GetInstance()->ItemAt(slot), nullptr) << "slot " << slot;

  // The next report, with one picture fewer, holds just those.
  page->Step3()->RemoveImages({png});
  CFileDialogService::Instance()->PushAnswer({Scratch("ok.doc")});
  page->OnBuildReport();
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::Written);
  // The three entries share the path given to RemoveImages, so none is left and the document has
  // no media.
  EXPECT_EQ(Read("docx", Scratch("ok.docx"))["media"].toArray().size(), 0);
}

TEST_F(ReportPage, APictureGoneBeforeFinishIsNamedAndNothingIsWritten) {
  CPage_2* page = Open(Sample("ServoBench"));
  ASSERT_NE(page, nullptr);
  FillAllSteps(page);
  const QString keep = MakePicture(Scratch("keep.png"), 20, 20, 5);
  const QString gone = MakePicture(Scratch("gone.png"), 20, 20, 6);
  page->Step3()->AddImages({keep, gone});
  // The file disappears after it was accepted, so the check made when choosing cannot catch it and
  // Finish has to look again.
  ASSERT_TRUE(QFile::remove(gone));
  // No dialog answer is queued, because the run has to stop before it asks for a file name.
  page->OnBuildReport();
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::Cancelled);
  ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.contains(gone));
  EXPECT_TRUE(CFileDialogService::Instance()->Shown().empty()) << "no file asked for";
  // The missing picture is dropped from the list and the readable one stays for another try.
  ASSERT_EQ(page->Step3()->Images().size(), 1u);
  EXPECT_EQ(page->Step3()->Images()[0].getImagePath(), keep);
}

TEST_F(ReportPage, AFinishClickWhileTheSaveDialogIsOpenStartsNoSecondReport) {
  CPage_2* page = Open(Sample("ServoBench"));
  ASSERT_NE(page, nullptr);
  FillAllSteps(page);
  int opened = 0;
  // The callback runs while the save dialog is open, that is, in the middle of OnBuildReport.
  CFileDialogService::Instance()->SetWhileOpen([&] {
    // The count goes up for every dialog, but only the first one posts a click, so a failure
    // cannot nest without end.
    if (++opened > 1) return;
    PostMessage(HWND(page), WM_ZELK_NOTIFY, CPage_2::kFinishId, 0);
    // Running the event loop here delivers the posted Finish while the first report is still being
    // built, which is when the page has to ignore it.
    QApplication::processEvents();
    QApplication::processEvents();
  });
  CFileDialogService::Instance()->PushAnswer({Scratch("once.doc")});
  page->OnBuildReport();
  // Delivers anything still waiting, so a click that was merely put off would open a second dialog
  // and be counted.
  QApplication::processEvents();
  EXPECT_EQ(opened, 1) << "the posted click was not taken while the first report was being built";
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::Written);
  EXPECT_EQ(CFileDialogService::Instance()->Shown().size(), 1u);
}

}  // namespace
