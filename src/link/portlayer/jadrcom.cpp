/*
 * Runs a serial port as a link served by the epoll thread of CJadrIOMsgServer. OpenCom opens and
 * locks the device, sets the line, then binds the descriptor to the server and posts the first
 * read. Completed reads come back on the I/O thread through CompleteRead and OnReadComplete, which
 * fills m_AppRing and posts the next read. CloseInt undoes this in reverse, unbinding before it
 * closes.
 */
#include "portlayer/jadrcom.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <thread>

#include "fdio.h"
#include "log/log.h"
#include "portlayer/jadriomsgserver.h"
#include "portlayer/serialportmap.h"

namespace {

// Rates outside this table give 0, which ConfigureLine takes as a refusal, so the port is not
// opened at some other speed.
speed_t SpeedOf(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    default: return 0;
  }
}

tcflag_t CharSizeOf(int byteSize) {
  switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return 0;
  }
}

}  // namespace

CJadrCom::CJadrCom(const LinkTimings& timings) : m_Timings(timings) { m_IOType = IOOBJ_COM; }

CJadrCom::~CJadrCom() {
  // Unbinding waits for a handler still running on the I/O thread, so it has to come before the
  // descriptor and the members go away.
  ReleaseFromIOServer();
  CJadrCom::CloseInt();
}

bool CJadrCom::ConfigureLine(int fd) const {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return false;
  const speed_t speed = SpeedOf(m_nBaud);
  const tcflag_t size = CharSizeOf(m_nByteSize);
  if (speed == 0 || size == 0) return false;
  ::cfmakeraw(&tio);
  // The character size is a field of several bits, so the old value must be cleared before the new
  // one is or-ed in. Hardware and software flow control are both switched off.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CRTSCTS);
  tio.c_cflag |= size | CSTOPB | CLOCAL | CREAD;  // no parity, two stop bits, whatever was asked
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 1;  // a read without data says "would block" rather than 0
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
  return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Returns 0 on success and also for a link that is already open, whatever the new arguments are;
// any failure gives -1. Until SetIntState(true) a failure closes the local descriptor directly.
// After that it goes through CloseInt, which does nothing unless the open state is set.
int CJadrCom::OpenCom(int port, int baud, int byteSize, int parity, int stopBits) {
  // An open link keeps the values it was opened with: the I/O thread reads
  // them while it serves the port.
  if (GetIntState()) return 0;
  m_nPort = port;
  m_nBaud = baud;
  m_nByteSize = byteSize;
  m_nParity = parity;
  m_nStopBits = stopBits;

  CLog* log = CLog::Instance();
  const QString path = CSerialPortMap::DevicePath(port);
  int fd = -1;
  // Stays in place when the port number has no device path, so the log still shows a reason.
  int error = ENOENT;
  if (!path.isEmpty()) {
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port
    // from becoming the process's controlling terminal.
    fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    error = errno;
    // Not shared: only a terminal, held exclusively (the lock also holds
    // against a second opener with the rights to ignore TIOCEXCL).
    if (fd >= 0) {
      if (!::isatty(fd)) error = ENOTTY;
      else if (::ioctl(fd, TIOCEXCL) != 0) error = errno;
      else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) error = EBUSY;
      else error = 0;
      if (error != 0) {
        ::close(fd);
        fd = -1;
      }
    }
  }
  if (fd < 0) {
    log->Debug("串口com%d打开错误,波特率%d,错误码:%d\n", port, baud, error);
    return -1;
  }
  log->Debug("打开串口com%d,波特率%d 成功\n", port, baud);

  if (!ConfigureLine(fd)) {
    ::close(fd);
    log->Debug("串口配置发生错误\n");
    return -1;
  }
  ::tcflush(fd, TCIOFLUSH);
  SetHandle(fd);
  SetIntState(true);

  CJadrIOMsgServer* server = CJadrSingleton<CJadrIOMsgServer>::GetSingleton();
  if (!server || !server->BindIO2Comport(this)) {
    log->Debug("串口绑定完成端口失败!\n");
    CloseInt();
    return -1;
  }
  if (!PostFisrtAsynBuf()) {
    log->Debug("串口PostFisrtAsynBuf失败!\n");
    CloseInt();
    return -1;
  }
  return 0;
}

bool CJadrCom::CloseInt() {
  if (!GetIntState()) return true;
  // Has to precede the close: once closed, the descriptor number can be given to another open, and
  // the server must no longer refer to it by then.
  ReleaseFromIOServer();
  const int fd = m_hHandle.load();
  if (fd >= 0) ::tcflush(fd, TCIOFLUSH);
  if (fd >= 0 && ::close(fd) != 0) {
    CLog::Instance()->Debug("关闭串口com%d,波特率%d 失败\n", m_nPort, m_nBaud);
    return false;
  }
  SetIntState(false);
  SetHandle(-1);
  CLog::Instance()->Debug("关闭串口com%d,波特率%d 成功\n", m_nPort, m_nBaud);
  const int settle = m_Timings.closeSettleMs;
  if (settle > 0) std::this_thread::sleep_for(std::chrono::milliseconds(settle));
  return true;
}

bool CJadrCom::PostAsynReadBuf() { return PostRead(kIoContextBytes); }

bool CJadrCom::PostAsynWriteBuf(const BYTE* buf, int len) {
  if (!SendFrame(buf, len, false)) return false;
  CLog::Instance()->Dump(buf, static_cast<std::size_t>(len), "Com%d IO_Write  (Len=%3d Byte): ", m_nPort, len);
  return true;
}

IoResult CJadrCom::CompleteRead(std::uint32_t events) {
  IoResult r = CJadrTcpSrvCli::CompleteRead(events);
  // An unplugged adapter reads as 0 bytes with a hang-up. Taken as Done, it would make
  // OnReadComplete post again and the same event return at once, in an endless loop. As Failed, it
  // makes the server mark the link as hung up and stop reading.
  if (r.status == IoResult::Done && r.bytes == 0 && (events & (EPOLLHUP | EPOLLERR))) {
    r.status = IoResult::Failed;
    r.error = EIO;
  }
  return r;
}

void CJadrCom::OnReadComplete() {
  const int n = static_cast<int>(m_ReadCtx.transferred);
  if (n > 0) {
    m_AppRing.Write(n, m_ReadCtx.data);
    CLog::Instance()->Dump(m_ArrivedDump, m_ReadCtx.data, static_cast<std::size_t>(n),
                           "Com%d IO_Read   (Len=%3d Byte): ", m_nPort, n);
    if (GetTestEcho()) WriteBuf(m_ReadCtx.data, n);
  } else {
    CLog::Instance()->Debug("串口读数据总超时到了,再抛异步读操作\n");
  }
  // One posting brings one completion, so without this the port would fall silent after the first
  // read. It is done after an empty read as well.
  PostAsynReadBuf();
}
