/*
 * Decides whether a pooled link can serve a wanted address, comparing the fields that matter for
 * the link type both share.
 */
#include "portlayer/commaddress.h"

bool IsSameLink(const _Comm_Address_& pooled, const _Comm_Address_& wanted) {
  if (pooled.nType != wanted.nType) return false;
  switch (pooled.nType) {
    case COMM_TYPE_SERIAL: return pooled.nComPort == wanted.nComPort && pooled.nBaudRate == wanted.nBaudRate;
    // Ports compare by their low 16 bits, so 65616 and 80 count as equal.
    case COMM_TYPE_TCP:
      return pooled.tcpAddr.strIP == wanted.tcpAddr.strIP &&
             LOWORD(static_cast<DWORD>(pooled.tcpAddr.nPort)) == LOWORD(static_cast<DWORD>(wanted.tcpAddr.nPort));
    case COMM_TYPE_USB: return true;
    case COMM_TYPE_CAN:
      return pooled.eCanDevType == wanted.eCanDevType && pooled.nCanDevIndex == wanted.nCanDevIndex &&
             pooled.nCanChannel == wanted.nCanChannel && pooled.canBaudrate.Timing0() == wanted.canBaudrate.Timing0() &&
             pooled.canBaudrate.Timing1() == wanted.canBaudrate.Timing1();
    // An unlisted type matches nothing, not even an identical address.
    default: return false;
  }
}
