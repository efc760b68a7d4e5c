#pragma once

#include <QObject>
#include <QRect>
#include <functional>

class QWidget;

// Keeps the dialogs the program shows during a recording (the Exit question, error boxes) out
// of the recorded area, so they are not in the video, whenever a monitor has room for them.
// While active it watches every dialog window of the application as it is shown and resized
// (a message box fixes its size in its own show handling) and moves it outside the area.
// UI thread only.
class DialogPlacer : public QObject {
public:
    explicit DialogPlacer(QObject *parent = nullptr);
    ~DialogPlacer() override;

    // Starts keeping dialogs out of `area` (root-window coordinates).
    void keepOutside(const QRect &area);
    // The same for an area asked at each placement: where the window that marks the area is
    // when the dialog comes, not where the toolkit last had it when the recording started
    // (under load its position can arrive late).
    void keepOutside(std::function<QRect()> area);
    void release();
    bool active() const { return m_active; }

    // Moves `dialog` outside the area: first on the monitor of the area, then on any other.
    void place(QWidget *dialog) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect area() const { return m_currentArea ? m_currentArea() : m_area; }

    QRect m_area;
    std::function<QRect()> m_currentArea;
    bool m_active = false;
};
