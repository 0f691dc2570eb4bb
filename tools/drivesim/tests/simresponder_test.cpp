#include <gtest/gtest.h>

#include "drivesim/registermodelloader.h"
#include "drivesim/simresponder.h"
#include "simtestsupport.h"

namespace drivesim {
namespace {

class Responder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CBuiltinModelLoader().Load(model, nullptr));
    responder.AddModbusHandlers();
  }
  // Feeds the bytes and returns every reply they produce.
  std::vector<tagSimReply> Feed(const Bytes& bytes) {
    std::vector<tagSimReply> replies;
    responder.Feed(bytes.data(), bytes.size(), replies);
    return replies;
  }
  Bytes One(const Bytes& request) {
    auto r = Feed(request);
    return r.size() == 1 ? r[0].bytes : Bytes{};
  }
  CRegisterModel model;
  CSimResponder responder{model};
};

TEST_F(Responder, AnswersReadsAndWritesByteForByte) {
  EXPECT_EQ(One(WithCrc({1, 0x03, 0x02, 0x00, 0x00, 0x01})), WithCrc({1, 0x03, 0x02, 0x00, 0x00}));
  EXPECT_EQ(One(WithCrc({1, 0x06, 0x02, 0x00, 0x00, 0x05})), WithCrc({1, 0x06, 0x02, 0x00, 0x00, 0x05}));
  EXPECT_EQ(One(WithCrc({1, 0x10, 0x02, 0x01, 0x00, 0x02, 0x04, 0x00, 0x01, 0x86, 0xA0})),
            WithCrc({1, 0x10, 0x02, 0x01, 0x00, 0x02}));
  EXPECT_EQ(One(WithCrc({1, 0x03, 0x02, 0x00, 0x00, 0x03})),
            WithCrc({1, 0x03, 0x06, 0x00, 0x05, 0x00, 0x01, 0x86, 0xA0}));
}

// Every request the station took is logged, refused writes included, and
// requests for other stations or with a bad CRC are not.
TEST_F(Responder, LogsTheRequestsItTook) {
  Feed(WithCrc({1, 0x03, 0x02, 0x00, 0x00, 0x01}));
  Feed(WithCrc({1, 0x06, 0x02, 0x00, 0x00, 0x07}));  // out of range: refused, still asked
  Feed(WithCrc({1, 0x10, 0x02, 0x01, 0x00, 0x02, 0x04, 0x00, 0x01, 0x86, 0xA0}));
  Feed(WithCrc({2, 0x06, 0x02, 0x00, 0x00, 0x05}));  // another station's
  Bytes bad = WithCrc({1, 0x06, 0x02, 0x00, 0x00, 0x05});
  bad.back() ^= 0xFF;
  Feed(bad);
  const std::vector<tagLoggedRequest> all = responder.RequestLog().Entries();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].function, 0x03);
  EXPECT_EQ(all[0].address, 0x0200);
  EXPECT_TRUE(all[0].values.empty());
  EXPECT_EQ(all[1].values, std::vector<WORD>{7});
  EXPECT_EQ(all[2].address, 0x0201);
  EXPECT_EQ(all[2].values, (std::vector<WORD>{0x0001, 0x86A0}));
  EXPECT_LE(all[0].us, all[2].us);
  EXPECT_EQ(responder.RequestLog().Writes().size(), 2u);
  const QStringList lines = responder.RequestLog().Lines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[2].endsWith("st 1 fn 0x10 0x0201 1 34464")) << lines[2].toStdString();
  responder.RequestLog().Clear();
  EXPECT_TRUE(responder.RequestLog().Entries().empty());
}

TEST_F(Responder, AnswersBadRequestsWithExceptions) {
  struct Case {
    const char* what;
    Bytes request;
    BYTE function, code;
  };
  const Case cases[] = {
      {"no register", WithCrc({1, 0x03, 0x09, 0x99, 0x00, 0x01}), 0x03, 0x02},
      {"zero count", WithCrc({1, 0x03, 0x02, 0x00, 0x00, 0x00}), 0x03, 0x03},
      {"126 registers", WithCrc({1, 0x03, 0x06, 0x00, 0x00, 126}), 0x03, 0x03},
      {"out of range", WithCrc({1, 0x06, 0x02, 0x00, 0x00, 0x07}), 0x06, 0x03},
      {"read-only", WithCrc({1, 0x06, 0x00, 0x00, 0x00, 0x07}), 0x06, 0x04},
      {"byte count disagrees", WithCrc({1, 0x10, 0x02, 0x00, 0x00, 0x02, 0x02, 0x00, 0x01}), 0x10, 0x03},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(One(c.request), WithCrc({1, static_cast<BYTE>(c.function | 0x80), c.code})) << c.what;
  }
}

TEST_F(Responder, FramesRequestsArrivingInPiecesOrTogether) {
  const Bytes read = WithCrc({1, 0x03, 0x02, 0x00, 0x00, 0x01});
  const Bytes write = WithCrc({1, 0x10, 0x06, 0x00, 0x00, 0x01, 0x02, 0x00, 0x07});
  for (std::size_t i = 0; i < write.size(); ++i) {
    EXPECT_EQ(Feed({write[i]}).size(), i + 1 == write.size() ? 1u : 0u);
  }
  EXPECT_EQ(responder.Requests(), 1u);
  Bytes both = read;
  both.insert(both.end(), write.begin(), write.end());
  EXPECT_EQ(Feed(both).size(), 2u);
}

TEST_F(Responder, DropsWhatADriveWouldIgnore) {
  Bytes bad = WithCrc({1, 0x03, 0x02, 0x00, 0x00, 0x01});
  bad[7] ^= 1;
  EXPECT_TRUE(Feed(bad).empty());                                         // bad CRC
  EXPECT_TRUE(Feed(WithCrc({2, 0x03, 0x02, 0x00, 0x00, 0x01})).empty());  // another station
  EXPECT_TRUE(Feed(WithCrc({1, 0x2B, 0x0E, 0x01, 0x00})).empty());        // a function we do not speak
  EXPECT_TRUE(Feed(WithCrc({0, 0x06, 0x02, 0x00, 0x00, 0x04})).empty());  // broadcast: done, not answered
  qint64 v = 0;
  ASSERT_TRUE(model.GetValue(0x0200, v));
  EXPECT_EQ(v, 4);
  // After all that the drive still answers the next request.
  EXPECT_FALSE(One(WithCrc({1, 0x03, 0x02, 0x00, 0x00, 0x01})).empty());
  // A partial request dropped on silence does not poison the next one.
  Feed({1, 0x03, 0x02});
  EXPECT_TRUE(responder.HasPartial());
  responder.DropPartial();
  EXPECT_FALSE(One(WithCrc({1, 0x03, 0x02, 0x00, 0x00, 0x01})).empty());
}

// A drive finds where a frame ends by the silence after it. The simulation
// may read a frame it cannot take together with the request sent after it
// (a busy machine wakes its thread late): the frame is dropped, the request
// is still taken and answered.
TEST_F(Responder, AFrameItCannotTakeLeavesTheRequestBehindIt) {
  const Bytes read = WithCrc({1, 0x03, 0x02, 0x00, 0x00, 0x01});
  Bytes otherFraming = WithCrc({1, 0x06, 0x02, 0x00, 0x00, 0x05, 0x00, 0x00});  // 0x06 framed longer
  struct Case {
    const char* what;
    Bytes first;
  };
  const Case cases[] = {
      {"a broadcast of a function it does not speak", WithCrc({0, 0x68, 0x00, 0x02})},
      {"a request of a function it does not speak", WithCrc({1, 0x45, 0x00, 0x00, 0x00, 0x3C})},
      {"a frame of its function that another protocol frames longer", otherFraming},
  };
  for (const Case& c : cases) {
    responder.RequestLog().Clear();
    const std::uint64_t dropped = responder.Dropped();
    Bytes together = c.first;
    together.insert(together.end(), read.begin(), read.end());
    const std::vector<tagSimReply> replies = Feed(together);
    ASSERT_EQ(replies.size(), 1u) << c.what;
    EXPECT_EQ(replies[0].bytes, WithCrc({1, 0x03, 0x02, 0x00, 0x00})) << c.what;
    const std::vector<tagLoggedRequest> taken = responder.RequestLog().Entries();
    ASSERT_EQ(taken.size(), 1u) << c.what;
    EXPECT_EQ(taken[0].function, 0x03) << c.what;
    EXPECT_EQ(responder.Dropped(), dropped + 1) << c.what;
    EXPECT_FALSE(responder.HasPartial()) << c.what;
  }
}

TEST_F(Responder, GarbageNeverGrowsTheBufferWithoutBound) {
  // A multi-register write announcing 255 data bytes, then a flood.
  Feed({1, 0x10, 0x00, 0x00, 0x00, 0x01, 0xFF});
  Bytes flood(4000, 0x10);
  Feed(flood);
  responder.DropPartial();
  EXPECT_FALSE(One(WithCrc({1, 0x03, 0x02, 0x00, 0x00, 0x01})).empty());
}

TEST_F(Responder, FaultsShapeTheReply) {
  const Bytes request = WithCrc({1, 0x03, 0x02, 0x00, 0x00, 0x01});
  const Bytes normal = WithCrc({1, 0x03, 0x02, 0x00, 0x00});
  CFaultSwitch& f = responder.Faults();

  f.Set(SimFault::Silence, 1);
  EXPECT_TRUE(Feed(request).empty());
  EXPECT_EQ(One(request), normal);  // the count ran out

  f.Set(SimFault::BadCrc, 1);
  Bytes bad = One(request);
  ASSERT_EQ(bad.size(), normal.size());
  EXPECT_TRUE(std::equal(normal.begin(), normal.end() - 1, bad.begin()));
  EXPECT_NE(bad.back(), normal.back());

  f.Set(SimFault::ShortReply, 1);
  f.SetShortBy(2);
  EXPECT_EQ(One(request), Bytes(normal.begin(), normal.end() - 2));

  f.Set(SimFault::LongReply, 1);
  EXPECT_EQ(One(request), WithCrc({1, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00}));

  f.Set(SimFault::ErrorReply, 1);
  f.SetErrorCode(0x06);
  EXPECT_EQ(One(request), WithCrc({1, 0x83, 0x06}));

  f.Set(SimFault::LateReply, 1);
  f.SetLateMs(250);
  auto late = Feed(request);
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].delayMs, 250);
  EXPECT_EQ(late[0].bytes, normal);

  f.Set(SimFault::DuplicateReply, 1);
  f.SetDuplicateGapMs(40);
  auto twice = Feed(request);
  ASSERT_EQ(twice.size(), 2u);
  EXPECT_EQ(twice[0].bytes, normal);
  EXPECT_EQ(twice[0].delayMs, 0);
  EXPECT_EQ(twice[1].bytes, normal);
  EXPECT_EQ(twice[1].delayMs, 40);

  f.SetStrayBytes({0xEE, 0xEF});
  f.Set(SimFault::StrayBefore, 1);
  Bytes before = {0xEE, 0xEF};
  before.insert(before.end(), normal.begin(), normal.end());
  EXPECT_EQ(One(request), before);
  f.Set(SimFault::StrayAfter, 1);
  Bytes after = normal;
  after.insert(after.end(), {0xEE, 0xEF});
  EXPECT_EQ(One(request), after);

  f.Set(SimFault::OtherStation, 1);
  EXPECT_EQ(One(request), WithCrc({2, 0x03, 0x02, 0x00, 0x00}));

  // Narrowed to one function code, the fault leaves the others alone and
  // is not counted down by them.
  f.SetOnlyFunction(0x06);
  f.Set(SimFault::Silence, 1);
  EXPECT_EQ(One(request), normal);
  EXPECT_TRUE(Feed(WithCrc({1, 0x06, 0x02, 0x00, 0x00, 0x00})).empty());
  f.SetOnlyFunction(-1);

  f.Set(SimFault::Silence);  // every request from now on
  EXPECT_TRUE(Feed(request).empty());
  EXPECT_TRUE(Feed(request).empty());
  f.Set(SimFault::None);
  EXPECT_EQ(One(request), normal);
}

// A frame to a fixed station whose CRC covers only its head, as the maker's
// frames have them: the handler hooks let a new function code say so.
class HeadCrcHandler : public IFunctionHandler {
 public:
  BYTE FunctionCode() const override { return 0x46; }
  int RequestLength(const BYTE*, int) const override { return 12; }
  bool AcceptsStation(BYTE station, BYTE) const override { return station == 0xF7; }
  bool CheckCrc(const BYTE* request, int length) const override {
    const Bytes head = WithCrc(Bytes(request, request + 4));
    return request[length - 2] == head[4] && request[length - 1] == head[5];
  }
  std::vector<BYTE> Handle(const BYTE* request, int, CRegisterModel&) override {
    return std::vector<BYTE>(request, request + 6);
  }
};

TEST_F(Responder, HandlersDecideStationAndCrc) {
  responder.AddHandler(std::make_unique<HeadCrcHandler>());
  auto frameTo = [](BYTE station) {
    Bytes frame = WithCrc({station, 0x46, 0x00, 0x80});
    const Bytes crc(frame.end() - 2, frame.end());
    frame.resize(4);
    frame.insert(frame.end(), {1, 2, 3, 4, 5, 6});
    frame.insert(frame.end(), crc.begin(), crc.end());  // CRC of the first 4 bytes at the end
    return frame;
  };
  EXPECT_EQ(One(frameTo(0xF7)), WithCrc({0xF7, 0x46, 0x00, 0x80, 1, 2}));
  EXPECT_TRUE(Feed(frameTo(1)).empty());  // our own station is not this frame's
  EXPECT_EQ(responder.Dropped(), 0u);     // ignored, not dropped as corrupt
}

TEST(SimFault, NamesRoundTrip) {
  for (const QString& name : FaultNames()) {
    SimFault f;
    ASSERT_TRUE(ParseFaultName(name, f)) << name.toStdString();
    EXPECT_EQ(FaultName(f), name);
  }
  SimFault f;
  EXPECT_FALSE(ParseFaultName("meltdown", f));
  EXPECT_EQ(FaultNames().size(), 11);
}

}  // namespace
}  // namespace drivesim
