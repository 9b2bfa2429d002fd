// TMainForm: the controls and their places, the option binding, and the handlers
// that hand drops, ticks and buttons to the compile driver and the new-unit and
// help services.
#include "MainF.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMargins>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include "DatasF.h"
#include "FDroppnl.h"
#include "data_files.h"
#include "desktop_services.h"
#include "environment.h"
#include "new_unit.h"
#include "window_fonts.h"

namespace yarel::gui {

namespace {

// The window names the tool, its version and its maker.
const char* const kCaption = "VavOdido & ZedEdod GUI Compiler  Version 1.0  (c) VELDRIK";

const char* const kOptimizeTexts[TMainForm::kOptimizeItems] = {
    "-Cem ルーチンサイズ→ごく小さい 解析速度→ごく遅い", "-Cm  ルーチンサイズ→小さい     解析速度→遅い",
    "-Ce  ルーチンサイズ→やや小さい 解析速度→やや遅い", "-C   ルーチンサイズ→やや大きい 解析速度→やや速い",
    "-Cfe ルーチンサイズ→大きい     解析速度→速い",     "-Cf  ルーチンサイズ→ごく大きい 解析速度→ごく速い",
};

const char* const kBrowseFilter = "すべてのﾌｧｲﾙ(*.*)|*.*";
const char* const kNewUnitTitle = "新規ユニットの保存";
const char* const kNewUnitFilter = "vavodido&zededod(*.ly)|*.ly";

QString Q(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int x, int y, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, width, height);
  return widget;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* text, int x, int y, int width) {
  return Place(new QCheckBox(Q(text), parent), name, x, y, width, 17);
}

// A label that takes the size of its text, as labels without a set size do.
QLabel* AutoSizeLabel(QWidget* parent, const char* name, const char* text, int x, int y) {
  auto* label = new QLabel(Q(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(x, y);
  label->adjustSize();
  return label;
}

QLineEdit* Edit(QWidget* parent, const char* name, int x, int y, int width) {
  return Place(new QLineEdit(parent), name, x, y, width, 20);
}

QPushButton* Button(QWidget* parent, const char* name, const char* text, int x, int y, int width) {
  auto* button = Place(new QPushButton(Q(text), parent), name, x, y, width, 25);
  // A button with the focus takes Return itself; elsewhere Return goes to the
  // window's default button.
  button->setAutoDefault(true);
  return button;
}

}  // namespace

TMainForm::TMainForm(MainFormSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      settings_(std::move(setup.settings)),
      programDirectory_(std::move(setup.programDirectory)),
      desktop_(setup.desktop) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(Q(kCaption));
  setFont(WindowFont());
  setFixedSize(kClientWidth, kClientHeight);
  createControls();
  arrangeTabOrder();

  // FormCreate: the stored options into the controls, no progress text yet.
  GeneratorOptions options;
  std::string unreadable;
  if (settings_) unreadable = LoadGeneratorOptions(*settings_, options);
  setControls(options);
  setProgressText("");

  driver_ = std::make_unique<CompileDriver>(static_cast<DriverServices&>(*this), std::move(setup.generators));
  ExecuteTimer = new QTimer(this);
  ExecuteTimer->setObjectName(QStringLiteral("ExecuteTimer"));
  ExecuteTimer->setInterval(static_cast<int>(kExecuteTimerInterval.count()));
  connect(ExecuteTimer, &QTimer::timeout, this, &TMainForm::ExecuteTimerTimer);
  ExecuteTimer->start();

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  // A key pressed at once goes to the default button, not to the first option.
  CloseBtn->setFocus();
  // Said once; the defaults stand for this session and the file is left alone.
  if (!unreadable.empty()) showMessage("オプション設定を読み込めません。初期値を使います。(" + unreadable + ")", "エラー");
}

TMainForm::~TMainForm() {
  ExecuteTimer->stop();
  // FormDestroy. A generator still running writes into a messages window; let it
  // end before anything goes away.
  driver_.reset();
  saveSettings();
}

void TMainForm::saveSettings() {
  if (settingsSaved_) return;
  settingsSaved_ = true;
  if (settings_) SaveGeneratorOptions(*settings_, optionsFromControls(), resetRequested_);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closed_) return;
  closed_ = true;
  // Nothing new starts once the window is gone; the run in progress ends in its
  // own window, where the user reads its result.
  ExecuteTimer->stop();
  driver_->stopTakingFiles();
  showQueue();
  // The options are the user's as the window closes; saving now keeps them
  // whatever becomes of the program while the run ends.
  saveSettings();
  endSessionIfDone();
}

void TMainForm::endSessionIfDone() {
  if (!closed_ || sessionEnded_ || driver_->busy() || openMessagesWindows_ > 0) return;
  sessionEnded_ = true;
  emit sessionEnded();
}

void TMainForm::createControls() {
  // The scanner generator's options.
  CommandGroupBox = Place(new QGroupBox(Q("zededod v2.3 構築オプション"), this), "CommandGroupBox", 0, 0, 337, 301);
  Opt_Fb = CheckBox(CommandGroupBox, "Opt_Fb", "-b バックトラック情報ファイル(lex.bck)を出力する", 8, 16, 313);
  Opt_Fd = CheckBox(CommandGroupBox, "Opt_Fd", "-d トレース情報の表示機能をルーチンに埋め込む", 8, 32, 313);
  Opt_Fi = CheckBox(CommandGroupBox, "Opt_Fi", "-i 大/小文字を区別しない解析ルーチンを作成する", 8, 48, 313);
  Opt_FI_ = CheckBox(CommandGroupBox, "Opt_FI_", "-I 会話型インターフェイス解析ルーチンを作成する", 8, 64, 313);
  Opt_FL = CheckBox(CommandGroupBox, "Opt_FL", "-L ルーチンに # line プリプロセッサ行埋め込みをしない", 8, 80, 313);
  Opt_F8 = CheckBox(CommandGroupBox, "Opt_F8", "-8 ８ビット文字が解析出来るルーチンを作成する", 8, 96, 313);

  Opt_FOptimize = Place(new QGroupBox(Q("-C 最適化オプション"), CommandGroupBox), "Opt_FOptimize", 8, 116, 321, 105);
  Opt_FOptimizeItems = new QButtonGroup(this);
  Opt_FOptimizeItems->setObjectName(QStringLiteral("Opt_FOptimizeItems"));
  // The items share the group's client area below its caption in equal rows.
  const int itemTop = 16;
  const int itemHeight = (Opt_FOptimize->height() - itemTop - 3) / kOptimizeItems;
  for (int i = 0; i < kOptimizeItems; ++i) {
    auto* item = new QRadioButton(Q(kOptimizeTexts[i]), Opt_FOptimize);
    item->setObjectName(QStringLiteral("Opt_FOptimize_%1").arg(i));
    item->setGeometry(8, itemTop + i * itemHeight, Opt_FOptimize->width() - 16, itemHeight);
    Opt_FOptimizeItems->addButton(item, i);
  }

  Label1 = AutoSizeLabel(CommandGroupBox, "Label1", "-S スケルトンファイル：", 8, 229);
  SkeltonEdit = Edit(CommandGroupBox, "SkeltonEdit", 16, 244, 249);
  SkeltonBrowseBtn = Button(CommandGroupBox, "SkeltonBrowseBtn", "参照(&S)", 269, 241, 59);
  Label4 = AutoSizeLabel(CommandGroupBox, "Label4", "出力する拡張子：", 8, 276);
  ZedEdodExt = Edit(CommandGroupBox, "ZedEdodExt", 100, 272, 109);

  // The parser generator's options.
  GroupBox1 = Place(new QGroupBox(Q("vavodido v1.11 構築オプション"), this), "GroupBox1", 340, 0, 361, 209);
  Opt_Bd = CheckBox(GroupBox1, "Opt_Bd", "-d トークン値のマクロ定義を記述したヘッダファイルを作成する", 8, 16, 345);
  Opt_Bt = CheckBox(GroupBox1, "Opt_Bt", "-t ルーチンにトレース情報を表示する機能を搭載させる", 8, 32, 305);
  Opt_Bl = CheckBox(GroupBox1, "Opt_Bl", "-l ルーチンに # line プリプロセッサ行を挿入させない", 8, 48, 297);
  Opt_Bv = CheckBox(GroupBox1, "Opt_Bv", "-v 状態遷移情報を含んだ(.out)ファイルを出力させる", 8, 64, 289);
  Label2 = AutoSizeLabel(GroupBox1, "Label2", "-s スケルトンファイル(SIMPLE)：", 8, 88);
  SimpleEdit = Edit(GroupBox1, "SimpleEdit", 16, 104, 273);
  // Its own letter: the scanner's skeleton button has S already, and a letter two
  // buttons share presses neither.
  SimpleBrowseBtn = Button(GroupBox1, "SimpleBrowseBtn", "参照(&P)", 293, 101, 59);
  Label3 = AutoSizeLabel(GroupBox1, "Label3", "-h スケルトンファイル(HAIRY)：", 8, 136);
  HairyEdit = Edit(GroupBox1, "HairyEdit", 16, 152, 273);
  HairyBrowseBtn = Button(GroupBox1, "HairyBrowseBtn", "参照(&H)", 293, 149, 59);
  Label5 = AutoSizeLabel(GroupBox1, "Label5", "出力する拡張子：", 8, 185);
  VavOdidoExt = Edit(GroupBox1, "VavOdidoExt", 100, 181, 109);

  // The drop target: a sunken frame around a raised face in the window colour.
  FileDropPanel = Place(new TFileDropPanel(this), "FileDropPanel", 340, 212, 361, 89);
  FileDropPanel->setBevelOuter(TFileDropPanel::Bevel::Lowered);
  FileDropPanel->setBevelInner(TFileDropPanel::Bevel::Raised);
  FileDropPanel->setAutoFillBackground(true);
  FileDropPanel->setBackgroundRole(QPalette::Base);
  QFont panelFont = WindowFont(16);
  panelFont.setBold(true);
  FileDropPanel->setFont(panelFont);
  Label7 = Place(new QLabel(Q(" ｺﾝﾊﾟｲﾙするﾕﾆｯﾄをここへﾄﾞﾛｯﾌﾟしてください。"), FileDropPanel), "Label7", 8, 26, 337, 16);
  Label7->setAlignment(Qt::AlignCenter);
  Label6 = Place(new QLabel(Q(" Accept *.l , *.y and *.ly files. "), FileDropPanel), "Label6", 16, 48, 329, 16);
  Label6->setAlignment(Qt::AlignCenter);
  QFont acceptFont = panelFont;
  acceptFont.setUnderline(true);
  Label6->setFont(acceptFont);
  connect(FileDropPanel, &TFileDropPanel::fileDrop, this, &TMainForm::FileDropPanelFileDrop);

  HelpImage = Place(new QLabel(this), "HelpImage", 8, 302, 32, 32);
  HelpImage->setPixmap(QPixmap(QStringLiteral(":/yarel/help.png")));
  HelpImage->setCursor(Qt::PointingHandCursor);
  HelpImage->installEventFilter(this);

  ProgressLabel = new QLabel(this);
  ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
  ProgressLabel->setFont(ProgressFont());
  ProgressLabel->setGeometry(44, 310, 143, 19);

  RemFilesListBox = Place(new QListWidget(this), "RemFilesListBox", 188, 308, 169, 25);
  RemFilesListBox->hide();

  NewBtn = Button(this, "NewBtn", "新規作成(&N)", 360, 308, 75);
  InitBtn = Button(this, "InitBtn", "ｵﾌﾟｼｮﾝ初期化(&I)", 440, 308, 95);
  MinimizeBtn = Button(this, "MinimizeBtn", "最小化(&M)", 540, 308, 75);
  CloseBtn = Button(this, "CloseBtn", "閉じる(&X)", 620, 308, 75);
  CloseBtn->setDefault(true);

  connect(SkeltonBrowseBtn, &QPushButton::clicked, this, &TMainForm::SkeltonBrowseBtnClick);
  connect(SimpleBrowseBtn, &QPushButton::clicked, this, &TMainForm::SimpleBrowseBtnClick);
  connect(HairyBrowseBtn, &QPushButton::clicked, this, &TMainForm::HairyBrowseBtnClick);
  connect(NewBtn, &QPushButton::clicked, this, &TMainForm::NewBtnClick);
  connect(InitBtn, &QPushButton::clicked, this, &TMainForm::InitBtnClick);
  connect(MinimizeBtn, &QPushButton::clicked, this, &TMainForm::MinimizeBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &TMainForm::CloseBtnClick);
}

void TMainForm::arrangeTabOrder() {
  // The window's own order first, then each group's controls where the group stands.
  const QList<QWidget*> order = {
      CloseBtn, MinimizeBtn, NewBtn, InitBtn,
      // FileDropPanel takes no focus; the scanner group follows.
      Opt_Fb, Opt_Fd, Opt_Fi, Opt_FI_, Opt_FL, Opt_F8,
      Opt_FOptimizeItems->button(0), Opt_FOptimizeItems->button(1), Opt_FOptimizeItems->button(2),
      Opt_FOptimizeItems->button(3), Opt_FOptimizeItems->button(4), Opt_FOptimizeItems->button(5),
      SkeltonEdit, SkeltonBrowseBtn, ZedEdodExt,
      Opt_Bd, Opt_Bt, Opt_Bl, Opt_Bv, SimpleEdit, HairyEdit, SimpleBrowseBtn, HairyBrowseBtn, VavOdidoExt,
      RemFilesListBox};
  for (qsizetype i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

int TMainForm::optimizedIndex() const { return Opt_FOptimizeItems->checkedId(); }

void TMainForm::setOptimizedIndex(int index) {
  if (QAbstractButton* button = Opt_FOptimizeItems->button(index)) {
    button->setChecked(true);
    return;
  }
  // A stored index below 0 selects no item; an exclusive group only lets go of
  // its checked button while it is not exclusive.
  Opt_FOptimizeItems->setExclusive(false);
  for (QAbstractButton* button : Opt_FOptimizeItems->buttons()) button->setChecked(false);
  Opt_FOptimizeItems->setExclusive(true);
}

GeneratorOptions TMainForm::optionsFromControls() const {
  GeneratorOptions options;
  options.ZedEdodBacktrack = Opt_Fb->isChecked();
  options.ZedEdodTraceDisplay = Opt_Fd->isChecked();
  options.ZedEdodIdentUpperLower = Opt_Fi->isChecked();
  options.VeduDavizfaced = Opt_FI_->isChecked();
  options.ZedEdodNoLinePrepMacro = Opt_FL->isChecked();
  options.ZedEdod8Bits = Opt_F8->isChecked();
  options.ZedEdodOptimized = optimizedIndex();
  options.ZedEdodSkelton = S(SkeltonEdit->text());
  options.ZedEdodExtension = S(ZedEdodExt->text());
  options.VavOdidoDefTokenOutput = Opt_Bd->isChecked();
  options.VavOdidoTrace = Opt_Bt->isChecked();
  options.VavOdidoNoLinePrepMacro = Opt_Bl->isChecked();
  options.VavOdidoOutFileCreation = Opt_Bv->isChecked();
  options.VavOdidoSimple = S(SimpleEdit->text());
  options.VavOdidoHairy = S(HairyEdit->text());
  options.VavOdidoExtension = S(VavOdidoExt->text());
  return options;
}

void TMainForm::setControls(const GeneratorOptions& options) {
  Opt_Fb->setChecked(options.ZedEdodBacktrack);
  Opt_Fd->setChecked(options.ZedEdodTraceDisplay);
  Opt_Fi->setChecked(options.ZedEdodIdentUpperLower);
  Opt_FI_->setChecked(options.VeduDavizfaced);
  Opt_FL->setChecked(options.ZedEdodNoLinePrepMacro);
  Opt_F8->setChecked(options.ZedEdod8Bits);
  setOptimizedIndex(options.ZedEdodOptimized);
  SkeltonEdit->setText(Q(options.ZedEdodSkelton));
  ZedEdodExt->setText(Q(options.ZedEdodExtension));
  Opt_Bd->setChecked(options.VavOdidoDefTokenOutput);
  Opt_Bt->setChecked(options.VavOdidoTrace);
  Opt_Bl->setChecked(options.VavOdidoNoLinePrepMacro);
  Opt_Bv->setChecked(options.VavOdidoOutFileCreation);
  SimpleEdit->setText(Q(options.VavOdidoSimple));
  HairyEdit->setText(Q(options.VavOdidoHairy));
  VavOdidoExt->setText(Q(options.VavOdidoExtension));
}

// ---------------------------------------------------------------------------
// The compile driver's host

void TMainForm::setProgressText(const std::string& text) {
  ProgressLabel->setText(Q(text));
  // The label grows with its text from where it stands, as far as the window allows.
  ProgressLabel->adjustSize();
  if (ProgressLabel->width() > NewBtn->x() - ProgressLabel->x()) {
    ProgressLabel->resize(NewBtn->x() - ProgressLabel->x(), ProgressLabel->height());
  }
  // The splitter works without returning to the event loop: show the text now.
  ProgressLabel->repaint();
}

void TMainForm::showMessage(const std::string& text, const std::string& caption) {
  if (desktop_) desktop_->showMessage(this, Q(text), Q(caption));
}

std::shared_ptr<MessagesWindow> TMainForm::newMessagesWindow() {
  auto* window = new TDatas(this);
  ++openMessagesWindows_;
  connect(window, &TDatas::closed, this, [this] {
    --openMessagesWindows_;
    endSessionIfDone();
  });
  placeMessagesWindow(window);
  window->show();
  return window->run();
}

QPoint CascadePosition(const QRect& previousFrame, const QSize& frameSize, const QRect& screen, int step) {
  const QPoint next = previousFrame.topLeft() + QPoint(step, step);
  if (screen.contains(QRect(next, frameSize))) return next;
  return screen.topLeft();
}

void TMainForm::placeMessagesWindow(TDatas* window) {
  // A window not shown yet has no frame: take the main window's frame around it.
  const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                       frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
  const QSize frameSize = window->size().grownBy(frame);
  // One title bar down and right: without a frame to measure, a usual title bar's height.
  const int step = std::max(frame.top(), 24);
  const QRect previous =
      lastPlacedWindow_ && lastPlacedWindow_->isVisible() ? lastPlacedWindow_->frameGeometry() : frameGeometry();
  const QScreen* screen = this->screen();
  const QRect area = screen ? screen->availableGeometry() : QRect(previous.topLeft(), frameSize);
  window->move(CascadePosition(previous, frameSize, area, step));
  lastPlacedWindow_ = window;
}

void TMainForm::wakeOwner() {
  // Called on the worker thread: the completion step runs on this window's thread.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!driver_) return;
        driver_->runCompletionSteps();
        showQueue();
        endSessionIfDone();
      },
      Qt::QueuedConnection);
}

void TMainForm::showQueue() {
  // Called on every tick: the list is only rebuilt when the queue has changed.
  const std::deque<QueueEntry>& queue = driver_->queue();
  bool same = RemFilesListBox->count() == static_cast<int>(queue.size());
  for (int i = 0; same && i < RemFilesListBox->count(); ++i) {
    same = RemFilesListBox->item(i)->text() == Q(queue[static_cast<std::size_t>(i)].path);
  }
  if (same) return;
  RemFilesListBox->clear();
  for (const QueueEntry& entry : queue) RemFilesListBox->addItem(Q(entry.path));
}

// ---------------------------------------------------------------------------
// Handlers

void TMainForm::FileDropPanelFileDrop(int, int, const QString& fileName, int, int) {
  // After the window has closed the driver takes no file.
  driver_->CompileFile(S(fileName));
  showQueue();
}

void TMainForm::compileFiles(const QStringList& paths) {
  // Every name is made a full path first: handling a file changes the current directory.
  QStringList fullPaths;
  for (const QString& path : paths) fullPaths.append(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
  const int count = static_cast<int>(fullPaths.size());
  for (int i = 0; i < count; ++i) FileDropPanelFileDrop(i, count, fullPaths[i], 0, 0);
}

void TMainForm::ExecuteTimerTimer() {
  driver_->ExecuteTimerTimer();
  showQueue();
}

void TMainForm::CloseBtnClick() { close(); }

void TMainForm::MinimizeBtnClick() {
  // The whole program goes to the task bar, its messages windows with it.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && (window == this || qobject_cast<TDatas*>(window))) window->showMinimized();
  }
}

void TMainForm::browse(QLineEdit* edit, const QString& title) {
  if (!desktop_) return;
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::kOpen;
  request.title = title;
  request.filter = Q(kBrowseFilter);
  request.initialPath = Q(ExpandEnvironmentReferences(S(edit->text())));
  const std::optional<QString> chosen = desktop_->chooseFile(this, request);
  if (!chosen) return;
  edit->setText(QDir::toNativeSeparators(*chosen));
  edit->selectAll();
}

void TMainForm::SkeltonBrowseBtnClick() { browse(SkeltonEdit, Q("zededod ｽｹﾙﾄﾝﾌｧｲﾙの参照")); }
void TMainForm::SimpleBrowseBtnClick() { browse(SimpleEdit, Q("vavodido simple ｽｹﾙﾄﾝﾌｧｲﾙの参照")); }
void TMainForm::HairyBrowseBtnClick() { browse(HairyEdit, Q("vavodido hairy ｽｹﾙﾄﾝﾌｧｲﾙの参照")); }

void TMainForm::InitBtnClick() {
  resetRequested_ = true;
  showMessage("再起動してください。", "ｵﾌﾟｼｮﾝ初期化");
  close();
}

void TMainForm::NewBtnClick() {
  if (!desktop_) return;
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::kSave;
  request.title = Q(kNewUnitTitle);
  request.filter = Q(kNewUnitFilter);
  request.defaultSuffix = Q(kUnitExtension);
  request.initialPath = QDir::current().absoluteFilePath(Q(SuggestedUnitName(createdUnits_)));
  const std::optional<QString> chosen = desktop_->chooseFile(this, request);
  if (!chosen) return;
  const std::filesystem::path templatePath = QFile::encodeName(dataFilePath(Q(kUnitTemplateName))).toStdString();
  const std::filesystem::path target = QFile::encodeName(*chosen).toStdString();
  if (CreateUnitFromTemplate(templatePath, target)) {
    ++createdUnits_;
  } else {
    showMessage("新規作成を失敗しました。", "新規作成失敗");
  }
}

void TMainForm::HelpImageMouseDown(Qt::MouseButton button) {
  if (button != Qt::LeftButton || !desktop_) return;
  for (const QString& name : {QStringLiteral("vavodido.txt"), QStringLiteral("zededod.txt")}) {
    // The viewer starts in the program's folder, not in the folder of the file
    // last handled, which the driver made current.
    desktop_->openDocument(dataFilePath(name), programDirectory_);
  }
}

// Beside the program, as the build tree keeps the shipped files; an installed
// program keeps them in its data directory, which is searched next.
QString TMainForm::dataFilePath(const QString& name) const {
  const QString beside = QDir(programDirectory_).filePath(name);
  return QFile::decodeName(ExistingOrDataFile(QFile::encodeName(beside).toStdString(),
                                              QFile::encodeName(name).toStdString(),
                                              DataDirectoriesFor(QFile::encodeName(programDirectory_).toStdString()))
                               .c_str());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == HelpImage && event->type() == QEvent::MouseButtonPress) {
    HelpImageMouseDown(static_cast<QMouseEvent*>(event)->button());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  // Return and Enter press the default button, unless another button has the focus
  // (it then takes them itself), as in a dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    CloseBtn->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace yarel::gui
