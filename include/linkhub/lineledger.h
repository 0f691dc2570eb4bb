// CLineLedger: what one line has shown and still owes, from which the data
// services tell which bytes answer which request.
//
// It keeps the replies taken lately (bytes, the request each was taken for,
// how long after it and when it came), the requests that went unanswered and
// whose answers may still come, the reply a given-up exchange owes, the
// echoes of writes sent without waiting, whether the line has brought copies
// of replies lately and whether its replies come as the wire carries them.
//
// It runs no thread and does no I/O: every call is told the line's time
// (`now`, when the last bytes came off the line: `arrived`). The data
// services keep one ledger per line, under their lock, do the reading and
// writing, and ask the ledger about what they read.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "linkhub/appbuf.h"

class CPrtcBase;

class CLineLedger {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  // The longest gap between a reply and its copy on a line not yet known
  // for copies (a repeater's copies come within a quarter second of their
  // originals), and the margin a frame's timing is given.
  static constexpr unsigned kCopyGapMs = 250;
  static constexpr unsigned kRepeatMarginMs = 50;
  // Replies kept at most: on a distrusted line (one exchange per distrust
  // guard at most) that is minutes of replies; on a fast clean line the last
  // half second or so.
  static constexpr std::size_t kRecentReplies = 256;
  // Unanswered requests kept at most (the oldest goes first).
  static constexpr std::size_t kUnansweredKept = 64;
  // Echoes owed at most (a stop's few writes in a row).
  static constexpr std::size_t kOwedEchoes = 16;
  // Clean replies that must have taken their wire time before a line counts as paced.
  static constexpr int kPacedRepliesNeeded = 3;

  // A reply the line brought, with the request it was taken for (empty: a
  // frame of unknown request, such as the later of two ambiguous answers).
  struct Taken {
    TimePoint at;  // when it was kept
    std::vector<BYTE> request;
    std::vector<BYTE> bytes;
    std::chrono::microseconds latency{-1};  // how long after its request it came (-1: not known)
    TimePoint arrived;                      // when its last bytes came off the line
    // Taken as its request's answer when it came (not a late answer kept
    // for the request it most likely answers).
    bool judged = true;
    // Taken though it may have been a copy of its request's last answer (the
    // register's value either way; its own answer may still have come).
    bool mayBeCopy = false;
    std::uint64_t seq = 0;  // the line's count of replies kept, this one's
  };

  // What a reply repeats of the replies taken within a window.
  struct Repeats {
    bool any = false;       // the same bytes were taken lately
    bool other = false;     // ... for another request (or a frame of unknown request)
    bool previous = false;  // ... as the very reply the line brought last, for another request
    // ... and taken for this very request since it was taken for another
    // (the register's own value, judged when it was taken).
    bool ownSince = false;
    // How long after its request the reply repeated for another request came (-1: not known).
    std::chrono::microseconds latency{-1};
    TimePoint arrived{};     // when the reply repeated for another request came off the line
    bool late = false;       // ... and it was kept as a late answer
    bool mayBeCopy = false;  // ... and it may have been a copy of that request's last answer
  };

  // What the line had brought at a moment (Mark), to tell what came since.
  struct Mark {
    std::uint64_t dropped = 0;
    std::uint64_t kept = 0;
  };

  // A reply a given-up exchange owes (OweReply).
  struct Owed {
    TimePoint until{};  // the default time point: none
    bool byConfirmation = false;
    _AppBuf request;  // length 0: not known
    int length = 0;   // the reply's (0: not known)
  };

  // ---- the frames among the bytes the line brings ---------------------------

  // Where in the bytes the line brings the reply to a request may begin (FindReply).
  struct ReplyAt {
    int offset = 0;
    int length = 0;
    bool foreign = false;   // a whole, checked frame of the reply's length answers another request
    bool owedEcho = false;  // ... the echo of a write that nobody waited for (dropped, the search goes on)
    bool stream = false;    // a whole frame of the stream that shares the line (its own, the search goes on)
  };
  // Where in `bytes` (n of them) the reply to `request`, `want` bytes long,
  // may begin: its offset and length once it has come whole, or the offset
  // from which more bytes are needed (length 0), or n when no byte can begin
  // it. An exception reply is whole at its five bytes. A frame at the front
  // of the exchange (frontUnchecked) is taken as its protocol matches it
  // (the caller checks its sum and tells its error frames); one after bytes
  // that began nothing must also carry a valid check sum.
  //
  // A frame of an oscilloscope stream that shares the line (streamAt, when
  // given: its length, -1 when one may begin that has not come whole) is
  // handed back whole for its stream; one that has not come whole keeps its
  // bytes on the line, unless a checked reply follows it (a stream's frame
  // comes whole before anything else, so it was none).
  static ReplyAt FindReply(CPrtcBase& prtc, const _AppBuf& request, int want, const BYTE* bytes, int n,
                           bool frontUnchecked, const std::function<bool(const _AppBuf&)>& isOwedEcho,
                           const std::function<int(const BYTE*, int)>& streamAt);
  // Whether `bytes` (n of them) begin with a Modbus exception reply to
  // `request`: its station, its function with the exception flag, a code and
  // a valid check sum.
  static bool IsExceptionReplyTo(const _AppBuf& request, const BYTE* bytes, int n);
  // Where in `bytes` the first whole, checked frame of `length` bytes lies
  // that answers `request` with bytes other than `reply`'s (npos when none);
  // frames with `reply`'s bytes are passed over, and *sameSeen (when given) set.
  static std::size_t OtherAnswerIn(CPrtcBase& prtc, const _AppBuf& request, const std::vector<BYTE>& bytes,
                                   const BYTE* reply, int length, bool* sameSeen = nullptr);
  // Whether `bytes` hold nothing but copies of `frame`, byte for byte.
  static bool OnlyCopiesOf(const _AppBuf& frame, const std::vector<BYTE>& bytes);

  // ---- judging a reply ----------------------------------------------------

  // A reply counts as sooner than another only when it came at least this
  // much sooner after its request.
  static constexpr unsigned kSoonerMarginMs = 15;

  // A reply taken off the line for `request`, to judge (Judge).
  struct Candidate {
    const _AppBuf* request = nullptr;
    const BYTE* reply = nullptr;
    int length = 0;
    TimePoint now;
    TimePoint arrived;                      // when its last bytes came off the line
    std::chrono::microseconds latency{-1};  // how long after its request it came (-1: not known)
    // The wire time of the request and its reply on a serial line whose
    // timing tells (a known baud, no fixed quiet time), when the latency is
    // known; else -1.
    std::chrono::microseconds wire{-1};
    // A read that confirms a reply in doubt by asking again; other replies
    // in doubt (a write's echo, a sector) are kept and looked after.
    bool confirmable = false;
    // False: a reply sooner than the wire could bring it is looked after
    // only, never in doubt (a confirmation's answer).
    bool timingDoubts = true;
    std::chrono::milliseconds copyWindow{0};  // how long replies are remembered
    std::chrono::milliseconds trustAfter{0};  // how long a line that brought a copy stays distrusted
  };
  // What Judge found.
  struct Verdict {
    // Not kept: the read confirms it by asking again.
    bool inDoubt = false;
    // Kept; the line is looked at after it for another answer of its request.
    bool lookAfter = false;
    // Kept as one that may have been a copy of its request's last answer.
    bool mayBeCopy = false;
    // Why it is in doubt, and what its confirmation must know:
    // a request that went unanswered may still bring an answer of its shape,
    // until then (the default time point: none) ...
    TimePoint unansweredUntil{};
    // ... a reply owed failed to come (1), one of two owed (2) ...
    int owedMissed = 0;
    // ... it repeats a late answer, or a reply that may have been a copy,
    // kept for another request ...
    bool repeatsLate = false;
    // ... and, when it came sooner after its request than the reply it
    // repeats came after its own, how long that one took (else -1).
    std::chrono::microseconds soonerThan{-1};
    // It came sooner than the wire could bring it.
    bool tooSoon = false;
    // The line has brought a copy within the trust time ...
    bool copiesSeen = false;
    // ... or its last copy is the trust time ago: it is trusted again.
    bool cleanAgain = false;
    // How long after its request the reply came (-1: not known).
    std::chrono::microseconds latency{-1};
  };

  // Whether a reply `latency` after its request came clearly sooner than one
  // `repeated` after its own (a drive's answers vary by less; a loaded
  // machine's stalls only make a reply look later).
  static bool SoonerThan(std::chrono::microseconds latency, std::chrono::microseconds repeated);

  // Judges a reply taken off the line: in doubt (to be confirmed), or kept
  // as the line's newest (looked after, or not).
  //
  // A reply that carries the very bytes taken for another request may be a
  // copy of that reply: a one-register reply carries only station, function
  // and count besides its value. It is in doubt when it repeats the line's
  // last reply (a drive answers in order: the first copy a line brings meets
  // the request right after its original), on a line that has brought a
  // copy within the trust time when it repeats any reply kept, and on a line
  // that has shown none when it repeats one taken for another request within
  // the longest copy gap (MayBeCopy), or a late answer within the time its
  // two copies take. A read is in doubt too when a request that went
  // unanswered may still bring an answer of its shape, or a reply owed
  // failed to come. On a serial line whose replies come as the wire carries
  // them, one that came whole sooner than the wire could bring it was on
  // its way before its request. A reply that comes late is no sign of
  // anything: a steadily slow drive is learnt, never asked twice.
  Verdict Judge(CPrtcBase& prtc, const Candidate& c);

  // ---- the replies taken -------------------------------------------------

  // Keeps `reply` (`length` bytes), taken for `request` (null: unknown), as
  // the line's newest, kept at `now`, its last bytes come at `arrived`
  // (`judged`: taken as that request's answer; else a late answer kept for
  // the request it most likely answers); replies kept longer than `window`
  // ago are forgotten.
  void Remember(const BYTE* request, int requestLength, const BYTE* reply, int length, std::chrono::milliseconds window,
                TimePoint now, TimePoint arrived, std::chrono::microseconds latency = std::chrono::microseconds(-1),
                bool judged = true, bool mayBeCopy = false);
  // How `reply` repeats the replies kept within `window` before `now` (the
  // request it answers: `request`, `requestLength` bytes). Frames of unknown
  // request that came off the line from `unknownPassedFrom` on are passed over.
  Repeats RepeatsOf(const BYTE* request, int requestLength, const BYTE* reply, int length,
                    std::chrono::milliseconds window, TimePoint now,
                    TimePoint unknownPassedFrom = TimePoint::max()) const;
  // The least time after it that the replies kept within `window` for
  // `request` came (-1: none timed). Replies that may have been copies of
  // the request's last answer tell nothing of how soon the drive answers.
  std::chrono::microseconds LeastLatencyOf(const _AppBuf& request, std::chrono::milliseconds window,
                                           TimePoint now) const;
  // Whether a reply that so repeats the replies taken, come at `arrived`,
  // may be a copy on a line that has shown none yet: it repeats the line's
  // last reply, or one taken for another request that came off the line at
  // most the longest copy gap before it (with a frame's margin), and not
  // taken for this very request since.
  static bool MayBeCopy(const Repeats& repeats, TimePoint arrived);
  // True when `bytes` hold a reply kept, byte for byte.
  bool HoldsRecentReply(const std::vector<BYTE>& bytes) const;
  // Whether `frame`, which came at `arrived` and was passed over, carries
  // the bytes of a reply kept within `window` before it; each such reply is
  // marked as come off the line again then.
  bool RepeatsRecentReply(const _AppBuf& frame, TimePoint arrived, std::chrono::milliseconds window);

  // ---- bytes nobody asked for ---------------------------------------------

  // Bytes came off the line that answered no request of their exchange.
  void NoteDropped() { ++dropped_; }
  Mark MarkNow() const { return {dropped_, kept_}; }
  // Whether nothing was dropped since `mark`, every reply kept since was
  // taken as the answer of a request other than `request` (none of which
  // could be taken for its answer), the last of them came at `last`, and
  // none was forgotten.
  bool OnlyOthersTakenSince(const Mark& mark, CPrtcBase& prtc, const _AppBuf& request, TimePoint last) const;

  // ---- copies and trust ---------------------------------------------------

  // The line brought a copy of a reply at `now`; true when it was trusted.
  bool NoteCopy(TimePoint now);
  // Whether the line has brought a copy within `trustAfter` before `now`.
  // A line whose last copy is longer ago is trusted again (*cleanAgain set).
  bool Distrusted(TimePoint now, std::chrono::milliseconds trustAfter, bool* cleanAgain);

  // ---- pacing -------------------------------------------------------------

  // Whether replies come as a serial line carries them (never sooner than
  // their request's and their own bytes take at the baud).
  bool Paced() const { return !unpaced_ && pacedReplies_ >= kPacedRepliesNeeded; }
  // A clean reply came `latency` after its request, whose and whose reply's
  // bytes take `wire` on the line.
  void LearnPacing(std::chrono::microseconds latency, std::chrono::microseconds wire);

  // ---- requests that went unanswered --------------------------------------

  // `request`, written at `writtenAt`, went unanswered within `timeout`: its
  // answer (`length` bytes) may still come until twice the time-out and the
  // repeat margin after it was written.
  void NoteUnanswered(const _AppBuf& request, int length, TimePoint writtenAt, std::chrono::milliseconds timeout,
                      TimePoint now);
  // `request`, written at `writtenAt`, was answered at `arrived` while the
  // same request sent earlier was still owed its answer: one answer stays
  // owed, now until this request's bound.
  void CarryUnanswered(const _AppBuf& request, TimePoint writtenAt, std::chrono::milliseconds timeout,
                       TimePoint arrived, TimePoint now);
  // The latest time until which a request other than `request` that went
  // unanswered may still bring an answer of `reply`'s shape, come at
  // `arrived`; the default time point when none may.
  TimePoint UnansweredOfShape(CPrtcBase& prtc, const _AppBuf& request, const BYTE* reply, int length,
                              TimePoint arrived) const;
  // Bytes no frame could be made of came off the line at `arrived`: every
  // request still owed its answer then stays owed until that answer's copies
  // (two at most, each within the copy gap) have passed.
  void OweCopiesOfSpoilt(TimePoint arrived);
  // Takes the whole, checked frames among `bytes` (discarded at `arrived`)
  // that answer requests which went unanswered as their late answers, the
  // oldest request of a frame's shape first, each kept as its request's
  // reply; a frame that repeats a reply kept within `repeatWindow` is no sure
  // answer and counts for none. Other whole, checked frames are kept as the
  // answers of no request. When bytes came that no frame could be made of,
  // OweCopiesOfSpoilt. Returns the late answers taken.
  int CountLateAnswers(CPrtcBase& prtc, const std::vector<BYTE>& bytes, TimePoint arrived, TimePoint now,
                       std::chrono::milliseconds repeatWindow, std::chrono::milliseconds copyWindow);
  // Keeps every whole, checked frame among `bytes` that answers `request`
  // (`length` bytes) as its reply (a late answer, whose copies may follow).
  void RememberLateAnswer(CPrtcBase& prtc, const _AppBuf& request, int length, const std::vector<BYTE>& bytes,
                          TimePoint now, TimePoint arrived, std::chrono::milliseconds copyWindow);

  // ---- the reply a given-up exchange owes ---------------------------------

  // A given-up exchange's reply (of `request`, `replyLength` bytes; null:
  // not known) may come until `until`; `afterConfirmation`: that of a
  // confirmation whose two answers differed.
  void OweReply(TimePoint until, bool afterConfirmation, const _AppBuf* request, int replyLength);
  // Two answers are owed (a confirmation sent at once went unanswered and
  // the read's own answer may still come besides).
  void OweTwice() { owedTwice_ = true; }
  Owed OwedReply() const { return owed_; }
  // The owed reply noted until `until` ended: `came`, or it did not come
  // while it was waited for (it may still come, and meet a read of its
  // shape); `waited`: false when its time passed with nobody waiting.
  void EndOwed(TimePoint until, bool came, bool waited);
  // Whether a reply owed failed to come while it was waited for and
  // `reply` has its shape (once: the read that meets it takes the note):
  // 0 not, 1 so, 2 so and it was one of two owed.
  int TakeOwedMissed(CPrtcBase& prtc, const BYTE* reply, int length);

  // ---- echoes of writes sent without waiting ------------------------------

  // The echo (`echoLength` bytes) of the write `request` may come until `until`.
  void OweEcho(const _AppBuf& request, int echoLength, TimePoint until, TimePoint now);
  // Whether `frame` answers a write whose echo is still owed at `now`.
  bool IsOwedEcho(CPrtcBase& prtc, const _AppBuf& frame, TimePoint now) const;
  // `bytes` without the whole, checked echoes owed at `now`.
  std::vector<BYTE> WithoutOwedEchoes(CPrtcBase& prtc, const std::vector<BYTE>& bytes, TimePoint now) const;

 private:
  // Requests whose answers did not come while they were waited for.
  struct Unanswered {
    _AppBuf request;
    int length = 0;  // its answer's
    TimePoint until;
  };
  // Writes sent without waiting for their echoes, while these may come.
  struct Echo {
    TimePoint until;
    _AppBuf request;
    int length = 0;  // the echo's bytes
  };
  // Whether a whole, checked frame of a length a reply announces begins at
  // `at` of `bytes`: its length (else 0), the frame kept unless it repeats a
  // reply kept within `repeatWindow` before `arrived`.
  std::size_t KeepUnknownFrame(const std::vector<BYTE>& bytes, std::size_t at, TimePoint arrived, TimePoint now,
                               std::chrono::milliseconds repeatWindow, std::chrono::milliseconds copyWindow);
  void MissOwed();

  std::deque<Taken> recent_;  // oldest first
  // Bytes dropped or kept as no request's answer (only counted: whether any
  // came while other requests had the line), and replies kept, ever.
  std::uint64_t dropped_ = 0;
  std::uint64_t kept_ = 0;
  bool distrusted_ = false;
  TimePoint lastCopy_{};
  Owed owed_;
  // Two answers are owed (OweTwice).
  bool owedTwice_ = false;
  // A reply owed did not come while it was waited for: it may still come,
  // later than the guard time, and meet a read of its shape (of the request
  // `missedRequest`, length 0: not known); `missedOfTwo`: it was one of two.
  bool owedMissed_ = false;
  _AppBuf missedRequest_;
  bool missedOfTwo_ = false;
  // Oldest first: a drive answers in turn, so each may still come, after
  // later requests went out, until its bound. A frame of one's shape that
  // meets a later request may be that answer.
  std::deque<Unanswered> unanswered_;
  std::deque<Echo> owedEchoes_;  // oldest first
  int pacedReplies_ = 0;
  bool unpaced_ = false;
};

// How a read whose reply CLineLedger::Judge left in doubt is confirmed: the
// same request asked again is answered with the register's value, at once,
// or carefully, once the line has been silent longer than any copy's gap
// (and until any answer still owed can no longer come): so when the line
// has brought copies lately, or an answer owed may still come or failed to
// come, or the reply repeats a late answer or a possible copy. It runs no
// thread and does no I/O: the data service waits, sends and reads, and tells
// it what came.
class CReadConfirmation {
 public:
  enum class Step {
    Take,                   // the answer is the register's
    LookForDriveAnswers,    // look at the line for the drive's own answers (LookFor) first
    AskAfterSpoiltBytes,    // bytes passed over before it may have been the read's own answer: ask carefully
    AskAsItRepeatsAnother,  // it repeats a reply taken for another request too: ask carefully
  };

  // `doubt`: the reply's verdict; `timeout`: the read's.
  CReadConfirmation(const CLineLedger::Verdict& doubt, std::chrono::milliseconds timeout);

  // Whether the request waits for the line's silence before it goes out again.
  bool Careful() const { return careful_; }
  // The silence waited for then (0: the distrust guard), `SilenceOnly`: even
  // when shorter than the guard, and never before `NotBefore` (the default
  // time point: no bound).
  std::chrono::milliseconds Silence() const { return silence_; }
  bool SilenceOnly() const { return owedOnly_; }
  CLineLedger::TimePoint NotBefore() const { return notBefore_; }

  // The confirmation's answer came `latency` after it: `same` bytes as the
  // reply in doubt or not; `afterDropped`: bytes were passed over before it.
  // `repeatsAnother` tells (asked only when needed) whether it may itself be
  // a copy of a reply taken for another request.
  Step OnAnswer(bool same, std::chrono::microseconds latency, bool afterDropped,
                const std::function<bool()>& repeatsAnother);
  // LookForDriveAnswers: how long the line is looked at (twice as long as
  // the reply repeated took, at most the time-out).
  std::chrono::microseconds LookFor() const;
  // The look found more than copies: the read is asked again carefully.
  void AskCarefully();

 private:
  std::chrono::milliseconds timeout_;
  std::chrono::microseconds repeatedLatency_;
  std::chrono::microseconds firstLatency_;
  bool sooner_;
  bool careful_;
  bool owedOnly_;
  std::chrono::milliseconds silence_{0};
  CLineLedger::TimePoint notBefore_;
};
