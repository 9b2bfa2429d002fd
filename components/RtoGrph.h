// TRatioGraph: draws a function given by its owner as a filled two-colour graph,
// one pixel column (or row) per sample.
//
// In: OnFunction, called once per sample with T running from exactly 0 to exactly
// 1, which sets V (the share of the column or row); the colours and the direction.
// Out: a picture composed off screen and copied onto the control in one step, so
// a repaint never flickers. Without a function the control is one BackColor
// rectangle.
//
// The four directions, for a control of W x H pixels (trunc cuts toward zero;
// every span leaves out its end point, so the two spans of a sample meet exactly):
//   fdHorizon         column x, T = x/(W-1), y = trunc((1-V)*H): BackColor rows
//                     0..y-1, ForeColor rows y..H-1 (the graph rises from the bottom)
//   fdHorizonReverse  y = trunc(H*V): BackColor from row H down to y+1, ForeColor
//                     from y down to 1 (ForeColor hangs from the top)
//   fdVertical        row y, T = y/(H-1), x = trunc(W*V): BackColor columns 0..x-1,
//                     ForeColor x..W-1
//   fdVerticalReverse x = trunc((1-V)*W): BackColor from column W down to x+1,
//                     ForeColor from x down to 1
// Pixels a direction never reaches keep the fresh picture's colour, BackColor.
// A V outside 0..1 puts a span end outside the control; only the part inside shows.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

class TRatioGraph : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
  Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
  Q_PROPERTY(TFuncDirection FuncDirection READ FuncDirection WRITE setFuncDirection)

 public:
  enum TFuncDirection { fdHorizon, fdHorizonReverse, fdVertical, fdVerticalReverse };
  Q_ENUM(TFuncDirection)

  // Gets T in 0..1 and sets V, which starts at 0.0 for every sample.
  using Function = std::function<void(TRatioGraph& sender, double& V, double T)>;

  static constexpr int kDefaultSize = 64;

  explicit TRatioGraph(QWidget* parent = nullptr);

  QColor ForeColor() const { return foreColor_; }
  void setForeColor(const QColor& color);
  QColor BackColor() const { return backColor_; }
  void setBackColor(const QColor& color);
  TFuncDirection FuncDirection() const { return direction_; }
  void setFuncDirection(TFuncDirection direction);
  const Function& OnFunction() const { return function_; }
  // Functions cannot be compared, so setting one always repaints; clearing an
  // unset function does nothing.
  void setOnFunction(Function function);

  // Repaints the control at once.
  void Redraw();

  // The picture of the control at its present size, as a repaint copies it.
  QImage composeImage();

  QSize sizeHint() const override { return {kDefaultSize, kDefaultSize}; }

 signals:
  void clicked();
  void mouseDown(Qt::MouseButton button, int x, int y);
  void mouseMove(int x, int y);
  void mouseUp(Qt::MouseButton button, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double sample(double t);

  QColor foreColor_{0x00, 0xFF, 0x00};  // lime
  QColor backColor_{0x00, 0x00, 0x00};  // black
  TFuncDirection direction_ = fdHorizon;
  Function function_;
};
