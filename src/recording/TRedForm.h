#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// The red frame: four L-shaped corner marks around the recorded area, drawn on the Record Tools
// window's border so they never fall inside the capture rectangle. Blinks red/lime while
// recording and red/yellow while paused, every 800 ms. Created by the Record Tools window when
// a recording begins and deleted when it ends.
class TRedForm : public QWidget {
    Q_OBJECT
public:
    explicit TRedForm(QWidget *parent = nullptr);

    // Recording look at `bounds` (the Record Tools window's bounds).
    void ShowAt(const QRect &bounds);
    void PausedLook();
    // Both blinks stop; the colour goes back to red.
    void End();

    QColor colour() const { return m_colour; }
    bool recordingBlinkActive() const { return m_recordBlink.isActive(); }
    bool pauseBlinkActive() const { return m_pauseBlink.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintWith(const QColor &colour);

    QTimer m_recordBlink;
    QTimer m_pauseBlink;
    bool m_recordPhase = false;
    bool m_pausePhase = false;
    QColor m_colour = Qt::red;
};
