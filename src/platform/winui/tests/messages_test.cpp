/*
 * Checks the window message layer on top of Qt: posting, sending, messages without a window,
 * default handling and control ids. Receiver records what reaches it and on which thread. Posted
 * messages need a running event loop, so the tests wait with QTest::qWaitFor, whereas a send on
 * the UI thread has its result at once. Worker threads show that delivery still happens on the UI
 * thread.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

#include "winui/ctrlid.h"
#include "winui/messagerecorder.h"
#include "winui/messages.h"

namespace {

struct Got {
  UINT msg;
  WPARAM w;
  LPARAM l;
  bool onUiThread;
};

class Receiver : public QWidget, public CMsgReceiver {
 public:
  using QWidget::QWidget;
  // Recording comes first, so messages that go on to the default handling are seen as well.
  // WM_USER + 7 returns twice its wParam, which lets a sender prove that the answer came from this
  // window.
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    got.push_back({msg, w, l, QThread::currentThread() == qApp->thread()});
    if (msg == WM_USER + 7) return static_cast<LRESULT>(w * 2);
    return DefWindowProc(this, msg, w, l);
  }
  // There is no lock: the tests read it on the UI thread, where OnMessage is expected to run too.
  std::vector<Got> got;
};

TEST(Messages, PostedMessagesArriveInOrderOnTheUiThread) {
  Receiver r;
  CMessageRecorder rec;
  PostMessage(&r, WM_USER + 2, 5, 0);
  PostMessage(&r, WM_USER + 200, 5, 0);
  std::thread worker([&] { PostMessage(&r, WM_USER + 1, 9, 3); });
  // Joining before the loop runs fixes the order: the worker's message is queued after the two
  // posted above.
  worker.join();
  EXPECT_TRUE(r.got.empty());  // nothing before the event loop runs
  (void)QTest::qWaitFor([&] { return r.got.size() == 3; }, 1000);
  ASSERT_EQ(r.got.size(), 3u);
  EXPECT_EQ(r.got[0].msg, WM_USER + 2u);
  EXPECT_EQ(r.got[1].msg, WM_USER + 200u);
  EXPECT_EQ(r.got[2].msg, WM_USER + 1u);
  EXPECT_EQ(r.got[2].w, 9u);
  EXPECT_EQ(r.got[2].l, 3);
  for (const Got& g : r.got) EXPECT_TRUE(g.onUiThread);
  EXPECT_EQ(rec.PostedTo(&r), (std::vector<UINT>{WM_USER + 2, WM_USER + 200, WM_USER + 1}));
}

TEST(Messages, SendFromAWorkerBlocksUntilTheUiThreadAnswered) {
  Receiver r;
  EXPECT_EQ(SendMessage(&r, WM_USER + 7, 21, 0), 42);  // direct on the UI thread
  std::atomic<LRESULT> result{-1};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = SendMessage(&r, WM_USER + 7, 50, 0);
    done = true;
  });
  // The wait keeps the event loop turning so that the worker's send can be answered. Joining first
  // would block this thread while the worker waits for it, and neither would go on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 2000));
  worker.join();
  EXPECT_EQ(result.load(), 100);
  ASSERT_EQ(r.got.size(), 2u);
  EXPECT_TRUE(r.got[1].onUiThread);
}

TEST(Messages, AMessageToAWindowThatIsGoneIsDropped) {
  auto* r = new Receiver;
  HWND h(r);
  PostMessage(h, WM_USER + 2, 0, 0);
  r->deleteLater();
  // deleteLater() merely queues the deletion, so it is carried out here by hand while the posted
  // message is still waiting.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // gone before the message
  QCoreApplication::processEvents();                                    // no crash, nothing delivered
  EXPECT_TRUE(h.isNull());
  EXPECT_EQ(SendMessage(h, WM_USER + 7, 1, 0), 0);
}

TEST(Messages, PostedWithoutAWindowGoesToTheThreadHandler) {
  std::vector<UINT> seen;
  win::SetThreadMessageHandler([&](UINT msg, WPARAM, LPARAM) { seen.push_back(msg); });
  // The call reports false, yet the thread handler still receives the message.
  EXPECT_FALSE(PostMessage(nullptr, WM_CLOSE, 0, 0));
  (void)QTest::qWaitFor([&] { return !seen.empty(); }, 1000);
  // The handler refers to the local vector, so it has to be removed before this function returns.
  win::SetThreadMessageHandler(nullptr);
  EXPECT_EQ(seen, std::vector<UINT>{WM_CLOSE});
}

TEST(Messages, DefaultHandlingClosesAWindowWithoutReceiver) {
  QWidget plain;
  plain.show();
  PostMessage(&plain, WM_CLOSE, 0, 0);
  (void)QTest::qWaitFor([&] { return !plain.isVisible(); }, 1000);
  EXPECT_FALSE(plain.isVisible());
  Receiver r;
  r.show();
  SendMessage(&r, WM_SYSCOMMAND, SC_CLOSE | 2, 0);  // low four bits ignored
  EXPECT_FALSE(r.isVisible());
}

TEST(Messages, ControlIdsAndParentNotifications) {
  Receiver parent;
  QWidget child(&parent);
  QWidget grandchild(&child);
  SetDlgCtrlID(&child, 0x2010);
  SetDlgCtrlID(&grandchild, 0x2011);
  EXPECT_EQ(GetDlgCtrlID(&child), 0x2010);
  EXPECT_EQ(GetDlgItem(&parent, 0x2010), &child);
  EXPECT_EQ(GetDlgItem(&parent, 0x2011), nullptr);  // direct children only
  EXPECT_EQ(GetDlgCtrlID(nullptr), 0);
  win::NotifyParentCommand(&child, BN_CLICKED);
  NMHDR hdr;
  win::NotifyParent(&child, NM_DBLCLK, &hdr);
  ASSERT_EQ(parent.got.size(), 2u);
  EXPECT_EQ(parent.got[0].msg, WM_COMMAND);
  EXPECT_EQ(parent.got[0].w, MAKEWPARAM(0x2010, BN_CLICKED));
  EXPECT_EQ(parent.got[1].msg, WM_NOTIFY);
  // The caller passes an unfilled header; NotifyParent sets the sender, its id and the code before
  // the parent sees it.
  EXPECT_EQ(hdr.hwndFrom, &child);
  EXPECT_EQ(hdr.idFrom, 0x2010u);
  EXPECT_EQ(hdr.code, NM_DBLCLK);
}

}  // namespace
