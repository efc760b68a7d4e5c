#pragma once

#include <QColor>
#include <QPainter>
#include <QTimer>
#include <QWidget>

// A window at (700, 360), 400 x 300, inside the usual recorded area, that changes every 40 ms, so
// every frame must be encoded.
class Flicker : public QWidget {
public:
    Flicker() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
        setGeometry(700, 360, 400, 300);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_phase;
            update();
        });
        m_timer.start(40);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), QColor::fromHsv((m_phase * 37) % 360, 255, 255));
    }

private:
    QTimer m_timer;
    int m_phase = 0;
};
