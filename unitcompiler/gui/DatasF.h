// TDatas, the messages window: one per generator run. It shows the run's messages
// as the generator appends them, then the result line; its close button is
// disabled, and closing is refused, until the run has ended. A closed window
// frees itself.
//
// The run itself (argument list, message list, running state) is the unit
// compiler's MessagesWindow, which the driver keeps until the run has ended and
// the window keeps until it is closed; whichever goes last frees it.
#pragma once

#include <QWidget>
#include <memory>

#include "driver_services.h"

class QListWidget;
class QPushButton;
class QTimer;

namespace yarel::gui {

class TDatas : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 704;
  static constexpr int kHeight = 346;
  static constexpr int kOptListHeight = 105;
  static constexpr int kPanelHeight = 34;
  // How often new message lines are fetched while the generator runs.
  static constexpr int kRefreshMilliseconds = 50;

  // `owner` keeps the window while it lives; it still is a window of its own.
  explicit TDatas(QWidget* owner);
  ~TDatas() override;

  // The run shown here, handed to the compile driver.
  std::shared_ptr<MessagesWindow> run() const { return run_; }

  QListWidget* OptList;  // the argument list, never shown
  QListWidget* ErrList;  // the messages and the result line
  QWidget* Panel1;
  QPushButton* CloseBtn;

 signals:
  // The user has closed the window (after its run); it frees itself next.
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Run;
  friend class Run;

  void captionChanged();
  void runFinished();
  // Appends the lines the generator added since the last call.
  void showNewMessages();

  std::shared_ptr<MessagesWindow> run_;
  QTimer* refreshTimer_;
  std::size_t shownLines_ = 0;
  bool closed_ = false;
};

}  // namespace yarel::gui
