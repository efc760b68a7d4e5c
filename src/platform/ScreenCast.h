#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

// One monitor the desktop shares: its PipeWire node and where it lies in the desktop's layout
// (logical coordinates, which XWayland's root window uses too). A null rectangle: the desktop
// did not say (a single monitor at 0,0 with the stream's own size is assumed then).
struct ScreenCastStream {
    quint32 node = 0;
    QRect rect;
};

// A screen-sharing session of the desktop: once `open` succeeded, the shared monitors' frames
// come through a PipeWire remote. UI thread only.
class ScreenCast : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScreenCast() override = default;

    // Asks for the monitors, with the pointer drawn into the frames or not. Answers with
    // `started` or `failed`, possibly much later (the desktop may ask the user).
    virtual void open(bool withPointer) = 0;
    // Ends the session (the desktop's sharing indicator goes away). No signal follows.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // After `started`: the shared monitors, whether the desktop draws the pointer into the
    // frames, and the PipeWire remote to read them from (the caller owns the descriptor; -1
    // once taken).
    virtual QList<ScreenCastStream> streams() const = 0;
    virtual bool pointerEmbedded() const = 0;
    virtual int takePipeWireFd() = 0;

signals:
    void started();
    // `refused`: the user declined the desktop's question; otherwise `message` names what is
    // missing or what went wrong.
    void failed(const QString &message, bool refused);
    // The desktop ended a running session (the user stopped sharing, the monitor went away).
    void closedByDesktop();
};
