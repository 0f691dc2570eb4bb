// The parameter-list page of the ServoBench servo, offline: layout, tool-bar
// notices, filters, and the pictures left in build/test-output.
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>

#include "childdialogs.h"
#include "codeeditors.h"
#include "paramcatalog/funcode.h"
#include "paramgrid/paramtransfer.h"
#include "servobenchpage.h"
#include "winui/colors.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

using namespace paramtest;

namespace {

QString OutputPath(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
}

class ServoPage : public ServoBenchPage {
 protected:
  void SetUp() override {
    LoadProject();
    OpenPage();
  }
  std::vector<CFunCode*>& Codes() { return *page->Model()->ListedCodes(0); }
};

TEST_F(ServoPage, ShowsTheServosCodesInGroups) {
  EXPECT_EQ(list.IsCreate(), 1);
  EXPECT_EQ(list.CreateFCodelistWnd(QRect(), &host, kServo, &logic, logic.GetIDeviceInterface()), 0)
      << "a second create keeps the first page";
  ASSERT_FALSE(Codes().empty());
  ASSERT_GT(Grid()->Model()->rowCount(), 2);
  EXPECT_EQ(page->Panel()->GetComboText(0), kServo);
  EXPECT_TRUE(Grid()->isVisible());
  EXPECT_EQ(page->TreePane()->width(), 0) << "the tree pane starts closed";
  page->SwitchButton()->click();
  ASSERT_TRUE(WaitFor([&] { return page->TreePane()->width() == CParamGridDlg::kTreeWidth; }));
  EXPECT_GT(page->Panel()->Tree()->topLevelItemCount(), 0);
  page->SwitchButton()->click();
  ASSERT_TRUE(WaitFor([&] { return page->TreePane()->width() == 0; }));

  // Enter and Escape close nothing; tool-bar notices beyond the nine do nothing.
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(page, &e);
  }
  EXPECT_TRUE(page->isVisible());
  for (WPARAM id : {WPARAM(0x20FF), WPARAM(0x2109)}) page->OnMessage(WM_ZELK_NOTIFY, id, 0);
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
  // Offline: the upload is refused with text 350.
  page->OnMessage(WM_ZELK_NOTIFY, 0x2100 + CFuncListProc::kUploadModule, 0);
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{350});
}

// The colour legend below the list shows each text whole: a line of its
// font tall, as wide as the text, inside the legend.
TEST_F(ServoPage, TheLegendShowsItsTextsWhole) {
  CMarkColorDlg* legend = nullptr;
  for (QWidget* w : page->findChildren<QWidget*>())
    if (auto* l = dynamic_cast<CMarkColorDlg*>(w)) legend = l;
  ASSERT_NE(legend, nullptr);
  ASSERT_EQ(legend->Entries().size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const QRect text = legend->ShownTextRect(i);
    const QString shown = legend->Entries()[static_cast<std::size_t>(i)].text;
    EXPECT_GE(text.height(), legend->fontMetrics().height()) << shown.toStdString() << " is cut below";
    EXPECT_GE(text.width(), legend->fontMetrics().horizontalAdvance(shown)) << shown.toStdString();
    EXPECT_TRUE(legend->rect().contains(text)) << shown.toStdString() << " leaves the legend " << legend->width() << "x"
                                               << legend->height() << " at " << text.y() << "+" << text.height();
  }
}

TEST_F(ServoPage, FiltersListWhatTheyName) {
  CFunCode* changed = Codes()[1];
  changed->SetCurValue(changed->GetCurValue() + 1);
  changed->SetAmendValue(changed->GetCurValue());
  page->Panel()->SetComboSel(1, CFuncListProc::kNotDefault);
  page->OnMessage(WM_ZELK_COMBO_SELCHANGE, 0x2401, 0);
  EXPECT_TRUE(Grid()->IndexOf(changed).isValid());
  EXPECT_FALSE(Grid()->IndexOf(Codes()[0]).isValid() && Codes()[0]->ValueEqualDefValue(1));
  page->Panel()->SetComboSel(1, CFuncListProc::kPending);
  page->OnMessage(WM_ZELK_COMBO_SELCHANGE, 0x2401, 0);
  EXPECT_EQ(Grid()->Model()->rowCount(), 0) << "nothing pending";
  page->Panel()->SetComboSel(1, CFuncListProc::kAllCodes);
  page->OnMessage(WM_ZELK_COMBO_SELCHANGE, 0x2401, 0);
  EXPECT_TRUE(Grid()->IndexOf(Codes()[0]).isValid());
}

TEST_F(ServoPage, PicturesOfTheListAndABitEditor) {
  page->OnMessage(WM_ZELK_NOTIFY, 0x2100 + CFuncListProc::kExpandAll, 0);
  // A pending change, a value that differs from its default.
  CFunCode* pending = nullptr;
  CFunCode* different = nullptr;
  for (CFunCode* c : Codes()) {
    if (c->changeAttr != 0 || c->parseKind != kParseNumber || static_cast<long long>(c->maximum) - c->minimum < 10)
      continue;
    if (!pending) pending = c;
    else if (!different) different = c;
  }
  ASSERT_TRUE(pending && different);
  Grid()->OnCellEdited(Grid()->IndexOf(pending, false, CFunTCtl::kValueColumn),
                       pending->GetFunCodeValue(1) == "1" ? "2" : "1", -1);
  different->SetCurValue(different->SignToUnsign(different->defaultValue + 1));
  different->SetAmendValue(different->GetCurValue());
  Grid()->RefreshAllValues();
  Grid()->scrollTo(Grid()->IndexOf(pending));
  QApplication::processEvents();
  const QImage shot = host.grab().toImage();
  ASSERT_TRUE(shot.save(OutputPath("paramgrid-list.png")));
  // The value cell of the pending code shows the pending colour.
  const QRect cell = Grid()->visualRect(Grid()->IndexOf(pending, false, CFunTCtl::kValueColumn));
  const QImage grid = Grid()->viewport()->grab().toImage();
  EXPECT_EQ(grid.pixelColor(cell.left() + 2, cell.center().y()), win::ToQColor(CFunTCtl::kChangedCell));
  // The tool buttons and the tree-pane switch show their pictures (drawn in
  // colour on white: a button without its picture is all white).
  auto coloured = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.saturation() > 80 && c.value() > 60) ++n;
      }
    }
    return n;
  };
  for (int i = 0; i < CParamPanel::kToolButtons; ++i) {
    CZelkButton* button = page->Panel()->ToolButton(i);
    EXPECT_FALSE(button->m_stateBitmap[0].isNull()) << "button " << i;
    EXPECT_GT(coloured(button->grab().toImage()), 10) << "button " << i;
  }
  EXPECT_GT(coloured(page->SwitchButton()->grab().toImage()), 10);

  // Back to its current value: the cell loses the pending colour at the next
  // frame (a row's kept picture follows its code).
  pending->SetAmendValue(pending->GetCurValue());
  Grid()->RefreshAllValues();
  QApplication::processEvents();
  const QImage after = Grid()->viewport()->grab().toImage();
  EXPECT_NE(after.pixelColor(cell.left() + 2, cell.center().y()), win::ToQColor(CFunTCtl::kChangedCell));

  CFunCode bits = *pending;
  bits.displayType = 2;
  bits.parseKind = kParseBitList;
  bits.options.clear();
  for (int i = 0; i < 16; ++i) {
    tagParamOption o;
    o.value = i;
    o.text = QString::fromUtf8("位 %1").arg(i);
    o.kind = i % 5 == 4 ? 0 : 10;
    bits.options.push_back(o);
  }
  bits.amendValue = 0x8421;
  CSB1Dlg editor(&bits, nullptr);
  ASSERT_TRUE(editor.Create());
  editor.show();
  QApplication::processEvents();
  ASSERT_TRUE(editor.grab().save(OutputPath("paramgrid-biteditor.png")));
}

// A worker that, like the workbench's, waits out its thread when it goes and
// lets the events queued meanwhile run: its end notice reaches the page while
// the page is being closed.
class EndsWhileClosed : public IParamTransfer {
 public:
  static inline HWND window = nullptr;
  ~EndsWhileClosed() override {
    if (!window) return;
    PostMessage(window, kMsgRwNotify, kRwUploadEnded, kRwSuccess);
    PostMessage(window, kMsgRwNotify, kRwListTransferred, 0);
    QCoreApplication::processEvents();
  }
  void SetMainHwnd(HWND) override {}
  void SetTagForCallerprocess(int) override {}
  void SetScreenHookEffect(bool) override {}
  int CreateRecFCodeThread_Device(const QString&, CDataSrvBase*, std::vector<std::vector<CFunCode*>*>*, int) override {
    return -1;
  }
  int CreateDownFCodeThread_Device(const QString&, CDataSrvBase*, std::vector<std::vector<CFunCode*>*>*, int) override {
    return -1;
  }
};

TEST_F(ServoPage, ClosingWhileTheTransferEndsIsSafe) {
  SetParamTransferFactory([] { return std::make_unique<EndsWhileClosed>(); });
  auto second = std::make_unique<IFuncCodeList>();
  ASSERT_EQ(second->CreateFCodelistWnd(QRect(), &host, kServo, &logic, logic.GetIDeviceInterface()), 1);
  ASSERT_NE(second->Page()->Controller()->Jobs().Worker(), nullptr);
  EndsWhileClosed::window = HWND(second->Page());
  second.reset();  // the notices come while the page's controller is going
  EndsWhileClosed::window = nullptr;
  SetParamTransferFactory(nullptr);
  EXPECT_TRUE(page->isVisible()) << "the first page is untouched";
}

}  // namespace
