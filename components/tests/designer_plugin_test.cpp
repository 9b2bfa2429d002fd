// The form-designer plugin, loaded the way the designer loads it: both widgets in
// the group "VELDRIK", and a drop panel made there in design mode. Skipped when
// the build had no designer development files and so made no plugin.
#include <gtest/gtest.h>

#include <QPluginLoader>
#include <QStringList>
#include <QWidget>
#include <memory>

#ifdef YAREL_DESIGNER_PLUGIN
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#endif

namespace {

TEST(DesignerPluginTest, OffersBothWidgetsInTheVeldrikGroup) {
#ifndef YAREL_DESIGNER_PLUGIN
  GTEST_SKIP() << "built without Qt's designer development files";
#else
  QPluginLoader loader(QStringLiteral(YAREL_DESIGNER_PLUGIN));
  QObject* instance = loader.instance();
  ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
  auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance);
  ASSERT_NE(collection, nullptr);

  QStringList names;
  for (QDesignerCustomWidgetInterface* widget : collection->customWidgets()) {
    names.append(widget->name());
    EXPECT_EQ(widget->group(), QStringLiteral("VELDRIK"));
    EXPECT_TRUE(widget->domXml().contains(widget->name()));
    std::unique_ptr<QWidget> made(widget->createWidget(nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->metaObject()->className(), widget->name().toLatin1().constData());
    if (widget->name() == QStringLiteral("TFileDropPanel")) {
      EXPECT_TRUE(made->property("DesignMode").toBool());
    } else {
      EXPECT_EQ(made->size(), QSize(64, 64));
    }
  }
  EXPECT_EQ(names, (QStringList{QStringLiteral("TFileDropPanel"), QStringLiteral("TRatioGraph")}));
#endif
}

}  // namespace
