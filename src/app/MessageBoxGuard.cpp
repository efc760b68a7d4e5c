#include "MessageBoxGuard.h"

#include "DesktopWindow.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// A box wider than this many characters of its font would leave the screen; the lines are cut
// in the middle, so the start and the end of a path or an address stay readable.
constexpr int kMinLineChars = 40;
constexpr int kMaxLines = 30;
const char *const kPrepared = "capturoBoxPrepared";

QString elideMiddle(const QString &line, int maxChars) {
    if (line.size() <= maxChars)
        return line;
    const int head = (maxChars - 1) / 2;
    const int tail = maxChars - 1 - head;
    return line.left(head) + QChar(0x2026) + line.right(tail);
}

QRect screenFor(const QWidget *w) {
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

MessageBoxGuard::MessageBoxGuard(QWidget *mainWindow)
    : QObject(mainWindow), m_mainWindow(mainWindow) {
    qApp->installEventFilter(this);
}

QString MessageBoxGuard::fitText(const QString &text, int maxChars, int maxLines) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > maxLines) {
        const int head = maxLines / 2;
        const int tail = maxLines - head - 1;
        lines = lines.mid(0, head) + QStringList{QString(QChar(0x2026))} +
                lines.mid(lines.size() - tail);
    }
    for (QString &line : lines)
        line = elideMiddle(line, maxChars);
    return lines.join(QLatin1Char('\n'));
}

void MessageBoxGuard::prepare(QMessageBox *box) {
    // A box without a parent would open wherever the window manager likes, beneath the window
    // that is active: it belongs to the window the user is working in, else the main window.
    if (!box->parentWidget() && box->windowHandle() && !box->windowHandle()->transientParent()) {
        QWidget *owner = QApplication::activeWindow();
        if (!owner || owner == box)
            owner = m_mainWindow;
        if (owner && owner != box && owner->windowHandle())
            box->windowHandle()->setTransientParent(owner->windowHandle());
    }
    // Plain text: a page's or a file's name is never read as markup, and its characters keep
    // their order (no bidirectional overrides take effect in a plain label's text either way).
    if (box->textFormat() == Qt::AutoText)
        box->setTextFormat(Qt::PlainText);
    const QRect screen = screenFor(box);
    const int charWidth = qMax(1, box->fontMetrics().averageCharWidth());
    const int maxChars = qMax(kMinLineChars, (screen.width() * 2 / 3) / charWidth);
    const int lineHeight = qMax(1, box->fontMetrics().lineSpacing());
    const int maxLines = qBound(5, (screen.height() / 2) / lineHeight, kMaxLines);
    const QString fitted = fitText(box->text(), maxChars, maxLines);
    if (fitted != box->text())
        box->setText(fitted);
    const QString informative = fitText(box->informativeText(), maxChars, maxLines);
    if (informative != box->informativeText())
        box->setInformativeText(informative);
    box->setMaximumSize(screen.size());
}

void MessageBoxGuard::bringForward(QMessageBox *box) {
    box->raise();
    box->activateWindow();
    // As a pager asks it: the window manager grants it without focus-stealing checks, so the
    // box is the one the keyboard reaches.
    DesktopWindow::activate(box->winId());
}

bool MessageBoxGuard::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            prepare(box);
            box->setProperty(kPrepared, false);
        } else if (widget->isWindow()) {
            // Another window of ours came up (the main window after a recording): a box that
            // waits for its answer stays above it and keeps the focus.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                box && box != widget)
                QTimer::singleShot(0, box, [this, box] { bringForward(box); });
        }
    } else if (type == QEvent::Expose) {
        // Once mapped (the window manager knows it only then), raised and focused once.
        if (auto *window = qobject_cast<QWindow *>(watched); window && window->isExposed()) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->windowHandle() == window && !box->property(kPrepared).toBool()) {
                    box->setProperty(kPrepared, true);
                    QTimer::singleShot(0, box, [this, box] { bringForward(box); });
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
