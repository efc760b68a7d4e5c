/*
 * Runs a modal countdown in which a single timer changes the number and finally ends the dialog.
 * The timer starts in showEvent, each timeout either writes the next number or calls done(), and
 * Cancel() is the other way out. Both exits stop the timer before done(), so no late tick can
 * follow the result.
 */
#include "TCountDownForm.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr QSize ClientSize{266, 119};

QLabel *line(QWidget *parent, const char *name, int pixelSize, const QColor &colour,
             const QRect &r) {
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(pixelSize);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(r);
    return l;
}
} // namespace

TCountDownForm::TCountDownForm(const QRect &owner, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
    setObjectName(QStringLiteral("CountDownForm"));
    setWindowTitle(QStringLiteral("Countdown"));
    setFixedSize(ClientSize);
    setWindowOpacity(200.0 / 255.0);
    // With a height of 119 this is 83, so the number fills y 10 to 82 and the hint the last 36
    // pixels.
    const int hintTop = ClientSize.height() - 36;
    m_number =
        line(this, "NumberLabel", 48, Qt::white, QRect(0, hintTop - 73, ClientSize.width(), 73));
    m_number->setText(QStringLiteral("3"));
    m_hint = line(this, "HintLabel", 16, Qt::yellow, QRect(0, hintTop, ClientSize.width(), 36));
    m_hint->setTextFormat(Qt::PlainText); // "Press <S> to stop record": <S> is a key, no tag
    // Integer halves as the original placement does (truncating towards zero).
    move(owner.x() + (owner.width() - ClientSize.width()) / 2,
         owner.y() + (owner.height() - ClientSize.height()) / 2);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, ClientSize.width(), ClientSize.height()), 15.5, 15.5);
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));

    m_step.setInterval(StepMs);
    // The label already shows 3 and m_counter starts at 2: the ticks at 900 and 1800 ms write 2
    // and 1, and the one at 2700 ms finds 0 and accepts.
    connect(&m_step, &QTimer::timeout, this, [this] {
        if (m_counter != 0) {
            m_number->setText(QString::number(m_counter));
            --m_counter;
            return;
        }
        m_step.stop();
        done(QDialog::Accepted);
    });
}

void TCountDownForm::SetHint(const QString &text) {
    m_hint->setText(text);
}
QString TCountDownForm::number() const {
    return m_number->text();
}
QString TCountDownForm::hint() const {
    return m_hint->text();
}

void TCountDownForm::Cancel() {
    m_step.stop();
    done(ResultNo);
}

// QDialog sends both Escape and a close request here; with an empty body the dialog stays open and
// the countdown goes on.
void TCountDownForm::reject() {}

void TCountDownForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    m_step.start();
}

void TCountDownForm::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), Qt::black);
}
