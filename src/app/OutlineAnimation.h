#pragma once

#include <QObject>
#include <QRect>
#include <memory>

class QRubberBand;
class QVariantAnimation;

// A short outline that travels from one screen rectangle to another: the cue that a window
// is coming out of the tray corner. It runs on the event loop and announces its end.
// UI thread only.
class OutlineAnimation : public QObject {
    Q_OBJECT
public:
    static constexpr int DurationMs = 200;

    explicit OutlineAnimation(QObject *parent = nullptr);
    ~OutlineAnimation() override;

    // Starts over when already running.
    void play(const QRect &from, const QRect &to);
    bool isRunning() const;

signals:
    // Each rectangle the outline takes, the first and the last included.
    void frame(const QRect &rect);
    void finished();

private:
    std::unique_ptr<QRubberBand> m_band;
    QVariantAnimation *m_animation = nullptr;
};
