// How the servo oscilloscope packs its channels and how raw samples become
// values: the five channel layouts, the layout codes sent to the drive
// (layout index for a triggered capture, index + 5 for a continuous stream),
// the 16/32-bit width of each slot, the bit counts of DI, DO and bit
// channels, the capture depths, and the check of the sampling coefficient
// against the rate of the link in use.
#pragma once

#include <QString>
#include <cstdint>

#include "portlayer/commaddress.h"

namespace scope {

constexpr int kChannels = 4;
constexpr int kLayoutCount = 5;
// Layout code of a continuous stream = layout index + this.
constexpr int kContinuousOffset = 5;
constexpr int kLayoutCodeCount = 10;

// Channel kinds of a channel entry.
enum : int { CHN_NONE = 0, CHN_VARIABLE = 1, CHN_DI = 2, CHN_DO = 3, CHN_BITS = 4 };

// Bits shown for the channel kinds: DI terminals 10, DO terminals 8, a bit
// channel 16; 0 for the other kinds.
constexpr int kDIBits = 10;
constexpr int kDOBits = 8;
constexpr int kBitChannelBits16 = 16;
int BitCount(int kind);

// The layout combo's texts, index 0..4.
const char* LayoutText(int layout);
// Does the layout (0..4) carry channel `channel` (0..3)? False for a layout
// outside 0..4.
bool LayoutCarries(int layout, int channel);
// Samples a triggered capture records per channel: 1024 for layouts 0..2
// (and for no layout), 4096 for layout 3, 2048 for layout 4.
int CaptureDepth(int layout);
// Is slot `slot` (0..3) a 32-bit channel in layout code `code` (0..9)?
bool IsWideSlot(int code, int slot);
// A raw sample as a value: 32 or 16 bits by the slot's width, signed or not,
// then as a single-precision float divided by 10, 100 or 1000 for 1, 2 or 3
// decimals (other decimals leave it).
float RawToValue(int code, int slot, std::int32_t raw, bool isSigned, int decimals);

// ---- the sampling coefficient ---------------------------------------------
constexpr int kMinSampCoef = 1;
constexpr int kMaxSampCoef = 100;
// Bits a continuous stream spends per sample of the layout (the drive's
// frame overhead included), as the drive's own rule counts them: the
// frequency x kStreamBitsFactor / (rate x divisor) + kStreamCoefMargin
// is the smallest coefficient the link keeps up with.
constexpr int kStreamBitsFactor = 1551;
constexpr int kStreamCoefMargin = 4;
// Divisor of a continuous layout code (5..9): 16 for the 64-bit layouts,
// 64 for 16 bits, 32 for 32 bits; 0 for other codes.
int StreamDivisor(int code);

// Equivalent serial bit rate (10 line bits per byte) of the link an address
// names, the rate the drive's stream can use on it: a serial link its baud
// rate; a CAN link its bit rate less the frame overhead (8 data bytes in about
// 111 bits); the USB link one 64-byte report per millisecond; a TCP link
// kTcpEquivalentBaud. 0 for an unknown link type (or a serial link without
// a rate).
constexpr int kCanFrameBits = 111;
constexpr int kUsbEquivalentBaud = 640000;
constexpr int kTcpEquivalentBaud = 10000000;
int LinkEquivalentBaud(const _Comm_Address_& address);

// The smallest coefficient with which a continuous stream of layout code
// `code` (5..9) at base frequency `hz` fits a link of `baud`; -1 for a code
// that is no stream or a rate of 0.
int MinStreamSampCoef(float hz, int baud, int code);

// The coefficient a device's oscilloscope starts with when none was stored:
// `stored` (the usual 3) unless a continuous stream of the first layout
// (code 5) needs more on this link, then that least one, at most 100.
int LinkDefaultSampCoef(float hz, int baud, int stored);

}  // namespace scope
