// TDatas: a run's message list in, a window that follows it out.
#include "DatasF.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "window_fonts.h"

namespace yarel::gui {

namespace {

QStringList ToQStrings(const std::vector<std::string>& lines) {
  QStringList result;
  result.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines) result.append(QString::fromStdString(line));
  return result;
}

}  // namespace

// The driver's side of the window. It may outlive the widget (the driver holds it
// until its run has ended), so it reaches the widget through a guarded pointer.
class TDatas::Run : public MessagesWindow {
 public:
  explicit Run(TDatas* window) : window_(window) {}

 protected:
  void captionChanged() override {
    if (window_) window_->captionChanged();
  }
  void runFinished() override {
    if (window_) window_->runFinished();
  }

 private:
  QPointer<TDatas> window_;
};

TDatas::TDatas(QWidget* owner) : QWidget(owner, Qt::Window), run_(std::make_shared<Run>(this)) {
  setObjectName(QStringLiteral("Datas"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFont(WindowFont());
  setWindowTitle(QStringLiteral("Datas"));
  resize(kWidth, kHeight);

  OptList = new QListWidget(this);
  OptList->setObjectName(QStringLiteral("OptList"));
  OptList->setFixedHeight(kOptListHeight);
  OptList->hide();

  ErrList = new QListWidget(this);
  ErrList->setObjectName(QStringLiteral("ErrList"));
  // Every line is one text line of the same height; letting the view assume so
  // keeps long runs of messages fast to add and scroll.
  ErrList->setUniformItemSizes(true);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(kPanelHeight);
  CloseBtn = new QPushButton(QStringLiteral("閉じる(&X)"), Panel1);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  CloseBtn->setDefault(true);
  CloseBtn->setEnabled(false);
  // The button fills the panel whatever the window's size.
  CloseBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(CloseBtn);
  connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(OptList);
  layout->addWidget(ErrList, 1);
  layout->addWidget(Panel1);

  refreshTimer_ = new QTimer(this);
  refreshTimer_->setInterval(kRefreshMilliseconds);
  connect(refreshTimer_, &QTimer::timeout, this, &TDatas::showNewMessages);
  refreshTimer_->start();
}

TDatas::~TDatas() = default;

void TDatas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  raise();
  activateWindow();
}

void TDatas::closeEvent(QCloseEvent* event) {
  // The generator appends to this window's list until its run ends.
  if (!run_->mayClose()) {
    event->ignore();
    return;
  }
  event->accept();
  if (!closed_) {
    closed_ = true;
    emit closed();
  }
}

void TDatas::keyPressEvent(QKeyEvent* event) {
  // Return presses the default button, once the run has ended and it is enabled.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    CloseBtn->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TDatas::captionChanged() {
  setWindowTitle(QString::fromStdString(run_->caption()));
  // The driver fills the argument list before it names the window.
  OptList->clear();
  OptList->addItems(ToQStrings(run_->OptList));
}

void TDatas::runFinished() {
  refreshTimer_->stop();
  showNewMessages();
  CloseBtn->setEnabled(true);
  CloseBtn->setFocus();
}

void TDatas::showNewMessages() {
  const std::vector<std::string> lines = run_->ErrList.linesFrom(shownLines_);
  if (lines.empty()) return;
  shownLines_ += lines.size();
  QScrollBar* scrollBar = ErrList->verticalScrollBar();
  // Follow the newest line unless the user has scrolled back to read.
  const bool following = scrollBar->value() == scrollBar->maximum();
  ErrList->addItems(ToQStrings(lines));
  if (following) ErrList->scrollToBottom();
}

}  // namespace yarel::gui
