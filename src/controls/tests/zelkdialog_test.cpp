#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTest>
#include <QtTest/QSpontaneKeyEvent>
#include <functional>

#include "qstringprint.h"
#include "winui/colors.h"
#include "winui/messagerecorder.h"
#include "winui/msgbox.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkdialog.h"

namespace {

// A dialog that records its protocol calls.
class Protocol : public CZelkDialog {
 public:
  void CreateControls() override {
    calls.push_back("create");
    close = new CZelkButton(this, 0x2000, "x");
    close->setGeometry(260, 5, 30, 30);
    m_pOwnedWnd[0] = new QWidget(this);
    owned = m_pOwnedWnd[0];
  }
  void InitControls() override { calls.push_back("init"); }
  void ResizeControls() override {
    calls.push_back("resize");
    CZelkDialog::ResizeControls();
  }
  void FreeControls() override { calls.push_back("free"); }
  std::vector<std::string> calls;
  CZelkButton* close = nullptr;
  QPointer<QWidget> owned;
};

COLORREF Pixel(const QImage& img, int x, int y) { return win::ToColorRef(img.pixel(x, y)); }

TEST(ZelkDialog, ProtocolOrderAndOwnedWindows) {
  Protocol dlg;
  dlg.resize(300, 200);
  ASSERT_TRUE(dlg.Create());
  dlg.show();
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"create", "init", "resize"}));  // the first size at showing
  EXPECT_EQ(dlg.mask().boundingRect(), QRect(0, 0, 301, 201));                   // round region over the client + 1
  EXPECT_FALSE(dlg.mask().contains(QPoint(0, 0)));                               // a rounded corner
  dlg.calls.clear();
  dlg.resize(320, 210);
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"resize"}));
  dlg.calls.clear();
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"free"}));
  EXPECT_TRUE(dlg.owned.isNull());  // the owned window went after FreeControls
  EXPECT_EQ(dlg.m_pOwnedWnd[0], nullptr);
}

TEST(ZelkDialog, CloseButtonClosesAtOnceAndTheLateCloseIsHarmless) {
  Protocol dlg;
  dlg.resize(300, 200);
  dlg.Create();
  dlg.show();
  int finished = -1;
  QObject::connect(&dlg, &QDialog::finished, [&](int r) { finished = r; });
  for (WORD id : {0x2001, 0x2002, 0x2003}) SendMessage(&dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  EXPECT_TRUE(dlg.isVisible());  // the other close ids do nothing
  EXPECT_EQ(finished, -1);
  QTest::mouseClick(dlg.close, Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(finished, IDCANCEL);
  finished = -1;
  QCoreApplication::processEvents();  // the button's posted WM_CLOSE arrives now
  EXPECT_EQ(finished, -1);
}

// Return never confirms the skinned dialog; Escape, Alt+F4 and the window
// manager's close end it as its close button does. The flat dialog keeps
// the plain dialog keys.
TEST(ZelkDialog, ReturnIsDroppedAndEveryWayOutCancels) {
  const std::pair<const char*, std::function<void(CZelkDialog&, QWidget*)>> ways[] = {
      {"Escape", [](CZelkDialog& d, QWidget*) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"Escape in a control", [](CZelkDialog&, QWidget* child) { QTest::keyClick(child, Qt::Key_Escape); }},
      {"Alt+F4", [](CZelkDialog& d, QWidget*) { QTest::keyClick(&d, Qt::Key_F4, Qt::AltModifier); }},
      {"the window manager's close",
       [](CZelkDialog& d, QWidget*) {
         QCloseEvent close;
         QSpontaneKeyEvent::setSpontaneous(&close);
         QApplication::sendEvent(&d, &close);
       }},
  };
  for (const auto& [name, act] : ways) {
    CZelkDialog dlg;
    dlg.resize(200, 100);
    auto* child = new QWidget(&dlg);
    dlg.Create();
    dlg.show();
    QTest::keyClick(child, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible()) << name;
    act(dlg, child);
    EXPECT_FALSE(dlg.isVisible()) << name;
    EXPECT_EQ(dlg.result(), IDCANCEL) << name;
  }

  CZelkDialogFlat flat;
  flat.Create();
  flat.show();
  QTest::keyClick(&flat, Qt::Key_Escape);
  EXPECT_FALSE(flat.isVisible());
  EXPECT_EQ(flat.result(), IDCANCEL);
}

// A skinned dialog shown inside another window never hides itself by a key.
TEST(ZelkDialog, InsideAPageTheKeysCloseNothing) {
  QWidget page;
  page.resize(300, 200);
  CZelkDialog inner(&page);
  inner.setWindowFlags(Qt::Widget);
  inner.setGeometry(10, 10, 200, 100);
  inner.Create();
  inner.show();
  page.show();
  for (int key : {Qt::Key_Escape, Qt::Key_Return}) QTest::keyClick(&inner, static_cast<Qt::Key>(key));
  QTest::keyClick(&inner, Qt::Key_F4, Qt::AltModifier);
  EXPECT_TRUE(inner.isVisible());
  EXPECT_TRUE(page.isVisible());
}

// The rounded shape covers the window at any size, also when the dialog
// sized itself after it was initialised.
TEST(ZelkDialog, TheShapeFollowsTheSize) {
  CZelkDialog dlg;
  dlg.Create();  // at Qt's first size
  dlg.show();
  for (const QSize size : {QSize(800, 600), QSize(1366, 768), QSize(300, 200)}) {
    dlg.resize(size);
    QApplication::processEvents();
    const QRegion shape = dlg.mask();
    EXPECT_TRUE(shape.contains(QPoint(size.width() - 12, size.height() - 12))) << size.width();
    EXPECT_TRUE(shape.contains(QPoint(size.width() / 2, size.height() - 1))) << size.width();
    EXPECT_FALSE(shape.contains(QPoint(size.width() + 2, size.height() / 2))) << size.width();
  }
}

TEST(ZelkDialog, TheCaptionStripDragsTheWindow) {
  CZelkDialog dlg;
  dlg.resize(200, 100);
  dlg.Create();
  dlg.show();
  for (int y : {39, 40}) {
    CMessageRecorder rec;
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(5, y));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(5, y));
    const auto msgs = rec.To(&dlg);
    const bool drag = !msgs.empty() && msgs.front().msg == WM_SYSCOMMAND && msgs.front().wParam == 0xF012;
    EXPECT_EQ(drag, y < 40) << y;
  }
}

TEST(ZelkDialog, CaptionPainting) {
  CZelkDialog dlg;
  dlg.resize(300, 200);
  const QImage img = dlg.grab().toImage();
  EXPECT_EQ(Pixel(img, 250, 20), 0xD88E35u);   // right 80 px: one colour
  EXPECT_EQ(Pixel(img, 1, 20), 0xC16B1Fu);     // lower band starts on the left ...
  EXPECT_EQ(Pixel(img, 219, 20), 0xD88E35u);   // ... and ends in the right part's colour
  EXPECT_EQ(Pixel(img, 1, 3), 0xDBB394u);      // the 6-px upper band
  EXPECT_EQ(Pixel(img, 150, 100), 0xFFFFFFu);  // the body
  EXPECT_EQ(Pixel(img, 1, 196), 0xD19A6Eu);    // the bottom strip, full width
  EXPECT_EQ(Pixel(img, 298, 196), 0xF2CCB6u);
  EXPECT_EQ(Pixel(img, 150, 0), 0xC16B1Fu);  // the frame
  EXPECT_EQ(Pixel(img, 0, 100), 0xC16B1Fu);

  // An empty title shows the window title.
  CZelkDialog a, b;
  for (CZelkDialog* d : {&a, &b}) d->resize(300, 60);
  a.setWindowTitle("Settings");
  b.m_strTitle = "Settings";
  b.setWindowTitle("Other");
  EXPECT_EQ(a.grab().toImage(), b.grab().toImage());
}

}  // namespace
