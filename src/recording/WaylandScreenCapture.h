#pragma once

#include <QObject>
#include <QString>
#include <memory>

class PipeWireScreenFeed;
class ScreenCast;
class SnapshotTaker;
class TVideoGrabber;

// The screen of a Wayland desktop for recorder mode: the desktop's screen-sharing session
// (`ScreenCast`) is opened when recorder mode begins and closed when it ends, so the desktop's
// sharing indicator shows exactly while the program may record. While it is open, recordings
// and snapshots take their pictures from its PipeWire stream instead of the X server, whose
// XWayland root window holds only the X11 windows. UI thread only.
class WaylandScreenCapture : public QObject {
    Q_OBJECT
public:
    // `snapshots` may be null (no Snapshot command).
    WaylandScreenCapture(TVideoGrabber &engine, SnapshotTaker *snapshots,
                         std::unique_ptr<ScreenCast> cast, QObject *parent = nullptr);
    ~WaylandScreenCapture() override;

    // Opens the session, with the pointer in the pictures or not; the desktop may ask the user
    // first (events are handled meanwhile). False with `message` when it did not open;
    // `refused` when the user declined. False with no message while an opening is under way
    // (events run meanwhile, so the caller may come again).
    bool begin(bool withPointer, QString &message, bool &refused);
    // The session as the next recording needs it: opened again when the pointer setting
    // changed since `begin` (the desktop's permission is reused; nothing is asked).
    bool prepare(bool withPointer, QString &message);
    void end();
    bool isOpen() const { return m_feed != nullptr; }

signals:
    // The desktop ended the session on its own (the user stopped sharing, the monitor went
    // away); `reason` is a sentence for the user.
    void endedByDesktop(const QString &reason);

private:
    bool open(bool withPointer, QString &message, bool &refused);
    void dropFeed();
    void onFeedEnded(unsigned generation, const QString &why);

    TVideoGrabber &m_engine;
    SnapshotTaker *m_snapshots;
    std::unique_ptr<ScreenCast> m_cast;
    std::shared_ptr<PipeWireScreenFeed> m_feed;
    bool m_withPointer = true;
    unsigned m_generation = 0; // which feed a queued end belongs to
    bool m_opening = false;
};
