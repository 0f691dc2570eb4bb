// The firmware loader's side of a connect, and the workbench's answers to
// the loader's events, over Signalway.
#include <QLocalServer>
#include <QLocalSocket>
#include <atomic>
#include <future>
#include <thread>

#include "bars.h"
#include "projectcore/logicmanage.h"
#include "shellfixture.h"
#include "win/profile.h"

namespace {

using shelltest::ShellTest;
using shelltest::WaitFor;
using signalway::CoordMessage;

using shelltest::AskWorkbench;

// How long a message that gets no answer is waited for (ms).
constexpr int kNoAnswerMs = 200;
using shelltest::Framed;

// A firmware loader that answers one query: byte 2 of its answer says
// whether it holds the port. It serves from a thread of its own, as the
// workbench's connect waits for the answer.
class FakeLoader {
 public:
  explicit FakeLoader(bool holdsPort) {
    std::promise<bool> listening;
    std::future<bool> ready = listening.get_future();
    thread_ = std::thread([this, holdsPort, &listening] {
      QLocalServer server;
      server.setSocketOptions(QLocalServer::UserAccessOption);
      QLocalServer::removeServer(signalway::SocketName(signalway::kLoaderPeer));
      const bool ok = server.listen(signalway::SocketName(signalway::kLoaderPeer));
      listening.set_value(ok);
      if (!ok || !server.waitForNewConnection(shelltest::kWaitMs)) return;
      std::unique_ptr<QLocalSocket> s(server.nextPendingConnection());
      if (!s || !s->waitForReadyRead(shelltest::kWaitMs)) return;
      query_ = s->readAll();
      answered_ = true;
      const char answer[4] = {1, 0, static_cast<char>(holdsPort ? 1 : 0), 0};
      s->write(Framed(QByteArray(answer, 4)));
      s->flush();
      s->waitForBytesWritten(shelltest::kWaitMs);
      s->waitForDisconnected(shelltest::kRecvMs);
    });
    listening_ = ready.get();
  }
  ~FakeLoader() { thread_.join(); }
  bool Listening() const { return listening_; }
  bool Answered() const { return answered_; }
  QByteArray Query() const { return query_; }

 private:
  bool listening_ = false;
  std::atomic<bool> answered_{false};
  QByteArray query_;
  std::thread thread_;
};

class LoaderTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Start({Sample("ServoBench")}));
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
};

TEST_F(LoaderTest, ALoaderHoldingThePortRefusesTheConnect) {
  FakeLoader loader(true);
  ASSERT_TRUE(loader.Listening());
  EXPECT_EQ(CProjProc::Instance()->OpenConnect(true), kConnectRefusedByLoader) << "a refusal is a failure, never 0";
  EXPECT_TRUE(loader.Answered());
  EXPECT_EQ(loader.Query(), Framed(QByteArray("\x01\x00\x00\x00", 4)));
  EXPECT_EQ(Boxes(), std::vector<int>{1253});
}

TEST_F(LoaderTest, ALoaderThatHoldsNothingOrNoLoaderLetsTheConnectGoOn) {
  {
    FakeLoader loader(false);
    ASSERT_TRUE(loader.Listening());
    EXPECT_EQ(CProjProc::Instance()->OpenConnect(true), kSrvOffline) << "the port itself failed";
    EXPECT_TRUE(loader.Answered());
  }
  // No loader at all: the check passes at once and the port fails.
  EXPECT_EQ(Command(shell::kCmdConnect), 0);
  EXPECT_EQ(Dialog()->LastConnectResult(), kSrvOffline);
  const auto shown = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, "QS7_1" + LanText(791));
  EXPECT_EQ(Frame()->ToolBar(6)->ButtonIds(), std::vector<int>{shell::kCommandBase + shell::kCmdConnect});
}

TEST_F(LoaderTest, TheWorkbenchAnswersTheLoadersEvents) {
  ASSERT_TRUE(Dialog()->ListensForLoader());
  // A query while offline: kind 1, flag 0.
  EXPECT_EQ(AskWorkbench(QByteArray("\x01\x00\x00\x00", 4)), Framed(QByteArray("\x01\x00\x00\x00", 4)));
  // A release request while offline: the link is free at once, no question.
  EXPECT_EQ(AskWorkbench(QByteArray("\x02\x00\x00\x00", 4)), Framed(QByteArray("\x00\x00\x00\x00", 4)));
  EXPECT_TRUE(Boxes().empty());
  // A notice is kept; longer data give the first four bytes only.
  EXPECT_EQ(AskWorkbench(QByteArray("\x00\x00\x05\x00\x09\x09\x09\x09", 8), kNoAnswerMs), QByteArray())
      << "a notice gets no answer";
  EXPECT_EQ(Dialog()->LoaderNotice(), 5);
  // An unknown kind gets no answer.
  EXPECT_EQ(AskWorkbench(QByteArray("\x07\x00\x01\x00", 4), kNoAnswerMs), QByteArray());
}

}  // namespace
