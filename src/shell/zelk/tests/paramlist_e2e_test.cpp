// The parameter list in the workbench against the simulated servo: the
// "Parameters" entry opens it, an upload reads the drive, a value typed into
// the grid is downloaded and the drive's register holds it.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeView>

#include "linkhub/datasrvbase.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "page_funccode.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "paramgrid/funccodelist.h"
#include "paramgrid/ioworkertransfer.h"
#include "quicktimings.h"
#include "workbenchfixture.h"
#include "zelkcontrols/notify.h"

namespace {

using shelltest::WaitFor;
using shelltest::Workbench;
using namespace shell;

constexpr WPARAM kUploadModule = 0x2104;    // tool-bar button 4
constexpr WPARAM kDownloadTicked = 0x2103;  // tool-bar button 3
constexpr int kValueColumn = 2;

TEST_F(Workbench, TheParameterListWritesAValueTypedIntoItsGrid) {
  // The workbench's worker, its error list kept instead of shown.
  QStringList errors;
  SetParamTransferFactory([&errors] {
    auto transfer = std::make_unique<CIoWorkerTransfer>();
    // The errors land in a local list that has to be empty at the end, so a transfer problem fails
    // the test instead of opening a window.
    transfer->Worker().SetErrorListShower([&errors](const QStringList& rows) { errors += rows; });
    return transfer;
  });
  ASSERT_EQ(Command(kCmdConnect), 1);
  CDataSrvBase* srv = CProjProc::Instance()->m_pDataSrv;
  ASSERT_TRUE(srv && srv->GetConnectState());

  FunctionList* entry = nullptr;
  CProjProc::Instance()->GetDeviceFunctionsAtName("Parameters", entry);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(entry), 1);
  auto* page = dynamic_cast<CPage_3*>(Frame()->PageArea()->ActiveFrame()->View());
  ASSERT_NE(page, nullptr) << "page kind 13 opens the parameter list";
  QWidget* list = page->List()->Window();
  ASSERT_NE(list, nullptr);
  // The list may hold more than one tree view, and only the visible one can be edited as a user
  // would do it.
  QTreeView* grid = shelltest::VisibleGrid(list);
  ASSERT_NE(grid, nullptr);

  // A code that may change at any time: H02-09 (0..500).
  CFunCodeInterface* set = CProjProc::Instance()->m_pGetDevice->GetFunCodeInterface("QS7_1", -1);
  CFunCode* code = set->GetFunCodePtrByNum("H02-09");
  ASSERT_NE(code, nullptr);
  // Puts 123 straight into the simulated drive's register, so that finding 123 in the program
  // later proves the upload carried it.
  ASSERT_TRUE(servoLine.Model().SetValue(static_cast<WORD>(code->regAddr), 123));
  PostMessage(HWND(list), WM_ZELK_NOTIFY, kUploadModule, 0);
  // The message is only posted, so the upload runs while WaitFor waits for its result.
  ASSERT_TRUE(WaitFor([&] { return code->GetCurValue() == 123u; })) << "uploaded";

  // The search is recursive because the row may lie below a group row. It stops at the first exact
  // hit, so found holds one index or none.
  const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, "H02-09", 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  const QModelIndex value = found[0].siblingAtColumn(kValueColumn);
  ASSERT_TRUE(WaitFor([&] { return value.data().toString() == "123"; })) << "the grid shows the drive's value";
  grid->scrollTo(value);
  grid->edit(value);
  auto* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("321");
  // setText alone leaves the editor open. The Return key makes the view's delegate commit the text
  // to the model and close the editor.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  // The typed 321 first appears as the code's amended value. The drive still has to be written by
  // the download.
  ASSERT_TRUE(WaitFor([&] { return code->GetAmendValue() == 321u; })) << "Enter commits the edit";
  EXPECT_EQ(found[0].data(Qt::CheckStateRole).toInt(), Qt::Checked) << "pending";

  PostMessage(HWND(list), WM_ZELK_NOTIFY, kDownloadTicked, 0);  // the edit ticked the row
  // Declared outside the lambda so that the failure message can print the last value read.
  qint64 held = 0;
  ASSERT_TRUE(WaitFor([&] {
    // Reads the simulator's register and not the program's own copy, so only a write that reached
    // the drive ends the wait.
    return servoLine.Model().GetValue(static_cast<WORD>(code->regAddr), held) && held == 321;
  })) << "the drive holds "
      << held;
  ASSERT_TRUE(WaitFor([&] { return found[0].data(Qt::CheckStateRole).toInt() == Qt::Unchecked; }))
      << "written: no longer pending";
  EXPECT_EQ(errors, QStringList());
  // Takes out the factory, whose lambda refers to the local error list.
  SetParamTransferFactory(nullptr);
}

}  // namespace
