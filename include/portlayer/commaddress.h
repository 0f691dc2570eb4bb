// _Comm_Address_: how a device names its link (serial port, TCP peer, the USB
// link or a CAN adapter channel). Built by the link settings, kept by the device
// database and copied by value; the link pool compares addresses with
// IsSameLink to share one link object between devices. The record itself is
// DefStore's (include/defstore/commaddress.h): project files hold it.
#pragma once

#include "defstore/commaddress.h"

// True when `wanted` names the link that was created for `pooled`: same type
// and
//  - serial: same port number and baud;
//  - TCP: same IP text and same port in its low 16 bits;
//  - USB: always (there is one USB link);
//  - CAN: same adapter type, device index, channel index and the same two
//    bus-timing bytes;
//  - any other type: never.
// Data bits, parity, stop bits, the CAN rate in kbit/s and the node do not count.
bool IsSameLink(const _Comm_Address_& pooled, const _Comm_Address_& wanted);
