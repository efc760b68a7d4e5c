#include "NoTaskbarButtons.h"

#include "DesktopWindow.h"

#include <QEvent>
#include <QWidget>

bool NoTaskbarButtons::eventFilter(QObject *watched, QEvent *event) {
    // Show arrives before the window is mapped, when the window manager has not yet read
    // the window's state.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::WindowType type = widget->windowType();
        const bool managed = widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip &&
                             type != Qt::SplashScreen;
        if (managed && widget->testAttribute(Qt::WA_WState_Created) &&
            !widget->property("capturoTaskbarButton").toBool())
            DesktopWindow::setSkipTaskbar(widget->winId());
    }
    return QObject::eventFilter(watched, event);
}
