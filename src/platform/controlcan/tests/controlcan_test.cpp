/*
 * Drives the VCI_ calls from end to end over in-process loopback buses and checks how a channel
 * finds its interface. The fixture gives each of its tests two running devices on a bus of their
 * own. The standalone tests cover steps in the wrong order, the settings file and interfaces that
 * cannot be opened. Interface overrides are shared by the whole process, so tests remove those
 * they set.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "controlcan/canchannelmap.h"
#include "controlcan/controlcan.h"

namespace {

constexpr DWORD kType = 4;
// The values do not affect these tests, as VCI_InitCAN only checks that a config is given.
const VCI_INIT_CONFIG kConfig{0, 0xFFFFFFFF, 0, 1, 0x00, 0x1C, 0};

// Builds an extended frame. The list must not exceed the eight bytes of Data, since the copy does
// not check it.
VCI_CAN_OBJ Frame(UINT id, std::initializer_list<BYTE> data) {
  VCI_CAN_OBJ f{};
  f.ID = id;
  f.ExternFlag = 1;
  f.DataLen = static_cast<BYTE>(data.size());
  std::copy(data.begin(), data.end(), f.Data);
  return f;
}

// Two adapters (device index 0 and 1, channel 0) on one loopback bus.
class LoopbackPair : public ::testing::Test {
 protected:
  // The test's name in the bus name keeps tests apart. The overrides must be set before
  // VCI_InitCAN, which looks the interface up.
  void SetUp() override {
    const QString bus =
        QStringLiteral("loopback-%1").arg(::testing::UnitTest::GetInstance()->current_test_info()->name());
    controlcan::SetChannelInterface(kType, 0, 0, bus);
    controlcan::SetChannelInterface(kType, 1, 0, bus);
    for (DWORD dev : {0u, 1u}) {
      ASSERT_EQ(VCI_OpenDevice(kType, dev, 0), 1u);
      ASSERT_EQ(VCI_InitCAN(kType, dev, 0, &kConfig), 1u);
      ASSERT_EQ(VCI_StartCAN(kType, dev, 0), 1u);
    }
  }
  // The results are not checked, because a test may have closed its device already, in which case
  // the call returns 0.
  void TearDown() override {
    VCI_CloseDevice(kType, 0);
    VCI_CloseDevice(kType, 1);
    controlcan::ClearChannelInterfaces();
  }
};

TEST_F(LoopbackPair, FramesReachTheOtherNodeOnlyInOrder) {
  const VCI_CAN_OBJ sent[2] = {Frame(0x1F30017F, {1, 2, 3}), Frame(0x1F30017F, {4, 5, 6, 7, 8, 9, 10, 11})};
  ASSERT_EQ(VCI_Transmit(kType, 0, 0, sent, 2), 2);

  VCI_CAN_OBJ got[4]{};
  // Room for four frames but two queued: the call returns what is there and does not wait for
  // more.
  ASSERT_EQ(VCI_Receive(kType, 1, 0, got, 4, 100), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(got[i].ID, sent[i].ID);
    EXPECT_EQ(got[i].ExternFlag, 1);
    EXPECT_EQ(got[i].TimeFlag, 1);
    ASSERT_EQ(got[i].DataLen, sent[i].DataLen);
    EXPECT_EQ(std::memcmp(got[i].Data, sent[i].Data, sent[i].DataLen), 0);
  }
  // The sender does not hear itself.
  EXPECT_EQ(VCI_Receive(kType, 0, 0, got, 4, 0), 0);
}

TEST_F(LoopbackPair, ClearDropsWaitingFramesAndLengthsAreClamped) {
  VCI_CAN_OBJ f = Frame(0x123, {});
  f.DataLen = 200;  // a bad length from a caller never reads past Data
  ASSERT_EQ(VCI_Transmit(kType, 0, 0, &f, 1), 1);
  VCI_CAN_OBJ got{};
  ASSERT_EQ(VCI_Receive(kType, 1, 0, &got, 1, 100), 1);
  // 200 is cut to the size of Data, 8, when the loopback node copies the frame.
  EXPECT_EQ(got.DataLen, 8);

  ASSERT_EQ(VCI_Transmit(kType, 0, 0, &f, 1), 1);
  // Delivery runs inside VCI_Transmit, so the frame is already queued and the clear is certain to
  // meet it.
  EXPECT_EQ(VCI_ClearBuffer(kType, 1, 0), 1u);
  EXPECT_EQ(VCI_Receive(kType, 1, 0, &got, 1, 0), 0);
}

TEST_F(LoopbackPair, ClosingTheDeviceWakesAWaitingReceive) {
  // 99 is no possible result for a one-frame call, so the check after the join shows that the
  // thread stored one.
  int result = 99;
  const auto start = std::chrono::steady_clock::now();
  std::thread waiter([&] {
    VCI_CAN_OBJ got{};
    result = VCI_Receive(kType, 1, 0, &got, 1, 10000);
  });
  // Usually the receive is parked by now; if the close comes first the
  // receive finds the channel closed (-1). Either way it must not wait out 10 s.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(VCI_CloseDevice(kType, 1), 1u);
  waiter.join();
  // 0 when the parked receive was woken, -1 when the close came first.
  EXPECT_LE(result, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  VCI_CAN_OBJ got{};
  EXPECT_EQ(VCI_Receive(kType, 1, 0, &got, 1, 0), -1);  // closed
}

TEST_F(LoopbackPair, DeviceOpenedTwiceStaysOpenUntilTheLastClose) {
  ASSERT_EQ(VCI_OpenDevice(kType, 1, 0), 1u);
  // The count goes from 2 to 1, so the channel stays started without another init; TearDown does
  // the last close.
  EXPECT_EQ(VCI_CloseDevice(kType, 1), 1u);
  const VCI_CAN_OBJ f = Frame(0x42, {7});
  ASSERT_EQ(VCI_Transmit(kType, 0, 0, &f, 1), 1);
  VCI_CAN_OBJ got{};
  EXPECT_EQ(VCI_Receive(kType, 1, 0, &got, 1, 100), 1);
}

TEST(ControlCan, ChannelStepsFailInTheWrongOrder) {
  controlcan::SetChannelInterface(kType, 5, 0, "loopback-order");
  VCI_CAN_OBJ f = Frame(1, {1});
  EXPECT_EQ(VCI_InitCAN(kType, 5, 0, &kConfig), 0u);  // device not open
  EXPECT_EQ(VCI_Transmit(kType, 5, 0, &f, 1), -1);
  ASSERT_EQ(VCI_OpenDevice(kType, 5, 0), 1u);
  EXPECT_EQ(VCI_StartCAN(kType, 5, 0), 0u);  // not initialised
  ASSERT_EQ(VCI_InitCAN(kType, 5, 0, &kConfig), 1u);
  EXPECT_EQ(VCI_Transmit(kType, 5, 0, &f, 1), -1);  // not started
  EXPECT_EQ(VCI_Receive(kType, 5, 0, &f, 1, 0), -1);
  ASSERT_EQ(VCI_StartCAN(kType, 5, 0), 1u);
  EXPECT_EQ(VCI_Transmit(kType, 5, 0, &f, 1), 1);  // a bus of one node still accepts frames
  EXPECT_EQ(VCI_CloseDevice(kType, 5), 1u);
  // The previous close removed the device, so there is nothing left to close.
  EXPECT_EQ(VCI_CloseDevice(kType, 5), 0u);
  controlcan::ClearChannelInterfaces();
}

TEST(ControlCan, InterfacesComeFromTheSettingsFileUnlessOverridden) {
  // Needs a config/controlcan.ini in the program folder that sets can0 and can1 in section
  // Device3_0 and no Channel0 for Device3_7.
  EXPECT_EQ(controlcan::ChannelInterface(3, 0, 0), "can0");
  EXPECT_EQ(controlcan::ChannelInterface(3, 0, 1), "can1");
  EXPECT_EQ(controlcan::ChannelInterface(3, 7, 0), "");
  controlcan::SetChannelInterface(3, 0, 0, "loopback9");
  EXPECT_EQ(controlcan::ChannelInterface(3, 0, 0), "loopback9");
  // An empty name removes the override, so the next lookup gets the file's value again.
  controlcan::SetChannelInterface(3, 0, 0, "");
  EXPECT_EQ(controlcan::ChannelInterface(3, 0, 0), "can0");
  EXPECT_TRUE(controlcan::IsLoopbackInterface("Loopback0"));
  EXPECT_FALSE(controlcan::IsLoopbackInterface("can0"));
}

TEST(ControlCan, MissingInterfacesFailCleanly) {
  // Opening succeeds although no interface is set, because only VCI_InitCAN looks for one.
  ASSERT_EQ(VCI_OpenDevice(3, 7, 0), 1u);
  EXPECT_EQ(VCI_InitCAN(3, 7, 0, &kConfig), 0u);  // no setting
  controlcan::SetChannelInterface(3, 7, 0, "zelknocan0");
  EXPECT_EQ(VCI_InitCAN(3, 7, 0, &kConfig), 0u);  // no such SocketCAN interface
  // At 30 characters the name is over the 15-byte limit and is refused before a socket is created.
  controlcan::SetChannelInterface(3, 7, 0, "an-interface-name-far-too-long");
  EXPECT_EQ(VCI_InitCAN(3, 7, 0, &kConfig), 0u);
  EXPECT_EQ(VCI_CloseDevice(3, 7), 1u);
  controlcan::ClearChannelInterfaces();
}

}  // namespace
