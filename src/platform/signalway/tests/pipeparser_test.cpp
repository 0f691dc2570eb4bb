// Signalway over local sockets: the per-user names, a query answered by a
// peer, the events a peer sends with their length bound, and sockets left by
// a process that ended.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <cstring>

#include "eventwait.h"
#include "signalway/pipeparser.h"

namespace {

using signalway::CoordMessage;

// Short enough that the cases which run into a time-out end quickly.
constexpr int kConnectMs = 200;
constexpr int kRecvMs = 300;
constexpr int kWaitMs = 2000;  // upper bound of a test's wait for a delivery

// The process id keeps test runs that go on side by side from serving the same name.
QString Unique(const char* base) { return QStringLiteral("%1-%2").arg(base).arg(QCoreApplication::applicationPid()); }

// Builds the wire format independently of the class, so a change of the frame layout shows up
// here. Four payload bytes become six, starting with 04 00.
QByteArray Frame(const QByteArray& payload) {
  QByteArray f;
  f.append(static_cast<char>(payload.size() & 0xFF));
  f.append(static_cast<char>((payload.size() >> 8) & 0xFF));
  return f + payload;
}

// Runs the event loop until `done` or the wait ends.
template <class F>
bool WaitFor(F done) {
  return zelktest::WaitUntil(done, kWaitMs);
}

// What the last handler call brought, and how many calls there were.
struct Received {
  QByteArray name;
  int sender = 0;
  QByteArray data;
  int calls = 0;
};

// Copies the name and data, since the pointers belong to the delivery and are not kept alive for
// the test.
void Record(const char* name, int sender, const void* data, int length, void* user) {
  auto* r = static_cast<Received*>(user);
  r->name = name;
  r->sender = sender;
  r->data = QByteArray(static_cast<const char*>(data), length);
  ++r->calls;
}

class Signalway : public ::testing::Test {
 protected:
  // Listens as `event` into `got` and connects a client to it.
  void Serve(const char* base, CPipeParserDll& pipe, Received& got, QLocalSocket& client) {
    const QString event = Unique(base);
    // A failed ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well. The address of got is handed over as user, so it must stay in place while
    // events arrive.
    ASSERT_EQ(pipe.AddEvent(pipe.Handle(), event.toUtf8().constData(), Record, &got), 1);
    client.connectToServer(signalway::SocketName(event));
    ASSERT_TRUE(client.waitForConnected(kWaitMs));
  }

  void SetUp() override { CPipeParserDll::SetTimeouts(kConnectMs, kRecvMs); }
  // The time-outs are shared by the whole process, so the defaults are put back for whatever runs
  // next.
  void TearDown() override { CPipeParserDll::SetTimeouts(signalway::kDefaultConnectMs, signalway::kDefaultRecvMs); }
};

TEST_F(Signalway, SocketNamesBelongToTheUser) {
  const QString name = signalway::SocketName("Flashbay");
  EXPECT_TRUE(name.contains(QString::number(getuid())));
  EXPECT_TRUE(name.endsWith("-Flashbay"));
  EXPECT_NE(signalway::SocketName("Zelk"), name);
}

TEST_F(Signalway, TheCoordinationMessageTakesAtMostFourBytes) {
  CoordMessage m;
  // Bytes 2 and 0 make kind 2, then come flag 1 and spare 0; the nines lie past the message and
  // must leave no trace.
  const unsigned char longer[8] = {2, 0, 1, 0, 9, 9, 9, 9};
  m.FromBytes(longer, 8);
  EXPECT_EQ(m.kind, CoordMessage::Release);
  EXPECT_EQ(m.flag, 1);
  EXPECT_EQ(m.spare, 0);
  const unsigned char shorter[1] = {1};  // the rest stays as it was
  // Replaces the low byte of kind, 2 by 1, while flag keeps the 1 from the longer data.
  m.FromBytes(shorter, 1);
  EXPECT_EQ(m.kind, CoordMessage::Query);
  EXPECT_EQ(m.flag, 1);
  std::uint8_t out[4];
  m.ToBytes(out);
  // The explicit length matters: a plain string would end at the first zero byte.
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 4), QByteArray("\x01\x00\x01\x00", 4));
}

TEST_F(Signalway, AQueryIsAnsweredByThePeer) {
  // The peer answers one query with flag 1 in byte 2, as a loader that holds the port.
  const QString peer = Unique("LoaderTest");
  // A bare server plays the peer on the same thread; the blocking waits move both sides along, so
  // no event loop is needed.
  QLocalServer server;
  QLocalServer::removeServer(signalway::SocketName(peer));
  ASSERT_TRUE(server.listen(signalway::SocketName(peer)));
  CPipeParserDll pipe;
  int conn = 0;
  ASSERT_EQ(pipe.ConnectEx(pipe.Handle(), "127.0.0.1", peer.toUtf8().constData(), &conn, 0), 1);
  // ConnectEx could succeed before this because the system queues a connection to a listening
  // socket until it is accepted.
  ASSERT_TRUE(server.waitForNewConnection(kWaitMs));
  QLocalSocket* s = server.nextPendingConnection();
  ASSERT_NE(s, nullptr);
  unsigned char q[4] = {1, 0, 0, 0};
  ASSERT_EQ(pipe.SendData(pipe.Handle(), conn, q, 4), 1);
  ASSERT_TRUE(s->waitForReadyRead(kWaitMs));
  EXPECT_EQ(s->readAll(), Frame(QByteArray("\x01\x00\x00\x00", 4)));
  s->write(Frame(QByteArray("\x01\x00\x01\x00", 4)));
  s->flush();
  // The reply overwrites q, whose byte 2 was sent as 0, so the 1 found there comes from the peer.
  EXPECT_EQ(pipe.RecvData(pipe.Handle(), conn, q, 4), 4);
  EXPECT_EQ(q[2], 1);
  // Nothing more comes: the read gives up after its time-out.
  EXPECT_EQ(pipe.RecvData(pipe.Handle(), conn, q, 4), 0);
}

TEST_F(Signalway, AnAbsentPeerOrAForeignHostIsNotReached) {
  CPipeParserDll pipe;
  int conn = 0;
  EXPECT_EQ(pipe.ConnectEx(pipe.Handle(), "127.0.0.1", Unique("Nobody").toUtf8().constData(), &conn, 0), 0);
  // Refused by the host name alone, before a socket is made.
  EXPECT_EQ(pipe.ConnectEx(pipe.Handle(), "192.0.2.1", "Flashbay", &conn, 0), 0);
  EXPECT_EQ(pipe.ConnectEx(pipe.Handle() + 1, "127.0.0.1", "Flashbay", &conn, 0), 0) << "a wrong handle";
  const unsigned char q[4] = {1, 0, 0, 0};
  // The short form uses the object's own handle, so the unknown id is what makes it fail.
  EXPECT_EQ(pipe.SendData(q, 12345), 0) << "no such connection";
}

TEST_F(Signalway, EventsReachTheHandlerOnItsThreadAndAnswersReachTheSender) {
  CPipeParserDll pipe;
  Received got;
  QLocalSocket client;
  ASSERT_NO_FATAL_FAILURE(Serve("ZelkTest", pipe, got, client));
  client.write(Frame(QByteArray("\x01\x00\x00\x00", 4)));
  client.flush();
  // Accepting, reading and the queued handler call all happen in the event loop, which WaitFor
  // runs.
  ASSERT_TRUE(WaitFor([&] { return got.calls == 1; }));
  EXPECT_EQ(got.name, Unique("ZelkTest").toUtf8());
  EXPECT_EQ(got.data, QByteArray("\x01\x00\x00\x00", 4));
  const unsigned char reply[4] = {1, 0, 0, 0};
  // The sender id given to the handler is a connection id, so the answer goes back over the
  // client's own socket.
  ASSERT_EQ(pipe.SendData(reply, got.sender), 1);
  // Six bytes are the two of the length and four of the message.
  ASSERT_TRUE(WaitFor([&] { return client.bytesAvailable() >= 6 || client.waitForReadyRead(10); }));
  EXPECT_EQ(client.readAll(), Frame(QByteArray("\x01\x00\x00\x00", 4)));

  // Longer data arrive as sent; the receiver's message takes four bytes of them.
  client.write(Frame(QByteArray("\x02\x00\x01\x00\x07\x07\x07\x07", 8)));
  client.flush();
  ASSERT_TRUE(WaitFor([&] { return got.calls == 2; }));
  CoordMessage m;
  // Bytes 02 00 01 00 fill the message with kind 2 and flag 1; the four sevens after them are
  // dropped.
  m.FromBytes(got.data.constData(), static_cast<int>(got.data.size()));
  EXPECT_EQ(m.kind, CoordMessage::Release);
  EXPECT_EQ(m.flag, 1);
}

TEST_F(Signalway, APeerAnnouncingTooLongAFrameIsCutOff) {
  CPipeParserDll pipe;
  Received got;
  QLocalSocket client;
  ASSERT_NO_FATAL_FAILURE(Serve("ZelkBound", pipe, got, client));
  // One byte over the limit is the smallest length OnReadable rejects, and the length field alone
  // is enough for that.
  QByteArray huge(signalway::kMaxFrameBytes + 1, 'x');
  client.write(Frame(huge));
  client.flush();
  EXPECT_TRUE(WaitFor([&] {
    // Lets the client notice the closing; the state is then read whatever the wait returned.
    client.waitForReadyRead(10);
    return client.state() != QLocalSocket::ConnectedState;
  }));
  // Gives a handler call that was queued by mistake the chance to run before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(got.calls, 0);
}

TEST_F(Signalway, ASocketLeftByAnEndedProcessIsTakenOverALiveOneIsNot) {
  const QString event = Unique("ZelkStale");
  // QLocalServer puts a plain name under the temporary directory on Unix, so the file must lie
  // there to stand in its way.
  const QString path = QDir::tempPath() + "/" + signalway::SocketName(event);
  // A bound socket file nobody listens on, as a crashed run leaves it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Copying one byte less than the field holds leaves the terminating zero from the empty
  // initialiser.
  std::strncpy(addr.sun_path, path.toLocal8Bit().constData(), sizeof(addr.sun_path) - 1);
  ::unlink(addr.sun_path);
  // Binding creates the file, and closing the descriptor does not remove it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  CPipeParserDll first;
  Received got;
  // The probe is refused as nobody listens, so AddEvent removes the file and serves the name.
  EXPECT_EQ(first.AddEvent(first.Handle(), event.toUtf8().constData(), Record, &got), 1);
  CPipeParserDll second;
  // The first object's server is listening, so the probe connects even though no event loop runs,
  // and the name stays with it.
  EXPECT_EQ(second.AddEvent(second.Handle(), event.toUtf8().constData(), Record, &got), 0) << "served already";
}

}  // namespace

int main(int argc, char** argv) {
  // Qt's event loop and queued calls need the application object, so it exists before the first
  // test and outlives the last.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
