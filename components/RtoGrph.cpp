// TRatioGraph: the owner's function in, a two-colour picture of it out.
#include "RtoGrph.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

// trunc(value) as a pixel coordinate. Values far outside the control are pulled in
// to just outside it, which shows the same picture without overflowing an int; a
// V that is not a number counts as 0.
int TruncatedCoordinate(double value, int extent) {
  if (std::isnan(value)) return 0;
  const double limit = static_cast<double>(extent) + 1.0;
  if (value < -1.0) return -1;
  if (value > limit) return extent + 1;
  return static_cast<int>(std::trunc(value));
}

// Paints the pixels of column x (or row y) from `from` toward `to`, leaving out
// `to` itself as a raster line does, clipped to 0..extent-1.
template <typename SetPixel>
void DrawSpan(int from, int to, int extent, SetPixel setPixel) {
  if (from == to) return;
  int first = from < to ? from : to + 1;
  int last = from < to ? to - 1 : from;
  if (first < 0) first = 0;
  if (last > extent - 1) last = extent - 1;
  for (int i = first; i <= last; ++i) setPixel(i);
}

}  // namespace

TRatioGraph::TRatioGraph(QWidget* parent) : QWidget(parent) {
  // The control paints every pixel itself; nothing needs erasing behind it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(kDefaultSize, kDefaultSize);
}

void TRatioGraph::setForeColor(const QColor& color) {
  if (color == foreColor_) return;
  foreColor_ = color;
  Redraw();
}

void TRatioGraph::setBackColor(const QColor& color) {
  if (color == backColor_) return;
  backColor_ = color;
  Redraw();
}

void TRatioGraph::setFuncDirection(TFuncDirection direction) {
  if (direction == direction_) return;
  direction_ = direction;
  Redraw();
}

void TRatioGraph::setOnFunction(Function function) {
  if (!function && !function_) return;
  function_ = std::move(function);
  Redraw();
}

void TRatioGraph::Redraw() { repaint(); }

double TRatioGraph::sample(double t) {
  double v = 0.0;
  function_(*this, v, t);
  return v;
}

QImage TRatioGraph::composeImage() {
  const int w = width();
  const int h = height();
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull()) return image;
  image.fill(backColor_);
  if (!function_) return image;

  const QRgb fore = foreColor_.rgb();
  const QRgb back = backColor_.rgb();
  auto column = [&](int x, QRgb color) {
    return [&image, x, color](int y) { reinterpret_cast<QRgb*>(image.scanLine(y))[x] = color; };
  };
  auto row = [&](int y, QRgb color) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    return [line, color](int x) { line[x] = color; };
  };

  switch (direction_) {
    case fdHorizon:
      if (w <= 1) break;
      for (int x = 0; x < w; ++x) {
        const double v = sample(static_cast<double>(x) / (w - 1));
        const int y = TruncatedCoordinate((1.0 - v) * h, h);
        DrawSpan(0, y, h, column(x, back));
        DrawSpan(y, h, h, column(x, fore));
      }
      break;
    case fdHorizonReverse:
      if (w <= 1) break;
      for (int x = 0; x < w; ++x) {
        const double v = sample(static_cast<double>(x) / (w - 1));
        const int y = TruncatedCoordinate(h * v, h);
        DrawSpan(h, y, h, column(x, back));
        DrawSpan(y, 0, h, column(x, fore));
      }
      break;
    case fdVertical:
      if (h <= 1) break;
      for (int y = 0; y < h; ++y) {
        const double v = sample(static_cast<double>(y) / (h - 1));
        const int x = TruncatedCoordinate(w * v, w);
        DrawSpan(0, x, w, row(y, back));
        DrawSpan(x, w, w, row(y, fore));
      }
      break;
    case fdVerticalReverse:
      if (h <= 1) break;
      for (int y = 0; y < h; ++y) {
        const double v = sample(static_cast<double>(y) / (h - 1));
        const int x = TruncatedCoordinate((1.0 - v) * w, w);
        DrawSpan(w, x, w, row(y, back));
        DrawSpan(x, 0, w, row(y, fore));
      }
      break;
  }
  return image;
}

void TRatioGraph::paintEvent(QPaintEvent*) {
  const QImage image = composeImage();
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

void TRatioGraph::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  emit mouseDown(event->button(), point.x(), point.y());
}

void TRatioGraph::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  emit mouseMove(point.x(), point.y());
}

void TRatioGraph::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  emit mouseUp(event->button(), point.x(), point.y());
  if (event->button() == Qt::LeftButton && rect().contains(point)) emit clicked();
}
