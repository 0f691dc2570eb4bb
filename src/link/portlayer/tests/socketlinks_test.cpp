/*
 * Runs the TCP and UDP links over real loopback sockets, with the shared I/O server completing the
 * work in the background. Calls that start an operation return early, and its outcome arrives as
 * an event at the observer, so the tests wait for the event before they look at state or data. The
 * TCP tests pair a client with a listener through Connect, while the UDP tests use a plain socket
 * as the peer. Ports are chosen by the system and read back, which avoids fixed numbers.
 */
#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

#include "linktestsupport.h"
#include "portlayer/jadrtcpclient.h"
#include "portlayer/jadrtcpsrvlisten.h"
#include "portlayer/jadrudpbroadcast.h"
#include "portlayer/jadrudpsingle.h"

using linktest::LinkTest;

namespace {

// Takes the port in host order. Port 0 lets the system choose a free one at bind.
sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A plain UDP socket on the loopback, the peer of the datagram links.
struct UdpPeer {
  UdpPeer() {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    // Port 0 was bound, so the real number has to be asked for. The length goes in as the buffer
    // size and comes back as the size used.
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~UdpPeer() { ::close(fd); }
  // An empty vector sends a real datagram of zero bytes, which the truncation test relies on.
  void SendTo(int toPort, const std::vector<unsigned char>& bytes) const {
    const sockaddr_in to = Loopback(toPort);
    ASSERT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
              static_cast<ssize_t>(bytes.size()));
  }
  // An empty result means either a timeout or an empty datagram; the two cannot be told apart
  // here.
  std::vector<unsigned char> Receive(int timeoutMs = 3000) const {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return {};
    unsigned char buf[2048];
    const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    return n > 0 ? std::vector<unsigned char>(buf, buf + n) : std::vector<unsigned char>{};
  }
  // Owned by this object and closed in its destructor, so a copy would close it twice.
  int fd = -1;
  int port = 0;
};

// A loopback port on which nobody listens.
int ClosedPort() {
  // The system picks a free port, and closing the socket without ever listening leaves it
  // unserved, so a connect is refused instead of hanging.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

class SocketLinkTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // Short delay, so that tests which need several connection attempts finish quickly.
    server->SetConnectRetryDelay(5);
  }
  void TearDown() override {
    // The server is a singleton that outlives the test, so the short delay would otherwise carry
    // over into later ones.
    server->SetConnectRetryDelay(CJadrIOMsgServer::kDefaultConnectRetryMs);
    LinkTest::TearDown();
  }
  // Opens the listener and connects a client to it; returns the accepted link.
  CJadrTcpSrvCli* Connect(CJadrTcpSrvListen& listener, CJadrTcpClient& client, bool reconnect, int acceptNo = 1) {
    // An open listener is reused, so a second client can join the same one.
    if (!listener.GetIntState() && listener.OpenTcpSrv(0, "127.0.0.1") != 0) return nullptr;
    if (client.OpenTcpCli("127.0.0.1", listener.GetLocalPort(), 0, reconnect) != 0) return nullptr;
    if (!observer.WaitFor(&client, IOCP_CONNECT)) return nullptr;
    // Accepts are counted over all links since the test began, because the new link is not known
    // yet. The second connection of a test must therefore pass 2, or the first accept would
    // satisfy the wait at once.
    if (!observer.WaitFor(nullptr, IOCP_ACCEPT, acceptNo)) return nullptr;
    const auto connections = listener.GetConnections();
    // The newest connection stands last in the list.
    return connections.empty() ? nullptr : connections.back();
  }
};

}  // namespace

TEST_F(SocketLinkTest, TcpConnectAndExchangeOnLoopback) {
  CJadrTcpSrvListen listener;
  CJadrTcpClient client;
  EXPECT_EQ(listener.GetIOObjType(), IOOBJ_TCP_LISTEN);
  EXPECT_EQ(client.GetIOObjType(), IOOBJ_NONE);
  CJadrTcpSrvCli* accepted = Connect(listener, client, false);
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(accepted->GetIOObjType(), IOOBJ_TCP_ACCEPTED);
  EXPECT_TRUE(client.GetIntState());
  EXPECT_TRUE(accepted->GetIntState());
  EXPECT_EQ(accepted->GetPeerIP(), "127.0.0.1");
  EXPECT_GT(accepted->GetPeerPort(), 0);
  // An accepted connection shares the listener's port; its peer port is what tells it from others.
  EXPECT_EQ(accepted->GetLocalPort(), listener.GetLocalPort());
  EXPECT_EQ(client.GetPeerIP(), "127.0.0.1");
  EXPECT_EQ(client.GetPeerPort(), listener.GetLocalPort());
  EXPECT_TRUE(LogHas("Test"));

  const BYTE request[6] = {1, 3, 0, 0, 0, 1};
  EXPECT_EQ(client.WriteBuf(request, 6), 6);
  BYTE got[6] = {};
  EXPECT_EQ(accepted->ReadBuf(got, 6, 3000), 6);
  EXPECT_EQ(std::memcmp(got, request, 6), 0);
  const BYTE reply[5] = {1, 3, 2, 0, 7};
  EXPECT_EQ(accepted->WriteBuf(reply, 5), 5);
  EXPECT_EQ(client.ReadBuf(got, 5, 3000), 5);
  EXPECT_EQ(got[4], 7);
  EXPECT_TRUE(observer.WaitFor(&client, IOCP_READ));
  EXPECT_TRUE(observer.WaitFor(&client, IOCP_WRITE));
  // A frame is at most one context long.
  std::vector<BYTE> big(kIoContextBytes + 1, 0);
  EXPECT_EQ(client.WriteBuf(big.data(), static_cast<int>(big.size())), -1);
}

TEST_F(SocketLinkTest, PeerCloseIsNotifiedAndClosesTheClient) {
  CJadrTcpSrvListen listener;
  CJadrTcpClient client;
  CJadrTcpSrvCli* accepted = Connect(listener, client, false);
  ASSERT_NE(accepted, nullptr);
  EXPECT_TRUE(accepted->CloseInt());
  // The close travels through the socket, so the client's state may be tested only after this
  // event.
  ASSERT_TRUE(observer.WaitFor(&client, IOCP_PEER_CLOSED));
  EXPECT_FALSE(client.GetIntState());
  BYTE b[2];
  EXPECT_EQ(client.ReadBuf(b, 2, 1000), -1);  // closed: at once
  EXPECT_EQ(client.WriteBuf(b, 2), -1);
  EXPECT_EQ(observer.Count(&client, IOCP_CONNECT), 1);  // no reconnect without the flag

  // And the other way round: the accepted link learns that the client left.
  CJadrTcpClient second;
  // The listener is still open and one accept is already recorded, hence the 2.
  CJadrTcpSrvCli* accepted2 = Connect(listener, second, false, 2);
  ASSERT_NE(accepted2, nullptr);
  second.CloseInt();
  ASSERT_TRUE(observer.WaitFor(accepted2, IOCP_PEER_CLOSED));
  EXPECT_FALSE(accepted2->GetIntState());
}

TEST_F(SocketLinkTest, ReconnectingClientOpensAgainAfterThePeerCloses) {
  CJadrTcpSrvListen listener;
  CJadrTcpClient client;
  CJadrTcpSrvCli* accepted = Connect(listener, client, true);
  ASSERT_NE(accepted, nullptr);
  accepted->CloseInt();
  ASSERT_TRUE(observer.WaitFor(&client, IOCP_PEER_CLOSED));
  // Connect has already waited for the first connect event, so the second is the reconnect.
  ASSERT_TRUE(observer.WaitFor(&client, IOCP_CONNECT, 2));
  // Client and listener complete separately; the list below is certain to hold the new link only
  // after this accept.
  ASSERT_TRUE(observer.WaitFor(nullptr, IOCP_ACCEPT, 2));
  EXPECT_TRUE(client.GetIntState());
  // The closed first connection gave way to the new one.
  const auto connections = listener.GetConnections();
  ASSERT_EQ(connections.size(), 1u);
  const BYTE b[1] = {0x5A};
  EXPECT_EQ(client.WriteBuf(b, 1), 1);
  BYTE got = 0;
  // The new link is taken from the list, because `accepted` still points to the closed one.
  EXPECT_EQ(connections[0]->ReadBuf(&got, 1, 3000), 1);
  EXPECT_EQ(got, 0x5A);
}

TEST_F(SocketLinkTest, RefusedConnectIsNotifiedAndTriedAgain) {
  CJadrTcpClient client;
  // Opening succeeds although nobody listens, since the refusal is only learnt later, as an event.
  ASSERT_EQ(client.OpenTcpCli("127.0.0.1", ClosedPort(), 0, false), 0);
  // Three refusals need two retries, so a refused connect is tried again even without the
  // reconnect flag.
  EXPECT_TRUE(observer.WaitFor(&client, IOCP_REFUSED, 3));
  EXPECT_FALSE(client.GetIntState());
  EXPECT_EQ(observer.Count(&client, IOCP_CONNECT), 0);
  client.CloseInt();  // stops the attempts
  // Text that is no address fails in the call itself, unlike a refused connection.
  EXPECT_EQ(client.OpenTcpCli("not an address", 502, 0, false), -1);
}

TEST_F(SocketLinkTest, AcceptedConnectionsTakeTheListenersEchoMode) {
  CJadrTcpSrvListen listener;
  // Set before the client connects, because the accepted link takes over the mode from its
  // listener.
  listener.SetTestEcho(true);
  CJadrTcpClient client;
  ASSERT_NE(Connect(listener, client, false), nullptr);
  const BYTE b[3] = {9, 8, 7};
  ASSERT_EQ(client.WriteBuf(b, 3), 3);
  BYTE got[3] = {};
  // The test never writes on the accepted link, so these bytes can only be the echo.
  EXPECT_EQ(client.ReadBuf(got, 3, 3000), 3);
  EXPECT_EQ(std::memcmp(got, b, 3), 0);
}

TEST_F(SocketLinkTest, ListenerFailsOnABadAddressOrABusyPort) {
  CJadrTcpSrvListen a, b;
  EXPECT_EQ(a.OpenTcpSrv(0, "300.1.2.3"), -1);
  ASSERT_EQ(a.OpenTcpSrv(0, "0.0.0.0"), 0);
  // Same address and port as the open listener, so the bind has to fail.
  EXPECT_EQ(b.OpenTcpSrv(static_cast<unsigned>(a.GetLocalPort()), "0.0.0.0"), -1);
  EXPECT_TRUE(a.CloseInt());
  EXPECT_FALSE(a.GetIntState());
}

TEST_F(SocketLinkTest, UdpKeepsDatagramsWithTheirSenderAndMarksTruncatedOnes) {
  CJadrUdpSingle udp;
  ASSERT_EQ(udp.OpenUdpSingle(0), 0);
  EXPECT_EQ(udp.GetIOObjType(), IOOBJ_UDP);
  ASSERT_GT(udp.GetLocalPort(), 0);
  UdpPeer peer;

  // Longer than one I/O context, so the end of this datagram is lost on receipt.
  std::vector<unsigned char> big(1500);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7);
  peer.SendTo(udp.GetLocalPort(), big);
  ASSERT_TRUE(observer.WaitFor(&udp, IOCP_MORE_DATA));
  // A cut datagram is announced by its own event and does not count as an ordinary read.
  EXPECT_EQ(observer.Count(&udp, IOCP_READ), 0);
  peer.SendTo(udp.GetLocalPort(), {1, 2, 3});
  ASSERT_TRUE(observer.WaitFor(&udp, IOCP_READ));
  peer.SendTo(udp.GetLocalPort(), {});
  ASSERT_TRUE(observer.WaitFor(&udp, IOCP_PEER_CLOSED));  // an empty datagram is a 0-byte read

  // Datagrams come out in order of arrival, each with its sender.
  _UDPDGRAM d = udp.ReadDgram(nullptr);
  EXPECT_EQ(d.len, kIoContextBytes);
  EXPECT_TRUE(d.truncated);
  EXPECT_EQ(std::memcmp(d.data, big.data(), kIoContextBytes), 0);
  EXPECT_EQ(ntohs(d.from.sin_port), peer.port);
  EXPECT_EQ(d.from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  d = udp.ReadDgram(nullptr);
  EXPECT_EQ(d.len, 3);
  EXPECT_FALSE(d.truncated);
  d = udp.ReadDgram(nullptr);
  EXPECT_EQ(d.len, 0);
  // An empty datagram also has length 0; the sender's port is what tells it from an empty queue.
  EXPECT_EQ(ntohs(d.from.sin_port), peer.port);
  d = udp.ReadDgram(nullptr);  // none waits: all zero
  EXPECT_EQ(d.len, 0);
  EXPECT_EQ(d.from.sin_port, 0);
  // The bytes also went to the application ring.
  EXPECT_EQ(udp.GetBufLenth(), kIoContextBytes + 3);
}

TEST_F(SocketLinkTest, UdpWrites) {
  CJadrUdpSingle udp;
  ASSERT_EQ(udp.OpenUdpSingle(0), 0);
  UdpPeer peer;
  const BYTE b[4] = {4, 3, 2, 1};
  // This link has no stored destination, so a write without an address fails in both forms.
  EXPECT_EQ(udp.WriteBuf(b, 4), -1);
  EXPECT_EQ(udp.WriteDgram(b, 4, nullptr), -1);
  sockaddr_in to = Loopback(peer.port);
  // WriteDgram reports success as 0, not as a byte count like WriteBuf on the TCP links.
  EXPECT_EQ(udp.WriteDgram(b, 4, &to), 0);
  EXPECT_EQ(peer.Receive(), (std::vector<unsigned char>{4, 3, 2, 1}));
  std::vector<BYTE> tooLong(kIoContextBytes + 1);
  EXPECT_EQ(udp.WriteDgram(tooLong.data(), static_cast<int>(tooLong.size()), &to), -1);
  EXPECT_TRUE(udp.GetIntState());
}

TEST_F(SocketLinkTest, BroadcastWithoutAnAddressGoesToTheStoredOne) {
  UdpPeer peer;
  CJadrUdpBroadCast udp;
  ASSERT_EQ(udp.OpenUdpBroCast(0, peer.port, "127.0.0.1"), 0);
  EXPECT_EQ(udp.GetIOObjType(), IOOBJ_UDP);
  const BYTE b[2] = {0xAB, 0xCD};
  EXPECT_EQ(udp.WriteDgram(b, 2, nullptr), 0);
  EXPECT_EQ(peer.Receive(), (std::vector<unsigned char>{0xAB, 0xCD}));
  UdpPeer other;
  sockaddr_in to = Loopback(other.port);
  // An address given with the call takes precedence over the stored one.
  EXPECT_EQ(udp.WriteDgram(b, 1, &to), 0);
  EXPECT_EQ(other.Receive(), (std::vector<unsigned char>{0xAB}));
  CJadrUdpBroadCast bad;
  // A bad broadcast address does not stop the open; it shows only when a write needs it.
  ASSERT_EQ(bad.OpenUdpBroCast(0, 1, "no address"), 0);
  EXPECT_EQ(bad.WriteDgram(b, 2, nullptr), -1);
}

TEST_F(SocketLinkTest, UdpEchoSendsBackWithoutStoring) {
  CJadrUdpSingle udp;
  udp.SetTestEcho(true);
  ASSERT_EQ(udp.OpenUdpSingle(0), 0);
  UdpPeer peer;
  peer.SendTo(udp.GetLocalPort(), {5, 6, 7});
  EXPECT_EQ(peer.Receive(), (std::vector<unsigned char>{5, 6, 7}));
  // The echo has already come back, so the datagram was handled and its absence here is no matter
  // of timing.
  EXPECT_EQ(udp.ReadDgram(nullptr).len, 0);
  EXPECT_EQ(udp.GetBufLenth(), 0);
}

TEST_F(SocketLinkTest, UnreadDatagramsAreBoundedAndTheOldestGiveWay) {
  CJadrUdpSingle udp;
  ASSERT_EQ(udp.OpenUdpSingle(0), 0);
  UdpPeer peer;
  // Six more than the queue keeps, so numbers 0 to 5 must go and 6 becomes the oldest.
  constexpr int kSent = CJadrUdpSingle::kMaxWaitingDgrams + 6;
  for (int i = 0; i < kSent; ++i) {
    // The number travels low byte first: 300 is sent as 0x2C, 0x01 and read back as 44 + 256.
    peer.SendTo(udp.GetLocalPort(), {static_cast<unsigned char>(i & 0xFF), static_cast<unsigned char>(i >> 8)});
    if (i % 64 == 63) {
      // UDP drops datagrams when the socket buffer is full, which would spoil the count. After
      // every 64 sends the test waits until all so far have been read; at i = 63 that is 64
      // events.
      ASSERT_TRUE(observer.WaitFor(&udp, IOCP_READ, i + 1));  // pace the sender
    }
  }
  ASSERT_TRUE(observer.WaitFor(&udp, IOCP_READ, kSent));
  int count = 0;
  int first = -1;
  // Each datagram sent has two bytes, so length 0 here reliably means that the queue is empty.
  for (_UDPDGRAM d = udp.ReadDgram(nullptr); d.len > 0; d = udp.ReadDgram(nullptr)) {
    if (first < 0) first = d.data[0] | (d.data[1] << 8);
    ++count;
  }
  EXPECT_EQ(count, CJadrUdpSingle::kMaxWaitingDgrams);
  EXPECT_EQ(first, 6);
}
