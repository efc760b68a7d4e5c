#include "TForm1.h"

#include "AppLinks.h"
#include "Artwork.h"
#include "AudioSettingsPanel.h"
#include "ConfigError.h"
#include "ConfigKeys.h"
#include "DesktopWindow.h"
#include "ErrorMessage.h"
#include "FileCreationCheck.h"
#include "MessageBoxGuard.h"
#include "OutlineAnimation.h"
#include "RecorderSettings.h"
#include "ScheduleTimer.h"
#include "TAboutForm.h"
#include "TSettingForm.h"
#include "TVideoGrabber.h"
#include "VideoSettingsPanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <utility>

namespace {

// WM_CLASS of the main window: the class name other programs know it by.
constexpr char WindowInstanceName[] = "orvanta-capturo";
constexpr char WindowClassName[] = "Orvanta Capturo";

QString chooseWithDialog(QWidget *parent, const QString &title, const QString &start) {
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

} // namespace

TForm1::TForm1(const QString &dataDir, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      m_dirs(dataDir), m_engine(std::make_unique<TVideoGrabber>()),
      m_chooseFolder(chooseWithDialog), m_outline(new OutlineAnimation(this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(AppLinks::ProgramTitle));
    setWindowIcon(Artwork::programIcon());
    createCommands();
    createMenus();
    createToolBar();
    setCentralWidget(createCentralArea());
    createSettings();
    connectCommands();
    m_schedule = new ScheduleTimer(this);
    new MessageBoxGuard(this);
    // A desktop without a browser or a file manager: the user is told what to open by hand.
    m_links.setFailureHandler([self = QPointer<TForm1>(this)](const QString &text) {
        if (self)
            showErrorMessage(self, QStringLiteral("Nothing on this desktop could open:\n\n%1\n\n"
                                                  "Please open it by hand, or install a web "
                                                  "browser and a file manager.")
                                       .arg(text));
    });
    fitToPanels();
    centreOnScreen();
}

TForm1::~TForm1() = default;

void TForm1::createSettings() {
    // The panels belong to this window until its first showing, when they move into the
    // settings dialog; they are never shown here.
    m_videoPanel = new VideoSettingsPanel(*m_engine, this);
    m_videoPanel->hide();
    m_videoPanel->setCompressorSettingsFile(m_dirs.dataFile(SettingsFiles::Compressors));
    m_audioPanel = new AudioSettingsPanel(*m_engine, this);
    m_audioPanel->hide();
    RecorderSettings::Hooks hooks;
    hooks.config = [this] { return m_dirs.configIni(); };
    hooks.compressorsFile = [this] { return m_dirs.dataFile(SettingsFiles::Compressors); };
    hooks.captureCursor = [this] { return m_settingForm->options().captureCursor; };
    hooks.showError = [this](const QString &message) { showErrorMessage(this, message); };
    m_recorderSettings =
        new RecorderSettings(*m_engine, *m_videoPanel, *m_audioPanel, std::move(hooks), this);
    m_settingForm = new TSettingForm([this] { return m_dirs.configIni(); },
                                     QCoreApplication::applicationFilePath(), this);
    m_settingForm->setErrorHandler(
        [this](const QString &message) { showErrorMessage(m_settingForm, message); });
}

void TForm1::showSettings() {
    m_settingForm->exec();
}

void TForm1::connectCommands() {
    const Commands &c = m_commands;
    c.config->setEnabled(true);
    c.options->setEnabled(true);
    connect(c.config, &QAction::triggered, this, &TForm1::showSettings);
    connect(c.options, &QAction::triggered, this, &TForm1::showSettings);
    connect(c.exit, &QAction::triggered, this, &QWidget::close);
    connect(c.submitBug, &QAction::triggered, this, [this] {
        m_links.openMail(QString::fromLatin1(AppLinks::SupportMail),
                         QString::fromLatin1(AppLinks::ProgramTitle));
    });
    connect(c.homePage, &QAction::triggered, this,
            [this] { m_links.open(QString::fromLatin1(AppLinks::HomePage)); });
    connect(c.productPage, &QAction::triggered, this,
            [this] { m_links.open(QString::fromLatin1(AppLinks::ProductPage)); });
    connect(c.about, &QAction::triggered, this, [this] { showAbout(false); });
    connect(c.browse, &QAction::triggered, this, &TForm1::chooseSaveFolder);
    connect(m_outline, &OutlineAnimation::finished, this, [this] {
        show();
        if (std::exchange(m_foregroundAfterOutline, false))
            bringToForeground();
    });
}

void TForm1::centreOnScreen() {
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void TForm1::FormCreate() {
    // Each step runs on its own: a settings file that cannot be read or a value that is not a
    // number is told once, and the steps after it still run, so the window comes up with its
    // save folder, frame rate and recorder settings.
    QStringList told;
    const auto step = [&](const auto &run) {
        QString message;
        try {
            run();
        } catch (const ConfigError &error) {
            message = error.message();
        } catch (const std::exception &error) {
            message = QString::fromLocal8Bit(error.what());
        }
        if (!message.isEmpty() && !told.contains(message)) {
            told << message;
            showErrorMessage(this, message);
        }
    };
    // 0. Settings files that are there but cannot be read (a FIFO, a device, a file far too
    //    large) are named; the program goes on with their defaults and never writes over them.
    for (const std::string_view name : {SettingsFiles::Config, SettingsFiles::Mark,
                                        SettingsFiles::HotKey, SettingsFiles::Compressors})
        step([&] {
            if (const QString problem = IniFile(m_dirs.dataFile(name)).problem();
                !problem.isEmpty())
                throw ConfigError(problem);
        });
    // 1. No countdown window is up.
    m_countDown = nullptr;
    // 2. The engine records the screen and draws no preview.
    step([&] {
        m_engine->SetVideoRenderer(vr_None);
        m_engine->SetVideoSource(vs_ScreenRecording);
    });
    // 3. Settle the save folder (creates it and writes VideoDir).
    step([&] { m_dirs.settleSaveDir(); });
    // 4. The watermark flag.
    step([&] {
        const IniFile mark(m_dirs.dataFile(SettingsFiles::Mark));
        m_watermarkEnabled =
            mark.readInteger(MarkKeys::WaterMark.section, MarkKeys::WaterMark.key) != 0;
    });
    // 5. Show the save folder.
    showSaveFolder(m_dirs.saveDir());
    // 6. The tray icon is created here once the program has one.
    // 7. Frame rate.
    step([&] { m_engine->SetFrameRate(20); });
    // 8-9. The settings lists from the engine, the audio device of config.ini and its
    //      notification, which loads the rest of the recorder settings.
    step([&] { m_recorderSettings->startUp(); });
    // 10. No cropping until a capture rectangle is handed over.
    step([&] {
        m_engine->SetCropping_Outbounds(false);
        m_engine->SetCropping_Enabled(false);
    });
    // 11. The splash.
    showAbout(true);
    // 12. Fit the window to its visible panels.
    fitToPanels();
    // The settings dialog is created right after this window: its general options.
    step([&] { m_settingForm->load(); });
    m_created = true;
}

void TForm1::showAbout(bool selfClosing) {
    TAboutForm about(this, selfClosing);
    about.exec();
}

void TForm1::showWindow() {
    if (isVisible() && !isMinimized())
        return;
    // A minimised window counts as showing for the window system but not for the user who
    // asked to see it: bring it back, without the outline (it never left its place).
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        return;
    }
    if (m_outline->isRunning())
        return; // the window shows when the outline arrives
    // From the corner where the tray sits to where the window will be.
    const QRect desktop = screen() ? screen()->geometry() : QRect();
    if (desktop.isEmpty()) {
        show();
        return;
    }
    const QRect corner(QPoint(desktop.right() - 199, desktop.bottom() - 49), QSize(200, 50));
    m_outline->play(corner, frameGeometry());
}

void TForm1::showWindowMessage() {
    // During the create event the window is about to be shown and activated anyway.
    if (!m_created)
        return;
    showWindow();
    if (m_outline->isRunning())
        m_foregroundAfterOutline = true;
    else
        bringToForeground();
}

void TForm1::bringToForeground() {
    raise();
    activateWindow();
    DesktopWindow::activate(winId());
}

void TForm1::showEvent(QShowEvent *event) {
    // The window is not mapped yet: what the window manager reads at map time goes on now.
    DesktopWindow::setWindowClass(winId(), WindowInstanceName, WindowClassName);
    DesktopWindow::setSkipTaskbar(winId());
    QMainWindow::showEvent(event);
    // On the first showing the video and audio panels move into the settings dialog.
    if (!std::exchange(m_panelsMoved, true)) {
        m_settingForm->placePanels(m_videoPanel, m_audioPanel);
        m_videoPanel->movedIntoDialog();
        m_audioPanel->movedIntoDialog();
    }
    m_engine->StartPreview();
}

void TForm1::closeEvent(QCloseEvent *event) {
    if (m_closeHandler && !m_closeHandler()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void TForm1::showSaveFolder(const QString &folder) {
    QString text = folder;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    m_saveFolderEdit->setText(text);
}

void TForm1::chooseSaveFolder() {
    const QString chosen =
        m_chooseFolder(this, QStringLiteral("Please choose directory"), m_saveFolderEdit->text());
    if (chosen.isEmpty())
        return;
    // A folder that cannot take recordings is refused when it is chosen, with the reason.
    if (const QString problem = folderWriteProblem(chosen); !problem.isEmpty()) {
        showErrorMessage(this, QStringLiteral("Can't write recordings into the folder\n\n%1\n\n%2"
                                              "\n\nPlease choose another folder.")
                                   .arg(QDir::toNativeSeparators(chosen), problem));
        return;
    }
    try {
        m_dirs.setSaveDir(chosen);
        m_dirs.configIni().writeString(ConfigKeys::VideoDir.section, ConfigKeys::VideoDir.key,
                                       iniBytes(m_dirs.saveDir()));
    } catch (const ConfigError &error) {
        showErrorMessage(this, error.message());
        return;
    }
    showSaveFolder(chosen);
    emit saveFolderChosen(m_dirs.saveDir());
}
