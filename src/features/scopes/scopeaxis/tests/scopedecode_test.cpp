// The sample decoder, the layouts, the coefficient check against the link
// rate, and the frame list the stream travels through.
#include "scopeaxis/scopedecode.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "scopebase/oscframe.h"

namespace {

TEST(ScopeDecode, RawSamplesBecomeValuesByWidthSignAndDecimals) {
  struct Case {
    int code;
    int slot;
    std::int32_t raw;
    bool isSigned;
    int decimals;
    float value;
  };
  const Case cases[] = {
      {1, 0, 0x00012345, true, 0, 74565.f},  // layout 1: slot 0 is 32 bits
      {1, 2, 0x0000FFFF, true, 0, -1.f},     // slot 2 is 16 bits
      {1, 2, 0x0000FFFF, false, 0, 65535.f},
      {6, 0, -2, true, 0, -2.f},
      {4, 0, -1, false, 0, 4294967296.f},  // 0xFFFFFFFF unsigned as a float
      {4, 0, -1, true, 0, -1.f},
      {9, 0, -1, true, 0, -1.f},
      {0, 0, 0x7FFF0005, true, 0, 5.f},      // 16-bit layout: the high half is dropped
      {2, 2, 0x00010000, true, 0, 65536.f},  // layout 2: slot 2 is 32 bits
      {7, 1, 0x00010001, true, 0, 1.f},
      {0, 3, 1234, true, 3, 1.234f},
      {0, 3, 1234, true, 2, 12.34f},
      {0, 3, -1234, true, 1, -123.4f},
      {0, 3, 1234, true, 4, 1234.f},  // four decimals leave it
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(scope::RawToValue(c.code, c.slot, c.raw, c.isSigned, c.decimals), c.value)
        << "code " << c.code << " slot " << c.slot << " raw " << c.raw;
  }
}

TEST(ScopeDecode, LayoutsCarryTheirChannelsAndRecordTheirDepth) {
  // channels carried per layout (bit n = channel n + 1), depth
  const std::pair<unsigned, int> layouts[] = {{0xF, 1024}, {0xD, 1024}, {0x5, 1024}, {0x1, 4096}, {0x1, 2048}};
  for (int l = 0; l < scope::kLayoutCount; ++l) {
    for (int ch = 0; ch < 4; ++ch) {
      EXPECT_EQ(scope::LayoutCarries(l, ch), ((layouts[l].first >> ch) & 1u) != 0) << l << " " << ch;
    }
    EXPECT_EQ(scope::CaptureDepth(l), layouts[l].second);
  }
  EXPECT_EQ(scope::CaptureDepth(-1), 1024);  // no layout selected
  EXPECT_FALSE(scope::LayoutCarries(5, 0));
  EXPECT_EQ(scope::BitCount(scope::CHN_DI), 10);
  EXPECT_EQ(scope::BitCount(scope::CHN_DO), 8);
  EXPECT_EQ(scope::BitCount(scope::CHN_BITS), 16);
  EXPECT_EQ(scope::BitCount(scope::CHN_VARIABLE), 0);
}

_Comm_Address_ Serial(int baud) {
  _Comm_Address_ a;
  a.nType = COMM_TYPE_SERIAL;
  a.nBaudRate = baud;
  return a;
}

TEST(ScopeDecode, TheSmallestCoefficientFollowsTheLinkInUse) {
  _Comm_Address_ can;
  can.nType = COMM_TYPE_CAN;
  can.canBaudrate.nRateKbps = 1000;
  _Comm_Address_ usb;
  usb.nType = COMM_TYPE_USB;
  _Comm_Address_ tcp;
  tcp.nType = COMM_TYPE_TCP;
  struct Case {
    _Comm_Address_ address;
    float hz;
    int code;
    int min;
  };
  const Case cases[] = {
      {Serial(115200), 16000.f, 5, 17},  // 16000 x 1551 / (115200 x 16) + 4
      {Serial(115200), 16000.f, 8, 7},   // 16 bits a sample
      {Serial(115200), 16000.f, 9, 10},  // 32 bits a sample
      {Serial(9600), 16000.f, 5, 165},   // a slow line asks more than any coefficient
      {Serial(0), 16000.f, 5, -1},       // no rate
      {can, 16000.f, 5, 6},              // 1 Mbit/s less the frames' overhead
      {usb, 16000.f, 5, 6},
      {tcp, 16000.f, 5, 4},
      {Serial(115200), 16000.f, 2, -1},  // a triggered layout has no rate rule
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scope::MinStreamSampCoef(c.hz, scope::LinkEquivalentBaud(c.address), c.code), c.min)
        << "type " << c.address.nType << " code " << c.code;
  }
  _Comm_Address_ unknown;
  EXPECT_EQ(scope::LinkEquivalentBaud(unknown), 0);
}

// The coefficient a device starts with: the stored default unless the first
// layout's stream needs more on the link (the rule's margin alone asks 4).
TEST(ScopeDecode, TheStartingCoefficientIsOneTheLinkCarries) {
  struct Case {
    float hz;
    int baud;
    int coef;
  };
  const Case cases[] = {
      {8000.f, 115200, 10}, {16000.f, 115200, 17}, {8000.f, 9600, 84}, {8000.f, scope::kTcpEquivalentBaud, 4},
      {16000.f, 1200, 100},  // at most 100
      {8000.f, 0, 3},        // no rate known: the default
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scope::LinkDefaultSampCoef(c.hz, c.baud, 3), c.coef) << c.hz << " Hz " << c.baud << " baud";
    EXPECT_TRUE(c.coef == 3 || c.coef == 100 || scope::MinStreamSampCoef(c.hz, c.baud, 5) == c.coef);
  }
  EXPECT_EQ(scope::LinkDefaultSampCoef(8000.f, 115200, 30), 30) << "a larger default stays";
}

TEST(OscFrameList, ANewListHoldsItsPoolAndNoData) {
  COscFrameList list;
  EXPECT_EQ(list.FreeCount(), 100u);
  EXPECT_EQ(list.DataCount(), 0u);
  EXPECT_EQ(list.PopData(), nullptr);

  std::set<OSC_FRAME*> taken;
  for (int i = 0; i < 101; ++i) taken.insert(list.GetFree());  // the 101st is made on demand
  EXPECT_EQ(taken.size(), 101u);
  EXPECT_EQ(taken.count(nullptr), 0u);
  EXPECT_EQ(list.FreeCount(), 0u);
  for (OSC_FRAME* f : taken) list.PutFree(f);
  EXPECT_EQ(list.FreeCount(), 101u);
  list.Clear();
  EXPECT_EQ(list.FreeCount(), 0u);
}

TEST(OscFrameList, ResetRequeuesDataInOrderAndAFreeFrameComesBackCleared) {
  COscFrameList list;
  OSC_FRAME* queued[3];
  for (OSC_FRAME*& f : queued) {
    f = list.GetFree();
    f->count = 2;
    f->channel[1].slot = 3;
    f->channel[1].samples.assign(500, 7);
    list.PushData(f);
  }
  list.Reset();
  EXPECT_EQ(list.DataCount(), 0u);
  EXPECT_EQ(list.FreeCount(), 100u);
  // The queued frames are at the end of the free list, in their order.
  std::vector<OSC_FRAME*> taken;
  for (int i = 0; i < 97; ++i) taken.push_back(list.GetFree());
  for (OSC_FRAME* expected : queued) {
    OSC_FRAME* f = list.GetFree();
    taken.push_back(f);
    EXPECT_EQ(f, expected);
    EXPECT_EQ(f->count, 0);
    EXPECT_EQ(f->channel[1].slot, 0);
    EXPECT_TRUE(f->channel[1].samples.empty());
    EXPECT_GE(f->channel[1].samples.capacity(), 500u);  // its storage is kept for the next samples
  }
  for (OSC_FRAME* f : taken) list.PutFree(f);  // the list frees what it holds
}

}  // namespace
