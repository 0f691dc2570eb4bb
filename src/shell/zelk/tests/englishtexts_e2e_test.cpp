// The pages of the sample projects in English, against their simulated
// drives: no text of a page (labels, buttons, group titles, combo entries,
// list cells and headers, tabs, tool tips, window titles, boxes shown while
// opening) holds a Chinese character.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

#include "modelcatalog/pagekinds.h"
#include "rackfixture.h"
#include "textbank/lanservices.h"
#include "workbenchfixture.h"

namespace {

using namespace shell;
using shelltest::OpenEntry;

bool HasChinese(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3000 && u <= 0x303F) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||
        (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF))
      return true;
  }
  return false;
}

// Every text of `root` and of the widgets below it, visible or not (the hidden
// steps of a wizard are shown later), that holds a Chinese character, as
// "class 'text'".
std::vector<std::string> ChineseTexts(QWidget* root) {
  std::vector<std::string> found;
  const auto check = [&](const QWidget* w, const QString& text) {
    if (HasChinese(text)) found.push_back(std::string(w->metaObject()->className()) + " '" + text.toStdString() + "'");
  };
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.prepend(root);
  for (QWidget* w : all) {
    check(w, w->windowTitle());
    check(w, w->toolTip());
    if (auto* l = qobject_cast<QLabel*>(w)) check(w, l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) check(w, b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) check(w, g->title());
    if (auto* e = qobject_cast<QLineEdit*>(w)) check(w, e->placeholderText());
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) check(w, c->itemText(i));
    if (auto* t = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) check(w, t->tabText(i) + t->tabToolTip(i));
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
      const QAbstractItemModel* m = v->model();
      for (int c = 0; c < m->columnCount(); ++c) check(w, m->headerData(c, Qt::Horizontal).toString());
      for (int r = 0; r < std::min(m->rowCount(), 200); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
          const QModelIndex i = m->index(r, c);
          check(w, i.data(Qt::DisplayRole).toString() + i.data(Qt::ToolTipRole).toString());
        }
    }
    for (const QAction* a : w->actions()) check(w, a->text() + a->toolTip());
  }
  return found;
}

struct PageCase {
  const char* device;
  const char* entry;
};

// Opens each entry on its connected device and looks at its texts and at the
// texts of the boxes shown meanwhile.
void ExpectEnglishPages(CMainFrame* frame, const std::vector<PageCase>& cases, const std::function<int(int)>& command) {
  QString connected;
  for (const PageCase& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " / " + c.entry);
    if (connected != c.device) {
      CPageProc::Instance()->CloseAllPages();
      ASSERT_TRUE(frame->DeviceTree()->SwitchDevice(c.device));
      ASSERT_EQ(command(kCmdConnect), 1);
      connected = c.device;
    }
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CZelkFormView* page = OpenEntry(frame, c.entry);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ChineseTexts(page), std::vector<std::string>{});
    for (const auto& shown : CMessageBoxService::Instance()->Shown())
      EXPECT_FALSE(HasChinese(shown.text + shown.caption)) << shown.text.toStdString();
  }
  CPageProc::Instance()->CloseAllPages();
}

class EnglishServoBench : public shelltest::Workbench {};

TEST_F(EnglishServoBench, ThePagesOfTheServoAndTheInverterSpeakEnglish) {
  ASSERT_EQ(CSingleton<ISysLanServices>::Instance()->GetCurLanguageInfo()->name, "English");
  ExpectEnglishPages(Frame(),
                     {{"QS7_1", "Electronic cam"},
                      {"QS7_1", "Fault recorder"},
                      {"QS7_1", "Flying saw"},
                      {"QS7_1", "Flying shear"},
                      {"QS7_1", "Jog"},
                      {"QS7_1", "Gain adjustment"},
                      {"QS7_1", "Mechanism analysis"},
                      {"QS7_1", "Oscilloscope"},
                      {"TQ170_2", "Oscilloscope"},
                      {"TQ170_2", "Home page"}},
                     [&](int id) { return Command(id); });
}

class EnglishDrive470 : public shelltest::Drive470Rack {};

TEST_F(EnglishDrive470, TheHomePageOfTheTq470AndItsModulesSpeakEnglish) {
  ExpectEnglishPages(Frame(), {{"TQ470_1", "Home page"}, {"TQ470_1", "Module list"}},
                     [&](int id) { return Command(id); });
}

// The walk finds a Chinese text wherever it hides: a combo entry of a hidden
// child, a tool tip, a list header.
TEST(EnglishTexts, TheWalkFindsChineseInEveryKindOfText) {
  QWidget root;
  auto* hidden = new QWidget(&root);
  hidden->hide();
  auto* combo = new QComboBox(hidden);
  combo->addItems({"Off", QString::fromUtf8("\xe6\x97\xa0")});
  auto* label = new QLabel("Ready", &root);
  label->setToolTip(QString::fromUtf8("\xe6\x8f\x90\xe7\xa4\xba"));
  EXPECT_EQ(ChineseTexts(&root).size(), 2u);
  EXPECT_FALSE(HasChinese(QString::fromUtf8("10\xc2\xb0 \xc2\xb5m")));  // units stay neutral
}

}  // namespace
