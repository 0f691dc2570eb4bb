// LinkTimings: the waiting periods of a link, handed to it when it is made.
// The defaults are the production values; tests hand in short ones.
#pragma once

struct LinkTimings {
  // Time a successful close of a serial link waits before it returns (ms):
  // lets a USB serial adapter settle before the port is opened again.
  int closeSettleMs = 500;
  // The same for a USB HID link (ms).
  int usbCloseSettleMs = 100;
};
