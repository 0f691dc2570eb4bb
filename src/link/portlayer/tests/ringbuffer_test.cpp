/*
 * Checks the byte ring that stands between a writing and a reading thread: how much it holds, how
 * it wraps, and how its waits end. One byte of the block stays unused, so a full ring can be told
 * from an empty one. Writes store what fits and return that count, while reads return what is
 * there, so the tests compare counts as well as contents. The last tests cover waiting with a
 * deadline or a cancel flag, and the time of the last arrival.
 */
#include "portlayer/ringbuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace {

// Values wrap at 256, so long sequences repeat; a different start tells one chunk from another.
std::vector<unsigned char> Sequence(int n, int start = 0) {
  std::vector<unsigned char> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<unsigned char>(start + i);
  return v;
}

}  // namespace

TEST(RingBuffer, HoldsOneByteLessThanItsSize) {
  CRingBuffer ring;
  ASSERT_EQ(ring.Size(), 10241);
  const auto data = Sequence(10240);
  EXPECT_EQ(ring.Write(10240, data.data()), 10240);
  EXPECT_EQ(ring.DataCount(), 10240);
  const unsigned char extra = 0xAA;
  EXPECT_EQ(ring.Write(1, &extra), 0);  // dropped silently
  EXPECT_EQ(ring.DataCount(), 10240);
  std::vector<unsigned char> out(10240);
  // Asking for more than is stored is allowed and gives just the 10240 bytes present.
  EXPECT_EQ(ring.Read(20000, out.data()), 10240);
  EXPECT_EQ(out, data);
  EXPECT_EQ(ring.DataCount(), 0);
}

// Write index 10200, read index 50: the free space is
// size - write + read - 1 = 90, so of 100 bytes 41 go to the end of the block,
// 49 to its start, and 10 are dropped.
TEST(RingBuffer, WriteWrapsAndStoresOnlyTheFreeSpace) {
  CRingBuffer ring;
  const auto fill = Sequence(10200);
  ASSERT_EQ(ring.Write(10200, fill.data()), 10200);
  std::vector<unsigned char> sink(50);
  ASSERT_EQ(ring.Read(50, sink.data()), 50);
  const auto more = Sequence(100, 7);
  EXPECT_EQ(ring.Write(100, more.data()), 90);
  EXPECT_EQ(ring.DataCount(), 10240);
  std::vector<unsigned char> out(10240);
  ASSERT_EQ(ring.Read(10240, out.data()), 10240);
  EXPECT_TRUE(std::equal(fill.begin() + 50, fill.end(), out.begin()));
  // The 10200 - 50 = 10150 older bytes come out first, followed by the 90 that were stored. The
  // dropped ones are the last 10 of the new chunk.
  EXPECT_TRUE(std::equal(more.begin(), more.begin() + 90, out.begin() + 10150));
}

TEST(RingBuffer, ReadAndPeekWrapAroundTheEnd) {
  // Each round moves the indices by 11 in a block of 16. As 11 and 16 share no factor, 16 rounds
  // start at every position once, so 40 rounds cover each possible split.
  CRingBuffer ring(16);
  std::vector<unsigned char> tmp(16);
  for (int round = 0; round < 40; ++round) {  // walks the indices round the block many times
    const auto chunk = Sequence(11, round);
    ASSERT_EQ(ring.Write(11, chunk.data()), 11);
    std::vector<unsigned char> peeked(11), got(11);
    ASSERT_EQ(ring.Peek(11, peeked.data()), 11);
    // Peek must leave the bytes in place, or the Read below would come up short.
    ASSERT_EQ(ring.DataCount(), 11);
    ASSERT_EQ(ring.Read(11, got.data()), 11);
    EXPECT_EQ(peeked, chunk);
    EXPECT_EQ(got, chunk);
  }
  // A write that ends exactly at the end of the block, then one from its start.
  CRingBuffer exact(8);
  const auto a = Sequence(7);
  ASSERT_EQ(exact.Write(7, a.data()), 7);
  ASSERT_EQ(exact.Read(7, tmp.data()), 7);
  const auto b = Sequence(5, 100);
  ASSERT_EQ(exact.Write(5, b.data()), 5);
  ASSERT_EQ(exact.Read(5, tmp.data()), 5);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), tmp.begin()));
}

TEST(RingBuffer, EmptyAndFailedRingsTakeNothing) {
  // A ring without a block must behave as both empty and full: nothing goes in and nothing comes
  // out.
  CRingBuffer ring(0);
  const unsigned char b[4] = {1, 2, 3, 4};
  unsigned char out[4];
  EXPECT_EQ(ring.Size(), 0);
  EXPECT_EQ(ring.Write(4, b), 0);
  EXPECT_EQ(ring.DataCount(), 0);
  EXPECT_EQ(ring.Read(4, out), 0);
  CRingBuffer freed(32);
  ASSERT_EQ(freed.Write(4, b), 4);
  // Free gives up the storage, so later writes take nothing. Reset only discards the bytes, and
  // the ring can be written again.
  freed.Free();
  EXPECT_EQ(freed.DataCount(), 0);
  EXPECT_EQ(freed.Write(4, b), 0);
  CRingBuffer reset(32);
  ASSERT_EQ(reset.Write(4, b), 4);
  reset.Reset();
  EXPECT_EQ(reset.DataCount(), 0);
  EXPECT_EQ(reset.Write(0, b), 0);
  EXPECT_EQ(reset.Write(-3, b), 0);
}

TEST(RingBuffer, WaitForCountWakesOnWriteAndOnCancel) {
  CRingBuffer ring(64);
  // Far enough away that the write and the cancel, not the deadline, should end the waits below.
  const auto far = CRingBuffer::Clock::now() + std::chrono::seconds(30);
  std::thread writer([&] {
    const unsigned char b[3] = {1, 2, 3};
    // The nine bytes come in three writes, so a waiter woken early has to check the count again
    // and go on waiting.
    for (int i = 0; i < 3; ++i) ring.Write(3, b);
  });
  EXPECT_TRUE(ring.WaitForCount(9, far));
  writer.join();

  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    // The flag is set before the wake-up; the other way round, the waiter could look, find it
    // still false and sleep on.
    cancel = true;
    ring.NotifyWaiters();
  });
  // A ring of 64 can never hold 100 bytes, so this wait cannot end through data.
  EXPECT_FALSE(ring.WaitForCount(100, far, &cancel));
  canceller.join();
  // A deadline already passed gives false at once when too little waits.
  EXPECT_FALSE(ring.WaitForCount(100, CRingBuffer::Clock::now()));
  // The nine bytes are still there, since waiting takes nothing out. Data present wins over a
  // deadline that has passed.
  EXPECT_TRUE(ring.WaitForData(CRingBuffer::Clock::now()));
}

TEST(RingBuffer, KeepsWhenBytesLastCameThroughReadsAndResets) {
  CRingBuffer ring(16);
  EXPECT_EQ(ring.LastWrite(), CRingBuffer::Clock::time_point{});  // nothing came yet
  const auto before = CRingBuffer::Clock::now();
  const std::vector<unsigned char> bytes = Sequence(4);
  ASSERT_EQ(ring.Write(4, bytes.data()), 4);
  const auto first = ring.LastWrite();
  EXPECT_GE(first, before);
  EXPECT_LE(first, CRingBuffer::Clock::now());
  // Taking or discarding the bytes is no arrival; a write that stores nothing neither.
  unsigned char out[4];
  EXPECT_EQ(ring.Read(2, out), 2);
  ring.Reset();
  EXPECT_EQ(ring.Write(0, bytes.data()), 0);
  EXPECT_EQ(ring.LastWrite(), first);
  ASSERT_EQ(ring.Write(1, bytes.data()), 1);
  // Not strictly greater, because two writes may fall within the same clock tick.
  EXPECT_GE(ring.LastWrite(), first);
}
