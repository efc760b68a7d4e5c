// TForm1: building the window's commands, menus, toolbar and panels.
#include "TForm1.h"

#include "AppLinks.h"
#include "Artwork.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window's client width; the 530-pixel picture is centred in it.
constexpr int ClientWidth = 522;
constexpr QSize PictureSize(530, 400);
constexpr QSize BadgeSize(100, 20);

QAction *command(QObject *owner, const char *name, const QString &text, bool enabled) {
    auto *action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    return action;
}

// The "File" menu's Record/Pause/Stop/Snapshot items are never shown. A hidden QAction is
// also a disabled one, so the menu holds stand-ins that follow the commands' captions and
// pass a trigger on, while the commands themselves keep the real enabled state.
void addHiddenItem(QMenu *menu, QAction *commandAction) {
    QAction *item = menu->addAction(commandAction->text());
    item->setObjectName(commandAction->objectName() + QStringLiteral("Item"));
    item->setVisible(false);
    QObject::connect(commandAction, &QAction::changed, item,
                     [item, commandAction] { item->setText(commandAction->text()); });
    QObject::connect(item, &QAction::triggered, commandAction, &QAction::trigger);
}

} // namespace

void TForm1::createCommands() {
    Commands &c = m_commands;
    // Hidden command actions, in the idle state: Record and Snapshot allowed.
    c.record = command(this, "Record", QStringLiteral("Record"), true);
    c.pause = command(this, "Pause", QStringLiteral("Pause"), false);
    c.stop = command(this, "Stop", QStringLiteral("Stop"), false);
    c.snapshot = command(this, "Snapshot", QStringLiteral("Snapshot"), true);

    // Commands whose features are not part of the program yet stay disabled until they are.
    c.recorder = command(this, "Recorder", QStringLiteral("Recorder"), false);
    c.config = command(this, "Config", QStringLiteral("Config"), false);
    c.hotKey = command(this, "HotKey", QStringLiteral("Hot Key"), false);
    c.schedule = command(this, "Schedule", QStringLiteral("Schedule"), false);
    c.mark = command(this, "Mark", QStringLiteral("Mark"), false);
    c.recorder->setIcon(Artwork::toolIcon(Artwork::Tool::Recorder));
    c.config->setIcon(Artwork::toolIcon(Artwork::Tool::Config));
    c.hotKey->setIcon(Artwork::toolIcon(Artwork::Tool::HotKey));
    c.schedule->setIcon(Artwork::toolIcon(Artwork::Tool::Schedule));
    c.mark->setIcon(Artwork::toolIcon(Artwork::Tool::Mark));

    c.start = command(this, "Start", QStringLiteral("Start"), false);
    c.exit = command(this, "Exit", QStringLiteral("Exit"), true);

    c.options = command(this, "Options", QStringLiteral("Options..."), false);
    c.hotKeyOptions = command(this, "HotKeyOptions", QStringLiteral("Hot Key..."), false);
    c.scheduleOptions = command(this, "ScheduleOptions", QStringLiteral("Schedule..."), false);
    c.waterMark = command(this, "WaterMark", QStringLiteral("Water Mark..."), false);

    c.submitBug = command(this, "SubmitBug", QStringLiteral("Submit Question or Bug..."), true);
    c.homePage = command(this, "HomePage", QString::fromLatin1(AppLinks::HomePage), true);
    c.productPage = command(this, "ProductPage", QStringLiteral("Product Page"), true);
    c.checkUpdate = command(this, "CheckUpdate", QStringLiteral("Check Update..."), false);
    c.about = command(this, "About", QStringLiteral("About..."), true);

    c.browse = command(this, "Browse", QStringLiteral("Browse..."), true);
    c.browse->setIcon(Artwork::toolIcon(Artwork::Tool::Browse));
    c.browse->setToolTip(QStringLiteral("Choose the save folder"));
    c.openFolder = command(this, "OpenFolder", QStringLiteral("Open Folder"), false);
    c.openFolder->setIcon(Artwork::toolIcon(Artwork::Tool::OpenFolder));
    c.openFolder->setToolTip(QStringLiteral("Open Folder"));
}

void TForm1::createMenus() {
    const Commands &c = m_commands;
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // The strip carries its own image and menu button: keep it in the window even where a
    // desktop would take menus into a global menu bar.
    bar->setNativeMenuBar(false);

    m_fileMenu = bar->addMenu(QStringLiteral("File"));
    m_fileMenu->setObjectName(QStringLiteral("FileMenu"));
    for (QAction *hidden : {c.record, c.pause, c.stop, c.snapshot})
        addHiddenItem(m_fileMenu, hidden);
    m_fileMenu->addAction(c.start);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(c.exit);

    m_optionsMenu = bar->addMenu(QStringLiteral("Options"));
    m_optionsMenu->setObjectName(QStringLiteral("OptionsMenu"));
    m_optionsMenu->addActions({c.options, c.hotKeyOptions, c.scheduleOptions, c.waterMark});

    // The "Help" items, also in the title menu (the menu button at the strip's right end,
    // which stands in for a title-bar button that X11 title bars cannot carry).
    const auto fillHelp = [&c](QMenu *menu) {
        menu->addAction(c.submitBug);
        menu->addAction(c.homePage);
        menu->addAction(c.productPage);
        menu->addSeparator();
        menu->addAction(c.checkUpdate);
        menu->addSeparator();
        menu->addAction(c.about);
    };
    m_helpMenu = bar->addMenu(QStringLiteral("Help"));
    m_helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    fillHelp(m_helpMenu);
    m_titleMenu = new QMenu(QStringLiteral("Title Menu"), this);
    m_titleMenu->setObjectName(QStringLiteral("TitleMenu"));
    fillHelp(m_titleMenu);

    auto *corner = new QWidget(bar);
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 2, 0);
    cornerLayout->setSpacing(4);
    auto *badge = new QToolButton(corner);
    badge->setObjectName(QStringLiteral("ProductPageImage"));
    badge->setAutoRaise(true);
    badge->setToolButtonStyle(Qt::ToolButtonIconOnly);
    badge->setIcon(QIcon(Artwork::productPageBadge()));
    badge->setIconSize(BadgeSize);
    badge->setFixedSize(BadgeSize);
    badge->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    badge->setCursor(Qt::PointingHandCursor);
    badge->setToolTip(QString::fromLatin1(AppLinks::ProductPage));
    connect(badge, &QToolButton::clicked, c.productPage, &QAction::trigger);
    auto *titleButton = new QToolButton(corner);
    titleButton->setObjectName(QStringLiteral("TitleMenuButton"));
    titleButton->setAutoRaise(true);
    titleButton->setIcon(Artwork::toolIcon(Artwork::Tool::TitleMenu));
    titleButton->setMenu(m_titleMenu);
    titleButton->setPopupMode(QToolButton::InstantPopup);
    titleButton->setToolTip(QStringLiteral("Help"));
    cornerLayout->addWidget(badge);
    cornerLayout->addWidget(titleButton);
    bar->setCornerWidget(corner, Qt::TopRightCorner);
}

void TForm1::createToolBar() {
    const Commands &c = m_commands;
    m_toolBar = addToolBar(QStringLiteral("Tools"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->toggleViewAction()->setEnabled(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->addActions({c.recorder, c.config, c.hotKey, c.schedule, c.mark});
    setContextMenuPolicy(Qt::NoContextMenu);
}

QWidget *TForm1::createCentralArea() {
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("CentralArea"));
    area->setFixedWidth(ClientWidth);
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The picture is wider than the client area: centred, it loses 4 pixels on each side.
    auto *picture = new QLabel(area);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setFixedSize(ClientWidth, PictureSize.height());
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(Artwork::mainPicture());
    column->addWidget(picture);

    auto *row = new QWidget(area);
    row->setObjectName(QStringLiteral("SaveFolderRow"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(8, 6, 8, 6);
    rowLayout->setSpacing(4);
    auto *label = new QLabel(QStringLiteral("Save Folder:"), row);
    label->setObjectName(QStringLiteral("SaveFolderLabel"));
    m_saveFolderEdit = new QLineEdit(row);
    m_saveFolderEdit->setObjectName(QStringLiteral("SaveFolderEdit"));
    m_saveFolderEdit->setReadOnly(true);
    label->setBuddy(m_saveFolderEdit);
    auto *browse = new QToolButton(row);
    browse->setObjectName(QStringLiteral("BrowseButton"));
    browse->setDefaultAction(m_commands.browse);
    auto *openFolder = new QToolButton(row);
    openFolder->setObjectName(QStringLiteral("OpenFolderButton"));
    openFolder->setDefaultAction(m_commands.openFolder);
    rowLayout->addWidget(label);
    rowLayout->addWidget(m_saveFolderEdit, 1);
    rowLayout->addWidget(browse);
    rowLayout->addWidget(openFolder);
    column->addWidget(row);
    return area;
}

void TForm1::fitToPanels() {
    QLayout *top = layout();
    top->invalidate();
    top->activate();
    // totalSizeHint: the layout's own hint leaves the menu bar out.
    setFixedSize(ClientWidth, top->totalSizeHint().height());
}
