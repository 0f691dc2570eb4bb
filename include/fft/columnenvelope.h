// Drawing a long sample series as its envelope per pixel column.
//
// A polyline through N samples that fall into far fewer pixel columns covers,
// in each column, every pixel row between the smallest and the largest sample
// there, plus the segments that enter and leave the column. So the same
// pixels are covered by a short polyline that visits, per column, the first
// sample, the extremes and the last sample. Both graphs draw their curves
// this way: the picture equals the one of drawing every sample, while the
// painting costs one pass over the values and a few vertices per column.
//
// Step modes (bit signals) keep their steps: the horizontal and vertical legs
// between columns are emitted as such.
#pragma once

#include <vector>

namespace plot {

// Consecutive sample indices first .. last (inclusive) that map to pixel
// column x.
struct ColumnRun {
  int x;
  int first;
  int last;
};

// Splits the indices first .. last into runs of equal column. `columnOf(i)`
// must not decrease with i (an ascending time axis); each run boundary is
// found by exponential and binary search, so the cost grows with the number
// of columns, not of samples.
template <class ColumnOf>
void ColumnRuns(int first, int last, ColumnOf&& columnOf, std::vector<ColumnRun>& runs) {
  runs.clear();
  int i = first;
  while (i <= last) {
    const int x = columnOf(i);
    int lo = i;  // columnOf(lo) <= x
    int step = 1;
    while (lo + step <= last && columnOf(lo + step) <= x) {
      lo += step;
      step *= 2;
    }
    int hi = lo + step <= last ? lo + step : last + 1;  // columnOf(hi) > x, or past the end
    while (hi - lo > 1) {
      const int mid = lo + (hi - lo) / 2;
      if (columnOf(mid) <= x) lo = mid;
      else hi = mid;
    }
    runs.push_back({x, i, lo});
    i = lo + 1;
  }
}

// Smallest and largest of values[first .. last], not-a-number samples left
// out. False when the range holds no comparable value.
bool RunMinMax(const float* values, int first, int last, float& min, float& max);

// One vertex of a reduced polyline: pixel, the sample it stands for, and
// whether the segment that ends here is drawn with the highlight pen (a
// sample marked invalid).
struct Vertex {
  int x;
  int y;
  int index;
  bool highlight;
};

// How one sample is joined to the previous one.
enum class Join {
  Straight,         // a straight segment
  HorizontalFirst,  // a step: across at the previous height, then up or down
  VerticalFirst,    // a step: up or down at the previous column, then across
};

// The reduced polyline of values over `runs`. `rowOf(v)` is the pixel row of
// a value and must not increase with v. `valid`, when given, holds a flag per
// sample; a run that contains an invalid sample keeps every one of its
// samples as a vertex so that the segments ending at invalid samples can be
// drawn with the highlight pen (straight joins only). Runs whose samples are
// all not-a-number add nothing.
template <class RowOf>
void EnvelopePolyline(const float* values, const std::vector<ColumnRun>& runs, RowOf&& rowOf, Join join,
                      const unsigned char* valid, std::vector<Vertex>& out) {
  out.clear();
  auto add = [&out](int x, int y, int index, bool highlight) {
    if (!out.empty() && out.back().x == x && out.back().y == y && !highlight && !out.back().highlight) return;
    out.push_back({x, y, index, highlight});
  };
  for (const ColumnRun& run : runs) {
    float mn, mx;
    if (!RunMinMax(values, run.first, run.last, mn, mx)) continue;
    const float vFirst = values[run.first] == values[run.first] ? values[run.first] : mx;
    const float vLast = values[run.last] == values[run.last] ? values[run.last] : mn;
    const int yFirst = rowOf(vFirst);
    if (!out.empty()) {
      const Vertex prev = out.back();
      if (join == Join::HorizontalFirst) add(run.x, prev.y, run.first, false);
      if (join == Join::VerticalFirst) add(prev.x, yFirst, run.first, false);
    }
    bool exact = false;
    if (valid && join == Join::Straight) {
      for (int i = run.first; i <= run.last && !exact; ++i) exact = valid[i] == 0;
    }
    if (exact) {
      for (int i = run.first; i <= run.last; ++i) {
        if (values[i] != values[i]) continue;
        out.push_back({run.x, rowOf(values[i]), i, valid[i] == 0});
      }
      continue;
    }
    add(run.x, yFirst, run.first, false);
    add(run.x, rowOf(mx), run.first, false);
    add(run.x, rowOf(mn), run.last, false);
    add(run.x, rowOf(vLast), run.last, false);
  }
}

}  // namespace plot
