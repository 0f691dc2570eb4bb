// The graph window driven as a host drives it: through the facade, with
// mouse and keys sent to the offscreen window, and from a sampling thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "cursordlg.h"
#include "graphwnd.h"
#include "qstringprint.h"
#include "waveview/waveviewapi.h"
#include "winui/bmpwriter.h"
#include "winui/ctrlid.h"
#include "winui/messagerecorder.h"
#include "winui/msgbox.h"

namespace {

// A host page of 600 x 360 with the graph filling it: the drawing area is
// 600 x 340 and, with the legend off, the plot runs from (50, 20) to
// (550, 300): 500 x 280 pixels.
struct Host {
  QWidget page;
  CWaveViewAPI api;
  CGraphWnd* graph = nullptr;

  Host() {
    page.resize(600, 360);
    EXPECT_EQ(api.CreateWaveWnd(0, &page, QRect(0, 0, 600, 360)), 1);
    graph = static_cast<CGraphWnd*>(api.GetWaveWnd());
    api.ShowName(0);
    api.SetWndHandle(HWND(&page));
    page.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
  }

  // `curves` curves of `samples` samples each, i % 100 - 50 (and the second one
  // doubled), one ms apart, all shown.
  void Fill(int curves, int samples) {
    for (int c = 0; c < curves; ++c) {
      QString name = QString("c%1").arg(c);
      CCurveBase* curve = api.CreateNewCurve(name);
      curve->SetViewRange(140, -140);  // one value unit a pixel
      curve->SetRange(140, -140);
      for (int i = 0; i < samples; ++i) curve->PushData(static_cast<float>((i % 100 - 50) * (c + 1)));
    }
    api.SetCurDataLen(samples);
    api.SetXSampNumb(samples);
    Paint();
  }

  void Paint() {
    graph->repaint();
    QApplication::processEvents();
  }
};

TEST(GraphFacade, CreationAndPlaceholders) {
  CWaveViewAPI none;
  EXPECT_EQ(none.CreateWaveWnd(0, nullptr, QRect(0, 0, 10, 10)), 0);
  EXPECT_EQ(none.GetWaveWnd(), nullptr);
  QWidget page;
  EXPECT_EQ(none.CreateWaveWnd(1, &page, QRect(0, 0, 10, 10)), 0);  // nothing to reuse
  EXPECT_EQ(none.IsCreated(), 0);

  Host h;
  EXPECT_EQ(h.api.IsCreated(), 1);
  EXPECT_EQ(GetDlgCtrlID(h.graph), kGraphWindowId);
  EXPECT_EQ(GetDlgCtrlID(h.graph->ScrollBar()), kGraphScrollBarId);
  QString empty;
  EXPECT_EQ(h.api.AddCurve("a", "b", "c", 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(h.api.AddData(h.api.CreateNewCurve(empty), 1, 2), 0);
  EXPECT_EQ(h.api.AddData(QString("x"), 1, 2), 0);
  EXPECT_EQ(h.api.GetMargin(), QRect(0, 0, 0, 0));
  EXPECT_EQ(h.api.GetXAxisStyle(), 0);
  EXPECT_EQ(h.api.GetYSegCount(), 0);
  EXPECT_EQ(h.api.IsYCursorShow(), 0);
  h.api.SetYScaleText("rpm");
  h.api.SetXScaleText("[s]");
  EXPECT_EQ(h.api.GetYScaleText(), "rpm");
  EXPECT_EQ(h.api.GetXScaleText(), "[s]");
  h.api.SetZoomRate(3.0f);
  EXPECT_FLOAT_EQ(h.graph->ZoomRate(), 2.0f);
  h.api.SetZoomRate(0.5f);
  EXPECT_FLOAT_EQ(h.graph->ZoomRate(), 1.5f);
  h.api.SetTrigTime(24, 5, 17, 9, 3, 8);
  EXPECT_TRUE(h.graph->TrigTimeText().endsWith(": 24/05/17  09:03:08"));
  int sizes[11] = {};
  h.api.GetSampNumbArray(sizes);
  EXPECT_EQ(sizes[0], 100);
  EXPECT_EQ(sizes[10], 10000);
  QStringList steps;
  h.api.GetGridArray(steps);
  EXPECT_EQ(steps.size(), 28);
}

TEST(GraphFacade, AutoRangeTypeChoosesTheRange) {
  Host h;
  QString n = "v";
  CCurveBase* c = h.api.CreateNewCurve(n);
  for (float v : {-3.0f, 7.0f}) c->PushData(v);
  h.api.SetCurDataLen(2);
  h.api.SetAutoRangeType(0);
  h.api.AutoRange(0);  // centred: (12, -8)
  EXPECT_EQ(c->GetViewRange().max, 12.0f);
  h.api.SetAutoRangeType(1);
  h.api.AutoRange(0);  // symmetric: peak 7, x = 1.75, step 2
  EXPECT_EQ(c->GetViewRange().max, 10.0f);
  EXPECT_EQ(c->GetViewRange().min, -10.0f);
}

// A drag zoom by mouse: the span and the Y ranges follow the rectangle, the
// host hears of the new Y view, the scroll bar is off; a right click returns.
TEST(GraphMouse, DragZoomAndRightClickBack) {
  Host h;
  h.Fill(2, 1000);  // 0 .. 1000 ms on 500 pixels: 2 ms a pixel
  CMessageRecorder recorder;
  h.api.SetDragZoom(1);
  const XSpan before = h.graph->Data().View();
  ASSERT_FLOAT_EQ(before.max - before.min, 1000.0f);

  QTest::mousePress(h.graph, Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
  QTest::mouseMove(h.graph, QPoint(200, 100));
  QTest::mouseMove(h.graph, QPoint(250, 160));
  QTest::mouseRelease(h.graph, Qt::LeftButton, Qt::NoModifier, QPoint(250, 160));
  const XSpan zoomed = h.graph->Data().View();
  EXPECT_FLOAT_EQ(zoomed.min, before.min + 200.0f);  // (150 - 50) x 2
  EXPECT_FLOAT_EQ(zoomed.max, before.min + 400.0f);  // (250 - 50) x 2
  const CURVE_RANGE y = h.api.GetCurve(0u)->GetViewRange();
  EXPECT_FLOAT_EQ(y.max, 100.0f);  // 140 - (60 - 20)
  EXPECT_FLOAT_EQ(y.min, 0.0f);    // 140 - (160 - 20)
  EXPECT_FALSE(h.graph->ScrollBar()->isEnabled());
  QApplication::processEvents();
  const std::vector<UINT> posted = recorder.PostedTo(&h.page);
  EXPECT_NE(std::find(posted.begin(), posted.end(), WM_GRAPH_YVIEW_CHANGED), posted.end());

  // A 15-pixel rectangle does nothing.
  QTest::mousePress(h.graph, Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
  QTest::mouseRelease(h.graph, Qt::LeftButton, Qt::NoModifier, QPoint(165, 160));
  EXPECT_FLOAT_EQ(h.graph->Data().View().min, zoomed.min);

  QTest::mouseClick(h.graph, Qt::RightButton, Qt::NoModifier, QPoint(300, 150));
  EXPECT_FLOAT_EQ(h.graph->Data().View().min, before.min);
  EXPECT_FLOAT_EQ(h.graph->Data().View().max, before.max);
  EXPECT_FLOAT_EQ(h.api.GetCurve(0u)->GetViewRange().max, 140.0f);
  EXPECT_TRUE(h.graph->ScrollBar()->isEnabled());
}

TEST(GraphMouse, MovingTheSpanAndTheCursors) {
  Host h;
  h.Fill(1, 1000);
  h.api.SetMoveType(1);
  const XSpan before = h.graph->Data().View();
  QTest::mousePress(h.graph, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  QTest::mouseMove(h.graph, QPoint(300, 150));
  QTest::mouseRelease(h.graph, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
  EXPECT_FLOAT_EQ(h.graph->Data().View().min, before.min - 200.0f);

  h.api.SetMoveType(0);
  h.api.ShowCursor(1);
  h.Paint();
  ASSERT_TRUE(h.graph->CursorDialog()->isVisible());
  const int a = h.graph->Cursors().aOffset;
  QTest::mousePress(h.graph, Qt::LeftButton, Qt::NoModifier, QPoint(50 + a, 25));  // cursor A's handle
  QTest::mouseMove(h.graph, QPoint(50 + a + 40, 100));
  QTest::mouseRelease(h.graph, Qt::LeftButton, Qt::NoModifier, QPoint(50 + a + 40, 100));
  EXPECT_EQ(h.graph->Cursors().aOffset, a + 40);
  h.Paint();
  QTreeWidget* list = h.graph->CursorDialog()->VerticalList();
  ASSERT_EQ(list->topLevelItemCount(), 2);  // the time row and the curve
  EXPECT_EQ(list->topLevelItem(0)->text(4), "--");
  EXPECT_EQ(list->topLevelItem(1)->text(0), "c0");
}

TEST(GraphMouse, EnterAndEscapeStayInTheGraph) {
  QDialog dialog;
  dialog.resize(600, 360);
  CWaveViewAPI api;
  api.CreateWaveWnd(0, &dialog, QRect(0, 0, 600, 360));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  api.GetWaveWnd()->setFocus();
  QTest::keyClick(api.GetWaveWnd(), Qt::Key_Escape);
  QTest::keyClick(api.GetWaveWnd(), Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
}

// The FFT gets the channels over the dragged span (comparison curves out).
TEST(GraphMouse, FftSelectionHandsOverTheChannels) {
  Host h;
  h.Fill(2, 1000);
  h.api.CreateCmpCurve(0)->PushData(1);
  std::vector<float> got;
  std::vector<QString> names;
  float interval = 0;
  h.graph->SetFftPresenter([&](std::vector<float>& s, std::vector<QString>& n, float ms) {
    got = s;
    names = n;
    interval = ms;
  });
  h.api.SetFFT(1);
  QTest::mousePress(h.graph, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
  QTest::mouseMove(h.graph, QPoint(250, 160));
  QTest::mouseRelease(h.graph, Qt::LeftButton, Qt::NoModifier, QPoint(250, 160));
  EXPECT_EQ(names, (std::vector<QString>{"c0", "c1"}));
  EXPECT_EQ(got.size(), 600u);  // samples 99 .. 398 of each (the span starts at -1 ms)
  EXPECT_FLOAT_EQ(got[0], 49.0f);
  EXPECT_FLOAT_EQ(got[300], 98.0f);
  EXPECT_FLOAT_EQ(interval, 1.0f);
}

// A sampling thread pushes, advances the length and asks for repaints while
// the window paints; the scroll bar follows through the posted update.
TEST(GraphThreads, SamplesFromAWorkerThread) {
  Host h;
  QString n = "live";
  CCurveBase* c = h.api.CreateNewCurve(n);
  std::atomic<bool> done{false};
  std::thread sampler([&] {
    for (int i = 0; i < 20000; ++i) {
      c->PushData(static_cast<float>(i % 50));
      h.api.AddDataLen();
      if (i % 500 == 0) h.api.UpdateWnd();
    }
    done = true;
  });
  while (!done) {
    h.graph->repaint();
    QApplication::processEvents();
  }
  sampler.join();
  QApplication::processEvents();
  EXPECT_EQ(h.api.GetCurDataLen(), 20000);
  EXPECT_EQ(h.graph->ScrollBar()->maximum(), (20000 - 1) / 20 - 1000 / 20 + 1);
  EXPECT_FALSE(h.graph->Picture().isNull());

  h.api.ClearAllData();  // the bar follows the empty graph
  QApplication::processEvents();
  EXPECT_EQ(h.api.GetCurDataLen(), 0);
  EXPECT_EQ(h.graph->ScrollBar()->maximum(), 0);
}

TEST(GraphCursors, ClosingTheReadOutTellsTheHost) {
  Host h;
  h.Fill(1, 100);
  CMessageRecorder recorder;
  h.api.ShowCursor(1);
  QCloseEvent close1, close2;  // the user closes it from its caption, twice
  QApplication::sendEvent(h.graph->CursorDialog(), &close1);
  QApplication::sendEvent(h.graph->CursorDialog(), &close2);
  QApplication::processEvents();
  EXPECT_FALSE(h.graph->CursorDialog()->isVisible());
  EXPECT_EQ(h.api.IsShowCursor(), 0);
  const std::vector<UINT> posted = recorder.PostedTo(&h.page);
  EXPECT_EQ(std::count(posted.begin(), posted.end(), WM_GRAPH_CURSOR_CLOSED), 2);

  CWaveViewAPI lonely;  // no host window: nothing to tell
  QWidget page;
  lonely.CreateWaveWnd(0, &page, QRect(0, 0, 300, 200));
  recorder.Clear();
  lonely.ShowCursor(1);
  QCloseEvent close3;
  QApplication::sendEvent(static_cast<CGraphWnd*>(lonely.GetWaveWnd())->CursorDialog(), &close3);
  QApplication::processEvents();
  for (const tagRecordedMsg& m : recorder.All()) EXPECT_NE(m.msg, WM_GRAPH_CURSOR_CLOSED);
}

TEST(GraphCursors, ReadOutTexts) {
  QWidget owner;
  CCursorDlg dlg(&owner);
  CMessageRecorder recorder;
  dlg.SetNotify(HWND(&owner), WM_CURSORDLG_NOTIFY);
  std::vector<X_CURSORINFO> rows(3);
  rows[0].name = "t";
  rows[1].a = 1.23456f;
  rows[2].b = -0.0004f;
  dlg.ShowXCursorInfo(rows);
  QTreeWidget* list = dlg.VerticalList();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  for (int col = 4; col <= 6; ++col) {
    EXPECT_EQ(list->topLevelItem(0)->text(col), "--");
    EXPECT_EQ(list->topLevelItem(1)->text(col), "0.000");
  }
  EXPECT_EQ(list->topLevelItem(1)->text(1), "1.235");
  EXPECT_EQ(list->topLevelItem(2)->text(2), "-0.000");
  dlg.ShowXCursorInfo({});  // no rows: unchanged
  EXPECT_EQ(list->topLevelItemCount(), 3);

  dlg.ShowYCursorInfo({Y_CURSORINFO{"v", 1, 2, 1}});
  EXPECT_TRUE(dlg.HorizontalList()->isVisibleTo(&dlg));
  EXPECT_FALSE(dlg.VerticalList()->isVisibleTo(&dlg));
  dlg.show();
  QTest::mouseClick(GetDlgItem(&dlg, CCursorDlg::kVerticalRadioId), Qt::LeftButton);
  QTest::mouseClick(GetDlgItem(&dlg, CCursorDlg::kVerticalRadioId), Qt::LeftButton);
  QTest::mouseClick(GetDlgItem(&dlg, CCursorDlg::kLockCheckId), Qt::LeftButton);
  EXPECT_EQ(dlg.Lock(), 1);
  std::vector<LPARAM> codes;
  for (const tagRecordedMsg& m : recorder.To(&owner)) codes.push_back(m.lParam);
  EXPECT_EQ(codes, (std::vector<LPARAM>{2, 2, 4}));  // the chosen radio again posts again
}

// The bitmap: a 32-bit picture with the 54-byte header and no colour table.
TEST(GraphBitmap, ExportWritesTheHeaderAndThePicture) {
  Host h;
  h.Fill(2, 500);
  QTemporaryDir dir;
  const QString path = dir.filePath("graph.bmp");
  h.api.SaveAsBmpFile(path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  const QImage& picture = h.graph->Picture();
  ASSERT_EQ(picture.size(), QSize(600, 340));
  auto le = [&](int at, int n) {
    quint32 v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<quint8>(bytes[at + i]);
    return v;
  };
  const quint32 imageSize = 600u * 4 * 340;
  EXPECT_EQ(bytes.left(2), QByteArray("BM"));
  EXPECT_EQ(le(2, 4), 54 + imageSize);  // file size
  EXPECT_EQ(le(6, 4), 0u);              // reserved
  EXPECT_EQ(le(10, 4), 54u);            // pixels right after the headers
  EXPECT_EQ(le(14, 4), 40u);            // biSize
  EXPECT_EQ(le(18, 4), 600u);
  EXPECT_EQ(le(22, 4), 340u);  // positive: bottom-up
  EXPECT_EQ(le(26, 2), 1u);
  EXPECT_EQ(le(28, 2), 32u);
  EXPECT_EQ(le(30, 4), 0u);  // BI_RGB
  EXPECT_EQ(le(34, 4), imageSize);
  EXPECT_EQ(le(46, 4), 0u);  // no colour table
  EXPECT_EQ(bytes, win::EncodeBmp32(picture));

  const std::vector<std::uint8_t> info = h.api.CreateBitmapInfoStruct(picture);
  EXPECT_EQ(info.size(), 44u);  // 40 + 4 x 2^(32 mod 32)

  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  h.api.SaveAsBmpFile(dir.filePath("no/such/folder/graph.bmp"));
  const std::vector<tagShownMessageBox> shown = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Unable to open the file when saving bitmap");
  EXPECT_EQ(shown[0].type, MB_OK | MB_ICONERROR);
  h.api.SaveAsBmpFile("");  // nothing
  EXPECT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  CMessageBoxService::Instance()->Reset();
}

}  // namespace
