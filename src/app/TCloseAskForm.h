#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

// The "Close" question: hide in the tray or exit, and whether to ask again.
class TCloseAskForm : public QDialog {
    Q_OBJECT
public:
    // `trayAvailable` false adds a line saying how a hidden window comes back without a tray.
    TCloseAskForm(QWidget *owner, bool minimizeToTray, bool trayAvailable);

    bool minimizeToTrayChosen() const;
    bool dontShowAgain() const;

private:
    QRadioButton *m_minimize = nullptr;
    QRadioButton *m_exit = nullptr;
    QCheckBox *m_dontShow = nullptr;
};
