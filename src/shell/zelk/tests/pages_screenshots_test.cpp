// Pictures of the pages (build/test-output/pages-*.png): the device tree with
// the servo expanded, a generated page of the connected servo with live
// values, and the tree of a cascade device with its modules.
#include <QDir>
#include <QTreeWidget>

#include "formview.h"
#include "pagemanager.h"
#include "valueform.h"
#include "workbenchfixture.h"
#include "zelkcontrols/notify.h"

namespace {

using shelltest::ValueForm;
using shelltest::Workbench;
using namespace shell;

class PagePictures : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    RegisterFormClass([] { return new ValueForm; });  // after the workbench registered its own forms
    // Saving a picture does not create folders, so the output folder must exist first.
    QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  }
  void TearDown() override {
    Workbench::TearDown();
    RegisterFormClass(nullptr);
  }
  static QString Output(const QString& name) { return QString(ZELK_TEST_OUTPUT_DIR) + "/" + name; }
};

TEST_F(PagePictures, TheTreeAndAGeneratedPageWithLiveValues) {
  // Set in the simulated drive before connecting, so that the 480 expected in the form can only
  // have come through the upload.
  ASSERT_TRUE(servoLine.Model().SetValue(0x020A, 480));
  ASSERT_EQ(Command(kCmdConnect), 1);
  CDeviceView* tree = Frame()->DeviceTree();
  QTreeWidgetItem* servo = tree->DeviceItem("QS7_1");
  ASSERT_NE(servo, nullptr);
  servo->setExpanded(true);
  // The servo's own expansion shows just its direct children; opening these as well brings the
  // second level into the picture.
  for (int i = 0; i < servo->childCount(); ++i) servo->child(i)->setExpanded(true);
  tree->Tree()->scrollToItem(servo);
  Frame()->show();
  // Lets the pending layout and scrolling take effect before the picture is taken.
  QApplication::processEvents();
  const QPixmap treePicture = tree->grab();
  EXPECT_FALSE(treePicture.isNull());
  EXPECT_TRUE(treePicture.save(Output("pages-tree.png")));

  FunctionList* tuning = nullptr;
  ASSERT_EQ(CProjProc::Instance()->GetDeviceFunctionsAtName("Tuning", tuning), 1);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(tuning), 1);
  CZelkFormView* page = CPageManager::Instance()->ActiveView();
  ASSERT_NE(page, nullptr);
  // The upload fills the edit field and the fired poll redraws the live elements; both need the
  // connection made above, as an offline page is left alone.
  SendMessage(page, WM_ZELK_NOTIFY, CZelkFormView::kUploadAllId, 0);
  page->Timers().Fire(CZelkFormView::kPollTimer);
  auto* form = dynamic_cast<ValueForm*>(page->GetCurrentForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Edit()->text(), "480");
  QApplication::processEvents();
  const QPixmap window = Frame()->grab();
  EXPECT_TRUE(window.save(Output("pages-generated.png")));
}

// The sample IORack: one cascade device and its four modules.
class CascadeTreePicture : public shelltest::ShellTest {};

TEST_F(CascadeTreePicture, TheCascadeDeviceWithItsModules) {
  ASSERT_TRUE(Start({Sample("IORack")}));
  Frame()->resize(1200, 800);
  CDeviceView* tree = Frame()->DeviceTree();
  QTreeWidgetItem* rack = tree->DeviceItem("BM-Rack_A");
  ASSERT_NE(rack, nullptr);
  int modules = 0;
  // Every child is expanded for the picture, but only nodes of kind 2, the modules, are counted,
  // so other children of the rack do not upset the expected four.
  for (int i = 0; i < rack->childCount(); ++i) {
    rack->child(i)->setExpanded(true);
    modules += tree->NodeKindOf(rack->child(i)) == 2 ? 1 : 0;
  }
  EXPECT_EQ(modules, 4);
  Frame()->show();
  QApplication::processEvents();
  // This fixture does not derive from PagePictures, so the test makes the output folder itself.
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  EXPECT_TRUE(tree->grab().save(QString(ZELK_TEST_OUTPUT_DIR) + "/pages-tree-cascade.png"));
}

}  // namespace
