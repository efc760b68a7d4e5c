#pragma once

#include <QWidget>

class QLineEdit;

// An up-down control tied to an edit, as the dialog pairs them: the edit holds free text (it
// may be "-" while a negative number is typed); the up-down keeps a position within its range,
// writes it into the edit when it changes, and reads the edit's text as its position when asked
// (a text that is not a number leaves the position as it was).
class UpDownButtons : public QWidget {
    Q_OBJECT
public:
    UpDownButtons(QLineEdit *buddy, int minimum, int maximum, QWidget *parent = nullptr);

    int position() const { return m_position; }
    // Clamped to the range; rewrites the edit's text.
    void setPosition(int value);
    // The position the edit's text stands for, clamped to the range; the position is updated.
    int positionFromText();

private:
    QLineEdit *m_buddy;
    int m_min, m_max;
    int m_position = 0;
};
