/*
 * Asks the file manager over D-Bus to show a file, and opens folders through Qt's URL handler. The
 * D-Bus request does not block: onFailure runs at once without a session bus, or later from the
 * event loop on an error or timeout, and success is not reported.
 */
#include "FileManagerDBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

void showItemInFileManager(const QString &filePath, std::function<void()> onFailure) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (onFailure)
            onFailure();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)} << QString();
    // A file manager that is not running yet is started by the bus: give it time to come up.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, onFailure = std::move(onFailure)] {
                         // The watcher is still emitting its signal here, so deletion has to wait
                         // for the event loop.
                         watcher->deleteLater();
                         if (watcher->isError() && onFailure)
                             onFailure();
                     });
}

bool openFolderWithDesktop(const QString &folderPath) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folderPath));
}
