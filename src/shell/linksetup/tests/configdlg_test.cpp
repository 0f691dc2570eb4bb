// The configuration dialog's variants and its panels, over a program folder
// of the test's own (its recent-project list).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>

#include "linksetup/configdlg.h"
#include "linksetup/ilinksetup.h"
#include "programfolder.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/msgbox.h"

namespace {

// A program folder whose data are the build's (its device definitions a copy
// that a test may damage), with a recent-project list of its own.
class OwnProgramFolder : public ::testing::Environment {
 public:
  // Runs once before the first test. The list file holds one project folder per line, the newest
  // last, which is why the recent-project test expects "Older" in the top row.
  void SetUp() override {
    folder_ = std::make_unique<projecttest::ProgramFolder>(true);
    current = folder_.get();
    QFile list(folder_->Path("projects/projList.dat"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("/srv/work/Line1\n/srv/work/Older\n");
  }
  void TearDown() override {
    // Cleared before the folder is destroyed, so the pointer never refers to a deleted object.
    current = nullptr;
    folder_.reset();
  }
  // Lets tests reach the folder without owning it; set only between SetUp and TearDown.
  static inline projecttest::ProgramFolder* current = nullptr;

 private:
  std::unique_ptr<projecttest::ProgramFolder> folder_;
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may do so.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new OwnProgramFolder);

void Pump() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The message box service is one object shared by the whole process. Resetting it on both sides of
// a test keeps queued answers and recorded boxes from reaching the next one.
class ConfigDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  void TearDown() override { CMessageBoxService::Instance()->Reset(); }
};

// Each case gives a dialog type, the choice buttons it must show and whether the open panel is
// visible. Type 2, for example, shows only 3004, already checked, with its panel open.
TEST_F(ConfigDlgTest, VariantsShowTheirChoicesAndPanels) {
  struct Case {
    int type;
    std::vector<int> shown;
    bool openPanel;
  };
  const Case cases[] = {
      {0, {3003, 3004, 3005}, false}, {1, {3003, 3004}, false}, {2, {3004}, true}, {4, {}, false}, {5, {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CConfigMainDlg dlg(c.type, nullptr, "text");
    ASSERT_TRUE(dlg.Create());
    // In Qt isVisible() is false for a child until its window is shown, so the checks below need
    // this.
    dlg.show();
    Pump();
    // 3006 is in no case's list, so it must stay hidden for all five types.
    for (int id : {3003, 3004, 3005, 3006}) {
      const bool expected = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
      EXPECT_EQ(dlg.Choice(id)->isVisible(), expected) << id;
    }
    EXPECT_EQ(dlg.OpenPanel()->isVisible(), c.openPanel);
    EXPECT_FALSE(dlg.DevicePanel()->isVisible());
    if (c.type == 2) {
      EXPECT_TRUE(dlg.Choice(3004)->isChecked());
      EXPECT_EQ(dlg.OpenPanel()->geometry(), QRect(240, 164, 470, 315));
      ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
      EXPECT_TRUE(dlg.grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("connect-config.png")));
    }
  }
}

// Type 0 asks before it closes: No keeps the dialog open, Yes closes it with IDCANCEL. Types 1, 2
// and 4 close without a question.
TEST_F(ConfigDlgTest, CancelAsksOnlyWhenChoosing) {
  CConfigMainDlg choose(0, nullptr, QString());
  ASSERT_TRUE(choose.Create());
  choose.show();
  // The answer has to be queued before OnCancel, which shows the box and uses the answer within
  // the same call.
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  choose.OnCancel();
  EXPECT_TRUE(choose.isVisible());
  // This box carries -1 instead of a text number, so the next line compares the text itself.
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{-1});
  EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].text, LanText(1149));
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  choose.OnCancel();
  EXPECT_FALSE(choose.isVisible());
  EXPECT_EQ(choose.result(), IDCANCEL);
  for (int type : {1, 2, 4}) {
    // Empties the record, so that boxes from the earlier part or the previous type are not counted
    // against this one.
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CConfigMainDlg dlg(type, nullptr, QString());
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    dlg.OnCancel();
    EXPECT_FALSE(dlg.isVisible()) << type;
    EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty()) << type;
  }
}

// The rows run against the order of the file: "Older" is its last line and comes first.
TEST_F(ConfigDlgTest, RecentProjectsNewestFirstAndTheirFiles) {
  CConfigContext context;
  COpenProjDlg panel(&context);
  ASSERT_TRUE(panel.Create());
  ASSERT_EQ(panel.List()->topLevelItemCount(), 2);
  EXPECT_EQ(panel.List()->topLevelItem(0)->text(0), "Older");
  // The path column starts with a blank; PathOfRow gives the path without it.
  EXPECT_EQ(panel.List()->topLevelItem(0)->text(1), " /srv/work/Older");
  // The folder's own name is used again for the file: "/srv/work/Line1" becomes
  // "/srv/work/Line1/Line1.inx". A row beyond the list, such as 5, gives an empty path.
  EXPECT_EQ(panel.PathOfRow(1), "/srv/work/Line1/Line1.inx");
  EXPECT_EQ(panel.PathOfRow(5), "");
  // Open without a selected row: text 545, nothing loaded.
  panel.OnOpen();
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{545});
}

// "Null" in any mix of cases means no name, just as an empty edit does. Other names lose their
// outer blanks and become upper case, so " Axis1 " gives "AXIS1".
TEST_F(ConfigDlgTest, DeviceNamesFromTheEdit) {
  struct {
    const char* typed;
    const char* name;
  } cases[] = {{"Null", ""}, {"nULL", ""}, {"", ""}, {"servo_a", "SERVO_A"}, {" Axis1 ", "AXIS1"}};
  for (const auto& c : cases) EXPECT_EQ(CConfigDeviceDlg::NameOfEdit(c.typed), c.name) << c.typed;
}

TEST_F(ConfigDlgTest, AddWithoutAModelShowsItsText) {
  CConfigContext context;
  CConfigDeviceDlg panel(&context);
  ASSERT_TRUE(panel.Create());
  // The edit starts with the word that NameOfEdit turns into an empty name.
  EXPECT_EQ(panel.NameEdit()->text(), "Null");
  ASSERT_GT(panel.Tree()->topLevelItemCount(), 0);
  panel.Tree()->setCurrentItem(panel.Tree()->topLevelItem(0));  // an equipment: no model
  EXPECT_EQ(panel.SelectedModel(), nullptr);
  panel.OnAdd();
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{524});
  // Models sit on the third level of the tree; an item of the first level gives no model, as
  // checked above.
  QTreeWidgetItem* model = panel.Tree()->topLevelItem(0)->child(0)->child(0);
  ASSERT_NE(model, nullptr);
  panel.Tree()->setCurrentItem(model);
  EXPECT_NE(panel.SelectedModel(), nullptr);
}

TEST_F(ConfigDlgTest, CommDialogAskedForNothing) {
  ILinkSetup setup;
  // With both flags 0 the call returns before the search or a dialog is started, so the null host
  // is not used.
  EXPECT_EQ(setup.ShowConfigCommDlg(nullptr, 0, 0), kLinkSetupNothing);
}

}  // namespace

// A project that does not open says why, after text 545.
TEST_F(ConfigDlgTest, AProjectThatDoesNotOpenSaysWhy) {
  // The folder and everything written into it are removed when this object goes out of scope.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Returns the path, so a case can create its file inside the table. It uses EXPECT because the
  // ASSERT macros need a function that returns void.
  const auto write = [&](const QString& name, const QByteArray& content) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return f.fileName();
  };
  // A folder that bears a project file's name: the path exists but cannot be read as a file, which
  // has a reason of its own, apart from a missing path.
  ASSERT_TRUE(QDir(dir.path()).mkpath("Folder.inx"));
  ASSERT_TRUE(QDir(dir.path()).mkpath("QS7_1"));
  const QString unknownModel =
      write("Unknown.inx",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project version=\"1\">\n"
            "  <Device name=\"QS7_1\" kind=\"Integration\" id=\"0\">\n"
            "    <Model flag=\"1\" low=\"0.9\" high=\"1.99\" version=\"1\" equipment=\"Elehydraulic_ProductLine\" "
            "model=\"QS9\" detail=\"QS9\" address=\"1\" versionText=\"1.0\" funcCode=\"1.0\" funcInfo=\"1.0\" "
            "groupName=\"Default\"/>\n"
            "    <Comm type=\"1\" comText=\"RS485\" comText2=\"8-N-2\" port=\"1\" baud=\"57600\"/>\n"
            "  </Device>\n</Project>\n");
  struct Case {
    const char* what;
    QString path;
    QString reason;
  };
  // Each case fails for a different reason. The broken file ends in the middle of the Device tag,
  // while the last one is well-formed XML whose model QS9 is not known; its reason names the
  // device, the equipment, the model and the version.
  const Case cases[] = {
      {"missing", dir.filePath("Gone.inx"), LanText(31207)},
      {"a folder", dir.filePath("Folder.inx"), LanText(31208)},
      {"broken XML", write("Broken.inx", "<?xml version=\"1.0\"?>\n<Project version=\"1\">\n  <Device name="),
       LanText(31201)},
      {"an unknown model", unknownModel, LanText(31203).arg("QS7_1", "Elehydraulic_ProductLine/QS9 1.0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CConfigContext context;
    // OpenProject reports failure as 0.
    EXPECT_EQ(context.OpenProject(c.path), 0);
    const std::vector<tagShownMessageBox> shown = CMessageBoxService::Instance()->Shown();
    ASSERT_EQ(shown.size(), 1u);
    // The box keeps number 545 even though the reason is added to its text after an empty line.
    EXPECT_EQ(shown.front().textNumber, 545);
    EXPECT_EQ(shown.front().text, LanText(545) + "\n\n" + c.reason);
  }
}

// A project whose device definitions are damaged says which file, which line
// and what is wrong, not that the model is unknown.
TEST_F(ConfigDlgTest, DamagedDefinitionsAreNamedWithTheirFileAndLine) {
  projecttest::ProgramFolder& folder = *OwnProgramFolder::current;
  ASSERT_TRUE(folder.CopySample("ServoBench"));
  const QString definitions = folder.Path("device/Elehydraulic_ProductLine/QS7/FuncCodeInf 1.0/FunCodeInf.xml");
  QFile in(definitions);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  // Kept in memory so that the last line can put the file back; the other tests use the same
  // program folder.
  const QByteArray original = in.readAll();
  in.close();
  // Returns void, so ASSERT is allowed here, but a failure leaves only the lambda and not the
  // test. Truncate matters for the cut file: it is shorter than the original, and the old tail
  // must not remain.
  const auto write = [&](const QByteArray& bytes) {
    QFile out(definitions);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
  };
  QByteArray badValue = original;
  // Replaces the seven characters of min="0"; no line break is added, so the fault stays on its
  // line.
  badValue.replace(badValue.indexOf("min=\"0\""), 7, "min=\"zero\"");  // the first code, on line 5
  // The cut keeps 12 characters of the sixth line's tag, which then ends right after "<Code
  // number", before the equals sign.
  const struct {
    const char* what;
    QByteArray bytes;
    int line;
    const char* reason;
  } cases[] = {
      {"a value that is no number", badValue, 5, "zero"},
      {"a file cut inside its sixth line", original.left(original.indexOf("<Code number=\"H00-02\"") + 12), 6, "XML"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(c.bytes);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CConfigContext context;
    EXPECT_EQ(context.OpenProject(folder.Path("projects/ServoBench/ServoBench.inx")), 0);
    const std::vector<tagShownMessageBox> shown = CMessageBoxService::Instance()->Shown();
    ASSERT_EQ(shown.size(), 1u);
    const QString text = shown.front().text;
    EXPECT_TRUE(text.startsWith(LanText(545))) << text.toStdString();
    // The unknown-model text must not appear, since it would hide that the definitions themselves
    // could not be read.
    EXPECT_FALSE(text.contains(LanText(31203).arg("QS7_1", "Elehydraulic_ProductLine/QS7 1.0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(definitions))) << text.toStdString();
    // The blanks around the number keep 5 or 6 from matching digits inside the path or a longer
    // number.
    EXPECT_TRUE(text.contains(QString(" %1 ").arg(c.line))) << text.toStdString();
    EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
  }
  write(original);
}
