#include "DialogPlacer.h"

#include "RecordingRules.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMargins>
#include <QScreen>

DialogPlacer::DialogPlacer(QObject *parent) : QObject(parent) {}

DialogPlacer::~DialogPlacer() {
    release();
}

void DialogPlacer::keepOutside(std::function<QRect()> area) {
    keepOutside(area ? area() : QRect());
    m_currentArea = std::move(area);
}

void DialogPlacer::keepOutside(const QRect &area) {
    m_area = area;
    m_currentArea = nullptr;
    if (!m_active)
        qApp->installEventFilter(this);
    m_active = true;
    // A notice shown before the recording began (it is not modal) would otherwise stay where
    // it is, inside the area, until it is moved or closed.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QDialog *>(w) && w->frameGeometry().intersects(area))
            place(w);
    }
}

void DialogPlacer::release() {
    if (m_active)
        qApp->removeEventFilter(this);
    m_active = false;
}

void DialogPlacer::place(QWidget *dialog) const {
    const QRect keepOut = area();
    QList<QScreen *> screens = QGuiApplication::screens();
    if (QScreen *own = QGuiApplication::screenAt(keepOut.center())) {
        screens.removeAll(own);
        screens.prepend(own);
    }
    // The frame the window manager adds is counted, so the whole window stays outside. Before
    // the first mapping its size is not known yet: room for a usual title bar and border.
    QMargins frame(dialog->geometry().x() - dialog->frameGeometry().x(),
                   dialog->geometry().y() - dialog->frameGeometry().y(),
                   dialog->frameGeometry().right() - dialog->geometry().right(),
                   dialog->frameGeometry().bottom() - dialog->geometry().bottom());
    if (frame.isNull())
        frame = QMargins(4, 26, 4, 6);
    const QSize outer = dialog->size().grownBy(frame);
    for (QScreen *screen : screens) {
        if (const auto at = RecordingRules::placeOutside(outer, keepOut, screen->geometry())) {
            // While it is being shown a move places the window itself, inside its frame.
            dialog->move(*at + QPoint(frame.left(), frame.top()));
            return;
        }
    }
}

bool DialogPlacer::eventFilter(QObject *watched, QEvent *event) {
    if ((event->type() == QEvent::Show || event->type() == QEvent::Resize) &&
        watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->isWindow() && qobject_cast<QDialog *>(w) && w->isVisible())
            place(w);
    }
    return QObject::eventFilter(watched, event);
}
