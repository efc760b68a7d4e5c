#pragma once

#include <QWidget>

class QLineEdit;

// A pair of arrow buttons bound to an edit that holds a number (an "up-down" control): each
// click reads the edit's text, steps it by one within [minimum, maximum] and writes it back,
// so whatever the edit's owner does with the new text (clamping it, say) is what the next
// click starts from. UI thread only.
class UpDownButtons : public QWidget {
    Q_OBJECT
public:
    UpDownButtons(QLineEdit *buddy, int minimum, int maximum, QWidget *parent = nullptr);

    int position() const { return m_position; }
    void setPosition(int position);
    void stepBy(int steps);

private:
    QLineEdit *m_buddy;
    int m_minimum;
    int m_maximum;
    int m_position;
};
