#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>

class MostRecentFile;
class TProjectDir;
class TVideoForm;

// The Snapshot command: the capture rectangle as it is on the screen, saved as
// "Snapshot<n>.jpg" in the image folder, shown in the Record Tools window, remembered as the
// most recent file, with the camera sound when the user wants it. UI thread.
class SnapshotTaker : public QObject {
    Q_OBJECT
public:
    SnapshotTaker(TProjectDir &dirs, TVideoForm &tools, MostRecentFile &recent,
                  QObject *parent = nullptr);

    // Whether to play the camera sound (the "PlaySound" setting); off when not set.
    void setPlaySound(std::function<bool()> playSound) { m_playSound = std::move(playSound); }
    // Where the picture of a screen block comes from (a Wayland desktop's screen-sharing
    // stream); null: the X server.
    void setScreenCopy(std::function<QImage(const QRect &)> copy) { m_copy = std::move(copy); }
    // The camera sound file; by default "Camera.wav" beside the program.
    void setSoundFile(const QString &path) { m_soundFile = path; }

    // Returns the written file, or an empty text when it could not be written (the user has
    // been told why).
    QString TakeSnapshot();

    int counter() const { return m_counter; }

signals:
    void snapshotTaken(const QString &filePath);

private:
    TProjectDir &m_dirs;
    TVideoForm &m_tools;
    MostRecentFile &m_recent;
    std::function<bool()> m_playSound;
    std::function<QImage(const QRect &)> m_copy;
    QString m_soundFile;
    int m_counter = 1;
    // Snapshots in progress: waiting for X handles events, so a held hot key can start the
    // next one inside this one.
    int m_depth = 0;
    QRect m_outerRect; // the rectangle of the snapshot under way
};
