#pragma once

#include "AboutFader.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QTimer;

// The About box: a borderless 400 x 280 picture with the version, fading in and out.
// Two uses, both modal (exec()), each with a new window that the caller releases:
//  - the start-up splash (selfClosing true): holds about two seconds and closes by itself;
//    clicks do nothing;
//  - "About..." (selfClosing false): stays until a left click, which fades it out.
// The fade rule is AboutFader's; this window runs its three timers. UI thread only.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    TAboutForm(QWidget *owner, bool selfClosing);

    const AboutFader &fader() const { return m_fader; }
    QLabel *versionLabel() const { return m_version; }

signals:
    // Every opacity the fade sets, 0..255, in order.
    void opacityChanged(int opacity);

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onTick(AboutFader::Timer timer);
    void syncTimers();
    void placeOverOwner();

    AboutFader m_fader;
    std::array<QTimer *, AboutFader::TimerCount> m_timers{};
    QLabel *m_version = nullptr;
    QPushButton *m_close = nullptr;
    bool m_started = false;
};
