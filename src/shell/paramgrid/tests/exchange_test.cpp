// Exchange files: names, the text import rules, range checks and round
// trips through the office back-ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "funclistfile.h"
#include "paramlistmodel.h"
#include "testcodes.h"
#include "win/codepage.h"
#include "winui/msgbox.h"

using paramtest::CodeStore;

namespace {

// Text numbers of the messages the tests expect. Shown() returns them in the order they appeared,
// so a comparison checks the sequence and also that nothing else was shown.
constexpr int kSaved = 176;
constexpr int kReplace = 180;
constexpr int kBadName = 983;
constexpr int kOtherModel = 143;
constexpr int kUnknownType = 24003;
constexpr int kOutOfRange = 24005;

// Dialogs answered by the test.
class ScriptedDialogs : public IExchangeDialogs {
 public:
  QString save, open, folder;
  bool excel = false;
  // Keeps the proposed name for the test to inspect and hands back the scripted file type along
  // with the path.
  QString SaveFile(const QString&, const QString&, const QString& proposed, const QStringList&, bool* e) override {
    proposedName = proposed;
    *e = excel;
    return save;
  }
  QString OpenFile(const QString&, const QString&, const QStringList&) override { return open; }
  QString BrowseFolder(const QString&, const QString&) override { return folder; }
  QString proposedName;
};

// Gives each test one module of four codes and an exchange object with scripted dialogs. Members
// are destroyed in reverse order, so file_ goes before the model it points to, and the model
// before the store the codes came from.
class Exchange : public ::testing::Test {
 protected:
  // Some tests call this again inside a loop to start over. It then replaces the codes, the
  // dialogs and file_, so pointers copied out of the fixture earlier must not be used afterwards.
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    speed_ = store_.Add("H02-00", 100);
    torque_ = store_.Add("H02-01", 5);
    other_ = store_.Add("H03-10", 7);
    hex_ = store_.Add("H05-00", 0x10);
    // The only hexadecimal code of the set; its largest valid value is FF, or 255.
    hex_->radixKind = 2;
    hex_->maximum = 0xFF;
    model_.LoadCodesForTest("QS7_1", 0, {{speed_, torque_, other_, hex_}}, 0);
    _DeviceModel record;
    record.strEquipment = "Elehydraulic_ProductLine";
    record.strModel = "QS7";
    record.strDetail = "QS7";
    record.strType = "Servo";
    record.strVersion = "1.0";
    model_.SetDeviceRecord(record);
    model_.SetDataFolder(dir_.path());
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The raw pointer is taken before the move, which empties the unique_ptr. file_ receives
    // ownership and dialogs_ only borrows, so it is valid no longer than file_ keeps these
    // dialogs.
    dialogs_ = dialogs.get();
    file_ = std::make_unique<CFuncListFile>(&model_);
    file_->SetDialogs(std::move(dialogs));
  }
  // The message box service is one shared instance, so leftover answers and recorded messages
  // would otherwise reach the next test.
  void TearDown() override { CMessageBoxService::Instance()->Reset(); }
  static std::vector<int> Shown() { return CMessageBoxService::Instance()->ShownTextNumbers(); }
  // Writes the text in the ANSI code page rather than UTF-8. The QFile closes when the function
  // returns, so the bytes are on disk before the caller imports the path.
  QString WriteAnsi(const QString& name, const QString& text) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(win::UnicodeToAnsi(text));
    return path;
  }

  QTemporaryDir dir_;
  CodeStore store_;
  CFunCode *speed_, *torque_, *other_, *hex_;
  CParamListModel model_;
  ScriptedDialogs* dialogs_ = nullptr;
  std::unique_ptr<CFuncListFile> file_;
};

TEST(ExchangeNames, ForbiddenCharactersAndSafeNames) {
  const std::pair<const char*, int> names[] = {
      {"QS7_Parameters.csv", 1},
      {"a[1].csv", 0},
      {"a]b", 0},
      {"x'y", 0},
      {"x`y", 0},
      {"a:b", 0},
      {"a*b", 0},
      {"a?b", 0},
      {"a\"b", 0},
      {"a<b", 0},
      {"a>b", 0},
      {"a|b", 0},
      {"a/b", 0},
      {"a\\b", 0},
      {"参数 表.csv", 1},
  };
  for (auto [name, ok] : names) EXPECT_EQ(CFuncListFile::CheckFileName(QString::fromUtf8(name)), ok) << name;
  // A leading ".." becomes a single underscore and each separator another, hence "../x/y:z" gives
  // "__x_y_z". A name that is only dots must not survive, as it would name a folder.
  EXPECT_EQ(CFuncListFile::SafeFileName("../x/y:z"), "__x_y_z");
  EXPECT_EQ(CFuncListFile::SafeFileName(".."), "_");
  EXPECT_EQ(CFuncListFile::SafeFileName(""), "_");
  EXPECT_EQ(CFuncListFile::CheckFileName(CFuncListFile::SafeFileName("a[b]|c")), 1);
  // The dash goes in after the third character: H0200 splits into H02 and 00, P001 into P00 and 1.
  // A token of just three characters has nothing to split off and stays as it is.
  EXPECT_EQ(CFuncListFile::NumberFromToken("H0200"), "H02-00");
  EXPECT_EQ(CFuncListFile::NumberFromToken("P001"), "P00-1");
  EXPECT_EQ(CFuncListFile::NumberFromToken("H02"), "H02");
}

// The first line must name the model, here QS7 inside a longer token. Of the rest only "H0200 250"
// counts: the H0201 line has three tokens, the first H0310 line one, and 300 comes second for its
// number. The last H0310 line leaves the code at 7 however its tab is read.
TEST_F(Exchange, TextImportRules) {
  // CP936 text, blanks between tokens (several count as one), two-token lines
  // only, the first value of a number wins, the first empty line ends the file.
  const QString path = WriteAnsi("values.txt", QString::fromUtf8("伺服QS7驱动器 参数\r\n"
                                                                 "H0200    250\r\n"
                                                                 "H0201 6 extra\r\n"
                                                                 "H0310\r\n"
                                                                 "H0200 300\r\n"
                                                                 "H0310\t9 8\r\n"
                                                                 "\r\n"
                                                                 "H0201 8\r\n"));
  dialogs_->open = path;
  EXPECT_EQ(file_->ImportFile(), 1);
  EXPECT_EQ(speed_->GetAmendValue(), 250u);
  EXPECT_EQ(torque_->GetAmendValue(), 5u) << "three tokens, then past the empty line";
  EXPECT_EQ(other_->GetAmendValue(), 7u);
  // The current value stays at 100 because an import only prepares a change; it does not claim
  // that the device already holds it.
  EXPECT_EQ(speed_->GetCurValue(), 100u) << "only the pending value changes";
  EXPECT_TRUE(Shown().empty());
}

// The first two cases are refused because the first line does not name the model, and both report
// it. The third names QS7 correctly, so its silent refusal comes from the device kind alone.
TEST_F(Exchange, TextFilesThatAreRefused) {
  struct Case {
    const char* what;
    QString text;
    int kind;
    int result;
    std::vector<int> shown;
  } cases[] = {
      {"another model", "TQ170 x\r\nH0200 250\r\n", 0, 0, {kOtherModel}},
      {"no first token", "\r\nH0200 250\r\n", 0, 0, {kOtherModel}},
      {"cascade device", "QS7\r\nH0200 250\r\n", 1, 0, {}},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh start, because Shown() accumulates and the check for 100 relies on
    // untouched pending values.
    SetUp();
    if (c.kind == 1) model_.LoadCodesForTest("Rack", 1, {{speed_}}, 0);
    EXPECT_EQ(file_->ImportText(WriteAnsi("f.txt", c.text)), c.result) << c.what;
    EXPECT_EQ(speed_->GetAmendValue(), 100u) << c.what;
    EXPECT_EQ(Shown(), c.shown) << c.what;
  }
  EXPECT_EQ(file_->ImportText(dir_.filePath("missing.txt")), 0);
}

// One bad value does not stop the others: 2000 is refused and reported while 12 and FF are taken.
// FF is exactly the maximum, whereas 0x100 is one above it. H09-99 matches no code and is passed
// over without a message. The result is 1 with a value refused, against 0 in the next test, where
// none is out of range.
TEST_F(Exchange, ImportedValuesAreRangeCheckedFirst) {
  CFuncListFile::ValueMap values{{"H02-00", "2000"}, {"H02-01", "12"}, {"H05-00", "FF"}, {"H09-99", "1"}};
  EXPECT_EQ(file_->ApplyImportedValues(0, values), 1);
  EXPECT_EQ(speed_->GetAmendValue(), 100u) << "out of range: refused";
  EXPECT_EQ(torque_->GetAmendValue(), 12u);
  EXPECT_EQ(hex_->GetAmendValue(), 0xFFu) << "hexadecimal without 0x";
  EXPECT_EQ(Shown(), std::vector<int>{kOutOfRange});
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().back().text.contains("H02-00 2000"));
  EXPECT_FALSE(CFuncListFile::ValueInRange(*hex_, "0x100"));
}

// A file's value of a command register (a run command, a strobe) is not
// taken: a download would send it. The import names what it left out.
TEST_F(Exchange, ImportedValuesLeaveCommandRegistersOut) {
  torque_->commandRegister = 1;
  CFuncListFile::ValueMap values{{"H02-00", "200"}, {"H02-01", "1"}};
  EXPECT_EQ(file_->ApplyImportedValues(0, values), 0);
  EXPECT_EQ(speed_->GetAmendValue(), 200u);
  // The value 1 differs from the 5 the code started with, so taking it would have left a change
  // pending.
  EXPECT_FALSE(torque_->IsAmendPending());
  EXPECT_EQ(file_->LeftOutCommands(), QStringList{"H02-01"});
  EXPECT_EQ(file_->ApplyImportedValues(0, {{"H02-00", "300"}}), 0);
  EXPECT_TRUE(file_->LeftOutCommands().isEmpty()) << "each import names its own";
}

// The extension selects the back-end, since the scripted type flag stays the same for both names.
TEST_F(Exchange, RoundTripsThroughTheOfficeBackEnds) {
  for (const char* name : {"round.csv", "round.xlsx"}) {
    SetUp();
    speed_->SetCurValue(321);
    torque_->SetCurValue(42);
    dialogs_->save = dir_.filePath(name);
    ASSERT_EQ(file_->ExportModule(), 1) << name;
    EXPECT_EQ(Shown(), std::vector<int>{kSaved}) << name;
    EXPECT_TRUE(QFile::exists(dialogs_->save)) << name;
    EXPECT_EQ(dialogs_->proposedName, "QS7_Parameters");

    // Zeroing the pending values first means that 321 and 42 can only have come back out of the
    // file.
    speed_->SetAmendValue(0);
    torque_->SetAmendValue(0);
    dialogs_->open = dialogs_->save;
    EXPECT_EQ(file_->ImportFile(), 1) << name;
    EXPECT_EQ(speed_->GetAmendValue(), 321u) << name;
    EXPECT_EQ(torque_->GetAmendValue(), 42u) << name;
  }
}

// Walks through the ways an export can end, in one test. The message list grows between resets, so
// each expected sequence covers all the exports since the last one.
TEST_F(Exchange, ExportRefusalsAndTheOldFile) {
  // A bracket in the name: refused before anything is written.
  dialogs_->save = dir_.filePath("a[1].csv");
  EXPECT_EQ(file_->ExportModule(), 0);
  EXPECT_EQ(Shown(), std::vector<int>{kBadName});
  EXPECT_FALSE(QFile::exists(dialogs_->save));

  // An existing file: No keeps it as it was; Yes replaces it whole.
  const QString path = dir_.filePath("old.csv");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("old contents");
  f.close();
  dialogs_->save = path;
  CMessageBoxService::Instance()->Reset();
  // Answers are queued before the call that asks, because the message box takes its reply from the
  // queue instead of waiting for a user.
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  EXPECT_EQ(file_->ExportModule(), 0);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("old contents"));
  f.close();
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  EXPECT_EQ(file_->ExportModule(), 1);
  // The first replace question was answered No and so has no "saved" after it; the second was
  // answered Yes and has.
  EXPECT_EQ(Shown(), (std::vector<int>{kReplace, kReplace, kSaved}));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_NE(f.readAll(), QByteArray("old contents"));
  f.close();

  // A name without extension takes the chosen type's; an unknown one is an error.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  // The scripted type flag is false, which makes the added extension .csv.
  dialogs_->save = dir_.filePath("plain");
  EXPECT_EQ(file_->ExportModule(), 1);
  EXPECT_TRUE(QFile::exists(dir_.filePath("plain.csv")));
  dialogs_->save = dir_.filePath("notes.txt");
  EXPECT_EQ(file_->ExportModule(), 0);
  // The "saved" entry belongs to the export of "plain" just before; the .txt name adds only the
  // error and creates no file.
  EXPECT_EQ(Shown(), (std::vector<int>{kSaved, kUnknownType}));
  EXPECT_FALSE(QFile::exists(dialogs_->save));

  // A folder that cannot be written: the writer says so and "saved" is not told.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  dialogs_->save = dir_.filePath("no/such/folder/x.csv");
  EXPECT_EQ(file_->ExportModule(), 0);
  const std::vector<int> shown = Shown();
  // Only the absence of "saved" is checked, so the wording and number of the writer's own message
  // stay free to change.
  EXPECT_TRUE(std::find(shown.begin(), shown.end(), kSaved) == shown.end());
}

TEST_F(Exchange, ImportOfAnUnknownTypeIsAnError) {
  dialogs_->open = WriteAnsi("values.ini", "x");
  EXPECT_EQ(file_->ImportFile(), 0);
  EXPECT_EQ(Shown(), std::vector<int>{kUnknownType});
  dialogs_->open = QString();
  EXPECT_EQ(file_->ImportFile(), 0) << "cancelled";
}

// Both modules hold a code with the same number, and the file names differ by the module's
// position counted from 1. The target folder does not exist beforehand, so the export has to
// create it. Two files are written but "saved" is told once.
TEST_F(Exchange, ExportOfEveryModuleNamesEachFileSafely) {
  CodeStore more;
  model_.LoadCodesForTest("Rack", 1, {{more.Add("P0-00", 1)}, {more.Add("P0-00", 2)}}, 0);
  dialogs_->folder = dir_.filePath("all");
  EXPECT_EQ(file_->ExportAllModules(), 1);
  EXPECT_TRUE(QFile::exists(dir_.filePath("all/Module1_Parameters.csv")));
  EXPECT_TRUE(QFile::exists(dir_.filePath("all/Module2_Parameters.csv")));
  EXPECT_EQ(Shown(), std::vector<int>{kSaved});
  dialogs_->folder = QString();
  EXPECT_EQ(file_->ExportAllModules(), 0);
}

}  // namespace
