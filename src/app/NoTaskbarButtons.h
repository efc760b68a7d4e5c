#pragma once

#include <QObject>

// Keeps every top-level window of the program off task bars: the program is reached through
// its tray icon, and its dialogs and message boxes belong to it. Installed once on the
// application; it marks each window as it is about to be shown. A window that wants a task
// bar button sets the property "capturoTaskbarButton" to true. UI thread only.
class NoTaskbarButtons : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
