/*
 * Shows a borderless picture that fades in and out, with the fade's state kept in one object and
 * real time supplied by Qt timers. The first showing places the box and starts the fade. Each
 * timeout or click is passed to the fader, after which the timers are matched to what it now
 * wants. When the fader reports itself closed, the dialog ends as accepted.
 */
#include "TAboutForm.h"

#include "AppLinks.h"
#include "Artwork.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

TAboutForm::TAboutForm(QWidget *owner, bool selfClosing)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_fader(selfClosing) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About %1").arg(QString::fromLatin1(AppLinks::ProgramTitle)));
    setModal(true);
    setFixedSize(400, 280);
    // Fully transparent until the fade sets an opacity, so the picture doesn't flash up at full
    // strength when the window appears.
    setWindowOpacity(0.0);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(0, 0, 400, 280);
    picture->setPixmap(Artwork::aboutPicture());
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_version = new QLabel(QStringLiteral("0.0.0.0"), this);
    m_version->setObjectName(QStringLiteral("VersionLabel"));
    m_version->setGeometry(344, 20, 54, 16);
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setStyleSheet(QStringLiteral("color: white;"));
    m_version->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_version->setText(QString::fromLatin1(AppLinks::Version));

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("CloseButton"));
    m_close->hide();
    connect(m_close, &QPushButton::clicked, this, [this] {
        m_fader.closePressed();
        syncTimers();
    });

    for (int i = 0; i < AboutFader::TimerCount; ++i) {
        // A copy for each timer, so its handler knows which one fired. The timers are only
        // prepared here; syncTimers() starts them.
        const auto which = AboutFader::Timer(i);
        auto *timer = new QTimer(this);
        timer->setInterval(AboutFader::IntervalMs[size_t(i)]);
        connect(timer, &QTimer::timeout, this, [this, which] { onTick(which); });
        m_timers[size_t(i)] = timer;
    }
}

// Centres the box on the owner's window if visible, otherwise on the usable screen area; without
// either it stays put. For an area of 1920 x 1080 at 0,0 the centre is 959,539, and taking off
// half of 400 x 280 gives 759,399.
void TAboutForm::placeOverOwner() {
    QWidget *owner = parentWidget();
    QRect area;
    if (owner && owner->isVisible())
        area = owner->window()->frameGeometry();
    else if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void TAboutForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // A window can be shown more than once; only the first showing places it and starts the fade.
    if (m_started)
        return;
    m_started = true;
    placeOverOwner();
    m_fader.shown();
    syncTimers();
}

void TAboutForm::onTick(AboutFader::Timer timer) {
    if (!m_fader.isRunning(timer))
        return;
    m_fader.tick(timer);
    if (timer != AboutFader::Hold) {
        // The fader counts 0 to 255 while Qt takes 0.0 to 1.0, so 51 becomes 0.2.
        setWindowOpacity(m_fader.opacity() / 255.0);
        emit opacityChanged(m_fader.opacity());
    }
    syncTimers();
    if (m_fader.isClosed())
        done(QDialog::Accepted);
}

// Must follow every change to the fader. A timer already running is left alone, because starting
// it again would restart its interval and delay the next tick.
void TAboutForm::syncTimers() {
    for (int i = 0; i < AboutFader::TimerCount; ++i) {
        QTimer *timer = m_timers[size_t(i)];
        const bool wanted = m_fader.isRunning(AboutFader::Timer(i));
        if (wanted && !timer->isActive())
            timer->start();
        else if (!wanted && timer->isActive())
            timer->stop();
    }
}

void TAboutForm::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        m_fader.leftPress();
        syncTimers();
    }
    event->accept();
}

void TAboutForm::keyPressEvent(QKeyEvent *event) {
    // Escape would end the dialog at once; the box closes only by its fade.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
