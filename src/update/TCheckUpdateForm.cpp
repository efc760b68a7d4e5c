/*
 * Shows an endless progress bar in a window that refuses the user's attempts to close it until
 * finish() is called. One flag, m_finished, decides whether a close event is let through.
 */
#include "TCheckUpdateForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TCheckUpdateForm::TCheckUpdateForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("CheckUpdateForm"));
    setWindowTitle(QStringLiteral("Checking for New Updates"));
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    bar->setRange(0, 0); // no value: the bar moves to and fro
    bar->setTextVisible(false);
    bar->setMinimumWidth(300);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The size must be settled before the window is first shown, because the centring below works
    // from rect().
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The flag goes up first, so that close events are accepted from here on and a caller testing
// isFinished() does not open the window again; done() then ends a running exec().
void TCheckUpdateForm::finish() {
    m_finished = true;
    hide();
    done(QDialog::Accepted);
}

// The title bar has no close button, but the system can still send a close request, for example on
// Alt+F4.
void TCheckUpdateForm::closeEvent(QCloseEvent *event) {
    if (m_finished)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TCheckUpdateForm::keyPressEvent(QKeyEvent *event) {
    // Escape would end the window while the worker still runs.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
