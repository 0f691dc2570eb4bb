/*
 * Walks a HID report descriptor item by item to find the largest input and output report in bytes.
 * Global items change a running state, which Push and Pop save and restore; an Input or Output
 * item adds its bits to the total of the report ID then in force. The largest total in each
 * direction becomes the size.
 */
#include "portlayer/hidbackend.h"

#include <algorithm>
#include <array>

namespace {

// Item layout of a HID report descriptor (USB HID 1.11, 6.2.2).
constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr int kItemTypeMain = 0, kItemTypeGlobal = 1;
constexpr int kTagInput = 0x8, kTagOutput = 0x9;  // main items
constexpr int kTagReportSize = 0x7, kTagReportId = 0x8, kTagReportCount = 0x9, kTagPush = 0xA,
              kTagPop = 0xB;                        // globals
constexpr int kMaxGlobalStack = 16;                 // Push depth accepted
constexpr std::uint64_t kMaxReportBits = 1u << 20;  // far above any real report; keeps the sums bounded

struct Globals {
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint32_t reportId = 0;
};

// Rounds up to whole bytes: 9 bits take 2.
int BytesOf(std::uint64_t bits) { return static_cast<int>((bits + 7) / 8); }

}  // namespace

bool ParseHidReportDescriptor(const std::uint8_t* d, std::size_t len, HidReportSizes* sizes) {
  if (!d || !sizes || len == 0) return false;
  std::array<std::uint64_t, 256> inBits{}, outBits{};
  Globals g;
  std::vector<Globals> stack;
  bool numbered = false;
  std::size_t i = 0;
  while (i < len) {
    const std::uint8_t prefix = d[i];
    if (prefix == kLongItemPrefix) {
      if (i + 2 >= len) return false;
      // A long item holds its data length in the second byte and a tag in the third, hence three
      // bytes plus the data.
      i += 3 + d[i + 1];
      if (i > len) return false;
      continue;
    }
    // Size code 3 means four data bytes; 0 to 2 stand for themselves.
    const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (i + 1 + size > len) return false;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < size; ++k) value |= static_cast<std::uint32_t>(d[i + 1 + k]) << (8 * k);
    const int type = (prefix >> 2) & 3;
    const int tag = prefix >> 4;
    if (type == kItemTypeGlobal) {
      switch (tag) {
        case kTagReportSize: g.reportSize = value; break;
        case kTagReportCount: g.reportCount = value; break;
        case kTagReportId:
          g.reportId = value & 0xFF;
          numbered = true;
          break;
        case kTagPush:
          if (stack.size() >= kMaxGlobalStack) return false;
          stack.push_back(g);
          break;
        case kTagPop:
          if (stack.empty()) return false;
          g = stack.back();
          stack.pop_back();
          break;
        default: break;
      }
    } else if (type == kItemTypeMain && (tag == kTagInput || tag == kTagOutput)) {
      auto& bits = tag == kTagInput ? inBits : outBits;
      const std::uint64_t add = static_cast<std::uint64_t>(g.reportSize) * g.reportCount;
      // Both terms are at most the cap before adding, so repeated items cannot overflow the sum. A
      // field of 8 bits times 63 adds 504 bits, or 63 bytes.
      bits[g.reportId] = std::min(kMaxReportBits, bits[g.reportId] + std::min(add, kMaxReportBits));
    }
    i += 1 + size;
  }
  const std::uint64_t maxIn = *std::max_element(inBits.begin(), inBits.end());
  const std::uint64_t maxOut = *std::max_element(outBits.begin(), outBits.end());
  if (maxIn == 0 && maxOut == 0) return false;
  // The sizes leave out the report ID byte; the numbered flag tells the caller that IDs are in
  // use.
  sizes->inputBytes = BytesOf(maxIn);
  sizes->outputBytes = BytesOf(maxOut);
  sizes->numbered = numbered;
  return true;
}
