#pragma once

#include <QDialog>

class QProgressBar;

// "Checking for New Updates": a moving bar while the worker downloads. Closed by the end of
// the check, not by the user (the check ends by itself within its time limit).
class TCheckUpdateForm : public QDialog {
    Q_OBJECT
public:
    explicit TCheckUpdateForm(QWidget *parent = nullptr);

    // The end of the check closes it.
    void finish();
    bool isFinished() const { return m_finished; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_finished = false;
};
