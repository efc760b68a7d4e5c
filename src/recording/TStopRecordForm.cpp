/*
 * Lays out a stop button, a pause button and a right-aligned clock in a narrow bar, and refreshes
 * the clock by a timer. ShowUnder places the bar, clears what the last showing left and starts the
 * timer; HideBar stops it. A tick pulls the time and the skipped count from their sources and
 * moves the sound mark. Caption changes go through fitButtons, which lays out the row again.
 */
#include "TStopRecordForm.h"

#include "RecordingRules.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

namespace {
enum Glyph { Resume = 0, Pause = 1, Stop = 2 };

// The bar's three images, drawn here: a play triangle, two bars, a square.
QIcon glyph(Glyph g) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    switch (g) {
    case Resume:
        p.setBrush(QColor(0, 150, 0));
        p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(14, 8), QPointF(4, 14)}));
        break;
    case Pause:
        p.setBrush(QColor(40, 40, 40));
        p.drawRect(QRectF(3, 2, 4, 12));
        p.drawRect(QRectF(9, 2, 4, 12));
        break;
    case Stop:
        p.setBrush(QColor(200, 0, 0));
        p.drawRect(QRectF(3, 3, 10, 10));
        break;
    }
    return QIcon(pm);
}

QToolButton *barButton(QWidget *parent, const char *name, const QString &text, Glyph g, int x) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(glyph(g));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setGeometry(x, 4, 140, 24);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

TStopRecordForm::TStopRecordForm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("StopRecordForm"));
    setWindowTitle(QStringLiteral("Stop Record"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_stop = barButton(this, "StopButton", QStringLiteral("Stop Recording"), Stop, 4);
    m_pause = barButton(this, "PauseButton", QStringLiteral("Pause"), Pause, 148);
    // A click flips the checked state by itself; PausedLook and RecordingLook set it explicitly to
    // match the caption they show.
    m_pause->setCheckable(true);
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("ClockLabel"));
    m_clock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = m_clock->font();
    f.setBold(true);
    m_clock->setFont(f);
    m_soundMark = new QLabel(QStringLiteral("No sound"), this);
    m_soundMark->setObjectName(QStringLiteral("SoundLabel"));
    m_soundMark->setAlignment(Qt::AlignCenter);
    m_soundMark->setStyleSheet(
        QStringLiteral("color: white; background: #c00000; border-radius: 3px; padding: 0 4px"));
    m_soundMark->setTextFormat(Qt::PlainText);
    m_soundMark->hide();
    resize(600, RecordingRules::StopBarHeight);
    connect(m_stop, &QToolButton::clicked, this, &TStopRecordForm::StopClicked);
    connect(m_pause, &QToolButton::clicked, this, &TStopRecordForm::PauseClicked);
    m_clockTimer.setInterval(500);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] {
        if (m_clockSource)
            m_clock->setText(m_clockSource());
        // tick() counts its own calls, so it runs once per timeout. With the default hold of 4, a
        // count that goes from 0 to 3 and stays there gives true four times and then false: the
        // clock is orange for 2 seconds after a single jump. Without a skipped source the result
        // is false.
        const bool skipping = m_skippedSource && m_skips.tick(m_skippedSource());
        // The style sheet is set only on a change, not at every tick.
        if (skipping != m_skipping) {
            m_skipping = skipping;
            m_clock->setStyleSheet(skipping ? QStringLiteral("color: #ff8c00") : QString());
        }
        placeSoundMark();
    });
}

void TStopRecordForm::SetSoundProblem(const QString &reason) {
    m_soundMark->setToolTip(reason);
    // Visibility comes first, because placeSoundMark returns early for a hidden mark.
    m_soundMark->setVisible(!reason.isEmpty());
    placeSoundMark();
}

QString TStopRecordForm::soundProblem() const {
    // isVisible() is also false while the bar itself is hidden, so a reason is reported only when
    // the mark is on show.
    return m_soundMark->isVisible() ? m_soundMark->toolTip() : QString();
}

// Left of the clock's text, which is right-aligned and changes width as it runs.
void TStopRecordForm::placeSoundMark() {
    if (m_soundMark->isHidden())
        return;
    const int textWidth = m_clock->fontMetrics().horizontalAdvance(m_clock->text());
    const QSize size(m_soundMark->sizeHint().width(), 20);
    // With the clock's right edge at 593, a text 60 wide and a mark 70 wide, this is 525 and the
    // mark starts at 455. Where there is too little room the start stops at 0.
    const int right = m_clock->geometry().right() - textWidth - 8;
    m_soundMark->setGeometry(std::max(0, right - size.width()),
                             (RecordingRules::StopBarHeight - size.height()) / 2, size.width(),
                             size.height());
    m_soundMark->raise();
}

void TStopRecordForm::SetStopKeyText(const QString &text) {
    m_stopKey = text;
    m_stop->setText(QStringLiteral("Stop Record <") + text + QLatin1Char('>'));
    fitButtons();
}

void TStopRecordForm::SetPauseKeyText(const QString &text) {
    m_pauseKey = text;
    m_pause->setText(QStringLiteral("Pause <") + text + QLatin1Char('>'));
    fitButtons();
}

bool TStopRecordForm::ShowUnder(const QRect &toolsWindow) {
    // The monitor the area is on; a bar inside the area would be recorded in every frame.
    QScreen *screen = QGuiApplication::screenAt(toolsWindow.center());
    // An area whose centre lies on no screen falls back to the primary one.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect monitor = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const std::optional<QRect> place = RecordingRules::stopBarGeometry(toolsWindow, monitor);
    if (!place) {
        HideBar();
        return false;
    }
    // fitButtons reads both the monitor and the current width, so m_monitor and the geometry are
    // set before it is called.
    m_monitor = monitor;
    setGeometry(*place);
    fitButtons();
    m_clock->clear();
    m_clock->setStyleSheet(QString());
    // Skips are measured from 0 again and a mark left from before is dropped, so a sound problem
    // has to be reported after this call to be seen.
    m_skipping = false;
    m_skips.reset();
    m_soundMark->hide();
    m_clockTimer.start();
    show();
    raise();
    return true;
}

void TStopRecordForm::HideBar() {
    m_clockTimer.stop();
    hide();
}

void TStopRecordForm::PausedLook() {
    m_pause->setText(QStringLiteral("Resume <") + m_pauseKey + QLatin1Char('>'));
    m_pause->setChecked(true);
    // The icon shows what a click will do, not the present state.
    m_pause->setIcon(glyph(Resume));
    fitButtons();
}

void TStopRecordForm::RecordingLook() {
    m_pause->setText(QStringLiteral("Pause <") + m_pauseKey + QLatin1Char('>'));
    m_pause->setChecked(false);
    m_pause->setIcon(glyph(Pause));
    fitButtons();
}

// The row is worked out from left to right: stop button, pause button, clock. The bar is widened
// here when needed but not narrowed; ShowUnder sets its width afresh.
void TStopRecordForm::fitButtons() {
    // Key texts such as "Ctrl + Alt + Shift + F12" do not fit the usual width: the buttons
    // grow with their captions and the clock moves to their right.
    m_stop->resize(std::max(140, m_stop->sizeHint().width()), m_stop->height());
    // right() is the last pixel, so + 5 leaves a gap of 4. A stop button at 4 and 140 wide ends at
    // 143 and pause starts at 148; at 200 wide it ends at 203 and pause starts at 208.
    m_pause->setGeometry(m_stop->geometry().right() + 5, m_pause->y(),
                         std::max(140, m_pause->sizeHint().width()), m_pause->height());
    const int clockLeft = std::max(292, m_pause->geometry().right() + 5);
    // The clock stays whole over the narrowest area: the bar (above or below the area, never
    // in it) is then wider than the area, and kept on the area's monitor.
    const int clockWidth = m_clock->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 4;
    const int needed = clockLeft + clockWidth + 6;
    if (width() < needed) {
        QRect bar = geometry();
        bar.setWidth(needed);
        if (!m_monitor.isEmpty()) {
            // The right edge is corrected first and the left last, so on a monitor narrower than
            // the bar the left end with the stop button stays on screen.
            if (bar.right() > m_monitor.right())
                bar.moveRight(m_monitor.right());
            if (bar.left() < m_monitor.left())
                bar.moveLeft(m_monitor.left());
        }
        setGeometry(bar);
    }
    m_clock->setGeometry(clockLeft, 0, std::max(0, width() - clockLeft - 6),
                         RecordingRules::StopBarHeight);
}

QString TStopRecordForm::clockText() const {
    return m_clock->text();
}

void TStopRecordForm::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(236, 236, 236));
    p.setPen(QColor(160, 160, 160));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
