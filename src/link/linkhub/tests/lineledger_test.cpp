// The line ledger alone, at the time each test gives it: what it keeps owed,
// what it takes a frame for, and when it doubts a reply.
#include "linkhub/lineledger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "frametestsupport.h"
#include "linkhub/prtcmodbusrtu.h"

namespace lineledgertest {

using std::chrono::milliseconds;
using std::chrono::seconds;
using TimePoint = CLineLedger::TimePoint;

constexpr BYTE kStation = 1;
constexpr milliseconds kTimeout(300);
constexpr milliseconds kCopyWindow(5000);
constexpr milliseconds kRepeatWindow(600);
constexpr milliseconds kTrustAfter(5000);
const TimePoint t0 = TimePoint() + seconds(100);

using frametest::BytesOf;

_AppBuf Frame(const std::vector<BYTE>& bytes) { return frametest::BufOf(frametest::WithCrc(bytes)); }

_AppBuf ReadOf(WORD address) {
  return Frame({kStation, 0x03, static_cast<BYTE>(address >> 8), static_cast<BYTE>(address), 0, 1});
}

_AppBuf AnswerWith(WORD value, BYTE station = kStation) {
  return Frame({station, 0x03, 2, static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)});
}

class LineLedgerTest : public ::testing::Test {
 protected:
  // Whether a request other than the read of 0x0603 may still bring an
  // answer of the shape of a one-register read that came at `arrived`:
  // until when (the default time point: none).
  TimePoint OwedOfReadShapeAt(TimePoint arrived) const {
    const _AppBuf reply = AnswerWith(0x1234);
    return ledger_.UnansweredOfShape(prtc_, ReadOf(0x0603), reply.data, reply.length, arrived);
  }

  CLineLedger ledger_;
  mutable CPrtcModBusRTU prtc_;
};

// A read that timed out stays owed its answer until twice its time-out and
// the repeat margin after it went out: a frame of its shape within that time
// is taken as its late answer (and a reply repeating it is known for that
// request's), one later counts for nothing.
TEST_F(LineLedgerTest, ARequestThatTimedOutIsOwedItsAnswerUntilItsBound) {
  ledger_.NoteUnanswered(ReadOf(0x0100), 7, t0, kTimeout, t0 + kTimeout);
  EXPECT_EQ(OwedOfReadShapeAt(t0 + milliseconds(400)), t0 + milliseconds(650));
  EXPECT_EQ(OwedOfReadShapeAt(t0 + milliseconds(651)), TimePoint{});

  const _AppBuf late = AnswerWith(0x0164);
  const TimePoint arrived = t0 + milliseconds(450);
  EXPECT_EQ(ledger_.CountLateAnswers(prtc_, BytesOf(late), arrived, arrived, kRepeatWindow, kCopyWindow), 1);
  EXPECT_EQ(OwedOfReadShapeAt(arrived), TimePoint{}) << "its answer came";
  const _AppBuf other = ReadOf(0x0603);
  const CLineLedger::Repeats r =
      ledger_.RepeatsOf(other.data, other.length, late.data, late.length, kCopyWindow, arrived + milliseconds(100));
  EXPECT_TRUE(r.other);
  EXPECT_TRUE(r.late);
}

// Bytes no frame can be made of that come while a request is owed its
// answer may be that answer, spoilt: the request stays owed until two copy
// gaps after them. Noise after its bound, and whole frames of another
// station, leave the bound as it was.
TEST_F(LineLedgerTest, BytesNoFrameCanBeMadeOfKeepARequestOwedUntilItsAnswersCopiesPass) {
  const struct {
    const char* what;
    int atMs;
    std::vector<BYTE> bytes;
    int owedUntilMs;
  } cases[] = {
      {"noise within its bound", 450, {0x5A, 0x01, 0x03}, 450 + 600},
      {"an answer spoilt by noise", 460, {0x01, 0x03, 0x02, 0x7E, 0x01, 0x64, 0x00, 0x00}, 460 + 600},
      {"noise after its bound", 700, {0x5A, 0x01, 0x03}, 650},
      {"another station's frame", 450, BytesOf(AnswerWith(0x4321, 7)), 650},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CLineLedger ledger;
    ledger.NoteUnanswered(ReadOf(0x0100), 7, t0, kTimeout, t0 + kTimeout);
    const TimePoint arrived = t0 + milliseconds(c.atMs);
    EXPECT_EQ(ledger.CountLateAnswers(prtc_, c.bytes, arrived, arrived, kRepeatWindow, kCopyWindow), 0);
    const _AppBuf reply = AnswerWith(0x1234);
    const auto owedAt = [&](int ms) {
      return ledger.UnansweredOfShape(prtc_, ReadOf(0x0603), reply.data, reply.length, t0 + milliseconds(ms));
    };
    EXPECT_EQ(owedAt(c.owedUntilMs), t0 + milliseconds(c.owedUntilMs));
    EXPECT_EQ(owedAt(c.owedUntilMs + 1), TimePoint{});
  }
}

// A reply owed that did not come while a read waited for it may still come:
// the next reply of its shape is in doubt, once; a reply of another shape
// leaves the note for the read it may meet. One of two owed says so.
TEST_F(LineLedgerTest, AnOwedReplyThatFailedToComeCastsDoubtOnTheNextReplyOfItsShapeOnce) {
  for (bool twice : {false, true}) {
    SCOPED_TRACE(twice);
    CLineLedger ledger;
    const _AppBuf request = ReadOf(0x0100);
    const TimePoint until = t0 + milliseconds(500);
    ledger.OweReply(until, false, &request, 7);
    if (twice) ledger.OweTwice();
    ledger.EndOwed(until, false, true);
    const _AppBuf echo = Frame({kStation, 0x06, 0x02, 0x00, 0x00, 0x05});
    EXPECT_EQ(ledger.TakeOwedMissed(prtc_, echo.data, echo.length), 0);
    const _AppBuf reply = AnswerWith(0x1234);
    EXPECT_EQ(ledger.TakeOwedMissed(prtc_, reply.data, reply.length), twice ? 2 : 1);
    EXPECT_EQ(ledger.TakeOwedMissed(prtc_, reply.data, reply.length), 0);
  }
  // One that came owes nothing more.
  CLineLedger ledger;
  const _AppBuf request = ReadOf(0x0100);
  ledger.OweReply(t0, false, &request, 7);
  ledger.EndOwed(t0, true, true);
  const _AppBuf reply = AnswerWith(0x1234);
  EXPECT_EQ(ledger.TakeOwedMissed(prtc_, reply.data, reply.length), 0);
}

// A reply that repeats one taken for another request may be its copy when
// it was the line's last reply, or came within the copy gap of it; the gap
// counts from the last time those bytes came off the line.
TEST_F(LineLedgerTest, ACopyIsToldByTheLastTimeItsBytesCameOffTheLine) {
  const _AppBuf a = ReadOf(0x0100);
  const _AppBuf b = ReadOf(0x0603);
  const _AppBuf c = ReadOf(0x0605);
  const _AppBuf x = AnswerWith(0x0164);
  const _AppBuf y = AnswerWith(0xFB2E);
  ledger_.Remember(a.data, a.length, x.data, x.length, kCopyWindow, t0, t0, milliseconds(10));
  const auto repeatsOfX = [&](TimePoint now) {
    return ledger_.RepeatsOf(c.data, c.length, x.data, x.length, kCopyWindow, now);
  };
  EXPECT_TRUE(CLineLedger::MayBeCopy(repeatsOfX(t0 + seconds(1)), t0 + seconds(1))) << "the line's last reply";

  ledger_.Remember(b.data, b.length, y.data, y.length, kCopyWindow, t0 + milliseconds(100), t0 + milliseconds(100));
  const TimePoint met = t0 + milliseconds(400);
  EXPECT_TRUE(repeatsOfX(met).other);
  EXPECT_FALSE(CLineLedger::MayBeCopy(repeatsOfX(met), met)) << "longer after it than any copy's gap";

  EXPECT_TRUE(ledger_.RepeatsRecentReply(x, t0 + milliseconds(300), kRepeatWindow));
  EXPECT_TRUE(CLineLedger::MayBeCopy(repeatsOfX(met), met)) << "within the gap of its bytes passed over";
}

// A line that brought a copy is distrusted for the trust time after the last
// one, and then trusted again (said once).
TEST_F(LineLedgerTest, ALineThatBroughtACopyIsDistrustedForTheTrustTime) {
  bool cleanAgain = true;
  EXPECT_FALSE(ledger_.Distrusted(t0, kTrustAfter, &cleanAgain));
  EXPECT_FALSE(cleanAgain);
  EXPECT_TRUE(ledger_.NoteCopy(t0));
  EXPECT_FALSE(ledger_.NoteCopy(t0 + seconds(1)));
  EXPECT_TRUE(ledger_.Distrusted(t0 + seconds(6) - milliseconds(1), kTrustAfter, &cleanAgain));
  EXPECT_FALSE(ledger_.Distrusted(t0 + seconds(6), kTrustAfter, &cleanAgain));
  EXPECT_TRUE(cleanAgain);
  EXPECT_FALSE(ledger_.Distrusted(t0 + seconds(7), kTrustAfter, &cleanAgain));
  EXPECT_FALSE(cleanAgain);
}

// A reply judged: one that repeats the line's last reply, taken for another
// request, is in doubt for a read (not kept until confirmed) and kept but
// looked after when nobody confirms it; a reply that repeats nothing is kept
// as it is.
TEST_F(LineLedgerTest, AReplyRepeatingTheLastReplyForAnotherRequestIsInDoubt) {
  const _AppBuf a = ReadOf(0x0100);
  const _AppBuf b = ReadOf(0x0603);
  const _AppBuf x = AnswerWith(0x0164);
  const auto candidate = [&](const _AppBuf& request, const _AppBuf& reply, bool confirmable) {
    CLineLedger::Candidate c;
    c.request = &request;
    c.reply = reply.data;
    c.length = reply.length;
    c.now = c.arrived = t0 + milliseconds(200);
    c.latency = milliseconds(20);
    c.confirmable = confirmable;
    c.copyWindow = kCopyWindow;
    c.trustAfter = kTrustAfter;
    return c;
  };
  for (bool confirmable : {true, false}) {
    SCOPED_TRACE(confirmable);
    CLineLedger ledger;
    ledger.Remember(a.data, a.length, x.data, x.length, kCopyWindow, t0, t0, milliseconds(20));
    const CLineLedger::Verdict v = ledger.Judge(prtc_, candidate(b, x, confirmable));
    EXPECT_EQ(v.inDoubt, confirmable);
    EXPECT_EQ(v.lookAfter, !confirmable);  // a reply in doubt is not kept, nor looked after
    const auto repeats = ledger.RepeatsOf(b.data, b.length, x.data, x.length, kCopyWindow, t0 + milliseconds(300));
    EXPECT_EQ(repeats.ownSince, !confirmable) << "kept for its request only when not in doubt";
  }
  CLineLedger ledger;
  const CLineLedger::Verdict v = ledger.Judge(prtc_, candidate(a, x, true));
  EXPECT_FALSE(v.inDoubt);
  EXPECT_FALSE(v.lookAfter);
  EXPECT_TRUE(ledger.HoldsRecentReply(BytesOf(x)));
}

// A read in doubt is confirmed at once unless the line has brought copies
// lately, an answer owed failed to come or may still come, or the reply
// repeats a late answer: it then waits for the line's silence first, as
// long as the doubt asks for.
TEST_F(LineLedgerTest, AConfirmationWaitsForTheSilenceItsDoubtAsksFor) {
  const struct {
    const char* what;
    bool copiesSeen;
    int owedMissed;
    bool repeatsLate;
    bool unanswered;
    bool careful;
    int silenceMs;
    bool silenceOnly;
  } cases[] = {
      {"a repeat of the last reply", false, 0, false, false, false, 300, true},
      {"on a line that brought copies", true, 0, false, false, true, 0, false},
      {"an answer owed failed to come", false, 1, false, false, true, 300, true},
      {"one of two owed failed to come", false, 2, false, false, true, 650, false},
      {"a repeat of a late answer", false, 0, true, false, true, 0, false},
      {"an unanswered request's answer may still come", false, 0, false, true, true, 300, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CLineLedger::Verdict doubt;
    doubt.inDoubt = true;
    doubt.copiesSeen = c.copiesSeen;
    doubt.owedMissed = c.owedMissed;
    doubt.repeatsLate = c.repeatsLate;
    if (c.unanswered) doubt.unansweredUntil = t0 + milliseconds(650);
    const CReadConfirmation confirmation(doubt, kTimeout);
    EXPECT_EQ(confirmation.Careful(), c.careful);
    EXPECT_EQ(confirmation.Silence(), milliseconds(c.silenceMs));
    EXPECT_EQ(confirmation.SilenceOnly(), c.silenceOnly);
    EXPECT_EQ(confirmation.NotBefore(), doubt.unansweredUntil);
  }
}

// A confirmation sent at once is taken unless what came shows it may be a
// copy too: equal bytes after bytes passed over, equal bytes both sooner
// than the reply they repeat (the line is looked at for the drive's own
// answers first), other bytes that repeat another request's reply. Each of
// those asks again carefully, and a careful confirmation is taken.
TEST_F(LineLedgerTest, AConfirmationSentAtOnceIsTakenUnlessItMayBeACopyToo) {
  CLineLedger::Verdict doubt;
  doubt.inDoubt = true;
  doubt.latency = milliseconds(40);
  doubt.soonerThan = milliseconds(100);
  const auto none = [] { return false; };
  const auto repeats = [] { return true; };
  using Step = CReadConfirmation::Step;
  {
    CReadConfirmation c(doubt, kTimeout);
    EXPECT_EQ(c.OnAnswer(true, milliseconds(100), true, none), Step::AskAfterSpoiltBytes);
    EXPECT_TRUE(c.Careful());
    EXPECT_EQ(c.OnAnswer(true, milliseconds(5), true, repeats), Step::Take);
  }
  {
    CReadConfirmation c(doubt, kTimeout);
    EXPECT_EQ(c.OnAnswer(true, milliseconds(45), false, none), Step::LookForDriveAnswers);
    EXPECT_EQ(c.LookFor(), milliseconds(200));
    EXPECT_EQ(c.OnAnswer(true, milliseconds(120), false, none), Step::LookForDriveAnswers)
        << "later than the reply in doubt: that one was none of the drive's answers";
    EXPECT_EQ(c.OnAnswer(true, milliseconds(-1), false, none), Step::Take) << "not timed";
    c.AskCarefully();
    EXPECT_EQ(c.OnAnswer(true, milliseconds(45), false, none), Step::Take);
  }
  {
    CReadConfirmation c(doubt, kTimeout);
    EXPECT_EQ(c.OnAnswer(false, milliseconds(90), false, none), Step::Take);
    EXPECT_EQ(c.OnAnswer(false, milliseconds(90), false, repeats), Step::AskAsItRepeatsAnother);
    EXPECT_TRUE(c.Careful());
  }
}

}  // namespace lineledgertest
