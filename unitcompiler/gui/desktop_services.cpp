// The desktop's own message boxes, file dialogs and document opening.
#include "desktop_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace yarel::gui {

namespace {

// What a title bar takes besides its caption: the window's icon, the close button
// and the margins, with room for the window manager's own face being larger.
constexpr int kTitleBarAllowance = 96;

}  // namespace

QString QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList masks = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& mask : masks) {
      mask = mask.trimmed();
      if (mask == QLatin1String("*.*")) mask = QStringLiteral("*");
    }
    filters.append(parts[i] + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')'));
  }
  return filters.join(QStringLiteral(";;"));
}

void QtDesktopServices::showMessage(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  // A message box has nothing to minimise or maximise; without those buttons its
  // title bar keeps room for the caption.
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // A short text makes a box too narrow for its caption, which the window manager
  // then cuts: the box is made as wide as the caption and its title bar's buttons.
  if (auto* layout = qobject_cast<QGridLayout*>(box.layout())) {
    const int width = box.fontMetrics().horizontalAdvance(caption) + kTitleBarAllowance;
    layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), layout->rowCount(), 0, 1,
                    layout->columnCount());
  }
  box.exec();
}

std::optional<QString> QtDesktopServices::chooseFile(QWidget* parent, const FileDialogRequest& request) {
  QFileDialog dialog(parent, request.title);
  dialog.setNameFilters(QtNameFilters(request.filter).split(QStringLiteral(";;")));
  // The filter's own description already names its masks.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const bool save = request.kind == FileDialogRequest::Kind::kSave;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.initialPath.isEmpty()) {
    const QFileInfo initial(request.initialPath);
    if (initial.absoluteDir().exists()) dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.front();
}

void QtDesktopServices::openDocument(const QString& path, const QString& workingDirectory) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  // The desktop's own opener, started in the folder asked for. Qt's way to open a
  // document starts it in the current folder, which the driver sets to the folder
  // of the last file it handled.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (!opener.isEmpty() && QProcess::startDetached(opener, {path}, workingDirectory)) return;
#else
  (void)workingDirectory;
#endif
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace yarel::gui
