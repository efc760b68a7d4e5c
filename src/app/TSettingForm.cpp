/*
 * Builds the settings dialog and carries its general options between config.ini, the widgets and
 * m_options. load() fills widgets and options from the file; done(), where accepting and rejecting
 * the dialog both end, calls save() to go the other way. The autostart box is the exception: it
 * has no key in config.ini and mirrors whether the autostart entry exists. The video and audio
 * pages start empty and get their content from placePanels().
 */
#include "TSettingForm.h"

#include "AutostartEntry.h"
#include "ConfigError.h"
#include "ConfigKeys.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>

namespace {
QCheckBox *box(QWidget *parent, const char *name, const char *text) {
    auto *b = new QCheckBox(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
} // namespace

// CustomizeWindowHint drops the default title-bar buttons, so the title and the close box have to
// be requested one by one; a minimise or maximise button is not.
TSettingForm::TSettingForm(std::function<IniFile()> config, QString program, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_config(std::move(config)), m_program(std::move(program)) {
    setObjectName(QStringLiteral("SettingForm"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(true);
    setFixedSize(652, 423);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setTabPosition(QTabWidget::West);
    m_pages->addTab(createGeneralPage(), QStringLiteral("General"));
    m_videoPage = new QWidget;
    m_videoPage->setObjectName(QStringLiteral("VideoPage"));
    // Installs the layout on the page; placePanels() calls layout() and needs it to exist.
    new QVBoxLayout(m_videoPage);
    m_pages->addTab(m_videoPage, QStringLiteral("Video"));
    m_audioPage = new QWidget;
    m_audioPage->setObjectName(QStringLiteral("AudioPage"));
    new QVBoxLayout(m_audioPage);
    m_pages->addTab(m_audioPage, QStringLiteral("Audio"));

    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setDefault(true);
    // accept() calls the virtual done(), so this button saves by the same path as Escape.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *top = new QVBoxLayout(this);
    top->addWidget(m_pages, 1);
    top->addLayout(buttons);
}

QWidget *TSettingForm::createGeneralPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("GeneralPage"));
    auto *layout = new QVBoxLayout(page);
    m_autoStart = box(page, "CheckBox3", "Auto Start when windows startup");
    m_playSound = box(page, "CheckBox2", "Play Sound after capture image");
    m_minimizePlay = box(page, "CheckBox5", "Minimize to the tray when playing file");
    m_captureCursor = box(page, "CheckBox6", "Capture Cursor");
    m_checkUpdate = box(page, "sCheckBox1", "Check new update at startup");
    m_saveMessage = box(page, "sCheckBox2", "Show message when the save completed");
    for (QCheckBox *b :
         {m_autoStart, m_playSound, m_minimizePlay, m_captureCursor, m_checkUpdate, m_saveMessage})
        layout->addWidget(b);
    auto *group = new QGroupBox(QStringLiteral("On window close"), page);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *groupLayout = new QVBoxLayout(group);
    // Radio buttons with the same parent exclude each other, so load() and setCloseOptions() only
    // check the wanted one and Qt clears its partner.
    m_toTray = new QRadioButton(QStringLiteral("Minimize to Tray"), group);
    m_toTray->setObjectName(QStringLiteral("sRadioButton1"));
    m_exit = new QRadioButton(QStringLiteral("Exit"), group);
    m_exit->setObjectName(QStringLiteral("sRadioButton2"));
    m_exit->setChecked(true);
    m_dontAsk = box(group, "sCheckBox3", "Don't show it again");
    groupLayout->addWidget(m_toTray);
    groupLayout->addWidget(m_exit);
    groupLayout->addWidget(m_dontAsk);
    layout->addWidget(group);
    layout->addStretch(1);
    // The camera sound follows its box at once; the others take effect when saved.
    connect(m_playSound, &QCheckBox::clicked, this, [this](bool on) { m_options.playSound = on; });
    return page;
}

void TSettingForm::load() {
    using namespace ConfigKeys;
    const IniFile config = m_config();
    const auto flag = [&config](const ConfigKey &k) { return config.readBool(k.section, k.key); };
    m_options.playSound = flag(PlaySound);
    // setChecked() does not emit clicked, so the lambda from createGeneralPage() stays quiet here.
    m_playSound->setChecked(m_options.playSound);
    m_options.minitoTray = flag(MinitoTray);
    m_autoStart->setChecked(AutostartEntry::exists());
    m_options.minimizePlaying = flag(MinimizePlaying);
    m_minimizePlay->setChecked(m_options.minimizePlaying);
    m_captureCursor->setChecked(flag(CaptureCursor));
    m_options.captureCursor = m_captureCursor->isChecked();
    m_options.checkUpdateOnStart = flag(CheckUpdateOnStart);
    m_checkUpdate->setChecked(m_options.checkUpdateOnStart);
    m_options.showSaveMessage = flag(ShowSaveMessage);
    m_saveMessage->setChecked(m_options.showSaveMessage);
    m_options.notCloseAsk = flag(NotCloseAsk);
    m_dontAsk->setChecked(m_options.notCloseAsk);
    m_options.minitoTray = flag(MinitoTray);
    (m_options.minitoTray ? m_toTray : m_exit)->setChecked(true);
}

// Each option changes before its key is written, so a ConfigError leaves the work partly done: if
// writing CaptureCursor fails, playSound, minimizePlaying and captureCursor already hold the box
// states and the autostart entry has been handled, while checkUpdateOnStart and the options after
// it keep their old values.
void TSettingForm::save() {
    using namespace ConfigKeys;
    const IniFile config = m_config();
    const auto write = [&config](const ConfigKey &k, bool on) {
        config.writeBool(k.section, k.key, on);
    };
    m_options.playSound = m_playSound->isChecked();
    write(PlaySound, m_options.playSound);
    // Failures in here are only printed to stderr, so the remaining keys are still written.
    updateAutostart();
    m_options.minimizePlaying = m_minimizePlay->isChecked();
    write(MinimizePlaying, m_options.minimizePlaying);
    m_options.captureCursor = m_captureCursor->isChecked();
    write(CaptureCursor, m_options.captureCursor);
    m_options.checkUpdateOnStart = m_checkUpdate->isChecked();
    write(CheckUpdateOnStart, m_options.checkUpdateOnStart);
    m_options.showSaveMessage = m_saveMessage->isChecked();
    write(ShowSaveMessage, m_options.showSaveMessage);
    m_options.notCloseAsk = m_dontAsk->isChecked();
    write(NotCloseAsk, m_options.notCloseAsk);
    m_options.minitoTray = m_toTray->isChecked();
    write(MinitoTray, m_options.minitoTray);
}

// Acts only when the box and the entry disagree. A ticked box with an entry present changes
// nothing, so an existing entry is not rewritten even if m_program is now a different path.
void TSettingForm::updateAutostart() {
    QString error;
    if (m_autoStart->isChecked() && !AutostartEntry::exists()) {
        if (!AutostartEntry::create(m_program, &error))
            std::fprintf(stderr, "orvanta-capturo: autostart entry %s not written: %s\n",
                         qPrintable(AutostartEntry::path()), qPrintable(error));
    } else if (!m_autoStart->isChecked() && AutostartEntry::exists()) {
        if (!AutostartEntry::remove(&error))
            std::fprintf(stderr, "orvanta-capturo: autostart entry %s not removed: %s\n",
                         qPrintable(AutostartEntry::path()), qPrintable(error));
    }
}

// Updates memory and widgets but does not write config.ini. The widgets must follow because save()
// copies them into m_options: with a stale box, the next closing of this dialog would undo the
// choice made here.
void TSettingForm::setCloseOptions(bool minitoTray, bool notCloseAsk) {
    m_options.minitoTray = minitoTray;
    m_options.notCloseAsk = notCloseAsk;
    (minitoTray ? m_toTray : m_exit)->setChecked(true);
    m_dontAsk->setChecked(notCloseAsk);
}

// Adding a panel to the layout makes the page its parent, and Qt hides a widget whose parent
// changes, hence the show() calls. Neither pointer may be null.
void TSettingForm::placePanels(QWidget *video, QWidget *audio) {
    m_videoPage->layout()->addWidget(video);
    m_audioPage->layout()->addWidget(audio);
    video->show();
    audio->show();
}

// The signal goes out before the base class handles the event, so directly connected slots finish
// their work first.
void TSettingForm::showEvent(QShowEvent *event) {
    emit showing();
    QDialog::showEvent(event);
}

void TSettingForm::done(int result) {
    // "Close", the close box and Escape all save.
    try {
        save();
        // Reached only when save() ran to its end; listeners can read the new values through
        // options().
        emit optionsSaved();
    } catch (const ConfigError &error) {
        if (m_showError)
            m_showError(error.message());
        else
            std::fprintf(stderr, "orvanta-capturo: %s\n", qPrintable(error.message()));
    }
    // Also runs after a caught ConfigError, so an unwritable config.ini does not keep the dialog
    // open.
    QDialog::done(result);
}
