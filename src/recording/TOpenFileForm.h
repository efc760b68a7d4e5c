#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;

// The "Save Completed" notice shown after a recording is saved: the file's name and first
// frame, "Open File" and "Open Folder", bottom right of the work area. It closes itself after
// about six seconds unless the pointer rests on it, and deletes itself when closed.
// UI thread only.
class TOpenFileForm : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString &)> openFile;   // the link opener
        std::function<void(const QString &)> openFolder; // the folder with the file selected
    };

    TOpenFileForm(QWidget *owner, const QString &filePath, Actions actions);

    const QString &filePath() const { return m_filePath; }
    // An extra line under the file's name (the frames the machine could not keep up with);
    // empty hides it.
    void setNote(const QString &text);
    // Ticks of the close timer counted since it last (re)started.
    int closeCount() const { return m_closeCount; }

signals:
    // The first frame, decoded on a worker thread, is in place of the file's icon.
    void thumbnailShown();

protected:
    void showEvent(QShowEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void closeTimerTick();
    void placeAtWorkAreaCorner();
    void showThumbnail(const QImage &image, const QSize &sourceSize);

    QString m_filePath;
    Actions m_actions;
    QTimer m_closeTimer;
    int m_closeCount = 0;
    QLabel *m_thumbnail = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QLabel *m_note = nullptr;
};
