// The form-designer plugin: offers TFileDropPanel and TRatioGraph in the widget
// box group "VELDRIK". A drop panel made by the designer is in design mode, so a
// file dropped on it there shows what the panel would report instead of
// reporting it.
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <QIcon>
#include <QObject>

#include "FDroppnl.h"
#include "RtoGrph.h"

namespace {

// Both plugin classes return this one string, which keeps the two widgets in the same group.
constexpr const char* kGroup = "VELDRIK";

// Describes the drop panel to the designer and creates it there. The string from name() has to
// equal the C++ class name and the class attribute in domXml. As the Q_OBJECT classes here are
// defined in a .cpp file, the moc output is included at its end.
class FileDropPanelPlugin : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetInterface)

 public:
  using QObject::QObject;

  QString name() const override { return QStringLiteral("TFileDropPanel"); }
  QString group() const override { return QString::fromLatin1(kGroup); }
  QString toolTip() const override { return QStringLiteral("Panel that reports files dropped on it"); }
  QString whatsThis() const override {
    return QStringLiteral("Reports every local file dropped on it with fileDrop(index, count, fileName, x, y).");
  }
  QString includeFile() const override { return QStringLiteral("FDroppnl.h"); }
  QIcon icon() const override { return {}; }
  // Lets the designer place other widgets inside the panel.
  bool isContainer() const override { return true; }
  QWidget* createWidget(QWidget* parent) override {
    auto* panel = new TFileDropPanel(parent);
    // Design mode is off by default, so only panels created through this plugin show a message; a
    // program that constructs the panel itself gets the signals.
    panel->setDesignMode(true);
    return panel;
  }
  QString domXml() const override {
    // The name given here becomes the object name, which dropEvent uses as the caption of the
    // design-time message.
    return QStringLiteral(
        "<ui language=\"c++\"><widget class=\"TFileDropPanel\" name=\"FileDropPanel\">"
        "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>185</width><height>41</height></rect>"
        "</property></widget></ui>");
  }
};

// Same pattern for the graph, which takes no child widgets.
class RatioGraphPlugin : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetInterface)

 public:
  using QObject::QObject;

  QString name() const override { return QStringLiteral("TRatioGraph"); }
  QString group() const override { return QString::fromLatin1(kGroup); }
  QString toolTip() const override { return QStringLiteral("Two-colour graph of a function"); }
  QString whatsThis() const override {
    return QStringLiteral("Draws the function set with setOnFunction as a filled two-colour graph.");
  }
  QString includeFile() const override { return QStringLiteral("RtoGrph.h"); }
  QIcon icon() const override { return {}; }
  bool isContainer() const override { return false; }
  // No design switch is needed: with no function set, the graph paints as one rectangle of its
  // background colour.
  QWidget* createWidget(QWidget* parent) override { return new TRatioGraph(parent); }
  QString domXml() const override {
    // The 64 by 64 geometry repeats TRatioGraph::kDefaultSize as text, so a change to one needs
    // the other.
    return QStringLiteral(
        "<ui language=\"c++\"><widget class=\"TRatioGraph\" name=\"RatioGraph\">"
        "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>64</width><height>64</height></rect>"
        "</property></widget></ui>");
  }
};

}  // namespace

// The root object a plugin loader gets from this library; it hands out the two descriptions.
class VeldrikWidgets : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

 public:
  explicit VeldrikWidgets(QObject* parent = nullptr) : QObject(parent) {
    // Passing this as parent makes the collection own both objects. Their order is the order
    // customWidgets() returns.
    widgets_ = {new FileDropPanelPlugin(this), new RatioGraphPlugin(this)};
  }
  QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return widgets_; }

 private:
  // Plain pointers that stay valid as long as the collection lives, since the objects are its
  // children.
  QList<QDesignerCustomWidgetInterface*> widgets_;
};

#include "veldrik_plugin.moc"
