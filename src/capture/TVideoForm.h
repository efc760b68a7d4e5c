#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TProjectDir;
class TRedForm;
class TVideoGrabber;
class ResizeHandle;
class RecordToolsPanel;

// The Record Tools window: a frameless, always-on-top red frame whose inside, 3 pixels in from
// every edge, is the capture rectangle. Only the border, the toolbar panel and the corner
// handles belong to the window's shape; the rest lets the desktop through.
// Created once, hidden; recorder mode shows it modally (RunRecorderMode). UI thread only.
class TVideoForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool recordAudio READ recordAudio WRITE setRecordAudio NOTIFY recordAudioClicked)
public:
    TVideoForm(TVideoGrabber &engine, TProjectDir &dirs, QWidget *parent = nullptr);
    ~TVideoForm() override;

    // The hidden commands the "Record" and "Image" buttons perform (a click on a disabled
    // command does nothing).
    void setCommands(QAction *record, QAction *snapshot);
    // The hot-key hints of the "Record" and "Image" buttons ("Start Record - Press <F9>").
    void SetRecordHint(const QString &text);
    void SetImageHint(const QString &text);
    // How the snapshot link opens its file and "Open Image Folder" its folder (the program's
    // link opener); by default the toolkit's desktop services.
    void setLinkOpener(std::function<bool(const QString &)> open) { m_openLink = std::move(open); }

    // --- capture rectangle ---------------------------------------------------------------
    // Desktop rectangle inside the frame, from the window's bounds as X has them while shown.
    QRect CaptureRect() const;
    // Where the window is: as X shows it, else as Qt last had it (hidden).
    QRect windowRect() const;
    void SetCaptureSize(int width, int height);
    // left, top, right, bottom: right and bottom are exclusive.
    void FitCaptureToRect(int left, int top, int right, int bottom);
    // Crop offset only: the stream keeps the size it started with.
    void RefreshCaptureArea();
    // The whole crop set-up of a recording, before the engine starts.
    void ApplyCaptureToEngine();

    // --- recorder mode -------------------------------------------------------------------
    // Reset size: 640 x 480 now, centred on the desktop at the next showing.
    void ResetSize();
    // Resets, shows the window modally and returns when it closes (its "X" or Stop).
    void RunRecorderMode();
    bool inRecorderMode() const { return m_loop != nullptr; }

    // --- recording entry and exit --------------------------------------------------------
    // Hides the window and waits until the X server no longer shows it, so the first frame
    // of a recording cannot hold the toolbar.
    void HideForRecording();
    // After the engine started: red frame around this window's bounds, recording flag set.
    void BeginRecording();
    void PauseRecordingLook();
    // The red frame goes back to the recording look at the window's current bounds.
    void ResumeRecordingLook();
    // Stops and frees the red frame and clears the recording flag.
    void EndRecording();
    bool isRecording() const { return m_recording; }
    TRedForm *redFrame() const { return m_redForm; }

    // --- snapshot ------------------------------------------------------------------------
    // Shows the last snapshot as a link in the bottom strip.
    void ShowSnapshot(const QString &filePath);

    // Recomputes the window shape (after a resize, a lock change, at the end of a recording).
    void ApplyShape();

    bool recordAudio() const;
    void setRecordAudio(bool on);

    bool sizeLocked() const;
    // The size menu and the fit-to menu (rebuilt by BuildFitToMenu), for the buttons that open
    // them.
    QMenu *sizeMenu() const { return m_sizeMenu; }
    QMenu *fitToMenu() const { return m_fitToMenu; }
    void BuildFitToMenu();
    // Applies a size-menu caption ("1366 x 768 ").
    void ApplySizeCaption(const QString &caption);
    // Fits the capture rectangle to the top-level window titled `title`, or to the primary
    // screen for "Full Screen". False when no such window is found.
    bool FitTo(const QString &title);

signals:
    void recordAudioClicked(bool on);
    // The window closed; recorder mode is over.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSizeMenu();
    void sizeFieldsEntered(QLineEdit *field);
    void writeSizeFields(int width, int height);
    void setSizeLocked(bool locked);
    void layoutChildren();
    // After a geometry request: let X and the window manager apply it before reading back.
    // The window's rectangle as X shows it; empty while it is not shown.
    QRect rectOnScreen() const;
    void waitForGeometry(const QRect &requested);

    TVideoGrabber &m_engine;
    TProjectDir &m_dirs;
    RecordToolsPanel *m_panel;
    std::array<ResizeHandle *, 8> m_handles{};
    QMenu *m_sizeMenu;
    QMenu *m_fitToMenu;
    QPointer<QAction> m_record;
    QPointer<QAction> m_snapshot;
    TRedForm *m_redForm = nullptr;
    QEventLoop *m_loop = nullptr;
    bool m_recording = false;
    bool m_centreAtShow = false;
    std::function<bool(const QString &)> m_openLink;
};
