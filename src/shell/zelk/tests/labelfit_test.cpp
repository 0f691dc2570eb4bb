// Every page of every sample project's device trees, opened offline in the
// workbench at 1366 x 768: no label or button cuts its text off. A text is
// cut off when its width in the widget's own font (the widest line of it)
// is larger than the room the widget gives it; a word-wrapped label when
// its wrapped text is taller than the label. In both languages. A page that
// cuts a text off leaves its picture in build/test-output/labelfit-*.png
// (every page does when ZELK_LABELFIT_PICTURES is set). On the single-drive
// samples no control may lie outside its parents either: a part outside is
// cut off and no scrolling reaches it. The owner-painted labels of the
// drive-home tiles are judged by what they paint (in a legible size, whole),
// the titles of every list's and table's header by their columns' widths,
// a tab bar's tabs by their titles; a tile's list-kind value is judged in
// every text the module can report. Further checks: the page tabs with many
// pages open, the fault recorder's channel choices, the WN wizard's lists,
// every tab of the rack's oscilloscopes.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <vector>

#include "devicetree.h"
#include "drivehome/moduletile.h"
#include "drivehome/tilecontrols.h"
#include "faultrecorder/blackboxapi.h"
#include "faultrecorder/blackboxchannels.h"
#include "kelqjournal/explogdlg.h"
#include "modelcatalog/idevicemanage.h"
#include "page_blackbox.h"
#include "page_report.h"
#include "page_trialrun.h"
#include "page_wntrialrun.h"
#include "paramcatalog/funcode.h"
#include "projectcore/logicmanage.h"
#include "scopebase/chnunitdlg.h"
#include "shellfixture.h"
#include "textbank/lanservices.h"
#include "trialrun/sifutiaoshi.h"
#include "trialrun/wnfastdebug.h"
#include "winui/fonts.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkheaderctrl.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using namespace shell;

// The room a widget leaves its text, -1 when the widget is not checked
// (empty, a picture, a tool button showing its icon only). A push button's
// text is drawn centred over the whole button: it is cut off only past the
// button's frame.
int Room(const QWidget* w) {
  constexpr int kFrame = 2;
  if (const auto* l = qobject_cast<const QLabel*>(w)) {
    const int margins = 2 * l->margin() + (l->indent() > 0 ? l->indent() : 0);
    return l->contentsRect().width() - margins;
  }
  if (const auto* c = qobject_cast<const QComboBox*>(w)) {
    // The current choice in the combo box's own field (the arrow beside it).
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.editable = c->isEditable();
    return c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width() -
           (c->iconSize().width() > 0 && !c->itemIcon(c->currentIndex()).isNull() ? c->iconSize().width() + 4 : 0);
  }
  if (const auto* t = qobject_cast<const QToolButton*>(w)) {
    switch (t->toolButtonStyle()) {
      // Without an icon (nor an arrow) a tool button shows its text whatever its style.
      case Qt::ToolButtonIconOnly:
        return t->icon().isNull() && t->arrowType() == Qt::NoArrow ? t->width() - kFrame : -1;
      case Qt::ToolButtonTextBesideIcon:
        return t->width() - kFrame - (t->icon().isNull() ? 0 : t->iconSize().width() + 4);
      default: return t->width() - kFrame;
    }
  }
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
    const QStyle* style = b->style();
    if (qobject_cast<const QCheckBox*>(b))
      return b->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) -
             style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
    if (qobject_cast<const QRadioButton*>(b))
      return b->width() - style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) -
             style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
    return b->width() - kFrame - (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
  }
  return -1;
}

QString PlainText(const QWidget* w) {
  QString text;
  if (const auto* l = qobject_cast<const QLabel*>(w)) {
    if (!l->pixmap().isNull()) return {};
    text = l->text();
    if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
      QTextDocument doc;
      doc.setHtml(text);
      text = doc.toPlainText();
    }
  } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
    text = c->currentText();
  } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
    text = b->text();
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  }
  return text.trimmed();
}

// A drive-home tile's label: "CMyLabel 'text': ..." when what it paints is
// not its whole text, in a legible size, inside the label; else empty.
QString TileLabelCutOff(const CMyLabel* l) {
  const QString text = l->Text().trimmed();
  if (text.isEmpty()) return {};
  const QFont font = l->ShownFont();
  const QFontMetrics metrics(font);
  const QStringList lines = l->ShownText().split('\n');
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  // One line takes the font's height; several lines their ink's height each.
  const int tall =
      lines.size() == 1 ? metrics.height() : CMyLabel::LinePitch(font, lines) * static_cast<int>(lines.size()) - 1;
  const bool whole = lines.join(' ').trimmed() == text;
  constexpr int kLegiblePixels = 9;
  if (whole && widest <= l->width() && tall <= l->height() && font.pixelSize() >= kLegiblePixels) return {};
  return QStringLiteral("CMyLabel '%1': '%2' %3 x %4 px at %5 px in %6 x %7 px")
      .arg(text, QString(l->ShownText()).replace('\n', '|'))
      .arg(widest)
      .arg(tall)
      .arg(font.pixelSize())
      .arg(l->width())
      .arg(l->height());
}

// A skinned list's header: "Header 'title': 143 px in 120 px" per column
// whose title is wider than the column, in the font the header paints in.
QStringList HeaderCutOffs(const CZelkHeaderCtrl* h) {
  QStringList out;
  const QFontMetrics metrics(win::MakeFont(h->m_nFontHeight, FW_DONTCARE, h->m_strFontFace));
  constexpr int kInsets = 2 * 3;  // a title keeps 3 px from each edge
  for (int i = 0; i < h->count(); ++i) {
    const QString title = h->m_arTitles.value(i).trimmed();
    if (h->isSectionHidden(i) || title.isEmpty()) continue;
    const int needed = metrics.horizontalAdvance(title) + kInsets;
    if (needed > h->sectionSize(i))
      out << QStringLiteral("Header '%1': %2 px in %3 px").arg(title).arg(needed).arg(h->sectionSize(i));
  }
  return out;
}

// A list's or table's header: "Header 'title': 143 px in 120 px" per column
// narrower than its title needs (the header's own size hint of it).
QStringList HeaderViewCutOffs(const QHeaderView* h) {
  QStringList out;
  if (h->orientation() != Qt::Horizontal || !h->model() || !h->isVisible()) return out;
  for (int i = 0; i < h->count(); ++i) {
    const QString title = h->model()->headerData(i, Qt::Horizontal).toString().trimmed();
    if (h->isSectionHidden(i) || h->sectionSize(i) <= 0 || title.isEmpty()) continue;
    const int needed = h->sectionSizeHint(i);
    if (needed > h->sectionSize(i))
      out << QStringLiteral("Header '%1': %2 px in %3 px").arg(title).arg(needed).arg(h->sectionSize(i));
  }
  return out;
}

// A tab bar: "Tab 'title': 143 px in 120 px" per tab narrower than its title.
QStringList TabCutOffs(const QTabBar* t) {
  QStringList out;
  const QFontMetrics metrics(t->font());
  for (int i = 0; i < t->count(); ++i) {
    if (!t->isTabVisible(i)) continue;
    QString title = t->tabText(i);
    title.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    if (title.trimmed().isEmpty()) continue;
    int needed = metrics.horizontalAdvance(title);
    if (!t->tabIcon(i).isNull()) needed += t->iconSize().width();
    if (const QWidget* close = t->tabButton(i, QTabBar::RightSide)) needed += close->width();
    if (const QWidget* left = t->tabButton(i, QTabBar::LeftSide)) needed += left->width();
    if (needed > t->tabRect(i).width())
      out << QStringLiteral("Tab '%1': %2 px in %3 px").arg(title).arg(needed).arg(t->tabRect(i).width());
  }
  return out;
}

// A tree or list: "Cell 'text': 143 px in 120 px" per cell of its top rows
// whose text is cut (narrower than the item's own size hint of it).
QStringList ItemCutOffs(const QAbstractItemView* v) {
  QStringList out;
  const QAbstractItemModel* model = v->model();
  if (!model || !v->isVisible()) return out;
  for (int r = 0; r < model->rowCount(); ++r) {
    for (int c = 0; c < model->columnCount(); ++c) {
      const QModelIndex index = model->index(r, c);
      const QString text = index.data().toString().trimmed();
      const QRect shown = v->visualRect(index);
      if (text.isEmpty() || shown.width() <= 0) continue;
      const int needed = v->sizeHintForIndex(index).width();
      if (needed > shown.width())
        out << QStringLiteral("Cell '%1': %2 px in %3 px").arg(text).arg(needed).arg(shown.width());
    }
  }
  return out;
}

// "Class 'text': 143 px in 120 px" for a widget that cuts its text off, else empty.
QString CutOff(const QWidget* w) {
  // A control of no size (a placeholder the page never places) shows nothing.
  if (w->width() <= 0 || w->height() <= 0) return {};
  if (const auto* tile = dynamic_cast<const CMyLabel*>(w)) return TileLabelCutOff(tile);
  // The header titles of the skinned lists, in the font the header paints them in.
  if (const auto* header = dynamic_cast<const CZelkHeaderCtrl*>(w)) return HeaderCutOffs(header).join("; ");
  if (const auto* header = qobject_cast<const QHeaderView*>(w)) return HeaderViewCutOffs(header).join("; ");
  if (const auto* tabs = qobject_cast<const QTabBar*>(w)) return TabCutOffs(tabs).join("; ");
  const QString text = PlainText(w);
  const int room = Room(w);
  if (text.isEmpty() || room < 0) return {};
  const QFontMetrics metrics(w->font());
  const auto* label = qobject_cast<const QLabel*>(w);
  int needed = 0;
  if (label && label->wordWrap()) {
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, std::max(room, 1), 100000), Qt::TextWordWrap, text);
    // The line spacing may reach a pixel or two past a label of one line's height.
    constexpr int kLineSlack = 2;
    if (wrapped.height() <= label->contentsRect().height() + kLineSlack && wrapped.width() <= std::max(room, 1))
      return {};
    needed = wrapped.width();
    return QStringLiteral("%1 '%2': %3 x %4 px wrapped in %5 x %6 px")
        .arg(w->metaObject()->className(), text)
        .arg(needed)
        .arg(wrapped.height())
        .arg(room)
        .arg(label->contentsRect().height());
  }
  for (const QString& line : text.split('\n')) needed = std::max(needed, metrics.horizontalAdvance(line));
  if (needed <= room) return {};
  return QStringLiteral("%1 '%2': %3 px in %4 px").arg(w->metaObject()->className(), text).arg(needed).arg(room);
}

// "Class 'text': outside its parent Name (x,y w x h in w x h)" for a control
// that its parent, or any parent up to `page`, cuts off (part of it lies
// outside: no scrolling brings that part into view), else empty.
QString OutsideItsParents(const QWidget* w, const QWidget* page) {
  if (w->width() <= 0 || w->height() <= 0) return {};
  const bool control = qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
                       qobject_cast<const QComboBox*>(w) || (qobject_cast<const QLabel*>(w) && !PlainText(w).isEmpty());
  if (!control) return {};
  for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
    // An item view's or scroll area's viewport scrolls its children.
    if (qobject_cast<const QAbstractScrollArea*>(a) ||
        (a->parentWidget() && qobject_cast<const QAbstractScrollArea*>(a->parentWidget())))
      return {};
    const QRect in(w->mapTo(a, QPoint(0, 0)), w->size());
    if (!a->rect().contains(in)) {
      const QString text = PlainText(w).isEmpty() ? w->objectName() : PlainText(w);
      return QStringLiteral("%1 '%2': outside %3 (%4,%5 %6 x %7 in %8 x %9)")
          .arg(w->metaObject()->className(), text, a->metaObject()->className())
          .arg(in.x())
          .arg(in.y())
          .arg(in.width())
          .arg(in.height())
          .arg(a->width())
          .arg(a->height());
    }
    if (a == page) break;
  }
  return {};
}

// The further steps of a page that shows one step at a time (the report,
// the commissioning wizard), each a call that shows it; none for other pages.
std::vector<std::function<void()>> StepsOf(QWidget* page) {
  std::vector<std::function<void()>> steps;
  if (auto* report = dynamic_cast<CPage_2*>(page)) {
    for (int n = 1; n < CPage_2::kSteps; ++n) steps.push_back([report, n] { report->ShowStep(n); });
  } else if (auto* host = dynamic_cast<CPage_TrialRun*>(page)) {
    if (CSiFuTiaoShi* wizard = host->Wizard()) {
      for (int n = 1; n < wizard->StepCount(); ++n) steps.push_back([wizard, n] { wizard->OnFastDebugOper(18, n); });
    }
  }
  return steps;
}

class LabelFit : public shelltest::ShellTest {
 protected:
  static void SavePicture(QWidget* page, const QString& sample, int language, const QString& device,
                          const QString& entry) {
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9]+"));
    const auto fileName = [](QString text) {
      text.replace(other, QStringLiteral("_"));
      return text;
    };
    // An entry named in Chinese only is told apart by its hash.
    QString name = fileName(entry);
    if (name.count(QLatin1Char('_')) == name.size()) name = QString::number(qHash(entry), 16);
    QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
    page->grab().save(
        QStringLiteral(ZELK_TEST_OUTPUT_DIR "/labelfit-%1-%2-%3-%4.png")
            .arg(sample, language == 0 ? QStringLiteral("chs") : QStringLiteral("eng"), fileName(device), name));
  }

  // The sample's project: copied into the program folder by its first start.
  QString SampleFile(const QString& sample) {
    const QString copied = folder->Path("projects/" + sample + "/" + sample + ".inx");
    return QFile::exists(copied) ? copied : Sample(sample);
  }

  // Opens each tree entry of `device` in turn, as a double click does, and
  // hands its page to `visit`; true from `visit` leaves that page open and
  // ends the walk. Pages of other entries are closed after their visit.
  // The page left open, or null.
  QWidget* ForEachEntryPage(const QString& device, const std::function<bool(const QString&, QWidget*)>& visit) {
    std::vector<std::int32_t> depths;
    QStringList entries, icons;
    CProjProc::Instance()->GetFunctionNames(device, depths, entries, icons);
    for (const QString& entry : entries) {
      FunctionList* function = nullptr;
      if (CProjProc::Instance()->GetDeviceFunctionsAtName(entry, function) != 1 || !function || function->empty())
        continue;
      CMessageBoxService::Instance()->Reset();
      CMessageBoxService::Instance()->SetScripted(true);
      if (CPageProc::Instance()->OpenPageGroup(function) != 1) continue;
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      CChildFrame* frame = Frame()->PageArea()->ActiveFrame();
      QWidget* page = frame ? frame->View() : nullptr;
      if (page && visit(entry, page)) return page;
      CPageProc::Instance()->CloseAllPages();
      QApplication::processEvents();
    }
    return nullptr;
  }

  // Every entry of every device of the sample: "device / entry / what" per cut-off text.
  // The pages are made in `language` (switched after the start, as the settings do).
  // `reach`: also that no control lies outside its parents (it can be
  // brought into view).
  QStringList CutOffsOf(const QString& sample, int language, bool reach) {
    QStringList found;
    // Each sample is copied into the program folder once, for the first language.
    if (!Start({SampleFile(sample)})) return {"the sample did not open"};
    ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
    if (lan->GetCurLanguage() != language && lan->SetCurLanguage(language) == 0) return {"no such language"};
    Frame()->resize(1366, 768);
    Frame()->show();
    QStringList devices;
    CLogicManage::Instance()->GetIDeviceInterface()->GetAllDeviceName(&devices);
    for (const QString& device : devices) {
      if (!Frame()->DeviceTree()->SwitchDevice(device)) continue;
      ForEachEntryPage(device, [&](const QString& entry, QWidget* page) {
        bool cutHere = false;
        const auto check = [&](const QString& where) {
          for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow()) continue;
            for (const QString& cut : {CutOff(w), reach ? OutsideItsParents(w, page) : QString()}) {
              if (cut.isEmpty()) continue;
              cutHere = true;
              found << device + " / " + where + " / " + cut;
            }
          }
        };
        check(entry);
        // A drive-home tile shows, online, each option text of its list-kind codes.
        for (QWidget* w : page->findChildren<QWidget*>()) {
          auto* tile = dynamic_cast<CInverterDlg*>(w);
          if (!tile) continue;
          for (std::size_t i = 0; i < tile->m_MonitorCodes.size(); ++i) {
            CFunCode& code = tile->m_MonitorCodes[i];
            CMyLabel* value = tile->ValueLabel(static_cast<int>(i));
            if (code.parseKind == kParseNumber || !value) continue;
            const unsigned held = code.GetCurValue();
            for (std::size_t v = 0; v < code.options.size(); ++v) {
              code.SetCurValue(static_cast<unsigned>(v));
              tile->RefreshValues(true);
              const QString cut = CutOff(value);
              if (!cut.isEmpty()) {
                cutHere = true;
                found << device + " / " + entry + " (online) / " + cut;
              }
            }
            code.SetCurValue(held);
            tile->RefreshValues(false);
          }
        }
        // Each further step of a page that shows one at a time.
        int n = 1;
        for (const std::function<void()>& show : StepsOf(page)) {
          show();
          for (int i = 0; i < 3; ++i) QApplication::processEvents();
          check(entry + QStringLiteral(" (step %1)").arg(++n));
        }
        if (cutHere || qEnvironmentVariableIsSet("ZELK_LABELFIT_PICTURES"))
          SavePicture(page, sample, language, device, entry);
        return false;
      });
    }
    Stop();
    return found;
  }
};

TEST_F(LabelFit, NoPageOfASampleCutsItsTextsOff) {
  // The samples, and whether every control of theirs must lie inside its
  // parents as well (the single-drive samples so far).
  const struct {
    const char* sample;
    bool reach;
  } samples[] = {{"ServoBench", true}, {"FamilyBench", true}, {"RZ330Bench", true},
                 {"KelqRack", false},  {"IORack", false},     {"DriveSystem", false},
                 {"Drive470", false},  {"WNSystem", false},   {"Line470", false}};
  constexpr int kChinese = 0, kEnglish = 1;
  for (int language : {kEnglish, kChinese}) {
    for (const auto& [sample, reach] : samples) {
      SCOPED_TRACE(std::string(sample) + (language == kChinese ? " (Chinese)" : ""));
      const QStringList cut = CutOffsOf(sample, language, reach);
      EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
    }
  }
  CSingleton<ISysLanServices>::Instance()->SetCurLanguage(kEnglish);
}

// The Kelq fault log's record list: every column's title is its own (the
// two reserved words of a record are two columns), and each is shown whole
// in the font the header paints it in.
TEST_F(LabelFit, TheKelqFaultLogsColumnsAreToldApartAndShownWhole) {
  ASSERT_TRUE(Start({SampleFile("KelqRack")}));
  Frame()->resize(1366, 768);
  Frame()->show();
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("KQ-Rack_A"));
  CExpLogDlg* log = nullptr;
  ForEachEntryPage("KQ-Rack_A", [&](const QString&, QWidget* page) {
    for (QWidget* w : page->findChildren<QWidget*>())
      if (!log) log = dynamic_cast<CExpLogDlg*>(w);
    return log != nullptr;
  });
  ASSERT_NE(log, nullptr) << "the device tree opens the fault log";
  const CZelkHeaderCtrl* header = log->Records()->GetHeaderCtrl();
  QStringList titles = header->m_arTitles;
  EXPECT_EQ(titles.size(), 14);
  titles.removeDuplicates();
  EXPECT_EQ(titles.size(), 14) << header->m_arTitles.join(" | ").toStdString();
  const QStringList cut = HeaderCutOffs(header) + HeaderCutOffs(log->Order()->GetHeaderCtrl());
  EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
  CPageProc::Instance()->CloseAllPages();
  Stop();
}

// Every step of the WN system's commissioning wizard, and the sub-pages of
// its module steps, offline: no label or button cuts its text off.
TEST_F(LabelFit, NoStepOfTheWNWizardCutsItsTextsOff) {
  constexpr int kChinese = 0, kEnglish = 1;
  for (int language : {kEnglish, kChinese}) {
    SCOPED_TRACE(language == kChinese ? "Chinese" : "English");
    ASSERT_TRUE(Start({SampleFile("WNSystem")}));
    ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
    if (lan->GetCurLanguage() != language) ASSERT_NE(lan->SetCurLanguage(language), 0);
    Frame()->resize(1366, 768);
    Frame()->show();
    ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("WN-Sys_A"));
    // The wizard's entry, whatever the language calls it.
    auto* page = dynamic_cast<CPage_WNTrialRun*>(ForEachEntryPage(
        "WN-Sys_A", [](const QString&, QWidget* view) { return dynamic_cast<CPage_WNTrialRun*>(view) != nullptr; }));
    ASSERT_NE(page, nullptr);
    CWNFastDebug* wizard = page->Wizard();
    ASSERT_NE(wizard, nullptr);
    QStringList found;
    EXPECT_EQ(wizard->StepCount(), CWNFastDebug::kSteps) << ::testing::PrintToString(Boxes());
    for (int step = 0; step < wizard->StepCount(); ++step) {
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QString cut = CutOff(w);
        // The cells of the step's lists too (the PZD rows of the bus step).
        if (const auto* tree = qobject_cast<const QTreeView*>(w); tree && cut.isEmpty())
          cut = ItemCutOffs(tree).join("; ");
        if (!cut.isEmpty()) found << QStringLiteral("step %1 / %2").arg(wizard->CurrentStep() + 1).arg(cut);
      }
      if (!found.isEmpty() || qEnvironmentVariableIsSet("ZELK_LABELFIT_PICTURES"))
        SavePicture(page, "WNSystem", language, "WN-Sys_A", QStringLiteral("step%1").arg(wizard->CurrentStep() + 1));
      QAbstractButton* skip = wizard->SwitchButton(CTrialRunBase::kSkipButton);
      ASSERT_NE(skip, nullptr);
      QTest::mouseClick(skip, Qt::LeftButton, {}, skip->rect().center());
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
    CPageProc::Instance()->CloseAllPages();
    Stop();
  }
  CSingleton<ISysLanServices>::Instance()->SetCurLanguage(kEnglish);
}

// Every page of the servo open at once, more than the tab bar shows side by
// side: each tab shows its whole title, so that pages whose titles begin
// alike (the flying saw's and the flying shear's) are told apart; the bar
// scrolls to the tabs it has no room for.
TEST_F(LabelFit, ThePageTabsShowWholeTitlesWithManyPagesOpen) {
  ASSERT_TRUE(Start({SampleFile("ServoBench")}));
  Frame()->resize(1366, 768);
  Frame()->show();
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("QS7_1"));
  std::vector<std::int32_t> depths;
  QStringList entries, icons;
  CProjProc::Instance()->GetFunctionNames("QS7_1", depths, entries, icons);
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  for (const QString& entry : entries) {
    FunctionList* function = nullptr;
    if (CProjProc::Instance()->GetDeviceFunctionsAtName(entry, function) != 1 || !function || function->empty())
      continue;
    CPageProc::Instance()->OpenPageGroup(function);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  QTabBar* tabs = Frame()->PageArea()->TabBar();
  ASSERT_GE(tabs->count(), 10);
  QStringList titles;
  for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
  ASSERT_EQ(titles.filter(QStringLiteral("Flying s")).size(), 2) << titles.join(" | ").toStdString();
  const QStringList cut = TabCutOffs(tabs);
  EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
  if (!cut.isEmpty() || qEnvironmentVariableIsSet("ZELK_LABELFIT_PICTURES")) {
    QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
    Frame()->grab().save(QStringLiteral(ZELK_TEST_OUTPUT_DIR "/labelfit-tabs.png"));
  }
  CPageProc::Instance()->CloseAllPages();
  Stop();
}

// The fault recorder's channel rows at 1366 x 768: whichever variable a
// row is given (chosen with the keyboard, one after another), its box
// shows the choice whole ("Motor speed", "Position (...)").
TEST_F(LabelFit, TheFaultRecordersChannelsShowEveryChoiceWhole) {
  ASSERT_TRUE(Start({SampleFile("ServoBench")}));
  Frame()->resize(1366, 768);
  Frame()->show();
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("QS7_1"));
  auto* page = dynamic_cast<CPage_15*>(ForEachEntryPage(
      "QS7_1", [](const QString&, QWidget* view) { return dynamic_cast<CPage_15*>(view) != nullptr; }));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Recorder(), nullptr);
  ASSERT_NE(page->Recorder()->Window(), nullptr);
  CBlackBoxChannelDlg* channels = page->Recorder()->Window()->Channels();
  ASSERT_NE(channels, nullptr);
  QStringList found;
  for (int k = 0; k < CBlackBoxChannelDlg::kRows; ++k) {
    QComboBox* combo = channels->Row(k)->VariableCombo();
    ASSERT_GT(combo->count(), 1);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->count(); ++i) {
      QApplication::processEvents();
      const QString cut = CutOff(combo);
      if (!cut.isEmpty()) found << QStringLiteral("row %1: %2").arg(k + 1).arg(cut);
      QTest::keyClick(combo, Qt::Key_Down);
    }
  }
  found.removeDuplicates();
  EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
  if (!found.isEmpty() || qEnvironmentVariableIsSet("ZELK_LABELFIT_PICTURES"))
    SavePicture(page, "ServoBench", 1, "QS7_1", "faultrecorder-channels");
  CPageProc::Instance()->CloseAllPages();
  Stop();
}

// The rack's two oscilloscopes at 1366 x 768, each tab of their right-hand
// column shown with a click on it: no label, button or tab cuts its text off
// ("Time window" on the Channels tab).
TEST_F(LabelFit, EveryTabOfTheRacksOscilloscopesShowsItsTextsWhole) {
  constexpr int kChinese = 0, kEnglish = 1;
  for (int language : {kEnglish, kChinese}) {
    SCOPED_TRACE(language == kChinese ? "Chinese" : "English");
    ASSERT_TRUE(Start({SampleFile("IORack")}));
    ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
    if (lan->GetCurLanguage() != language) ASSERT_NE(lan->SetCurLanguage(language), 0);
    Frame()->resize(1366, 768);
    Frame()->show();
    ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("BM-Rack_A"));
    QStringList found;
    int scopes = 0;
    ForEachEntryPage("BM-Rack_A", [&](const QString& entry, QWidget* page) {
      const QList<QTabWidget*> tabs = page->findChildren<QTabWidget*>();
      if (tabs.isEmpty()) return false;
      ++scopes;
      for (QTabWidget* t : tabs) {
        for (int i = 0; i < t->count(); ++i) {
          const QRect at = t->tabBar()->tabRect(i);
          QTest::mouseClick(t->tabBar(), Qt::LeftButton, {}, at.center());
          for (int k = 0; k < 3; ++k) QApplication::processEvents();
          for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow()) continue;
            const QString cut = CutOff(w);
            if (!cut.isEmpty()) found << entry + " / " + t->tabText(i) + " / " + cut;
          }
          if (qEnvironmentVariableIsSet("ZELK_LABELFIT_PICTURES"))
            SavePicture(page, "IORack", language, "BM-Rack_A", entry + " " + QString::number(i));
        }
      }
      return false;
    });
    EXPECT_GE(scopes, 2) << "the oscilloscope and the recording oscilloscope";
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
    Stop();
  }
  CSingleton<ISysLanServices>::Instance()->SetCurLanguage(kEnglish);
}

}  // namespace
