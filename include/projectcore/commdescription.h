// The communication description of a catalogue model or industry
// (_CommDescription_, catalogrecords.h) turned into a link address, and kept
// in a node's extension record (_NodeExtInfo_), where the industry's lives:
//
//   nValue1  link type            nValue2  the number after the name   strText1  name
//   subB[0]  serial: lists[0] ports, lists[1] bauds, strText the frame format
//   subB[1]  USB: lists[0] addresses, strText its text
//   subA     CAN: values[0] count byte, values[1] node, strText adapter,
//            lists[0] bit rates, lists[1] bus timings, lists[2] adapter models
#pragma once

#include "defstore/catalogrecords.h"
#include "modelcatalog/devicerecords.h"
#include "portlayer/commaddress.h"

// Derives a new device's (or industry's) link address from a description,
// over the fields `address` already holds: type and first text always (and,
// with `withValue`, the number after the first text); then per link type:
//   serial: port := the number in the first port text after "COM", baud :=
//           the last baud, second text := the frame format;
//   USB:    port 1, baud field := the last address, second text := its text;
//   CAN:    rate := the last bit rate, second text := the adapter, card type
//           3 and index 0, first rate byte := the count byte, node, adapter
//           model := the fourth model text, bus timings from the hexadecimal
//           timing texts (register 1 only when the count byte is above 1).
// Returns false when a list the type needs is empty: the fields set so far stay.
bool DeriveCommAddress(const _CommDescription_& desc, _Comm_Address_& address, bool withValue);

// The description kept in (and read back from) an extension record.
void StoreCommDescription(const _CommDescription_& desc, _NodeExtInfo_& ext);
_CommDescription_ ReadCommDescription(const _NodeExtInfo_& ext);
