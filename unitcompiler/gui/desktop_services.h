// What the windows ask of the desktop around them: modal messages, the open and
// save dialogs, and opening a document the way the desktop opens it. The program
// uses the real ones (QtDesktopServices); the tests put recorders in their place.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace yarel::gui {

struct FileDialogRequest {
  enum class Kind { kOpen, kSave };
  Kind kind = Kind::kOpen;
  QString title;
  // In the form "description|mask|description|mask...", masks separated by ";".
  QString filter;
  // The file the dialog starts with: its folder is shown when it exists.
  QString initialPath;
  // Added to a typed name that has no extension (save dialogs).
  QString defaultSuffix;
};

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // A modal message with one OK button; returns when the user has confirmed it.
  virtual void showMessage(QWidget* parent, const QString& text, const QString& caption) = 0;
  // The full path the user chose, or nothing when the dialog was cancelled. A save
  // dialog asks before it names an existing file.
  virtual std::optional<QString> chooseFile(QWidget* parent, const FileDialogRequest& request) = 0;
  // Asks the desktop to open the document with its usual program. Failures are not
  // reported: the desktop tells the user itself where it can.
  virtual void openDocument(const QString& path, const QString& workingDirectory) = 0;
};

class QtDesktopServices : public DesktopServices {
 public:
  void showMessage(QWidget* parent, const QString& text, const QString& caption) override;
  std::optional<QString> chooseFile(QWidget* parent, const FileDialogRequest& request) override;
  void openDocument(const QString& path, const QString& workingDirectory) override;
};

// A filter of the form "description|mask" as Qt's file dialogs take it:
// "description (mask)". "*.*" means every file, also one without a dot in its name.
QString QtNameFilters(const QString& filter);

}  // namespace yarel::gui
