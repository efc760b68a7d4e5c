/*
 * Pairs two arrow buttons with a line edit: a click reads the edit's text as the position, steps
 * it by one, clamps it and writes it back, so a number typed by hand is the base of the next step.
 */
#include "UpDownButtons.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

UpDownButtons::UpDownButtons(QLineEdit *buddy, int minimum, int maximum, QWidget *parent)
    : QWidget(parent), m_buddy(buddy), m_min(minimum), m_max(maximum) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const bool up : {true, false}) {
        auto *button = new QToolButton(this);
        button->setObjectName(up ? QStringLiteral("Up") : QStringLiteral("Down"));
        button->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this,
                [this, up] { setPosition(positionFromText() + (up ? 1 : -1)); });
    }
    m_position = std::clamp(0, m_min, m_max);
}

void UpDownButtons::setPosition(int value) {
    m_position = std::clamp(value, m_min, m_max);
    const QString text = QString::number(m_position);
    // An equal text is left alone, since setText would move the cursor to the end and clear the
    // selection.
    if (m_buddy->text() != text)
        m_buddy->setText(text);
}

int UpDownButtons::positionFromText() {
    bool ok = false;
    const int value = m_buddy->text().trimmed().toInt(&ok);
    // A number too large for int fails like other unreadable text and keeps the old position,
    // while 150 in a range of 0 to 100 gives 100.
    if (ok)
        m_position = std::clamp(value, m_min, m_max);
    return m_position;
}
