#pragma once

#include <QObject>
#include <QPointer>

class QMessageBox;
class QWidget;

// Every message box of the program, however it was opened (with a parent or none, from any
// folder), opens above its parent and takes the input focus, stays above the program's other
// windows while it waits for its answer, and holds its size to the screen: a line too long for
// the screen (a page's text, a long path) is shortened in its middle, and a text of too many
// lines loses its middle lines. Installed once on the application by the main window, which
// is the parent of a box opened without one. UI thread only.
class MessageBoxGuard : public QObject {
public:
    explicit MessageBoxGuard(QWidget *mainWindow);

    // The text a message box shows for `text` within `maxChars` a line and `maxLines` lines.
    static QString fitText(const QString &text, int maxChars, int maxLines);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepare(QMessageBox *box);
    void bringForward(QMessageBox *box);

    QPointer<QWidget> m_mainWindow;
};
