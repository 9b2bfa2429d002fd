// TFileDropPanel: URL lists in, one fileDrop signal per accepted local file out.
#include "FDroppnl.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <exception>
#include <filesystem>
#include <system_error>

namespace {

// True unless the path is known to be something other than a directory: a path
// whose attributes cannot be read is treated like a directory, so that a panel
// that refuses directories never reports something it cannot vouch for.
bool CountsAsDirectory(const QString& path) {
  // The error_code overload of status reports failure through error instead of throwing. It also
  // follows symbolic links, so a link to a directory counts as a directory.
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
  // A missing path can come back as a plain "not found" status, so existence is tested as well as
  // the error code.
  if (error || !std::filesystem::exists(status)) return true;
  return std::filesystem::is_directory(status);
}

// One local URL is enough: a mixed list passes here, and acceptedFiles leaves out the rest later.
// Null data gives false.
bool HasLocalFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

// rect is both input and output. A drawn bevel shrinks it by one pixel on each side, so the next
// call draws just inside; Bevel::None leaves it untouched.
void DrawBevel(QPainter& painter, QRect& rect, TFileDropPanel::Bevel bevel, const QPalette& palette) {
  if (bevel == TFileDropPanel::Bevel::None) return;
  const QColor light = palette.color(QPalette::Light);
  const QColor dark = palette.color(QPalette::Dark);
  const bool raised = bevel == TFileDropPanel::Bevel::Raised;
  const QColor topLeft = raised ? light : dark;
  const QColor bottomRight = raised ? dark : light;
  painter.setPen(topLeft);
  painter.drawLine(rect.topLeft(), rect.topRight());
  painter.drawLine(rect.topLeft(), rect.bottomLeft());
  // The two shared corners, bottom left and top right, end up in this colour because these lines
  // are drawn last.
  painter.setPen(bottomRight);
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  painter.drawLine(rect.topRight(), rect.bottomRight());
  rect.adjust(1, 1, -1, -1);
}

}  // namespace

TFileDropPanel::TFileDropPanel(QWidget* parent) : QFrame(parent) {
  // QFrame must draw no frame of its own, since paintEvent draws the bevels.
  setFrameShape(QFrame::NoFrame);
  setAcceptDrops(dropAccept_);
  updateContentsMargins();
}

void TFileDropPanel::setDropAccept(bool accept) {
  if (accept == dropAccept_) return;
  // The event handlers test the field while Qt tests its own flag, so both have to change
  // together.
  dropAccept_ = accept;
  setAcceptDrops(accept);
}

void TFileDropPanel::setBevelOuter(Bevel bevel) {
  bevelOuter_ = bevel;
  updateContentsMargins();
  update();
}

void TFileDropPanel::setBevelInner(Bevel bevel) {
  bevelInner_ = bevel;
  updateContentsMargins();
  update();
}

void TFileDropPanel::updateContentsMargins() {
  // Each comparison adds 0 or 1: the default raised outer and absent inner bevel give 1, two
  // visible bevels give 2. This matches the one pixel DrawBevel uses per bevel.
  const int width = (bevelOuter_ != Bevel::None) + (bevelInner_ != Bevel::None);
  setContentsMargins(width, width, width, width);
}

// Filtering happens before anything is counted, so the size of this list is the count that
// fileDrop reports. Order and duplicates are kept, and the list may be empty.
QStringList TFileDropPanel::acceptedFiles(const QList<QUrl>& urls) const {
  QStringList files;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    // The whole path, however long: a path cut to some buffer would name another file.
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    // With directories accepted the file system is not asked at all, so even a missing path is
    // reported.
    if (!dirDropAccept_ && CountsAsDirectory(path)) continue;
    files.append(QDir::toNativeSeparators(path));
  }
  return files;
}

void TFileDropPanel::dragEnterEvent(QDragEnterEvent* event) {
  if (dropAccept_ && HasLocalFile(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TFileDropPanel::dragMoveEvent(QDragMoveEvent* event) {
  if (dropAccept_ && HasLocalFile(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TFileDropPanel::dropEvent(QDropEvent* event) {
  if (!dropAccept_ || !HasLocalFile(event->mimeData())) {
    event->ignore();
    return;
  }
  // The drop is accepted before filtering, so one holding only refused directories is still taken
  // although it reports nothing.
  event->acceptProposedAction();
  const QStringList files = acceptedFiles(event->mimeData()->urls());
  const QPoint point = event->position().toPoint();
  if (designMode_) {
    QString text = QStringLiteral("デザイン時のファイル受信テスト：\n\n");
    for (const QString& file : files) text += QStringLiteral("  ") + file + QLatin1Char('\n');
    showDesignTimeMessage(objectName(), text);
    return;
  }
  reportFiles(files, point);
}

void TFileDropPanel::reportFiles(const QStringList& files, const QPoint& point) {
  // Without a listener the current directory must stay as it is too, so this comes before the
  // loop.
  if (!isSignalConnected(QMetaMethod::fromSignal(&TFileDropPanel::fileDrop))) return;
  const int count = static_cast<int>(files.size());
  // The try surrounds the whole loop: a throw at index 1 of 3 leaves index 2 unreported.
  try {
    for (int index = 0; index < count; ++index) {
      const QString& file = files[index];
      // This changes the directory of the whole process, and it stays changed after the drop. For
      // a dropped directory /x/sub it becomes the parent, /x.
      if (autoChdir_) QDir::setCurrent(QFileInfo(file).absolutePath());
      emit fileDrop(index, count, file, point.x(), point.y());
    }
  } catch (const std::exception& error) {
    showHandlerFailure(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    showHandlerFailure(tr("unknown exception"));
  }
}

void TFileDropPanel::showDesignTimeMessage(const QString& caption, const QString& text) {
  QMessageBox::information(this, caption, text);
}

void TFileDropPanel::showHandlerFailure(const QString& what) {
  QMessageBox::critical(this, QApplication::applicationDisplayName(), what);
}

void TFileDropPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  QRect rect = this->rect().adjusted(0, 0, -1, -1);
  // The outer bevel has to come first, because it shrinks rect for the inner one.
  DrawBevel(painter, rect, bevelOuter_, palette());
  DrawBevel(painter, rect, bevelInner_, palette());
}
