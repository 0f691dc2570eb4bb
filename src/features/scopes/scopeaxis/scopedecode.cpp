/*
 * Holds the rules of the sample layouts: which channels a layout carries, which slots are 32 bits
 * wide, how raw numbers become values, and how small the sampling coefficient may get on a given
 * link. Everything is computed from the arguments and constant tables, without shared state.
 */
#include "scopeaxis/scopedecode.h"

#include <algorithm>

namespace scope {

namespace {

constexpr const char* kLayoutTexts[kLayoutCount] = {
    "CH1:16 CH2:16 CH3:16 CH4:16", "CH1:32 ------ CH3:16 CH4:16", "CH1:32 ------ CH3:32 ------",
    "CH1:16 ------ ------ ------", "CH1:32 ------ ------ ------",
};
// Channels carried, bit n = channel n.
constexpr unsigned kCarried[kLayoutCount] = {0xF, 0xD, 0x5, 0x1, 0x1};
// 32-bit slots, bit n = slot n.
constexpr unsigned kWide[kLayoutCount] = {0x0, 0x1, 0x5, 0x0, 0x1};
// Each depth fills the same 4096 words of 16 bits: four words per sample allow 1024 samples, one
// word 4096 and two words 2048.
constexpr int kDepth[kLayoutCount] = {1024, 1024, 1024, 4096, 2048};
constexpr int kDefaultDepth = 1024;

}  // namespace

int BitCount(int kind) {
  switch (kind) {
    case CHN_DI: return kDIBits;
    case CHN_DO: return kDOBits;
    case CHN_BITS: return kBitChannelBits16;
    default: return 0;
  }
}

const char* LayoutText(int layout) { return layout >= 0 && layout < kLayoutCount ? kLayoutTexts[layout] : ""; }

bool LayoutCarries(int layout, int channel) {
  if (layout < 0 || layout >= kLayoutCount || channel < 0 || channel >= kChannels) return false;
  // Layout 1 has the mask 0xD, binary 1101, and so carries channels 0, 2 and 3 but not 1.
  return (kCarried[layout] >> channel) & 1u;
}

int CaptureDepth(int layout) { return layout >= 0 && layout < kLayoutCount ? kDepth[layout] : kDefaultDepth; }

bool IsWideSlot(int code, int slot) {
  if (code < 0 || code >= kLayoutCodeCount || slot < 0 || slot >= kChannels) return false;
  // The remainder folds stream codes onto their layouts: code 6 becomes layout 1, where only slot
  // 0 is wide.
  return (kWide[code % kLayoutCount] >> slot) & 1u;
}

// A narrow slot uses only the low 16 bits. Raw 0xFFF6 with one decimal gives -1.0 when signed and
// 6552.6 when unsigned.
float RawToValue(int code, int slot, std::int32_t raw, bool isSigned, int decimals) {
  float value;
  if (IsWideSlot(code, slot)) {
    value = isSigned ? static_cast<float>(raw) : static_cast<float>(static_cast<std::uint32_t>(raw));
  } else {
    const auto low = static_cast<std::uint16_t>(raw & 0xFFFF);
    value = isSigned ? static_cast<float>(static_cast<std::int16_t>(low)) : static_cast<float>(low);
  }
  switch (decimals) {
    case 1: return static_cast<float>(static_cast<double>(value) / 10.0);
    case 2: return static_cast<float>(static_cast<double>(value) / 100.0);
    case 3: return static_cast<float>(static_cast<double>(value) / 1000.0);
    default: return value;
  }
}

// The divisor falls as a sample grows: 64 for one word, 32 for two, 16 for four. Zero marks a code
// that is no stream.
int StreamDivisor(int code) {
  switch (code) {
    case 5:
    case 6:
    case 7: return 16;
    case 8: return 64;
    case 9: return 32;
    default: return 0;
  }
}

int LinkEquivalentBaud(const _Comm_Address_& address) {
  switch (address.nType) {
    case COMM_TYPE_SERIAL: return address.nBaudRate > 0 ? address.nBaudRate : 0;
    case COMM_TYPE_CAN: {
      // Widened before multiplying, so that the products below do not overflow an int.
      const long long bits = static_cast<long long>(address.canBaudrate.nRateKbps) * 1000;
      return bits > 0 ? static_cast<int>(bits * 8 * 10 / kCanFrameBits) : 0;
    }
    case COMM_TYPE_USB: return kUsbEquivalentBaud;
    case COMM_TYPE_TCP: return kTcpEquivalentBaud;
    default: return 0;
  }
}

// Returns -1 when the code is no stream or the rate is unknown; callers compare with it as a lower
// bound.
int MinStreamSampCoef(float hz, int baud, int code) {
  const int divisor = StreamDivisor(code);
  if (divisor == 0 || baud <= 0) return -1;
  const double need = static_cast<double>(hz) * kStreamBitsFactor / (static_cast<double>(baud) * divisor);
  return static_cast<int>(need + kStreamCoefMargin);
}

int LinkDefaultSampCoef(float hz, int baud, int stored) {
  const int least = MinStreamSampCoef(hz, baud, kContinuousOffset);
  // A stored coefficient the link can carry is kept; otherwise the least possible one is taken, up
  // to kMaxSampCoef.
  return least <= stored ? stored : std::min(least, kMaxSampCoef);
}

}  // namespace scope
