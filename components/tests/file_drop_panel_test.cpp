// The file drop panel under real drag-and-drop events with URL lists: what is
// reported, in which order and with which count; directories; design mode; the
// drop target switched at run time; the current directory; handler failures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FDroppnl.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using yarel::test::CurrentDir;
using yarel::test::TempDir;
using yarel::test::writeFile;

// One received fileDrop signal. The first five fields follow the order of the signal's parameters,
// because record() fills the struct by position.
struct Drop {
  int index;
  int count;
  QString fileName;
  int x;
  int y;
  QString currentDirectory;  // when the file was reported
};

// A panel that keeps its design-time and failure messages instead of showing them.
class RecordingPanel : public TFileDropPanel {
 public:
  QStringList designMessages;
  QStringList failures;

 protected:
  // Replacing the modal box keeps a test from waiting for someone to close it. Caption and text
  // are joined with a bar so that one comparison covers both.
  void showDesignTimeMessage(const QString& caption, const QString& text) override {
    designMessages.append(caption + QStringLiteral("|") + text);
  }
  void showHandlerFailure(const QString& what) override { failures.append(what); }
};

// Turns a path into the form in which the panel reports file names, for comparison.
QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Each test gets its own directory, panel and empty drops list. Nothing is connected to the panel
// until a test calls record() or connects its own handler.
class FileDropPanelTest : public ::testing::Test {
 protected:
  FileDropPanelTest() {
    // The design mode test expects this name as the message caption.
    panel.setObjectName(QStringLiteral("FileDropPanel"));
    // Large enough for the drop points used below to lie inside the panel.
    panel.resize(361, 89);
    panel.show();
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / "other");
    for (const char* name : {"a.y", "b.l", "c.ly"}) writeFile(dir / name, "x\n");
    writeFile(dir / "other" / "d.y", "x\n");
  }

  // Connecting is a separate step because one test needs a panel without any listener.
  void record() {
    QObject::connect(&panel, &TFileDropPanel::fileDrop, [this](int index, int count, const QString& file, int x, int y) {
      // The current directory is read while the signal is being handled; read after the drop, it
      // would show only the last file's directory.
      drops.push_back({index, count, file, x, y, QDir::currentPath()});
    });
  }

  // Drags `urls` over the panel and drops them at `point`, as the window system
  // delivers a drop: an enter event, then the drop. Returns whether the panel
  // took the drag.
  bool dragAndDrop(const QList<QUrl>& urls, QPoint point = {30, 40}) {
    // The events hold only a pointer to the data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the recorded drops are complete on return. The enter
    // event has to come first, because Qt passes a drop to the widget that accepted the enter.
    QCoreApplication::sendEvent(&panel, &enter);
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &drop);
    return enter.isAccepted() && drop.isAccepted();
  }

  static QUrl url(const fs::path& path) { return QUrl::fromLocalFile(Q(path)); }

  TempDir dir;
  RecordingPanel panel;
  std::vector<Drop> drops;
};

TEST_F(FileDropPanelTest, ThreeFilesAreReportedInDragOrderWithOneDropPoint) {
  record();
  // The names are deliberately not in alphabetical order, so sorting would be noticed. The point
  // differs from the default and has unequal coordinates, so swapping x and y would fail.
  ASSERT_TRUE(dragAndDrop({url(dir / "c.ly"), url(dir / "a.y"), url(dir / "b.l")}, {17, 23}));
  ASSERT_EQ(drops.size(), 3u);
  const char* const expected[] = {"c.ly", "a.y", "b.l"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(drops[i].index, i);
    EXPECT_EQ(drops[i].count, 3);
    EXPECT_EQ(drops[i].fileName, Q(dir / expected[i]));
    EXPECT_EQ(drops[i].x, 17);
    EXPECT_EQ(drops[i].y, 23);
  }
}

TEST_F(FileDropPanelTest, DirectoriesAreReportedOnlyWhenAccepted) {
  struct Case {
    bool dirDropAccept;
    std::vector<fs::path> dropped;
    std::vector<fs::path> reported;
  };
  // A path that no longer exists has no readable attributes: it counts as a directory.
  const std::vector<Case> cases = {
      {true, {dir / "sub", dir / "a.y"}, {dir / "sub", dir / "a.y"}},
      {false, {dir / "sub", dir / "a.y"}, {dir / "a.y"}},
      {false, {dir / "sub", dir / "other"}, {}},
      {false, {dir / "gone.y", dir / "b.l"}, {dir / "b.l"}},
      {true, {dir / "gone.y"}, {dir / "gone.y"}},
  };
  record();
  for (const Case& c : cases) {
    // The recording connection stays in place for all cases, so earlier drops must be cleared.
    drops.clear();
    panel.setDirDropAccept(c.dirDropAccept);
    QList<QUrl> urls;
    for (const fs::path& path : c.dropped) urls.append(url(path));
    dragAndDrop(urls);
    // A fatal check, because the loop below indexes both lists in step.
    ASSERT_EQ(drops.size(), c.reported.size()) << c.dropped.front();
    for (std::size_t i = 0; i < drops.size(); ++i) {
      EXPECT_EQ(drops[i].index, static_cast<int>(i));
      // The count is taken after filtering: dropping sub and a.y with directories refused gives
      // one signal with count 1, not 2.
      EXPECT_EQ(drops[i].count, static_cast<int>(c.reported.size()));
      EXPECT_EQ(drops[i].fileName, Q(c.reported[i]));
    }
  }
}

TEST_F(FileDropPanelTest, OnlyLocalFilesCount) {
  record();
  // With no local file in the list, the panel refuses the drag itself.
  EXPECT_FALSE(dragAndDrop({QUrl(QStringLiteral("https://example.org/a.y"))}));
  EXPECT_TRUE(drops.empty());
  // One local file makes the mixed drag acceptable, and the web address is neither reported nor
  // counted.
  dragAndDrop({QUrl(QStringLiteral("https://example.org/a.y")), url(dir / "a.y")});
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].count, 1);
  EXPECT_EQ(drops[0].fileName, Q(dir / "a.y"));
}

TEST_F(FileDropPanelTest, LongPathsAreReportedWhole) {
  // Well beyond the 255 characters a fixed path buffer would hold.
  fs::path deep = dir.path();
  // Twelve names of 40 characters, each with a separator, make 492 characters. The file name adds
  // 10, giving 502 before the temporary directory's own path is counted. Each single name stays
  // short enough for common file systems.
  for (int i = 0; i < 12; ++i) deep /= std::string(40, static_cast<char>('a' + i));
  fs::create_directories(deep);
  writeFile(deep / "grammar.y", "x\n");
  ASSERT_GT((deep / "grammar.y").string().size(), 500u);
  record();
  dragAndDrop({url(deep / "grammar.y")});
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].fileName, Q(deep / "grammar.y"));
}

TEST_F(FileDropPanelTest, WithoutHandlerADropDoesNothing) {
  CurrentDir keep(dir.path());
  // With AutoChdir on, an unchanged directory shows that reportFiles returned before its loop. The
  // drop is still accepted, since that happens earlier.
  panel.setAutoChdir(true);
  EXPECT_TRUE(dragAndDrop({url(dir / "other" / "d.y")}));
  EXPECT_EQ(QDir::currentPath(), Q(dir.path()));
  EXPECT_TRUE(panel.designMessages.empty());
}

TEST_F(FileDropPanelTest, DropAcceptSwitchesTheDropTargetAtOnce) {
  record();
  EXPECT_TRUE(panel.DropAccept());
  // Qt's own flag is checked beside the property, as the two must agree after every switch.
  EXPECT_TRUE(panel.acceptDrops());
  panel.setDropAccept(false);
  EXPECT_FALSE(panel.acceptDrops());
  EXPECT_FALSE(dragAndDrop({url(dir / "a.y")}));
  EXPECT_TRUE(drops.empty());
  panel.setDropAccept(true);
  EXPECT_TRUE(panel.acceptDrops());
  EXPECT_TRUE(dragAndDrop({url(dir / "a.y")}));
  EXPECT_EQ(drops.size(), 1u);
}

TEST_F(FileDropPanelTest, AutoChdirMakesEachFilesDirectoryCurrentBeforeItIsReported) {
  // None of the dropped files lies in this directory, so any unwanted change would show.
  CurrentDir keep(dir.path() / "sub");
  record();
  dragAndDrop({url(dir / "a.y"), url(dir / "other" / "d.y"), url(dir / "b.l")});
  ASSERT_EQ(drops.size(), 3u);
  // Without AutoChdir nothing moved.
  for (const Drop& drop : drops) EXPECT_EQ(drop.currentDirectory, Q(dir.path() / "sub"));

  drops.clear();
  panel.setAutoChdir(true);
  // The file from other sits between two from the parent, so the directory must change for each
  // file and not just once per drop.
  dragAndDrop({url(dir / "a.y"), url(dir / "other" / "d.y"), url(dir / "b.l")});
  ASSERT_EQ(drops.size(), 3u);
  EXPECT_EQ(drops[0].currentDirectory, Q(dir.path()));
  EXPECT_EQ(drops[1].currentDirectory, Q(dir.path() / "other"));
  EXPECT_EQ(drops[2].currentDirectory, Q(dir.path()));
}

TEST_F(FileDropPanelTest, DesignModeOnlyShowsWhatWouldBeReported) {
  // The listener is connected so that a signal sent in design mode would be caught.
  record();
  panel.setDesignMode(true);
  panel.setDirDropAccept(false);
  // The refused directory stands in the middle, which shows that the message lists the filtered
  // files and not the raw drag.
  dragAndDrop({url(dir / "a.y"), url(dir / "sub"), url(dir / "b.l")});
  EXPECT_TRUE(drops.empty());
  ASSERT_EQ(panel.designMessages.size(), 1);
  EXPECT_EQ(panel.designMessages[0], QStringLiteral("FileDropPanel|デザイン時のファイル受信テスト：\n\n  ") +
                                         Q(dir / "a.y") + QStringLiteral("\n  ") + Q(dir / "b.l") +
                                         QStringLiteral("\n"));
}

TEST_F(FileDropPanelTest, AFailingHandlerEndsThatDropAndIsShown) {
  int calls = 0;
  QObject::connect(&panel, &TFileDropPanel::fileDrop, [&calls](int index, int, const QString&, int, int) {
    ++calls;
    // Throwing at index 1 lets the first file through and stops before the third, hence two calls.
    if (index == 1) throw std::runtime_error("handler failed");
  });
  dragAndDrop({url(dir / "a.y"), url(dir / "b.l"), url(dir / "c.ly")});
  EXPECT_EQ(calls, 2);
  // The text comes from what() and arrives once, since the loop ends at the first failure.
  EXPECT_EQ(panel.failures, QStringList{QStringLiteral("handler failed")});
  // The next drop is handled again from its first file.
  calls = 0;
  // The connection survives the failure, and a single file has index 0, so this handler call does
  // not throw.
  dragAndDrop({url(dir / "a.y")});
  EXPECT_EQ(calls, 1);
}

}  // namespace
