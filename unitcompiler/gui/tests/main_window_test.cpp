// The main window: its fixed frame, every control's place, text and font, the tab
// order, the first focus and the accelerators, the option binding (load, edit,
// save, reset), the browse buttons, new units and the help picture; the
// application's set-up (titles, Qt's dialogs in Japanese).
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <cstdlib>

#include "application_setup.h"

#include "desktop_fixture.h"
#include "generator_options.h"
#include "new_unit.h"

namespace yarel::gui::test {
namespace {

using yarel::test::readFile;
using yarel::test::ScopedEnv;
using yarel::test::writeFile;

using MainWindowTest = DesktopTest;

// One expected control geometry. QWidget::geometry() and pos() are relative to the parent widget,
// so a control inside a group box is listed with the offset in its group, not in the window. The
// label table reuses the type with width and height 0, and there the size is not compared.
struct Placement {
  const char* name;
  int x, y, width, height;
};

// Equal minimum, maximum and current sizes are what make the window impossible to resize. The
// numbers are written out instead of taken from kClientWidth and kClientHeight, so changing those
// constants makes this test fail.
TEST_F(MainWindowTest, HasAFixedClientAreaWithoutMaximizeBox) {
  auto form = makeForm();
  EXPECT_EQ(form->objectName(), QStringLiteral("MainForm"));
  EXPECT_EQ(form->size(), QSize(701, 340));
  EXPECT_EQ(form->minimumSize(), QSize(701, 340));
  EXPECT_EQ(form->maximumSize(), QSize(701, 340));
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("VavOdido & ZedEdod GUI Compiler  Version 1.0  (c) VELDRIK"));
}

// Qt appends an application display name to every window title it is given;
// the program sets none, so the titles are the windows' own texts.
TEST(ApplicationSetUp, AddsNothingToTitlesAndLetsTheSessionDecideTheEnd) {
  // SetUpApplication needs a QApplication, so the test program must have made one and not a bare
  // QCoreApplication. The settings act on that process-wide object and stay in force for the tests
  // that run after this one.
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_NE(application, nullptr);
  SetUpApplication(*application);
  // With no display name set, Qt answers applicationDisplayName() with the application name.
  // Changing the application name to "probe" and reading it back as the display name therefore
  // shows that none was set; a display name of its own would come back in place of "probe".
  QCoreApplication::setApplicationName(QStringLiteral("probe"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe")) << "a display name was set";
  EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
}

// The first argument of translate() is the Qt class the text belongs to, and the second must match
// Qt's English source text exactly, the mnemonic and line break included. A text that is not found
// comes back in English and fails the comparison. Removing the translator at the end takes it out
// of use; the application object still owns it.
TEST(ApplicationSetUp, QtsOwnDialogsSpeakJapanese) {
  QTranslator* translator = InstallQtJapanese(*QCoreApplication::instance());
  ASSERT_NE(translator, nullptr) << "Qt's Japanese translation (qt6-translations-l10n) is missing";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?"),
            QStringLiteral("%1 は既に存在します。\n置き換えますか?"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("開く(&O)"));
  QCoreApplication::removeTranslator(translator);
}

TEST_F(MainWindowTest, EveryControlStandsAtItsPlace) {
  const Placement placements[] = {
      {"CommandGroupBox", 0, 0, 337, 301}, {"Opt_Fb", 8, 16, 313, 17},          {"Opt_Fd", 8, 32, 313, 17},
      {"Opt_Fi", 8, 48, 313, 17},          {"Opt_FI_", 8, 64, 313, 17},         {"Opt_FL", 8, 80, 313, 17},
      {"Opt_F8", 8, 96, 313, 17},          {"Opt_FOptimize", 8, 116, 321, 105}, {"SkeltonEdit", 16, 244, 249, 20},
      {"SkeltonBrowseBtn", 269, 241, 59, 25}, {"ZedEdodExt", 100, 272, 109, 20}, {"GroupBox1", 340, 0, 361, 209},
      {"Opt_Bd", 8, 16, 345, 17},          {"Opt_Bt", 8, 32, 305, 17},          {"Opt_Bl", 8, 48, 297, 17},
      {"Opt_Bv", 8, 64, 289, 17},          {"SimpleEdit", 16, 104, 273, 20},    {"SimpleBrowseBtn", 293, 101, 59, 25},
      {"HairyEdit", 16, 152, 273, 20},     {"HairyBrowseBtn", 293, 149, 59, 25}, {"VavOdidoExt", 100, 181, 109, 20},
      {"FileDropPanel", 340, 212, 361, 89}, {"Label7", 8, 26, 337, 16},         {"Label6", 16, 48, 329, 16},
      {"HelpImage", 8, 302, 32, 32},       {"RemFilesListBox", 188, 308, 169, 25}, {"NewBtn", 360, 308, 75, 25},
      {"InitBtn", 440, 308, 95, 25},       {"MinimizeBtn", 540, 308, 75, 25},   {"CloseBtn", 620, 308, 75, 25},
  };
  auto form = makeForm();
  for (const Placement& p : placements) {
    // findChild searches the whole tree below the window by object name, so a control in a group
    // box is found too. It also means that each control's object name must be set to the name in
    // the table.
    const QWidget* control = form->findChild<QWidget*>(QString::fromLatin1(p.name));
    ASSERT_NE(control, nullptr) << p.name;
    EXPECT_EQ(control->geometry(), QRect(p.x, p.y, p.width, p.height)) << p.name;
  }
  // Labels without a set size take their text's size from where they stand.
  const Placement labels[] = {{"Label1", 8, 229, 0, 0}, {"Label4", 8, 276, 0, 0}, {"Label2", 8, 88, 0, 0},
                              {"Label3", 8, 136, 0, 0}, {"Label5", 8, 185, 0, 0}, {"ProgressLabel", 44, 310, 0, 0}};
  for (const Placement& p : labels) {
    const QWidget* label = form->findChild<QWidget*>(QString::fromLatin1(p.name));
    ASSERT_NE(label, nullptr) << p.name;
    EXPECT_EQ(label->pos(), QPoint(p.x, p.y)) << p.name;
  }
  // The form is not shown in this test, so isVisible() would be false for every control.
  // isVisibleTo() asks whether the list would appear if the form were shown, which is false when
  // the list itself has been hidden.
  EXPECT_FALSE(form->RemFilesListBox->isVisibleTo(form.get()));
  EXPECT_TRUE(form->CloseBtn->isDefault());
  EXPECT_EQ(form->HelpImage->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(form->HelpImage->pixmap().size(), QSize(32, 32));
}

TEST_F(MainWindowTest, ControlsCarryTheirTexts) {
  struct Text {
    const char* name;
    const char* text;
  };
  // The Opt_FOptimize_0 to Opt_FOptimize_5 entries are reachable through their object names, as
  // the form has no member for the single radio buttons. The "&" of a mnemonic is part of the text
  // that Qt returns, so it belongs in the expected strings.
  const Text texts[] = {
      {"CommandGroupBox", "zededod v2.3 構築オプション"},
      {"Opt_Fb", "-b バックトラック情報ファイル(lex.bck)を出力する"},
      {"Opt_Fd", "-d トレース情報の表示機能をルーチンに埋め込む"},
      {"Opt_Fi", "-i 大/小文字を区別しない解析ルーチンを作成する"},
      {"Opt_FI_", "-I 会話型インターフェイス解析ルーチンを作成する"},
      {"Opt_FL", "-L ルーチンに # line プリプロセッサ行埋め込みをしない"},
      {"Opt_F8", "-8 ８ビット文字が解析出来るルーチンを作成する"},
      {"Opt_FOptimize", "-C 最適化オプション"},
      {"Opt_FOptimize_0", "-Cem ルーチンサイズ→ごく小さい 解析速度→ごく遅い"},
      {"Opt_FOptimize_1", "-Cm  ルーチンサイズ→小さい     解析速度→遅い"},
      {"Opt_FOptimize_2", "-Ce  ルーチンサイズ→やや小さい 解析速度→やや遅い"},
      {"Opt_FOptimize_3", "-C   ルーチンサイズ→やや大きい 解析速度→やや速い"},
      {"Opt_FOptimize_4", "-Cfe ルーチンサイズ→大きい     解析速度→速い"},
      {"Opt_FOptimize_5", "-Cf  ルーチンサイズ→ごく大きい 解析速度→ごく速い"},
      {"Label1", "-S スケルトンファイル："},
      {"SkeltonBrowseBtn", "参照(&S)"},
      {"Label4", "出力する拡張子："},
      {"GroupBox1", "vavodido v1.11 構築オプション"},
      {"Opt_Bd", "-d トークン値のマクロ定義を記述したヘッダファイルを作成する"},
      {"Opt_Bt", "-t ルーチンにトレース情報を表示する機能を搭載させる"},
      {"Opt_Bl", "-l ルーチンに # line プリプロセッサ行を挿入させない"},
      {"Opt_Bv", "-v 状態遷移情報を含んだ(.out)ファイルを出力させる"},
      {"Label2", "-s スケルトンファイル(SIMPLE)："},
      {"SimpleBrowseBtn", "参照(&P)"},
      {"Label3", "-h スケルトンファイル(HAIRY)："},
      {"HairyBrowseBtn", "参照(&H)"},
      {"Label5", "出力する拡張子："},
      {"Label7", " ｺﾝﾊﾟｲﾙするﾕﾆｯﾄをここへﾄﾞﾛｯﾌﾟしてください。"},
      {"Label6", " Accept *.l , *.y and *.ly files. "},
      {"NewBtn", "新規作成(&N)"},
      {"InitBtn", "ｵﾌﾟｼｮﾝ初期化(&I)"},
      {"MinimizeBtn", "最小化(&M)"},
      {"CloseBtn", "閉じる(&X)"},
  };
  auto form = makeForm();
  for (const Text& t : texts) {
    const QObject* control = form->findChild<QObject*>(QString::fromLatin1(t.name));
    ASSERT_NE(control, nullptr) << t.name;
    QString shown;
    // The three Qt classes are unrelated, so at most one cast succeeds. A control of another kind
    // leaves the text empty and fails, since none of the expected texts is empty.
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) shown = button->text();
    if (auto* label = qobject_cast<const QLabel*>(control)) shown = label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control)) shown = group->title();
    EXPECT_EQ(shown, QString::fromUtf8(t.text)) << t.name;
  }
}

TEST_F(MainWindowTest, TextsUseAJapaneseFaceAndTheProgressAMonospaceFace) {
  auto form = makeForm();
  const QFont font = form->Opt_Fb->font();
  // The first family is the face the window asks for, which the system need not have. value(0)
  // gives an empty string for an empty list, so a font without families fails the comparison
  // instead of stopping the program.
  EXPECT_EQ(font.families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
  EXPECT_EQ(font.pixelSize(), 12);
  // One of the faces the window names is really there, and it has the kana.
  EXPECT_TRUE(font.families().contains(QFontInfo(font).family())) << QFontInfo(font).family().toStdString();
  // One half-width katakana, as in the drop panel's label, and one kanji, as in the group titles:
  // a face could have one of the two sets without the other.
  EXPECT_TRUE(QFontMetrics(font).inFontUcs4(U'ﾄ'));
  EXPECT_TRUE(QFontMetrics(font).inFontUcs4(U'構'));

  const QFont panel = form->FileDropPanel->font();
  EXPECT_TRUE(panel.bold());
  EXPECT_EQ(panel.pixelSize(), 16);
  EXPECT_TRUE(form->Label6->font().underline());

  const QFont progress = form->ProgressLabel->font();
  EXPECT_EQ(progress.pixelSize(), 19);
  // QFontInfo describes the face that was really matched, while QFont itself would just repeat the
  // request. The check thus fails when the system substitutes a proportional face.
  EXPECT_TRUE(QFontInfo(progress).fixedPitch()) << QFontInfo(progress).family().toStdString();
}

TEST_F(MainWindowTest, TabOrderFollowsTheWindowThenEachGroup) {
  auto form = makeForm();
  const QStringList expected = {
      "CloseBtn", "MinimizeBtn", "NewBtn", "InitBtn",
      "Opt_Fb", "Opt_Fd", "Opt_Fi", "Opt_FI_", "Opt_FL", "Opt_F8",
      "Opt_FOptimize_0", "Opt_FOptimize_1", "Opt_FOptimize_2", "Opt_FOptimize_3", "Opt_FOptimize_4",
      "Opt_FOptimize_5", "SkeltonEdit", "SkeltonBrowseBtn", "ZedEdodExt",
      "Opt_Bd", "Opt_Bt", "Opt_Bl", "Opt_Bv", "SimpleEdit", "HairyEdit", "SimpleBrowseBtn", "HairyBrowseBtn",
      "VavOdidoExt", "RemFilesListBox"};
  QStringList order;
  QWidget* widget = form->CloseBtn;
  // The focus chain is a ring that also holds widgets Tab does not stop at, so those without tab
  // focus or without a name are left out. The hidden list is counted, because visibility is not
  // asked for. The size test bounds the walk: with 29 names expected it stops at the 30th, even if
  // the ring does not lead back to CloseBtn, and the comparison then reports the surplus name.
  do {
    if ((widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty()) order.append(widget->objectName());
    widget = widget->nextInFocusChain();
  } while (widget != form->CloseBtn && order.size() <= expected.size());
  EXPECT_EQ(order, expected);
}

// The window opens with the focus on its default button: a key pressed at once
// must not toggle an option.
TEST_F(MainWindowTest, StartsWithTheFocusOnTheCloseButton) {
  auto form = makeForm();
  form->show();
  form->activateWindow();
  // QApplication::focusWidget() gives a widget of the active window, so the check has to wait
  // until the window manager has activated the form.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(QApplication::focusWidget(), form->CloseBtn);
}

// Every accelerator of the window is its own, and each browse button opens its
// dialog with Alt and its letter.
TEST_F(MainWindowTest, EveryAcceleratorIsUniqueAndTheBrowseButtonsAnswerTheirs) {
  auto form = makeForm();
  QStringList letters;
  for (const QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
    const QString text = button->text();
    // For "参照(&S)" the ampersand is at index 3 and the letter taken is "S". Letters are compared
    // in upper case, as Alt with a letter does not tell the cases apart. Uniqueness matters
    // because Qt does not click a button whose shortcut is ambiguous.
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp + 1 >= text.size()) continue;
    const QString letter = text.mid(amp + 1, 1).toUpper();
    EXPECT_FALSE(letters.contains(letter)) << "Alt+" << letter.toStdString() << " twice, at "
                                           << button->objectName().toStdString();
    letters.append(letter);
  }
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  struct Accelerator {
    Qt::Key key;
    const char* title;
  };
  const Accelerator accelerators[] = {{Qt::Key_S, "zededod ｽｹﾙﾄﾝﾌｧｲﾙの参照"},
                                      {Qt::Key_P, "vavodido simple ｽｹﾙﾄﾝﾌｧｲﾙの参照"},
                                      {Qt::Key_H, "vavodido hairy ｽｹﾙﾄﾝﾌｧｲﾙの参照"}};
  for (const Accelerator& a : accelerators) {
    // Emptied for each key, so that the single dialog counted below is the one this key opened. No
    // answer is queued, so each dialog counts as cancelled.
    desktop.dialogs.clear();
    QTest::keyClick(form.get(), a.key, Qt::AltModifier);
    // A button answers its shortcut with an animated click, and the clicked signal follows a
    // moment later from a timer. The dialog is therefore not there yet when keyClick returns, and
    // the event loop has to run.
    ASSERT_TRUE(yarel::test::WaitUntil([&] { return !desktop.dialogs.empty(); }, 2000)) << a.title;
    EXPECT_EQ(desktop.dialogs.size(), 1u);
    EXPECT_EQ(desktop.dialogs[0].title, QString::fromUtf8(a.title));
  }
}

// A set of options that differs from the defaults in check boxes, compression item, paths and
// extensions, so that a value lost on the way shows up. The fields not named here keep their
// defaults. The "$(HOME)" path shows whether a variable is kept as typed or replaced by its value.
GeneratorOptions EditedOptions() {
  GeneratorOptions options;
  options.ZedEdodBacktrack = options.VeduDavizfaced = options.ZedEdod8Bits = true;
  options.ZedEdodOptimized = 4;
  options.ZedEdodSkelton = "/s/z.ske";
  options.ZedEdodExtension = "cc";
  options.VavOdidoTrace = options.VavOdidoOutFileCreation = true;
  options.VavOdidoHairy = "$(HOME)/v.hai";
  options.VavOdidoExtension = "cpp";
  return options;
}

TEST_F(MainWindowTest, FirstStartShowsTheDefaults) {
  auto form = makeForm();
  // Asks for every check box in the window instead of naming them, so a newly added option is
  // covered at once and has to start unchecked.
  for (QCheckBox* box : form->findChildren<QCheckBox*>()) EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
  EXPECT_EQ(form->Opt_FOptimizeItems->checkedId(), 0);
  EXPECT_EQ(form->SkeltonEdit->text(), QString::fromStdString(DefaultSkeletonPath("zededod.ske")));
  EXPECT_EQ(form->SimpleEdit->text(), QString::fromStdString(DefaultSkeletonPath("vavodido.sim")));
  EXPECT_EQ(form->HairyEdit->text(), QString::fromStdString(DefaultSkeletonPath("vavodido.hai")));
  EXPECT_EQ(form->ZedEdodExt->text(), QStringLiteral("c"));
  EXPECT_EQ(form->VavOdidoExt->text(), QStringLiteral("c"));
  EXPECT_EQ(form->ProgressLabel->text(), QString());
  EXPECT_EQ(form->optionsFromControls(), GeneratorOptions());
}

TEST_F(MainWindowTest, OptionsAreLoadedIntoTheControlsAndSavedFromThemWhenTheWindowGoes) {
  {
    // The inner block ends this store before the window opens its own on the same location, so the
    // window gets the options from what was saved there.
    FileSettingsStore store(settingsRoot());
    ASSERT_TRUE(SaveGeneratorOptions(store, EditedOptions(), false));
  }
  auto form = makeForm();
  EXPECT_EQ(form->optionsFromControls(), EditedOptions());
  EXPECT_TRUE(form->Opt_Fb->isChecked());
  EXPECT_TRUE(form->Opt_FOptimizeItems->button(4)->isChecked());
  EXPECT_EQ(form->HairyEdit->text(), QStringLiteral("$(HOME)/v.hai"));

  // The user edits, as a user does.
  QTest::mouseClick(form->Opt_Fb, Qt::LeftButton);
  // The clicks toggle: Opt_Fb was loaded as checked and is now cleared, Opt_Bd was clear and is
  // now set. The expected options further down follow from these two directions.
  QTest::mouseClick(form->Opt_Bd, Qt::LeftButton);
  form->Opt_FOptimizeItems->button(1)->click();
  form->SkeltonEdit->setText(QStringLiteral("$(YAREL)/mine.ske"));
  form->VavOdidoExt->setText(QStringLiteral("cxx"));
  // The window is destroyed without having been closed, so this exercises the save in the
  // destructor and not the one in the close event.
  form.reset();

  // Starts from the loaded options and changes the edited fields, so the comparison also covers
  // what the user left alone. The hairy path, for example, must still read "$(HOME)/v.hai" after
  // passing through its control.
  GeneratorOptions expected = EditedOptions();
  expected.ZedEdodBacktrack = false;
  expected.VavOdidoDefTokenOutput = true;
  expected.ZedEdodOptimized = 1;
  expected.ZedEdodSkelton = "$(YAREL)/mine.ske";
  expected.VavOdidoExtension = "cxx";
  FileSettingsStore store(settingsRoot());
  GeneratorOptions saved;
  LoadGeneratorOptions(store, saved);
  EXPECT_EQ(saved, expected);
}

TEST_F(MainWindowTest, AStoredCompressionBelowZeroSelectsNoItemAndStaysSo) {
  GeneratorOptions options;
  options.ZedEdodOptimized = -3;
  {
    FileSettingsStore store(settingsRoot());
    ASSERT_TRUE(SaveGeneratorOptions(store, options, false));
  }
  auto form = makeForm();
  EXPECT_EQ(form->Opt_FOptimizeItems->checkedButton(), nullptr);
  // QButtonGroup reports -1 as the checked id when no button is checked. The stored -3 therefore
  // comes back as -1: the exact negative number is not kept, but its meaning of no selection is.
  EXPECT_EQ(form->optionsFromControls().ZedEdodOptimized, -1);
  // Choosing an item afterwards works as ever.
  form->Opt_FOptimizeItems->button(2)->click();
  EXPECT_EQ(form->optionsFromControls().ZedEdodOptimized, 2);
}

TEST_F(MainWindowTest, SettingsThatCannotBeReadAreReportedOnceAndLeftAsTheyAre) {
  fs::create_directories(settingsFile());  // a directory under its name: nobody can read it
  auto form = makeForm();
  // The message is already recorded here, so it was shown while the window was being constructed.
  // The fake desktop returns at once; with the real one the construction waits until the user
  // confirms.
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.messages[0].caption, QStringLiteral("エラー"));
  EXPECT_TRUE(desktop.messages[0].text.startsWith(QStringLiteral("オプション設定を読み込めません。初期値を使います。")))
      << desktop.messages[0].text.toStdString();
  EXPECT_EQ(form->optionsFromControls(), GeneratorOptions());
  // The edit gives the window something to save. The exit must still leave the unreadable entry in
  // place, and the message count staying at 1 shows that no second report follows at that point.
  form->VavOdidoExt->setText(QStringLiteral("cxx"));
  form.reset();
  EXPECT_TRUE(fs::is_directory(settingsFile())) << "not replaced at exit";
  EXPECT_EQ(desktop.messages.size(), 1u);
}

TEST_F(MainWindowTest, AValueThatCannotBeReadCostsNoOtherValueAtExit) {
  {
    FileSettingsStore store(settingsRoot());
    ASSERT_TRUE(SaveGeneratorOptions(store, EditedOptions(), false));
  }
  std::string text = readFile(settingsFile());
  const std::size_t line = text.find("ZedEdodOptimized=");
  ASSERT_NE(line, std::string::npos);
  // Replaces the text from the name up to the line break, which stays, so the neighbouring lines
  // are untouched. The new value "dwo" is not a number.
  text.replace(line, text.find('\n', line) - line, "ZedEdodOptimized=dwo");
  writeFile(settingsFile(), text);

  auto form = makeForm();
  EXPECT_TRUE(desktop.messages.empty());
  form->VavOdidoExt->setText(QStringLiteral("cxx"));  // an option after the damaged one
  form.reset();
  const std::string after = readFile(settingsFile());
  // The line breaks on both sides make each search match a whole line. The damaged value must
  // survive as it was written, although its control could not show it, while the edited extension
  // after it is saved. Text values are stored in the form sz:"...".
  EXPECT_NE(after.find("\nZedEdodOptimized=dwo\n"), std::string::npos) << after;
  EXPECT_NE(after.find("\nVavOdidoHairy=sz:\"$(HOME)/v.hai\"\n"), std::string::npos) << after;
  EXPECT_NE(after.find("\nVavOdidoExtension=sz:\"cxx\"\n"), std::string::npos) << after;
}

TEST_F(MainWindowTest, OptionResetTellsTheUserClosesTheWindowAndForgetsTheSettings) {
  {
    FileSettingsStore store(settingsRoot());
    ASSERT_TRUE(SaveGeneratorOptions(store, EditedOptions(), false));
  }
  auto form = makeForm();
  form->show();
  QTest::mouseClick(form->InitBtn, Qt::LeftButton);
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.messages[0].text, QStringLiteral("再起動してください。"));
  EXPECT_EQ(desktop.messages[0].caption, QStringLiteral("ｵﾌﾟｼｮﾝ初期化"));
  EXPECT_FALSE(form->isVisible());
  form.reset();
  // Checked after the window is gone, so that it covers both the close and the destructor: a save
  // in either would bring the file back. It must also come before the next window is made, as that
  // one saves its options when it is destroyed at the end of its statement.
  EXPECT_FALSE(fs::exists(settingsFile()));
  EXPECT_EQ(makeForm()->optionsFromControls(), GeneratorOptions());
}

TEST_F(MainWindowTest, BrowseStartsAtTheExpandedPathAndTakesTheChosenFile) {
  ScopedEnv yarel("YAREL", "/opt/y");
  // Pointers to members let one loop drive the three button and edit pairs. A new browse button
  // needs just another row in the table.
  struct Browse {
    QPushButton* TMainForm::*button;
    QLineEdit* TMainForm::*edit;
    const char* title;
    const char* file;
  };
  const Browse browses[] = {
      {&TMainForm::SkeltonBrowseBtn, &TMainForm::SkeltonEdit, "zededod ｽｹﾙﾄﾝﾌｧｲﾙの参照", "zededod.ske"},
      {&TMainForm::SimpleBrowseBtn, &TMainForm::SimpleEdit, "vavodido simple ｽｹﾙﾄﾝﾌｧｲﾙの参照", "vavodido.sim"},
      {&TMainForm::HairyBrowseBtn, &TMainForm::HairyEdit, "vavodido hairy ｽｹﾙﾄﾝﾌｧｲﾙの参照", "vavodido.hai"},
  };
  auto form = makeForm();
  for (const Browse& b : browses) {
    QLineEdit* edit = (*form).*b.edit;
    const QString before = edit->text();
    desktop.dialogs.clear();
    QTest::mouseClick((*form).*b.button, Qt::LeftButton);  // and cancel
    ASSERT_EQ(desktop.dialogs.size(), 1u);
    const FileDialogRequest& request = desktop.dialogs[0];
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::kOpen);
    EXPECT_EQ(request.title, QString::fromUtf8(b.title));
    EXPECT_EQ(request.filter, QStringLiteral("すべてのﾌｧｲﾙ(*.*)|*.*"));
    // The dialog gets the path with the variable replaced: with YAREL set to /opt/y, the first row
    // expects /opt/y/zededod.ske. The edit itself must keep its text when the dialog is cancelled,
    // so the replaced path may not be written back to it.
    EXPECT_EQ(request.initialPath, QString::fromStdString("/opt/y" + std::string(1, kPathSeparator) + b.file));
    EXPECT_EQ(edit->text(), before);

    desktop.answers.push_back(QStringLiteral("/chosen/") + QString::fromLatin1(b.file));
    QTest::mouseClick((*form).*b.button, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("/chosen/") + QString::fromLatin1(b.file));
    EXPECT_EQ(edit->selectedText(), edit->text());
  }
  // A chosen path is saved as a plain path.
  form.reset();
  GeneratorOptions saved;
  FileSettingsStore store(settingsRoot());
  LoadGeneratorOptions(store, saved);
  EXPECT_EQ(saved.VavOdidoHairy, "/chosen/vavodido.hai");
}

// The option reset's box is 146 pixels wide for its text; its caption was cut by
// the window manager. The box now takes the caption's width and has no buttons
// to minimise or maximise.
TEST(QtDesktopServicesTest, AMessageBoxIsWideEnoughForItsCaption) {
  const QString caption = QStringLiteral("ｵﾌﾟｼｮﾝ初期化");
  bool seen = false;
  QTimer poll;
  // showMessage does not return until the box is closed, so the box is examined from a timer that
  // fires inside the box's own event loop. The timer has to be started before the call. Ticks
  // before the box appears or after it was handled do nothing.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (seen || !shown) return;
    seen = true;
    EXPECT_EQ(shown->windowTitle(), caption);
    // The caption, and beside it the title bar's icon, close button and margins.
    EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(caption) + 110) << shown->width();
    EXPECT_FALSE(shown->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Ends the box's event loop; without this click the test would hang. The checks above are
    // EXPECT and not ASSERT for that reason, because a failing ASSERT would leave the lambda
    // before the click.
    shown->button(QMessageBox::Ok)->click();
  });
  poll.start(10);
  QtDesktopServices services;
  services.showMessage(nullptr, QStringLiteral("再起動してください。"), caption);
  EXPECT_TRUE(seen) << "no box was shown";
}

TEST(QtNameFiltersTest, KeepsTheDescriptionAndLetStarDotStarMeanEveryFile) {
  EXPECT_EQ(QtNameFilters(QStringLiteral("すべてのﾌｧｲﾙ(*.*)|*.*")), QStringLiteral("すべてのﾌｧｲﾙ(*.*) (*)"));
  EXPECT_EQ(QtNameFilters(QStringLiteral("vavodido&zededod(*.ly)|*.ly")),
            QStringLiteral("vavodido&zededod(*.ly) (*.ly)"));
  // The filter splits at "|" into four parts, read in pairs: "Grammars" with "*.y;*.ly" and "All"
  // with "*.*". Masks are joined by blanks and pairs by ";;". In the first case above, the "*.*"
  // inside the description stays, as the replacement applies to masks alone.
  EXPECT_EQ(QtNameFilters(QStringLiteral("Grammars|*.y;*.ly|All|*.*")), QStringLiteral("Grammars (*.y *.ly);;All (*)"));
}

// ---------------------------------------------------------------------------
// New units

TEST_F(MainWindowTest, NewUnitCopiesTheTemplateAndCountsUp) {
  fs::create_directories(work());
  auto form = makeForm();
  desktop.answers.push_back(Q(work() / "first.ly"));
  QTest::mouseClick(form->NewBtn, Qt::LeftButton);
  ASSERT_EQ(desktop.dialogs.size(), 1u);
  const FileDialogRequest& request = desktop.dialogs[0];
  EXPECT_EQ(request.kind, FileDialogRequest::Kind::kSave);
  EXPECT_EQ(request.title, QStringLiteral("新規ユニットの保存"));
  EXPECT_EQ(request.filter, QStringLiteral("vavodido&zededod(*.ly)|*.ly"));
  EXPECT_EQ(request.defaultSuffix, QStringLiteral("ly"));
  // Just the file name is compared, since the folder is not what this test is about. The suggested
  // number is one more than the units created so far.
  EXPECT_TRUE(request.initialPath.endsWith(QStringLiteral("/Unit1.ly"))) << request.initialPath.toStdString();
  EXPECT_EQ(readFile(work() / "first.ly"), readFile(programDirectory() / "Yarel.unt"));
  EXPECT_EQ(form->createdUnits(), 1);
  EXPECT_TRUE(desktop.messages.empty());

  desktop.answers.push_back(Q(work() / "second.ly"));
  QTest::mouseClick(form->NewBtn, Qt::LeftButton);
  EXPECT_TRUE(desktop.dialogs[1].initialPath.endsWith(QStringLiteral("/Unit2.ly")));
  EXPECT_TRUE(fs::exists(work() / "second.ly"));
  // Cancelling changes nothing; the next suggestion stays.
  QTest::mouseClick(form->NewBtn, Qt::LeftButton);
  QTest::mouseClick(form->NewBtn, Qt::LeftButton);
  // The dialogs at index 0 and 1 created units; 2 and 3 were cancelled. The fourth still suggests
  // Unit3, so a cancelled dialog does not use up a number.
  EXPECT_TRUE(desktop.dialogs[3].initialPath.endsWith(QStringLiteral("/Unit3.ly")));
  EXPECT_EQ(form->createdUnits(), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 2);
}

TEST_F(MainWindowTest, AFailedNewUnitIsReportedAndLeavesNoFile) {
  fs::create_directories(work());
  writeFile(work() / "kept.ly", "the user's own unit\n");
  struct Case {
    const char* what;
    bool withTemplate;
    fs::path target;
  };
  // The cases share one window, and the loop removes or restores the template before each of them.
  // After four failures the counter must still be 0 and the suggestion Unit1. The last case names
  // the existing work folder itself as the file to write.
  const Case cases[] = {
      {"template missing", false, work() / "new.ly"},
      {"template missing, existing file chosen", false, work() / "kept.ly"},
      {"target directory missing", true, work() / "no" / "such" / "dir" / "new.ly"},
      {"target is a directory", true, work()},
  };
  auto form = makeForm();
  for (const Case& c : cases) {
    if (!c.withTemplate) fs::remove(programDirectory() / "Yarel.unt");
    if (c.withTemplate && !fs::exists(programDirectory() / "Yarel.unt"))
      fs::copy_file(yarel::test::programDir() / "Yarel.unt", programDirectory() / "Yarel.unt");
    desktop.messages.clear();
    desktop.answers.push_back(Q(c.target));
    QTest::mouseClick(form->NewBtn, Qt::LeftButton);
    ASSERT_EQ(desktop.messages.size(), 1u) << c.what;
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("新規作成を失敗しました。")) << c.what;
    EXPECT_EQ(desktop.messages[0].caption, QStringLiteral("新規作成失敗")) << c.what;
    EXPECT_EQ(form->createdUnits(), 0) << c.what;
    EXPECT_TRUE(desktop.dialogs.back().initialPath.endsWith(QStringLiteral("/Unit1.ly"))) << c.what;
  }
  // Nothing was left behind, and the file the user chose to replace is intact.
  EXPECT_FALSE(fs::exists(work() / "new.ly"));
  // The template is missing in this case, so the chosen file must not be emptied before the
  // template has been read. The one entry counted next is this file, which also rules out a
  // temporary file left beside it.
  EXPECT_EQ(readFile(work() / "kept.ly"), "the user's own unit\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------------------
// Help

TEST_F(MainWindowTest, ALeftClickOnTheHelpPictureOpensBothDocumentsOtherButtonsNothing) {
  auto form = makeForm();
  form->show();
  QTest::mouseClick(form->HelpImage, Qt::RightButton);
  QTest::mouseClick(form->HelpImage, Qt::MiddleButton);
  EXPECT_TRUE(desktop.opened.empty());
  QTest::mouseClick(form->HelpImage, Qt::LeftButton);
  ASSERT_EQ(desktop.opened.size(), 2u);
  // The fixture puts no help documents into the program directory, so this also shows which path
  // is used when a document is found nowhere: the one beside the program. Telling the user about a
  // missing document is left to the desktop.
  EXPECT_EQ(desktop.opened[0].path, Q(programDirectory() / "vavodido.txt"));
  EXPECT_EQ(desktop.opened[1].path, Q(programDirectory() / "zededod.txt"));
  EXPECT_EQ(desktop.opened[0].workingDirectory, Q(programDirectory()));
  EXPECT_EQ(desktop.opened[1].workingDirectory, Q(programDirectory()));
}

// Installed, the program lives in bin/ and its template and documents in
// share/yarel/: they are found there when they are not beside the program.
TEST_F(MainWindowTest, InstalledTemplateAndDocumentsAreFoundInTheDataDirectory) {
  const fs::path data = programDirectory().parent_path() / "share" / "yarel";
  fs::create_directories(data);
  // Moved, not copied: with a template still beside the program, that one would be taken first and
  // the data directory would not be tried.
  fs::rename(programDirectory() / "Yarel.unt", data / "Yarel.unt");
  for (const char* document : {"vavodido.txt", "zededod.txt"}) writeFile(data / document, "guide\n");
  fs::create_directories(work());
  auto form = makeForm();
  desktop.answers.push_back(Q(work() / "first.ly"));
  QTest::mouseClick(form->NewBtn, Qt::LeftButton);
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(readFile(work() / "first.ly"), readFile(data / "Yarel.unt"));

  form->show();
  QTest::mouseClick(form->HelpImage, Qt::LeftButton);
  ASSERT_EQ(desktop.opened.size(), 2u);
  // Compared as fs::path, which goes by path components, so a doubled separator makes no
  // difference. A ".." left in the path would, as nothing is resolved here.
  EXPECT_EQ(fs::path(desktop.opened[0].path.toStdString()), data / "vavodido.txt");
  EXPECT_EQ(fs::path(desktop.opened[1].path.toStdString()), data / "zededod.txt");
  // The working folder stays the program's directory even when the documents come from the data
  // directory.
  EXPECT_EQ(fs::path(desktop.opened[0].workingDirectory.toStdString()), programDirectory());
}

// The desktop's opener really starts in the folder asked for, not in the current
// folder that the driver moves from file to file.
TEST_F(MainWindowTest, DocumentsOpenWithTheGivenWorkingFolder) {
  const fs::path bin = scratch.path() / "bin";
  const fs::path record = scratch.path() / "opened.txt";
  fs::create_directories(bin);
  fs::create_directories(work());
  writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n%s\\n' \"$(pwd -P)\" \"$1\" > " + record.string() + ".tmp && mv " +
                                  record.string() + ".tmp " + record.string() + "\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // The test's folder comes first so that its xdg-open is found before the system's. The rest of
  // PATH is kept because the script needs mv. The test for null covers an environment without
  // PATH, which must not reach the string concatenation.
  ScopedEnv path("PATH", (bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str());
  // Makes the current folder differ from the one asked for. An opener that simply inherited the
  // current folder would record work() and fail the comparison.
  yarel::test::CurrentDir elsewhere(work());
  QtDesktopServices services;
  services.openDocument(Q(programDirectory() / "vavodido.txt"), Q(programDirectory()));
  // The opener is started detached, so openDocument returns before the script has finished and the
  // record has to be waited for.
  ASSERT_TRUE(yarel::test::WaitUntil([&] { return fs::exists(record); }, 10000));
  // pwd -P prints the folder with symbolic links resolved, so the expected folder is made
  // canonical too. The document's path is passed on as given and is compared unchanged; the file
  // itself need not exist.
  EXPECT_EQ(readFile(record),
            fs::canonical(programDirectory()).string() + "\n" + (programDirectory() / "vavodido.txt").string() + "\n");
}

}  // namespace
}  // namespace yarel::gui::test
