#include "UpDownButtons.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

UpDownButtons::UpDownButtons(QLineEdit *buddy, int minimum, int maximum, QWidget *parent)
    : QWidget(parent), m_buddy(buddy), m_minimum(minimum), m_maximum(maximum), m_position(minimum) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto arrow = [this, layout](Qt::ArrowType type, const char *name, int step) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(type);
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        connect(button, &QToolButton::clicked, this, [this, step] { stepBy(step); });
        layout->addWidget(button);
    };
    arrow(Qt::UpArrow, "up", 1);
    arrow(Qt::DownArrow, "down", -1);
}

void UpDownButtons::setPosition(int position) {
    m_position = std::clamp(position, m_minimum, m_maximum);
}

void UpDownButtons::stepBy(int steps) {
    bool ok = false;
    const int shown = m_buddy->text().toInt(&ok);
    setPosition((ok ? shown : m_position) + steps);
    m_buddy->setText(QString::number(m_position));
}
