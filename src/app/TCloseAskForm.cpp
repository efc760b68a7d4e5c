/*
 * Builds a small fixed-size dialog with two exclusive choices and a check box, and lets the caller
 * read them once it has closed. The choices keep their state after Cancel too, so the result of
 * the dialog tells whether they were confirmed.
 */
#include "TCloseAskForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// With the customize hint only the listed decorations are requested: a title and a close button,
// without minimize or maximize.
TCloseAskForm::TCloseAskForm(QWidget *owner, bool minimizeToTray, bool trayAvailable)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("TCloseAskForm"));
    setWindowTitle(QStringLiteral("Close"));
    m_minimize = new QRadioButton(QStringLiteral("Minimize to Tray"), this);
    m_minimize->setObjectName(QStringLiteral("MinimizeToTray"));
    m_exit = new QRadioButton(QStringLiteral("Exit"), this);
    m_exit->setObjectName(QStringLiteral("ExitProgram"));
    (minimizeToTray ? m_minimize : m_exit)->setChecked(true);
    m_dontShow = new QCheckBox(QStringLiteral("Don't show it again"), this);
    m_dontShow->setObjectName(QStringLiteral("DontShowAgain"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_minimize);
    layout->addWidget(m_exit);
    if (!trayAvailable) {
        auto *note = new QLabel(
            QStringLiteral("This desktop shows no tray icons: a hidden window comes back\n"
                           "when you start Orvanta Capturo again."),
            this);
        note->setObjectName(QStringLiteral("NoTrayNote"));
        layout->addWidget(note);
    }
    layout->addWidget(m_dontShow);
    layout->addWidget(buttons);
    // Ties the dialog to its layout's size hint, so it grows to fit the optional note and the user
    // can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Radio buttons with the same parent exclude each other and one is checked from the start, so
// false here means Exit is selected.
bool TCloseAskForm::minimizeToTrayChosen() const {
    return m_minimize->isChecked();
}
bool TCloseAskForm::dontShowAgain() const {
    return m_dontShow->isChecked();
}
