// Signalway: how the workbench and the firmware loader Flashbay agree who
// holds a device's port. Each side listens for events under its own name
// ("Zelk" for the workbench, "Flashbay" for the loader) on a local socket of
// the current user, and connects to the other side's name to ask it.
//
//   CPipeParserDll pipe;                                  // one "library" instance
//   pipe.AddEvent(pipe.Handle(), "Zelk", OnEvent, this);  // listen as "Zelk"
//   int conn = 0;
//   if (pipe.ConnectEx(pipe.Handle(), "127.0.0.1", "Flashbay", &conn, 0)) {
//     BYTE q[4] = {1, 0, 0, 0};
//     pipe.SendData(pipe.Handle(), conn, q, 4);
//     pipe.RecvData(pipe.Handle(), conn, q, 4);           // the answer, into the same bytes
//   }
//
// The socket of a name is SocketName(name): private to the user (the socket
// file lies in the user's runtime folder and only its owner may connect).
// On the wire every message is one frame: a 2-byte little-endian length and
// that many bytes, at most kMaxFrameBytes; a peer that announces more is cut
// off (the log says so) and nothing of its frame is delivered.
//
// Event handlers run on the thread that made the object (the workbench makes
// it on the user-interface thread), one message at a time, never inside the
// socket's own notification: a handler may show a box or close a link. A handler sees the
// message as received; the coordination message is 4 bytes, and a receiver
// copies at most that many (CoordMessage::FromBytes).
//
// All operations belong to the thread that made the object. Waits are bounded by
// short time-outs (SetTimeouts); an absent peer fails at once.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QObject;

namespace signalway {

// Length of the coordination message.
constexpr int kMessageBytes = 4;
// Largest frame a peer may send (bytes after the 2-byte length).
constexpr int kMaxFrameBytes = 64;
// How long a connect waits for the peer to accept (ms).
constexpr int kDefaultConnectMs = 300;
// How long a read waits for the peer's answer (ms).
constexpr int kDefaultRecvMs = 2000;

// The event names of the two programs.
inline constexpr const char* kWorkbenchEvent = "Zelk";
inline constexpr const char* kLoaderPeer = "Flashbay";

// The per-user socket name of an event name: "zelk-signalway-<uid>-<name>",
// or "zelk-signalway-<uid>-<scope>-<name>" when $ZELK_SIGNALWAY_SCOPE is set
// (test programs that run side by side keep apart through it).
QString SocketName(const QString& name);

// The 4-byte coordination message: kind (2 bytes, little-endian), flag, spare.
struct CoordMessage {
  enum Kind : std::uint16_t { Notice = 0, Query = 1, Release = 2 };
  std::uint16_t kind = Notice;
  std::uint8_t flag = 0;
  std::uint8_t spare = 0;

  // Copies at most kMessageBytes of `data` over this message (shorter data
  // leave the rest as it was).
  void FromBytes(const void* data, int length);
  void ToBytes(std::uint8_t out[kMessageBytes]) const;
};

// The handler of an event: event name, sender id (the connection to answer
// with SendData), the data and its length, the user pointer given to AddEvent.
using EventHandler = void (*)(const char* name, int sender, const void* data, int length, void* user);

}  // namespace signalway

// The Signalway "library" as the workbench calls it: the ten entry points by
// their names, each taking the handle InitDll gave. One object is one loaded
// library; destroying it ends its events and connections.
class CPipeParserDll {
 public:
  CPipeParserDll();
  virtual ~CPipeParserDll();
  CPipeParserDll(const CPipeParserDll&) = delete;
  CPipeParserDll& operator=(const CPipeParserDll&) = delete;

  // The library is part of the program, so it is always there.
  bool IsLoaded() const { return true; }
  int Handle() const { return handle_; }

  int InitDll();
  void UnInitDll(int handle);
  // Listens for messages to `name`; 1, 0 when the name cannot be served (the
  // log says why). A name served by another live process is taken over only
  // when that process no longer answers.
  int AddEvent(int handle, const char* name, signalway::EventHandler handler, void* user);
  void RemoveAllEvent(int handle);
  void RemoveEvent(int handle, const char* name);
  // Sends one message to a peer's event without keeping the connection; 1 sent.
  int SendEvent(int handle, const char* peer, const void* data, int length);
  // Connects to the peer's event; *connection = its id; 1 connected, 0 not.
  // The host must be the local one ("127.0.0.1" or "localhost").
  int ConnectEx(int handle, const char* host, const char* peer, int* connection, int flags);
  void DisConnectEx(int handle, int connection);
  // One message to a connection (one made by ConnectEx, or a sender an event
  // handler was given). 1 sent, 0 not (no such connection, too long).
  int SendData(int handle, int connection, const void* data, int length);
  // Waits for the next message on a connection and copies at most `length`
  // bytes of it into `buffer`; the number copied, 0 when none came in time.
  int RecvData(int handle, int connection, void* buffer, int length);

  // The coordination message to `target` (4 bytes); 0 when it was not sent.
  int SendData(const void* data, int target);

  // Waits of every object of the process (tests shorten them).
  static void SetTimeouts(int connectMs, int recvMs);

 private:
  struct Peer;
  struct Event;
  int AddConnection(QLocalSocket* socket);
  void OnReadable(int id);
  void DropConnection(int id);
  bool ValidHandle(int handle) const { return handle != 0 && handle == handle_; }

  int handle_ = 0;
  int nextId_ = 1;
  std::unique_ptr<QObject> context_;  // owns the sockets and servers; gone first at destruction
  std::map<QString, std::unique_ptr<Event>> events_;
  std::map<int, std::unique_ptr<Peer>> peers_;
};
