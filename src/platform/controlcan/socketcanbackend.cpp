/*
 * Serves a channel through a raw Linux CAN socket. OpenSocketCan resolves the interface, binds a
 * non-blocking socket to it and pairs it with an eventfd; the backend then owns both descriptors.
 * Close only sets a flag and signals the eventfd, while the destructor closes the descriptors, so
 * a Receive that still waits in poll wakes up with its descriptors valid.
 */
#include "socketcanbackend.h"

#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace controlcan {
namespace {

// How long a send waits for room in a full transmit queue.
constexpr int kSendRoomWaitMs = 100;

class CSocketCan : public ICanBackend {
 public:
  CSocketCan(int sock, int wake) : sock_(sock), wake_(wake) {}
  ~CSocketCan() override {
    ::close(sock_);
    ::close(wake_);
  }

  bool Send(const VCI_CAN_OBJ& frame) override {
    if (closed_.load()) return false;
    can_frame f{};
    // An extended ID keeps 29 bits and gains the flag bit, so 0x123 becomes 0x80000123; a standard
    // ID is cut to 11 bits.
    f.can_id = frame.ExternFlag ? ((frame.ID & CAN_EFF_MASK) | CAN_EFF_FLAG) : (frame.ID & CAN_SFF_MASK);
    if (frame.RemoteFlag) f.can_id |= CAN_RTR_FLAG;
    // The cut to eight bytes keeps the copy below inside both data arrays.
    f.can_dlc = frame.DataLen > CAN_MAX_DLEN ? CAN_MAX_DLEN : frame.DataLen;
    std::memcpy(f.data, frame.Data, f.can_dlc);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const ssize_t n = ::write(sock_, &f, sizeof f);
      if (n == static_cast<ssize_t>(sizeof f)) return true;
      // A full transmit queue gets one wait and one more try. The result of poll is not needed,
      // because the second write shows whether there is room.
      if (n < 0 && (errno == EAGAIN || errno == ENOBUFS) && attempt == 0) {
        pollfd p{sock_, POLLOUT, 0};
        ::poll(&p, 1, kSendRoomWaitMs);
        continue;
      }
      return false;
    }
    return false;
  }

  int Receive(VCI_CAN_OBJ* frames, std::size_t size, int waitMs) override {
    if (closed_.load() || size == 0) return 0;
    pollfd p[2] = {{sock_, POLLIN, 0}, {wake_, POLLIN, 0}};
    // A negative timeout would make poll wait without limit, so it is turned into 0.
    if (::poll(p, 2, waitMs > 0 ? waitMs : 0) <= 0 || closed_.load()) return 0;
    std::size_t n = 0;
    while (n < size) {
      can_frame f{};
      const ssize_t got = ::read(sock_, &f, sizeof f);
      // The socket does not block, so an empty queue ends the loop here and fewer than size frames
      // are returned.
      if (got != static_cast<ssize_t>(sizeof f)) break;
      // Skipped reports are not counted, so a call can return 0 before waitMs is over.
      if (f.can_id & CAN_ERR_FLAG) continue;  // controller error reports are not frames
      VCI_CAN_OBJ& o = frames[n++];
      o = VCI_CAN_OBJ{};
      o.ExternFlag = (f.can_id & CAN_EFF_FLAG) ? 1 : 0;
      o.RemoteFlag = (f.can_id & CAN_RTR_FLAG) ? 1 : 0;
      o.ID = f.can_id & (o.ExternFlag ? CAN_EFF_MASK : CAN_SFF_MASK);
      o.DataLen = f.can_dlc > CAN_MAX_DLEN ? CAN_MAX_DLEN : f.can_dlc;
      std::memcpy(o.Data, f.data, o.DataLen);
      // This is the time of reading, not of arrival: frames that waited in the socket get the
      // stamp of this call.
      o.TimeStamp = NowTimeStamp();
      o.TimeFlag = 1;
    }
    return static_cast<int>(n);
  }

  void Clear() override {
    can_frame f;
    // Ends only because the socket is non-blocking; otherwise the last read would wait for a new
    // frame.
    while (::read(sock_, &f, sizeof f) > 0) {
    }
  }

  void Close() override {
    closed_.store(true);
    // The eventfd is never read, so it stays readable and later polls return at once too.
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(wake_, &one, sizeof one);
  }

 private:
  const int sock_;
  const int wake_;
  std::atomic<bool> closed_{false};
};

}  // namespace

std::shared_ptr<ICanBackend> OpenSocketCan(const QString& iface, QString* error) {
  const QByteArray name = iface.toLocal8Bit();
  // At most 15 bytes fit, since IFNAMSIZ is 16 and includes the terminating zero, which the zeroed
  // ifreq supplies.
  if (name.isEmpty() || name.size() >= IFNAMSIZ) {
    if (error) *error = QStringLiteral("bad interface name \"%1\"").arg(iface);
    return nullptr;
  }
  const int sock = ::socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
  if (sock < 0) {
    if (error) *error = QStringLiteral("no CAN socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return nullptr;
  }
  ifreq ifr{};
  std::memcpy(ifr.ifr_name, name.constData(), static_cast<std::size_t>(name.size()));
  sockaddr_can addr{};
  addr.can_family = AF_CAN;
  if (::ioctl(sock, SIOCGIFINDEX, &ifr) < 0) {
    // The message is built before the socket is closed, because close may change errno.
    if (error) *error = QStringLiteral("no interface %1: %2").arg(iface, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(sock);
    return nullptr;
  }
  addr.can_ifindex = ifr.ifr_ifindex;
  if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
    if (error) *error = QStringLiteral("cannot bind %1: %2").arg(iface, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(sock);
    return nullptr;
  }
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    ::close(sock);
    if (error) *error = QStringLiteral("no eventfd");
    return nullptr;
  }
  return std::make_shared<CSocketCan>(sock, wake);
}

}  // namespace controlcan
