/*
 * Hands out one shared link object per communication address, so callers that name the same
 * address get the same object. A lookup compares addresses with IsSameLink and, on a miss, builds
 * the link class that the address type selects. The pool keeps ownership and gives callers a bare
 * pointer. One mutex guards the entry list during lookup, adoption and counting.
 */
#include "linkhub/linkpool.h"

#include "busadapter/zlgcan.h"
#include "log/log.h"
#include "portlayer/jadrcom.h"
#include "portlayer/jadriobase.h"
#include "portlayer/jadrtcpclient.h"
#include "portlayer/jadrusb.h"

CLinkPool::CLinkPool() = default;
CLinkPool::~CLinkPool() = default;

CJadrIOBase* CLinkPool::FindOrCreateLink(const _Comm_Address_& address, const LinkTimings& timings) {
  // Held across both search and creation, so two threads asking for the same new address cannot
  // each build a link.
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& e : entries_) {
    // On a hit timings goes unused; it matters only when a link is created.
    if (IsSameLink(e.address, address)) return e.link.get();
  }
  std::unique_ptr<CJadrIOBase> link(CreateLink(address, timings));
  if (!link) return nullptr;
  entries_.push_back(Entry{address, std::move(link)});
  // This points to the link object itself, not into entries_, so it stays valid when the list
  // grows.
  return entries_.back().link.get();
}

CJadrIOBase* CLinkPool::CreateLink(const _Comm_Address_& address, const LinkTimings& timings) {
  switch (address.nType) {
    case COMM_TYPE_SERIAL:
      CLog::Instance()->Debug("通信:串口com%d,波特率:%d\n", address.nComPort, address.nBaudRate);
      return new CJadrCom(timings);
    case COMM_TYPE_TCP:
      CLog::Instance()->Debug("通信:IP:%s,端口:%d\n", address.tcpAddr.strIP.toLocal8Bit().constData(),
                              address.tcpAddr.nPort);
      return new CJadrTcpClient;
    case COMM_TYPE_USB: CLog::Instance()->Debug("创建USB通信\n"); return new CJadrUSB(timings);
    case COMM_TYPE_CAN:
      CLog::Instance()->Debug("CAN卡类型:%d,DevID:%d,CanID:%d,波特率:%dKpbs\n", static_cast<int>(address.eCanDevType),
                              address.nCanDevIndex, address.nCanChannel, address.canBaudrate.nRateKbps);
      return new CZLGCan;
    // FindOrCreateLink passes this null on without storing an entry.
    default: return nullptr;
  }
}

CJadrIOBase* CLinkPool::Adopt(const _Comm_Address_& address, std::unique_ptr<CJadrIOBase> link) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!link) return nullptr;
  for (const Entry& e : entries_) {
    // The link already pooled wins; the one handed in is destroyed along with the parameter.
    if (IsSameLink(e.address, address)) return nullptr;
  }
  entries_.push_back(Entry{address, std::move(link)});
  return entries_.back().link.get();
}

std::size_t CLinkPool::LinkCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

CJadrIOBase* FindOrCreateLink(const _Comm_Address_& address, const LinkTimings& timings) {
  CLinkPool* pool = CLinkPool::Instance();
  return pool ? pool->FindOrCreateLink(address, timings) : nullptr;
}
