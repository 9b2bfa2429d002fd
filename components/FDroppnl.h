// TFileDropPanel: a panel that accepts files dragged onto it from the desktop (a
// file manager, a desktop icon) and reports every accepted file with one
// fileDrop signal, in the order the drag listed them.
//
// In: drag-and-drop events whose data is a list of URLs; only local files count.
// Out: fileDrop(index, count, fileName, x, y) once per accepted file, where count
// is the number of accepted files, fileName the full path and (x, y) the drop
// point in the panel's coordinates, the same for every file of one drop.
//
// The panel knows nothing about what the files are for. It draws the two bevels
// of a classic panel (an outer and an inner one, each raised, lowered or none).
#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

class TFileDropPanel : public QFrame {
  Q_OBJECT
  // Whether the panel is a drop target at all; switching it takes effect at once.
  Q_PROPERTY(bool DropAccept READ DropAccept WRITE setDropAccept)
  // Whether dropped directories are reported; when false they are left out (and
  // not counted). A path whose attributes cannot be read counts as a directory.
  Q_PROPERTY(bool DirDropAccept READ DirDropAccept WRITE setDirDropAccept)
  // Whether the file's directory becomes the current directory before each file
  // is reported.
  Q_PROPERTY(bool AutoChdir READ AutoChdir WRITE setAutoChdir)
  // Set while the panel sits in a form designer: a drop then only shows which
  // files would have been reported.
  Q_PROPERTY(bool DesignMode READ DesignMode WRITE setDesignMode)
  Q_PROPERTY(Bevel BevelOuter READ BevelOuter WRITE setBevelOuter)
  Q_PROPERTY(Bevel BevelInner READ BevelInner WRITE setBevelInner)

 public:
  enum class Bevel { None, Lowered, Raised };
  Q_ENUM(Bevel)

  explicit TFileDropPanel(QWidget* parent = nullptr);

  bool DropAccept() const { return dropAccept_; }
  void setDropAccept(bool accept);
  bool DirDropAccept() const { return dirDropAccept_; }
  void setDirDropAccept(bool accept) { dirDropAccept_ = accept; }
  bool AutoChdir() const { return autoChdir_; }
  void setAutoChdir(bool change) { autoChdir_ = change; }
  bool DesignMode() const { return designMode_; }
  void setDesignMode(bool on) { designMode_ = on; }
  Bevel BevelOuter() const { return bevelOuter_; }
  void setBevelOuter(Bevel bevel);
  Bevel BevelInner() const { return bevelInner_; }
  void setBevelInner(Bevel bevel);

  // The local files of a drag's URL list that this panel would report, in order.
  QStringList acceptedFiles(const QList<QUrl>& urls) const;

 signals:
  void fileDrop(int index, int count, const QString& fileName, int x, int y);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  // The design-time report of a drop; a modal message box by default.
  virtual void showDesignTimeMessage(const QString& caption, const QString& text);
  // A handler of fileDrop threw: the rest of that drop is dropped and the user
  // is told, as the program would tell of any other unexpected failure.
  virtual void showHandlerFailure(const QString& what);

 private:
  void reportFiles(const QStringList& files, const QPoint& point);
  void updateContentsMargins();

  bool dropAccept_ = true;
  bool dirDropAccept_ = true;
  bool autoChdir_ = false;
  bool designMode_ = false;
  Bevel bevelOuter_ = Bevel::Raised;
  Bevel bevelInner_ = Bevel::None;
};
