/*
 * Draws a blinking frame by filling the whole window with one colour and letting the window mask
 * cut out the marks. ShowAt, PausedLook and End choose which of two timers runs, and the ticks
 * flip a phase and repaint through paintWith. ShowAt also leads back from the paused look, since
 * it stops that blink.
 */
#include "TRedForm.h"

#include "RecordingRules.h"

#include <QPainter>
#include <QRegion>

TRedForm::TRedForm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("RedForm"));
    setWindowTitle(QStringLiteral("Red Frame"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Clicks pass to what lies under the marks' neighbourhood; the marks themselves are inert.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_recordBlink.setInterval(800);
    m_pauseBlink.setInterval(800);
    connect(&m_recordBlink, &QTimer::timeout, this, [this] {
        m_recordPhase = !m_recordPhase;
        paintWith(m_recordPhase ? QColor(0, 255, 0) : QColor(Qt::red));
    });
    connect(&m_pauseBlink, &QTimer::timeout, this, [this] {
        m_pausePhase = !m_pausePhase;
        paintWith(m_pausePhase ? QColor(Qt::yellow) : QColor(Qt::red));
    });
}

void TRedForm::ShowAt(const QRect &bounds) {
    setGeometry(bounds);
    setMask(RecordingRules::redFrameRegion(bounds.width(), bounds.height()));
    paintWith(Qt::red);
    m_pauseBlink.stop();
    m_recordBlink.start();
    show();
}

// The colour is not touched here: the last one stays until the first pause tick, 800 ms later.
void TRedForm::PausedLook() {
    m_pauseBlink.start();
    m_recordBlink.stop();
}

void TRedForm::End() {
    m_recordBlink.stop();
    m_pauseBlink.stop();
    paintWith(Qt::red);
    hide();
}

void TRedForm::paintWith(const QColor &colour) {
    m_colour = colour;
    update();
}

void TRedForm::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The mask is computed from the size, so an old one would leave the marks at the former
    // corners.
    setMask(RecordingRules::redFrameRegion(width(), height()));
}

void TRedForm::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), m_colour);
}
