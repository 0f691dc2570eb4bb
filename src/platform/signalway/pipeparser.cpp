/*
 * Carries length-prefixed messages between processes of one user over local sockets. An event is a
 * named server whose accepted connections land in the same id table as the outgoing ones, so a
 * handler can answer its sender by id. Incoming bytes pass through OnReadable, which cuts them
 * into frames: frames of a served event go to its handler through the event loop, those of an
 * outgoing connection queue up until RecvData takes them. Handlers therefore need a running event
 * loop, while connecting, sending and receiving block for at most the shared time-outs.
 */
#include "signalway/pipeparser.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>

#include "log/log.h"

namespace signalway {

// User 1000 with scope "test" and name "Flashbay" gives zelk-signalway-1000-test-Flashbay; without
// a scope the middle part is just 1000. Both ends must run with the same scope to meet. The
// two-argument arg() fills both places at once, so a % in the scope is not taken for a
// placeholder.
QString SocketName(const QString& name) {
  const QString scope = qEnvironmentVariable("ZELK_SIGNALWAY_SCOPE");
  const QString user = QString::number(static_cast<qulonglong>(getuid()));
  return QStringLiteral("zelk-signalway-%1-%2").arg(scope.isEmpty() ? user : user + "-" + scope, name);
}

// Starts from the present values, so data shorter than a message replace the leading bytes and
// leave the rest; bytes past kMessageBytes are ignored.
void CoordMessage::FromBytes(const void* data, int length) {
  std::uint8_t b[kMessageBytes];
  ToBytes(b);
  if (data && length > 0) std::memcpy(b, data, static_cast<std::size_t>(std::min(length, kMessageBytes)));
  kind = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  flag = b[2];
  spare = b[3];
}

// The low byte of kind goes first whatever the machine's byte order: 0x0102 is written as 02 01.
void CoordMessage::ToBytes(std::uint8_t out[kMessageBytes]) const {
  out[0] = static_cast<std::uint8_t>(kind & 0xFF);
  out[1] = static_cast<std::uint8_t>(kind >> 8);
  out[2] = flag;
  out[3] = spare;
}

}  // namespace signalway

namespace {

// Shared by every CPipeParserDll in the process; a change applies from the next wait on.
std::atomic<int> g_connectMs{signalway::kDefaultConnectMs};
std::atomic<int> g_recvMs{signalway::kDefaultRecvMs};
// Starts at 1 because InitDll reads a handle of 0 as not yet assigned.
std::atomic<int> g_nextHandle{1};

constexpr int kLengthBytes = 2;  // the frame's length field

// Puts the length in front, low byte first: 300 bytes begin with 2C 01. The field holds 16 bits,
// so the caller bounds the length beforehand.
QByteArray Frame(const void* data, int length) {
  QByteArray f;
  f.append(static_cast<char>(length & 0xFF));
  f.append(static_cast<char>((length >> 8) & 0xFF));
  f.append(static_cast<const char*>(data), length);
  return f;
}

}  // namespace

struct CPipeParserDll::Event {
  QString name;
  QLocalServer* server = nullptr;  // owned by context_
  signalway::EventHandler handler = nullptr;
  void* user = nullptr;
};

// One open connection of either direction; whether event is empty decides where its frames go.
struct CPipeParserDll::Peer {
  QLocalSocket* socket = nullptr;  // owned by context_
  QString event;                   // the event it reached (incoming), empty for ConnectEx
  QByteArray pending;              // bytes of an unfinished frame
  std::deque<QByteArray> frames;   // whole frames not yet read (outgoing connections)
};

CPipeParserDll::CPipeParserDll() : context_(std::make_unique<QObject>()) { InitDll(); }

CPipeParserDll::~CPipeParserDll() { UnInitDll(handle_); }

void CPipeParserDll::SetTimeouts(int connectMs, int recvMs) {
  g_connectMs = connectMs;
  g_recvMs = recvMs;
}

// Repeated calls return the handle given first.
int CPipeParserDll::InitDll() {
  if (!handle_) handle_ = g_nextHandle.fetch_add(1);
  return handle_;
}

void CPipeParserDll::UnInitDll(int handle) {
  if (!ValidHandle(handle)) return;
  while (!peers_.empty()) DropConnection(peers_.begin()->first);
  RemoveAllEvent(handle);
}

// Returns 1 once the name is served, else 0. An earlier registration of the name in this object
// goes first, since its own server would otherwise answer the probe below and look like another
// process. A failure after that leaves the name unserved here.
int CPipeParserDll::AddEvent(int handle, const char* name, signalway::EventHandler handler, void* user) {
  if (!ValidHandle(handle) || !name || !*name || !handler) return 0;
  const QString key = QString::fromUtf8(name);
  RemoveEvent(handle, name);
  auto* server = new QLocalServer(context_.get());
  // Has to precede listen(), which applies the access rights to the socket it creates.
  server->setSocketOptions(QLocalServer::UserAccessOption);
  const QString socketName = signalway::SocketName(key);
  // A name another live process serves stays its; a socket left by a process
  // that ended is taken over.
  {
    QLocalSocket probe;
    probe.connectToServer(socketName);
    if (probe.waitForConnected(g_connectMs)) {
      CSingleton<CLog>::Instance()->Error(QStringLiteral("Signalway: event %1 is served by another process").arg(key));
      delete server;
      return 0;
    }
  }
  // Reached only when nobody answered the probe; a leftover socket file would make listen() fail
  // with the address in use.
  QLocalServer::removeServer(socketName);
  if (!server->listen(socketName)) {
    CSingleton<CLog>::Instance()->Error(
        QStringLiteral("Signalway: cannot serve event %1: %2").arg(key, server->errorString()));
    delete server;
    return 0;
  }
  auto event = std::make_unique<Event>();
  event->name = key;
  event->server = server;
  event->handler = handler;
  event->user = user;
  QObject::connect(server, &QLocalServer::newConnection, context_.get(), [this, server, key] {
    // One notification may stand for several waiting connections, so all are taken.
    while (QLocalSocket* s = server->nextPendingConnection()) {
      s->setParent(context_.get());  // outlives its server until dropped
      const int id = AddConnection(s);
      peers_[id]->event = key;
      // The slots hold the id, not the Peer, so one that runs after the drop finds nothing and
      // returns.
      QObject::connect(s, &QLocalSocket::readyRead, context_.get(), [this, id] { OnReadable(id); });
      QObject::connect(s, &QLocalSocket::disconnected, context_.get(), [this, id] {
        // Dropped later: the socket may be inside its own notification.
        QMetaObject::invokeMethod(
            context_.get(), [this, id] { DropConnection(id); }, Qt::QueuedConnection);
      });
      // Bytes that came before readyRead was connected raise no further signal of their own.
      if (s->bytesAvailable() > 0) OnReadable(id);
    }
  });
  events_[key] = std::move(event);
  return 1;
}

void CPipeParserDll::RemoveAllEvent(int handle) {
  if (!ValidHandle(handle)) return;
  while (!events_.empty()) RemoveEvent(handle, events_.begin()->first.toUtf8().constData());
}

// Connections already accepted stay open and can still be sent to, but OnReadable discards their
// further frames because the event is no longer found.
void CPipeParserDll::RemoveEvent(int handle, const char* name) {
  if (!ValidHandle(handle) || !name) return;
  auto it = events_.find(QString::fromUtf8(name));
  if (it == events_.end()) return;
  it->second->server->close();
  delete it->second->server;
  events_.erase(it);
}

int CPipeParserDll::SendEvent(int handle, const char* peer, const void* data, int length) {
  int connection = 0;
  if (!ConnectEx(handle, "127.0.0.1", peer, &connection, 0)) return 0;
  const int sent = SendData(handle, connection, data, length);
  // DisConnectEx aborts the socket, which discards unsent bytes, so they get time to leave first.
  if (sent) peers_[connection]->socket->waitForBytesWritten(g_recvMs);
  DisConnectEx(handle, connection);
  return sent;
}

// A null or empty host counts as local. The connection id is written on success alone, and the
// caller ends it with DisConnectEx.
int CPipeParserDll::ConnectEx(int handle, const char* host, const char* peer, int* connection, int /*flags*/) {
  if (!ValidHandle(handle) || !peer || !*peer || !connection) return 0;
  const QString h = host ? QString::fromUtf8(host) : QString();
  if (!h.isEmpty() && h != "127.0.0.1" && h != "localhost") return 0;  // local peers only
  auto* socket = new QLocalSocket(context_.get());
  socket->connectToServer(signalway::SocketName(QString::fromUtf8(peer)));
  if (!socket->waitForConnected(g_connectMs)) {
    delete socket;
    return 0;
  }
  *connection = AddConnection(socket);
  return 1;
}

void CPipeParserDll::DisConnectEx(int handle, int connection) {
  if (ValidHandle(handle)) DropConnection(connection);
}

// A result of 1 means the socket took the whole frame, not that the peer has read it. A length of
// 0 is allowed and sends the two length bytes alone.
int CPipeParserDll::SendData(int handle, int connection, const void* data, int length) {
  if (!ValidHandle(handle) || !data || length < 0 || length > signalway::kMaxFrameBytes) return 0;
  auto it = peers_.find(connection);
  if (it == peers_.end() || it->second->socket->state() != QLocalSocket::ConnectedState) return 0;
  const QByteArray f = Frame(data, length);
  if (it->second->socket->write(f) != f.size()) return 0;
  it->second->socket->flush();
  return 1;
}

// Reads kMessageBytes from data, so the buffer must hold at least that many.
int CPipeParserDll::SendData(const void* data, int target) {
  return SendData(handle_, target, data, signalway::kMessageBytes);
}

// Returns the number of bytes copied, or 0 on time-out, a closed or unknown connection, or an
// empty frame. A frame longer than the buffer is cut and its remainder is lost.
int CPipeParserDll::RecvData(int handle, int connection, void* buffer, int length) {
  if (!ValidHandle(handle) || !buffer || length <= 0) return 0;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    auto it = peers_.find(connection);
    if (it == peers_.end()) return 0;
    Peer& p = *it->second;
    if (!p.frames.empty()) {
      const QByteArray f = p.frames.front();
      p.frames.pop_front();
      const int n = std::min<int>(length, static_cast<int>(f.size()));
      std::memcpy(buffer, f.constData(), static_cast<std::size_t>(n));
      return n;
    }
    // The time-out covers the whole call, not each wait: with 300 ms set and 120 spent on half a
    // frame, 180 remain.
    const int left = g_recvMs - static_cast<int>(clock.elapsed());
    if (left <= 0 || p.socket->state() != QLocalSocket::ConnectedState) return 0;
    // Waiting reports new arrivals only, so bytes already buffered must be read without it.
    if (p.socket->bytesAvailable() == 0 && !p.socket->waitForReadyRead(left)) return 0;
    OnReadable(connection);
  }
}

int CPipeParserDll::AddConnection(QLocalSocket* socket) {
  const int id = nextId_++;
  auto peer = std::make_unique<Peer>();
  peer->socket = socket;
  peers_[id] = std::move(peer);
  return id;
}

// Appends what arrived and takes out each complete frame; an unfinished one waits in pending.
// After 04 00 01 the length is 4, and 3 of the 6 bytes needed are there, so the loop stops until
// more come.
void CPipeParserDll::OnReadable(int id) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  Peer& p = *it->second;
  p.pending += p.socket->readAll();
  while (p.pending.size() >= kLengthBytes) {
    // Without the unsigned casts a byte such as C8 could become -56 and spoil the length.
    const int length = static_cast<unsigned char>(p.pending[0]) | (static_cast<unsigned char>(p.pending[1]) << 8);
    // Tested before the payload is awaited, so an oversized announcement is not collected in
    // memory.
    if (length > signalway::kMaxFrameBytes) {
      CSingleton<CLog>::Instance()->Error(
          QStringLiteral("Signalway: a peer announced %1 bytes (at most %2); connection closed")
              .arg(length)
              .arg(signalway::kMaxFrameBytes));
      p.pending.clear();
      p.frames.clear();
      p.socket->abort();
      return;
    }
    if (p.pending.size() < kLengthBytes + length) break;
    QByteArray frame = p.pending.mid(kLengthBytes, length);
    p.pending.remove(0, kLengthBytes + length);
    if (p.event.isEmpty()) {
      p.frames.push_back(frame);
      continue;
    }
    auto ev = events_.find(p.event);
    if (ev == events_.end()) continue;
    // Copied, like the name and frame, because the event or connection may be gone when the queued
    // call runs. The call still uses this handler and user then, so user must outlive it.
    const signalway::EventHandler handler = ev->second->handler;
    void* user = ev->second->user;
    const QByteArray name = p.event.toUtf8();
    // The handler runs on the object's thread, after this notification.
    QPointer<QObject> alive(context_.get());
    QMetaObject::invokeMethod(
        context_.get(),
        [alive, handler, user, name, id, frame] {
          if (alive) handler(name.constData(), id, frame.constData(), static_cast<int>(frame.size()), user);
        },
        Qt::QueuedConnection);
  }
}

// The entry leaves the table and the slots are disconnected before abort(), so closing does not
// queue a second drop. deleteLater() lets a socket that is still inside one of its signals finish
// first.
void CPipeParserDll::DropConnection(int id) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  QLocalSocket* s = it->second->socket;
  peers_.erase(it);
  s->disconnect(context_.get());
  s->abort();
  s->deleteLater();
}
