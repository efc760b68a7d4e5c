/*
 * Owns the file manager's bus name for as long as an instance lives and collects the URIs passed
 * to ShowItems, in order of arrival.
 */
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// A stand-in for the user's file manager on the session bus: it records what it was asked.
class FilesFakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    FilesFakeFileManager() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The name is claimed after the object, and not at all if that failed; the result is also
        // false when another process owns the name.
        registered = bus.registerObject("/org/freedesktop/FileManager1", this,
                                        QDBusConnection::ExportAllSlots) &&
                     bus.registerService("org.freedesktop.FileManager1");
    }
    ~FilesFakeFileManager() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService("org.freedesktop.FileManager1");
        bus.unregisterObject("/org/freedesktop/FileManager1");
    }
    bool registered = false;
    QStringList shownItems;

public slots:
    void ShowItems(const QStringList &uris, const QString &) { shownItems << uris; }
    // Accepted without a trace, so a folder request leaves shownItems empty.
    void ShowFolders(const QStringList &, const QString &) {}
};
