#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

// The 3-2-1 countdown before a recording: a rounded black window at opacity 200 of 255,
// centred on the Record Tools window, one number every 900 ms. Shown modally with exec():
// Accepted when it ran out, ResultNo when Cancel() ended it (the Stop hot key).
class TCountDownForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultNo = 7;
    static constexpr int StepMs = 900;

    // `owner` is the Record Tools window's bounds; the countdown is centred on them.
    explicit TCountDownForm(const QRect &owner, QWidget *parent = nullptr);

    void SetHint(const QString &text);
    QString number() const;
    QString hint() const;
    // Ends the countdown with the result No.
    void Cancel();

    // Closing by the window manager or Escape does not cancel a recording: only Cancel does.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_number;
    QLabel *m_hint;
    QTimer m_step;
    int m_counter = 2;
};
