// The ratio graph pixel by pixel: every direction, values outside 0..1, controls
// one pixel wide or high, the samples the function gets, and repaints only on a
// real change.
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "RtoGrph.h"

namespace {

const QColor kFore(0x00, 0xFF, 0x00);
const QColor kBack(0x00, 0x00, 0x00);

TRatioGraph::Function Constant(double value) {
  return [value](TRatioGraph&, double& v, double) { v = value; };
}

// Counts every pixel whose colour differs from what `expectFore` says it should be.
int WrongPixels(const QImage& image, const std::function<bool(int x, int y)>& expectFore) {
  int wrong = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb expected = expectFore(x, y) ? kFore.rgb() : kBack.rgb();
      if (image.pixel(x, y) != expected) ++wrong;
    }
  }
  return wrong;
}

TEST(RatioGraphTest, StartsAsA64By64OpaqueLimeOnBlackGraph) {
  TRatioGraph graph;
  EXPECT_EQ(graph.size(), QSize(64, 64));
  EXPECT_TRUE(graph.testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_EQ(graph.ForeColor(), kFore);
  EXPECT_EQ(graph.BackColor(), kBack);
  EXPECT_EQ(graph.FuncDirection(), TRatioGraph::fdHorizon);
}

TEST(RatioGraphTest, WithoutFunctionTheControlIsOneBackColorRectangle) {
  TRatioGraph graph;
  graph.resize(40, 30);
  graph.setBackColor(QColor(10, 20, 30));
  const QImage image = graph.composeImage();
  ASSERT_EQ(image.size(), QSize(40, 30));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(image.pixel(x, y), QColor(10, 20, 30).rgb()) << x << "," << y;
}

struct DirectionCase {
  const char* name;
  TRatioGraph::TFuncDirection direction;
  double v;
  std::function<bool(int x, int y)> expectFore;  // on 64 x 64
};

TEST(RatioGraphTest, EachDirectionFillsItsShareWithExactPixels) {
  const std::vector<DirectionCase> cases = {
      // The graph rises from the bottom: rows 32..63 are the lower half.
      {"horizon 0.5", TRatioGraph::fdHorizon, 0.5, [](int, int y) { return y >= 32; }},
      {"horizon 0.25", TRatioGraph::fdHorizon, 0.25, [](int, int y) { return y >= 48; }},
      // V is the BackColor share from the left.
      {"vertical 0.25", TRatioGraph::fdVertical, 0.25, [](int x, int) { return x >= 16; }},
      // ForeColor from row 32 up to row 1; row 0, a span's left-out end, keeps
      // the fresh picture's BackColor.
      {"horizon reverse 0.5", TRatioGraph::fdHorizonReverse, 0.5, [](int, int y) { return y >= 1 && y <= 32; }},
      // x = trunc(0.75 * 64) = 48: ForeColor from column 48 down to 1.
      {"vertical reverse 0.25", TRatioGraph::fdVerticalReverse, 0.25, [](int x, int) { return x >= 1 && x <= 48; }},
      // Outside 0..1 a span ends outside the control; only the part inside shows.
      {"horizon 1.5", TRatioGraph::fdHorizon, 1.5, [](int, int) { return true; }},
      {"horizon -0.5", TRatioGraph::fdHorizon, -0.5, [](int, int) { return false; }},
      {"vertical 2", TRatioGraph::fdVertical, 2.0, [](int, int) { return false; }},
      {"vertical -1", TRatioGraph::fdVertical, -1.0, [](int, int) { return true; }},
      {"horizon reverse 1e300", TRatioGraph::fdHorizonReverse, 1e300, [](int, int y) { return y >= 1; }},
      {"vertical reverse -1e300", TRatioGraph::fdVerticalReverse, -1e300, [](int x, int) { return x >= 1; }},
      {"vertical reverse 1.5", TRatioGraph::fdVerticalReverse, 1.5, [](int, int) { return false; }},
  };
  for (const DirectionCase& c : cases) {
    TRatioGraph graph;
    graph.setFuncDirection(c.direction);
    graph.setOnFunction(Constant(c.v));
    EXPECT_EQ(WrongPixels(graph.composeImage(), c.expectFore), 0) << c.name;
  }
}

TEST(RatioGraphTest, TheFunctionIsSampledOncePerColumnFromExactlyZeroToOne) {
  TRatioGraph graph;
  graph.resize(50, 20);
  std::vector<double> horizontal;
  graph.setOnFunction([&horizontal](TRatioGraph&, double& v, double t) {
    EXPECT_EQ(v, 0.0);
    horizontal.push_back(t);
    v = t;
  });
  horizontal.clear();
  const QImage image = graph.composeImage();
  ASSERT_EQ(horizontal.size(), 50u);
  EXPECT_EQ(horizontal.front(), 0.0);
  EXPECT_EQ(horizontal.back(), 1.0);
  // V = T: column 0 is all BackColor, the last column all ForeColor, and column x
  // has ForeColor from row trunc((1 - x/49) * 20) down.
  EXPECT_EQ(WrongPixels(image, [](int x, int y) { return y >= static_cast<int>((1.0 - x / 49.0) * 20); }), 0);

  std::vector<double> vertical;
  graph.setFuncDirection(TRatioGraph::fdVertical);
  graph.setOnFunction([&vertical](TRatioGraph&, double&, double t) { vertical.push_back(t); });
  vertical.clear();
  graph.composeImage();
  ASSERT_EQ(vertical.size(), 20u);
  EXPECT_EQ(vertical.front(), 0.0);
  EXPECT_EQ(vertical.back(), 1.0);
}

TEST(RatioGraphTest, AOnePixelSampledDimensionDrawsNoSample) {
  int calls = 0;
  auto counting = [&calls](TRatioGraph&, double& v, double) {
    ++calls;
    v = 0.5;
  };
  TRatioGraph narrow;
  narrow.resize(1, 64);
  narrow.setOnFunction(counting);
  calls = 0;
  EXPECT_EQ(WrongPixels(narrow.composeImage(), [](int, int) { return false; }), 0);
  EXPECT_EQ(calls, 0);
  // The other axis still draws: one sample per row.
  narrow.setFuncDirection(TRatioGraph::fdVertical);
  calls = 0;
  narrow.composeImage();
  EXPECT_EQ(calls, 64);

  TRatioGraph flat;
  flat.resize(64, 1);
  flat.setFuncDirection(TRatioGraph::fdVerticalReverse);
  flat.setOnFunction(counting);
  calls = 0;
  EXPECT_EQ(WrongPixels(flat.composeImage(), [](int, int) { return false; }), 0);
  EXPECT_EQ(calls, 0);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(RatioGraphTest, OnlyARealChangeRepaintsAndItRepaintsAtOnce) {
  QWidget parent;
  parent.resize(100, 100);
  auto* graph = new TRatioGraph(&parent);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  graph->setOnFunction(Constant(0.5));
  PaintCounter counter;
  graph->installEventFilter(&counter);

  graph->setForeColor(graph->ForeColor());
  graph->setBackColor(graph->BackColor());
  graph->setFuncDirection(graph->FuncDirection());
  EXPECT_EQ(counter.paints, 0);

  graph->setForeColor(Qt::red);  // no event loop in between: the repaint is immediate
  EXPECT_EQ(counter.paints, 1);
  graph->setBackColor(Qt::blue);
  graph->setFuncDirection(TRatioGraph::fdVertical);
  graph->Redraw();
  EXPECT_EQ(counter.paints, 4);

  // What the control shows is the composed picture, copied whole.
  const QImage shown = graph->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, graph->composeImage());
}

}  // namespace
