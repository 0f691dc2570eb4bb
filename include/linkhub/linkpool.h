// CLinkPool: the process-wide pool of links. Every data service whose device
// address names the same link (IsSameLink) shares one link object; the pool
// creates it unopened on the first request, keeps it for the life of the
// process (a link closes when its attach count drops to 0 and is opened again
// by the next connect) and destroys the links only when the pool itself is
// deleted at shutdown (CSingleton::DeleteSingleton).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "portlayer/commaddress.h"
#include "portlayer/linktimings.h"
#include "win/singleton.h"

class CJadrIOBase;

class CLinkPool : public CSingleton<CLinkPool> {
 public:
  CLinkPool();
  ~CLinkPool();
  CLinkPool(const CLinkPool&) = delete;
  CLinkPool& operator=(const CLinkPool&) = delete;

  // The link of the first pooled address that names the same link, else a
  // new link for `address` made with `timings` (appended to the pool); null
  // when the address's type has no link kind. A pooled link keeps the
  // timings it was made with.
  CJadrIOBase* FindOrCreateLink(const _Comm_Address_& address, const LinkTimings& timings = LinkTimings());
  // A new, unopened link for the address's type (1 serial, 2 TCP client, 3
  // USB, 4 CAN), with a log line; null for any other type.
  static CJadrIOBase* CreateLink(const _Comm_Address_& address, const LinkTimings& timings = LinkTimings());
  // Pools `link`, made elsewhere (a line whose clock its owner drives), as
  // the link of `address`; the address must name no pooled link yet (else
  // the link is refused and null returned).
  CJadrIOBase* Adopt(const _Comm_Address_& address, std::unique_ptr<CJadrIOBase> link);
  std::size_t LinkCount() const;

 private:
  struct Entry {
    _Comm_Address_ address;
    std::unique_ptr<CJadrIOBase> link;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// The pool's FindOrCreateLink, as the data services call it.
CJadrIOBase* FindOrCreateLink(const _Comm_Address_& address, const LinkTimings& timings = LinkTimings());
