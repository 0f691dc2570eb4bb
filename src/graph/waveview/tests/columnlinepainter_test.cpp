// The column line painter against QPainter::drawPolyline through every
// sample: the same pixels, for every join of two columns and for long series
// of many kinds (noise, steps, spikes, samples off the picture or not a
// number, level stretches, fewer samples than columns).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <random>

#include "columnlinepainter.h"
#include "graphpens.h"

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr COLORREF kColour = 0x00FF00;

// Draws `values` at x = left + trunc(i x columnsPerSample) both ways and
// counts the pixels that differ.
struct Picture {
  int width;
  int height;
  RowMapping rows;
  QImage fast, reference;

  Picture(int w, int h, RowMapping m) : width(w), height(h), rows(m) {}

  long Differing(const std::vector<float>& values, double columnsPerSample, int left = 5) {
    auto column = [&](int i) { return left + static_cast<int>(i * columnsPerSample); };
    const QRgb colour = win::ToQColor(kColour).rgb();
    fast = QImage(width, height, QImage::Format_RGB32);
    fast.fill(kBlack);
    std::vector<plot::ColumnRun> runs;
    plot::ColumnRuns(0, static_cast<int>(values.size()) - 1, column, runs);
    std::vector<CURVE_POINT> drawn;
    {
      QPainter p(&fast);
      p.setPen(CurvePen(kColour, 1));
      CColumnLinePainter().Draw(p, fast, values.data(), runs, rows, colour, drawn);
    }
    reference = QImage(width, height, QImage::Format_RGB32);
    reference.fill(kBlack);
    {
      QPolygon line;
      for (int i = 0; i < static_cast<int>(values.size()); ++i)
        if (values[static_cast<std::size_t>(i)] == values[static_cast<std::size_t>(i)])
          line.append(QPoint(column(i), rows.Row(values[static_cast<std::size_t>(i)])));
      QPainter p(&reference);
      p.setPen(CurvePen(kColour, 1));
      p.drawPolyline(line);
    }
    long differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) differing += fast.pixel(x, y) != reference.pixel(x, y);
    return differing;
  }
};

// Rows given directly: the value v is drawn on row trunc(v).
const RowMapping kRowsAsValues{0.0f, -1.0f, 0};

// Every join of a column that ends with a move of d rows to a column that
// starts dy rows lower and then moves by s rows, with the columns around
// them: the painter's corners at a column's first sample depend on exactly
// these (a one-row drop before a move up hides the first sample after a
// column left downwards; a drop of five rows or more before a move up adds
// the row below).
TEST(ColumnLinePainter, EveryJoinOfTwoColumns) {
  Picture pic(12, 120, kRowsAsValues);
  for (int d : {-7, -2, -1, 1, 2, 6})
    for (int dy = -14; dy <= 14; ++dy)
      for (int s : {-3, -1, 1, 2}) {
        const float rm = 60.0f, r0 = rm + static_cast<float>(dy), fd = static_cast<float>(d);
        const float fs = static_cast<float>(s), away = s > 0 ? 1.0f : -1.0f;
        // Four samples a column: two columns before, the two of the join (the
        // second one's first sample alone on its top or bottom row), one after
        // that stays on the far side.
        const std::vector<float> values = {50,
                                           52,
                                           49,
                                           51,
                                           rm - 10,
                                           rm - 12,
                                           rm - fd + 3,
                                           rm - fd,
                                           rm - fd,
                                           rm - fd + 1,
                                           rm - fd,
                                           rm,
                                           r0,
                                           r0 + fs,
                                           r0 + fs + away,
                                           r0 + fs,
                                           r0 + fs + away,
                                           r0 + fs,
                                           r0 + fs + 2 * away,
                                           r0 + fs + away};
        ASSERT_EQ(pic.Differing(values, 0.25, 3), 0) << "d " << d << " dy " << dy << " s " << s;
      }
}

// Columns of one row, of two rows and of several, next to each other in
// every order, with joins of every height up to eight rows.
TEST(ColumnLinePainter, ColumnsWithFewRows) {
  Picture pic(40, 80, kRowsAsValues);
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> shape(0, 3), jump(-8, 8), len(1, 5);
  for (int round = 0; round < 400; ++round) {
    std::vector<float> values;
    float row = 40;
    for (int column = 0; column < 30; ++column) {
      row = std::clamp(row + static_cast<float>(jump(gen)), 2.0f, 77.0f);
      const int kind = shape(gen), n = len(gen);
      for (int i = 0; i < 4; ++i) {
        float v = row;
        if (kind == 1 && i >= n % 4) v = row + static_cast<float>(jump(gen) / 2);      // a second row
        if (kind >= 2) v = row + static_cast<float>(jump(gen) / (kind == 2 ? 4 : 1));  // several
        values.push_back(std::clamp(v, 1.0f, 78.0f));
      }
    }
    ASSERT_EQ(pic.Differing(values, 0.25, 4), 0) << "round " << round;
  }
}

// Long series as a graph shows them: many samples a column, a real value
// mapping, curves leaving the picture, samples that are not numbers.
TEST(ColumnLinePainter, LongSeries) {
  const RowMapping rows{200.0f, 400.0f / 240.0f, 20};  // +-200 on 240 rows from row 20
  Picture pic(420, 300, rows);
  using Generator = std::function<float(int, std::mt19937&)>;
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::uniform_int_distribution<int> percent(0, 99);
  const std::vector<std::pair<const char*, Generator>> kinds = {
      {"noise", [&](int, std::mt19937& g) { return 30.0f * noise(g); }},
      {"slow sine", [&](int i, std::mt19937& g) { return 150.0f * std::sin(i * 2e-4f) + 0.5f * noise(g); }},
      {"steps", [&](int i, std::mt19937&) { return (i / 3000) % 2 ? 100.0f : -20.0f; }},
      {"sawtooth", [&](int i, std::mt19937& g) { return static_cast<float>(i % 5000) / 25.0f + 0.3f * noise(g); }},
      {"spikes", [&](int, std::mt19937& g) { return percent(g) < 3 ? 160.0f * noise(g) : 0.8f * noise(g); }},
      {"off the picture", [&](int i, std::mt19937& g) { return 300.0f * std::sin(i * 1e-3f) + 5.0f * noise(g); }},
      {"outliers", [&](int, std::mt19937& g) { return percent(g) < 2 ? 1e9f * noise(g) : noise(g); }},
      {"not a number",
       [&](int i, std::mt19937& g) { return percent(g) < 5 ? NAN : 50.0f * std::sin(i * 1e-3f) + noise(g); }},
      {"flat within a row", [&](int, std::mt19937& g) { return 10.0f + 0.01f * noise(g); }},
      {"few rows", [&](int, std::mt19937& g) { return 2.0f * noise(g); }},
      {"level with steps of one row", [&](int i, std::mt19937&) { return static_cast<float>((i / 700) % 3) * 1.7f; }},
  };
  for (const auto& [name, generate] : kinds)
    for (int samples : {150, 700, 1200, 5000, 60000}) {
      std::mt19937 gen(static_cast<unsigned>(samples));
      std::vector<float> values(static_cast<std::size_t>(samples));
      for (int i = 0; i < samples; ++i) values[static_cast<std::size_t>(i)] = generate(i, gen);
      EXPECT_EQ(pic.Differing(values, 400.0 / samples), 0) << name << ", " << samples << " samples";
    }
}

TEST(ColumnLinePainter, ShapeOfAColumn) {
  CColumnLinePainter::Column c;
  const float none[] = {NAN, NAN};
  EXPECT_FALSE(CColumnLinePainter::Shape(none, 3, 0, 1, kRowsAsValues, c));
  struct Case {
    std::vector<float> rows;
    int m, r0, r1, rm1, rm, certainLo, certainHi;
  };
  const Case cases[] = {
      {{7, 7, 7}, 0, 7, 7, 7, 7, 1, 0},             // one row: nothing certain
      {{7, 7, 12, 12}, 1, 7, 12, 7, 12, 8, 11},     // two rows: the rows between
      {{7, 9, 4, 8, 12}, 2, 7, 9, 8, 12, 4, 11},    // 4 is reached inside, 12 only at the end
      {{7, NAN, 7, 3, 7, 7}, 2, 7, 3, 3, 7, 3, 6},  // not-a-number samples are left out
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(CColumnLinePainter::Shape(k.rows.data(), 3, 0, static_cast<int>(k.rows.size()) - 1, kRowsAsValues, c));
    EXPECT_EQ(c.m, k.m);
    EXPECT_EQ(c.r0, k.r0);
    EXPECT_EQ(c.r1, k.r1);
    EXPECT_EQ(c.rm1, k.rm1);
    EXPECT_EQ(c.rm, k.rm);
    EXPECT_EQ(c.certainLo, k.certainLo);
    EXPECT_EQ(c.certainHi, k.certainHi);
  }
}

}  // namespace
