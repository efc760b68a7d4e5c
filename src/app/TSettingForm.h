#pragma once

#include "IniFile.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QRadioButton;
class QTabWidget;
class QWidget;

// "Settings": the general options on the "General" page, and the video and audio panels on
// the "Video" and "Audio" pages once the main window has handed them over. Created once at
// start-up (which loads the general options from config.ini) and only shown and hidden
// afterwards; closing it in any way saves the general options. UI thread only.
class TSettingForm : public QDialog {
    Q_OBJECT
public:
    // The run-wide options other parts of the program read (config.ini section "Other").
    struct Options {
        bool playSound = false;
        bool minitoTray = false;
        bool minimizePlaying = false;
        bool captureCursor = false;
        bool checkUpdateOnStart = false;
        bool showSaveMessage = false;
        bool notCloseAsk = false;
    };

    // `config` gives config.ini; `program` is the file the autostart entry starts.
    TSettingForm(std::function<IniFile()> config, QString program, QWidget *parent = nullptr);

    // Fills the "General" page and the options from config.ini. Throws ConfigError on a value
    // that is not an integer; the options read before it stay.
    void load();
    // Writes the "General" page to config.ini, updates the options and adds or removes the
    // autostart entry. Throws ConfigError when config.ini cannot be written.
    void save();

    const Options &options() const { return m_options; }
    // The Close dialog changes these two as well: the boxes show its choice from then on.
    void setCloseOptions(bool minitoTray, bool notCloseAsk);

    // The pages that hold the video and audio panels.
    QWidget *videoPage() const { return m_videoPage; }
    QWidget *audioPage() const { return m_audioPage; }
    void placePanels(QWidget *video, QWidget *audio);

    void setErrorHandler(std::function<void(const QString &)> handler) {
        m_showError = std::move(handler);
    }

signals:
    // The options were saved (the dialog closed).
    void optionsSaved();
    // The dialog is about to be seen.
    void showing();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *createGeneralPage();
    void updateAutostart();

    std::function<IniFile()> m_config;
    QString m_program;
    Options m_options;
    std::function<void(const QString &)> m_showError;
    QTabWidget *m_pages = nullptr;
    QWidget *m_videoPage = nullptr;
    QWidget *m_audioPage = nullptr;
    QCheckBox *m_autoStart = nullptr;     // CheckBox3
    QCheckBox *m_playSound = nullptr;     // CheckBox2
    QCheckBox *m_minimizePlay = nullptr;  // CheckBox5
    QCheckBox *m_captureCursor = nullptr; // CheckBox6
    QCheckBox *m_checkUpdate = nullptr;   // sCheckBox1
    QCheckBox *m_saveMessage = nullptr;   // sCheckBox2
    QCheckBox *m_dontAsk = nullptr;       // sCheckBox3
    QRadioButton *m_toTray = nullptr;     // sRadioButton1
    QRadioButton *m_exit = nullptr;       // sRadioButton2
};
