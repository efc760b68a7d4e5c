/*
 * Moves a rubber band from one rectangle to another, repeating each animated rectangle through the
 * frame signal and hiding the band at the end. The animation is a child of this object, while the
 * band, a window without a parent, is owned by the smart pointer.
 */
#include "OutlineAnimation.h"

#include <QRubberBand>
#include <QVariantAnimation>

OutlineAnimation::OutlineAnimation(QObject *parent)
    : QObject(parent), m_band(std::make_unique<QRubberBand>(QRubberBand::Rectangle)),
      m_animation(new QVariantAnimation(this)) {
    m_band->setObjectName(QStringLiteral("ShowWindowOutline"));
    m_animation->setDuration(DurationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const QRect rect = value.toRect();
        m_band->setGeometry(rect);
        emit frame(rect);
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_band->hide();
        emit finished();
    });
}

OutlineAnimation::~OutlineAnimation() = default;

// A running animation is cut short without finished being emitted. The band is placed before it is
// shown, so it does not flash up at its old position.
void OutlineAnimation::play(const QRect &from, const QRect &to) {
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_band->setGeometry(from);
    m_band->show();
    emit frame(from);
    m_animation->start();
}

bool OutlineAnimation::isRunning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}
