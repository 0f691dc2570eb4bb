#include "columnlinepainter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A join that drops this many rows or more into a column whose curve then
// goes up covers the row below the column's first sample too.
constexpr int kSteepDropWithCorner = 5;

int Sign(int v) { return (v > 0) - (v < 0); }

// Rows strictly between u and w widen [lo, hi].
void Between(int u, int w, int& lo, int& hi) {
  if (std::abs(u - w) <= 1) return;
  lo = std::min(lo, std::min(u, w) + 1);
  hi = std::max(hi, std::max(u, w) - 1);
}

// The values that certainly map to one row, and those that certainly do not,
// so that a scan along the samples needs the division of RowMapping::Row
// only for values close to the row's edges. The row of a value v is
// trunc(q) with q = (max - v) / valuePerPixel computed in single
// precision, whose relative error stays below 2.5e-7; the bands keep a
// margin of (|k| + 2) x 1e-5 in q, k the row less the top.
struct RowBand {
  float sureLo, sureHi;  // [sureLo, sureHi]: on the row (empty when sureLo > sureHi)
  float nearLo, nearHi;  // outside [nearLo, nearHi]: on another row
  bool any;              // false: every value needs the division

  RowBand(const RowMapping& m, int row) : sureLo(1), sureHi(0), nearLo(0), nearHi(0), any(false) {
    constexpr double kMargin = 1e-5;
    const double k = static_cast<double>(row) - m.top;
    if (std::fabs(k) >= plot::kPixelLimit - 1 || !std::isfinite(m.max) || !std::isfinite(m.valuePerPixel)) return;
    // The quotients that truncate to k: [k, k + 1) above 0, (k - 1, k] below, (-1, 1) at 0.
    const double qa = k > 0 ? k : k - 1, qb = k < 0 ? k : k + 1;
    const double e = (std::fabs(k) + 2) * kMargin;
    const double vpp = m.valuePerPixel, max = m.max;
    auto value = [&](double q) { return max - q * vpp; };
    auto interval = [&](double q1, double q2, double& lo, double& hi) {
      lo = std::min(value(q1), value(q2));
      hi = std::max(value(q1), value(q2));
    };
    double lo, hi;
    interval(qa + e, qb - e, lo, hi);
    if (qa + e <= qb - e) {
      sureLo = Inward(lo, true);
      sureHi = Inward(hi, false);
    }
    interval(qa - e, qb + e, lo, hi);
    nearLo = Inward(lo, false);
    nearHi = Inward(hi, true);
    any = true;
  }
  // `d` as a float, rounded up (or down).
  static float Inward(double d, bool up) {
    const float f = static_cast<float>(d);
    const double back = static_cast<double>(f);
    if (up ? back >= d : back <= d) return f;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    return std::nextafter(f, up ? kInf : -kInf);
  }
  // 1: on the row, -1: on another row, 0: ask the division.
  int Classify(float v) const {
    if (!any) return 0;
    if (v >= sureLo && v <= sureHi) return 1;
    if (v < nearLo || v > nearHi) return -1;
    return 0;
  }
};

// The first (or, backwards, the last) sample of from .. to that is a number
// on another row than `row`; -1 when there is none.
int OtherRow(const float* v, int from, int to, int row, const RowMapping& m, bool backwards) {
  auto exactHit = [&](int i) { return v[i] == v[i] && m.Row(v[i]) != row; };
  // Noisy curves change their row at nearly every sample: look at the first
  // few samples directly before preparing the bands.
  constexpr int kDirect = 4;
  for (int k = 0; k < kDirect && from <= to; ++k) {
    const int i = backwards ? to-- : from++;
    if (exactHit(i)) return i;
  }
  if (from > to) return -1;
  const RowBand band(m, row);
  auto hit = [&](int i) {
    if (v[i] != v[i]) return false;
    const int c = band.Classify(v[i]);
    return c == 0 ? exactHit(i) : c < 0;
  };
#if defined(__SSE2__)
  if (band.any && band.sureLo <= band.sureHi) {
    constexpr int kStep = 8;
    const __m128 lo = _mm_set1_ps(band.sureLo), hi = _mm_set1_ps(band.sureHi);
    // Bit j: sample j of the eight is not certainly on the row (numbers only;
    // a comparison with not-a-number is false).
    auto candidates = [&](int i) {
      const __m128 x0 = _mm_loadu_ps(v + i), x1 = _mm_loadu_ps(v + i + 4);
      const int m0 = _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(x0, lo), _mm_cmpgt_ps(x0, hi)));
      const int m1 = _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(x1, lo), _mm_cmpgt_ps(x1, hi)));
      return m0 | (m1 << 4);
    };
    if (!backwards) {
      for (; from + kStep - 1 <= to; from += kStep)
        for (int mask = candidates(from); mask; mask &= mask - 1) {
          const int i = from + __builtin_ctz(static_cast<unsigned>(mask));
          if (hit(i)) return i;
        }
    } else {
      for (; to - kStep + 1 >= from; to -= kStep)
        for (int mask = candidates(to - kStep + 1); mask;) {
          const int lane = 31 - __builtin_clz(static_cast<unsigned>(mask));
          if (hit(to - kStep + 1 + lane)) return to - kStep + 1 + lane;
          mask &= ~(1 << lane);
        }
    }
  }
#endif
  if (!backwards) {
    for (int i = from; i <= to; ++i)
      if (hit(i)) return i;
  } else {
    for (int i = to; i >= from; --i)
      if (hit(i)) return i;
  }
  return -1;
}

// Highest and lowest row of the numbers among first .. last; false without one.
bool RowExtent(const float* v, int first, int last, const RowMapping& m, int& top, int& bottom) {
  if (first > last) return false;
  float mn, mx;
  if (!plot::RunMinMax(v, first, last, mn, mx)) return false;
  const int a = m.Row(mn), b = m.Row(mx);  // the mapping is monotonic
  top = std::min(a, b);
  bottom = std::max(a, b);
  return true;
}

}  // namespace

bool CColumnLinePainter::Shape(const float* v, int x, int first, int last, const RowMapping& m, Column& c) {
  while (first <= last && v[first] != v[first]) ++first;
  while (last >= first && v[last] != v[last]) --last;
  if (first > last) return false;
  c.x = x;
  c.first = first;
  c.last = last;
  c.r0 = m.Row(v[first]);
  c.rm = m.Row(v[last]);
  const int a = OtherRow(v, first + 1, last, c.r0, m, false);  // leaves the first row
  if (a < 0) {                                                 // one row
    c.m = 0;
    c.r1 = c.rm1 = c.r0;
    c.top = c.bottom = c.r0;
    c.certainLo = 1;
    c.certainHi = 0;
    return true;
  }
  const int b = OtherRow(v, first, last - 1, c.rm, m, true);  // reaches the last row
  c.top = std::min(c.r0, c.rm);
  c.bottom = std::max(c.r0, c.rm);
  int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
  if (b < a) {  // the first row, then the last
    c.m = 1;
    c.r1 = c.rm;
    c.rm1 = c.r0;
    Between(c.r0, c.rm, lo, hi);
  } else {
    // The samples a .. b lie between the repeats of the first and the last
    // row: every row from their highest to their lowest is covered, and so
    // are the rows strictly between the ends and them.
    c.m = 2;
    c.r1 = m.Row(v[a]);
    c.rm1 = m.Row(v[b]);
    int midTop = c.r1, midBottom = c.r1;  // v[a] is a number
    RowExtent(v, a, b, m, midTop, midBottom);
    lo = midTop <= c.top ? midTop : c.top + 1;
    hi = midBottom >= c.bottom ? midBottom : c.bottom - 1;
    c.top = std::min(c.top, midTop);
    c.bottom = std::max(c.bottom, midBottom);
  }
  c.certainLo = lo;
  c.certainHi = hi;
  return true;
}

void CColumnLinePainter::Draw(QPainter& p, QImage& layer, const float* v, const std::vector<plot::ColumnRun>& runs,
                              const RowMapping& rows, QRgb colour, std::vector<CURVE_POINT>& drawn) {
  columns_.clear();
  drawn.clear();
  Column c;
  for (const plot::ColumnRun& run : runs)
    if (Shape(v, run.x, run.first, run.last, rows, c)) columns_.push_back(c);
  for (const Column& col : columns_) {
    const CURVE_POINT pts[4] = {{col.x, col.r0, col.first, 1},
                                {col.x, col.top, col.first, 1},
                                {col.x, col.bottom, col.last, 1},
                                {col.x, col.rm, col.last, 1}};
    for (const CURVE_POINT& pt : pts)
      if (drawn.empty() || drawn.back().x != pt.x || drawn.back().y != pt.y) drawn.push_back(pt);
  }
  if (columns_.empty()) return;

  const int width = layer.width(), height = layer.height();
  const qsizetype stride = layer.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  QRgb* bits = reinterpret_cast<QRgb*>(layer.bits());
  auto fill = [&](int x, int from, int to) {
    if (x < 0 || x >= width) return;
    from = std::max(from, 0);
    to = std::min(to, height - 1);
    QRgb* px = bits + static_cast<qsizetype>(from) * stride + x;
    for (int y = from; y <= to; ++y, px += stride) *px = colour;
  };
  auto inPicture = [&](int y) { return y >= 0 && y < height; };
  auto put = [this](int x, int y) {
    if (chain_.isEmpty() || chain_.back() != QPoint(x, y)) chain_.append(QPoint(x, y));
  };
  auto flush = [&] {
    if (chain_.size() > 1) p.drawPolyline(chain_);
    chain_.clear();
  };
  // A column with a vertical segment whose inner end lies in its certain
  // rows: a short polyline may end with that segment's first pixel and the
  // next one may start with its last.
  auto breakable = [](const Column& col) { return col.m >= 2 || (col.m == 1 && std::abs(col.rm - col.r0) >= 2); };

  // A level column inside a level stretch: one row, joined to both
  // neighbours by joins of at most one row (which the painter draws as their
  // first pixel alone, whatever segment came before).
  const std::size_t n = columns_.size();
  auto level = [&](std::size_t k) {
    if (k == 0 || k + 1 >= n) return false;
    const Column &prev = columns_[k - 1], &col = columns_[k], &next = columns_[k + 1];
    return col.m == 0 && prev.x + 1 == col.x && col.x + 1 == next.x && col.x > 0 && next.x < width &&
           inPicture(prev.rm) && inPicture(col.r0) && inPicture(next.r0) && std::abs(col.r0 - prev.rm) <= 1 &&
           std::abs(next.r0 - col.r0) <= 1;
  };

  chain_.clear();
  bool open = true;  // the first column starts a polyline
  for (std::size_t k = 0; k < n; ++k) {
    const Column& col = columns_[k];
    fill(col.x, col.certainLo, col.certainHi);
    if (open) {  // the polyline arrives here from the left
      put(col.x, col.r0);
      if (breakable(col)) {
        // Its first segment, shortened to one row when the painter does not clip it.
        put(col.x, inPicture(col.r1) ? col.r0 + Sign(col.r1 - col.r0) : col.r1);
        flush();
        open = false;
      } else if (level(k) && level(k + 1)) {
        // A level stretch: each column shows its row; the polyline stops
        // here and starts again at the stretch's last column.
        flush();
        fill(col.x, col.r0, col.r0);
        while (level(k + 1)) {
          ++k;
          fill(columns_[k].x, columns_[k].r0, columns_[k].r0);
        }
        put(columns_[k].x, columns_[k].r0);
        continue;
      } else {
        if (col.m >= 1) put(col.x, col.r1);
        if (col.m >= 2) put(col.x, col.rm);
      }
    }
    // Its last segment, shortened likewise.
    const int lastFrom = inPicture(col.rm1) ? col.rm - Sign(col.rm - col.rm1) : col.rm1;
    if (k + 1 == n) {
      if (!open) {
        put(col.x, lastFrom);
        put(col.x, col.rm);
      }
      flush();
      break;
    }
    if (open) continue;  // the polyline goes on into the next column
    const Column& next = columns_[k + 1];
    const bool ruled = breakable(next) && next.x == col.x + 1 && col.x >= 0 && next.x < width && inPicture(col.rm1) &&
                       inPicture(col.rm) && inPicture(next.r0) && inPicture(next.r1);
    if (!ruled) {
      put(col.x, lastFrom);
      put(col.x, col.rm);
      open = true;
      continue;
    }
    const int dy = next.r0 - col.rm;
    if (dy > 1) fill(col.x, col.rm, next.r0 - 1);
    else if (dy < -1) fill(col.x, next.r0 + 1, col.rm);
    else fill(col.x, col.rm, col.rm);
    const int enter = Sign(next.r1 - next.r0);
    const int leave = col.rm - col.rm1;
    if (!(dy == 1 && enter < 0 && leave > 0)) fill(next.x, next.r0, next.r0);
    if (dy >= kSteepDropWithCorner && enter < 0) fill(next.x, next.r0 + 1, next.r0 + 1);
  }
}
