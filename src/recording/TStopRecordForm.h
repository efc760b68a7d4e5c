#pragma once

#include "SkipIndicator.h"

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

// The stop bar: a 32-pixel strip under the recorded area with "Stop Record <key>",
// "Pause <key>" and the running clock. Created once; shown from a successful Record to Stop.
// Its buttons only emit signals; the recording controller turns them into the Stop and Pause
// commands.
class TStopRecordForm : public QWidget {
    Q_OBJECT
public:
    explicit TStopRecordForm(QWidget *parent = nullptr);

    // The hot-key texts; the captions become "Stop Record <t>" and "Pause <t>".
    void SetStopKeyText(const QString &text);
    void SetPauseKeyText(const QString &text);
    // Where the clock text comes from (read every 500 ms while shown).
    void setClockSource(std::function<QString()> source) { m_clockSource = std::move(source); }
    // The engine's count of frames skipped because the machine could not keep up (read with
    // the clock); while it grows the clock turns orange.
    void setSkippedSource(std::function<int64_t()> source) { m_skippedSource = std::move(source); }
    // True while the clock shows the skipping look.
    bool skippingLook() const { return m_skipping; }

    // Places the bar under the Record Tools window's bounds (above when it would leave the
    // screen), clears the clock, starts the clock timer and shows the bar. When the monitor
    // has no room for it outside the recorded area the bar stays hidden: false.
    bool ShowUnder(const QRect &toolsWindow);
    void HideBar();
    void PausedLook();
    void RecordingLook();
    // The recording's sound is lost (`reason` non-empty: a red "No sound" mark beside the
    // clock, the reason as its tool tip) or recorded again (empty: the mark goes).
    void SetSoundProblem(const QString &reason);
    QString soundProblem() const;

    QString clockText() const;

signals:
    void StopClicked();
    void PauseClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fitButtons();
    void placeSoundMark();
    QRect m_monitor; // where ShowUnder put the bar

    QToolButton *m_stop;
    QToolButton *m_pause;
    QLabel *m_clock;
    QLabel *m_soundMark;
    QTimer m_clockTimer;
    QString m_stopKey;
    QString m_pauseKey;
    std::function<QString()> m_clockSource;
    std::function<int64_t()> m_skippedSource;
    SkipIndicator m_skips;
    bool m_skipping = false;
};
