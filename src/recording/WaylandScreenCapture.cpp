/*
 * Keeps one screen-sharing session and the picture feed read from it. open() waits in a local
 * event loop for the answer of ScreenCast, builds the feed from its streams and descriptor, then
 * hands it to the engine and the snapshot taker in closures that share its ownership. dropFeed()
 * takes those closures back, and end() closes the session too. An end can be reported by the
 * session or by the feed; either one raises endedByDesktop only while a feed is held.
 */
#include "WaylandScreenCapture.h"

#include "PipeWireScreenFeed.h"
#include "PipeWireScreenSource.h"
#include "ScreenCast.h"
#include "SnapshotTaker.h"
#include "TVideoGrabber.h"

#include <QEventLoop>
#include <QImage>

namespace {
// How long a snapshot waits for the desktop to send the picture without our toolbar (a frame
// comes only when the screen changed, at the desktop's frame rate).
constexpr int kSnapshotFrameWaitMs = 300;
} // namespace

WaylandScreenCapture::WaylandScreenCapture(TVideoGrabber &engine, SnapshotTaker *snapshots,
                                           std::unique_ptr<ScreenCast> cast, QObject *parent)
    : QObject(parent), m_engine(engine), m_snapshots(snapshots), m_cast(std::move(cast)) {
    // The unique_ptr is the sole owner; a QObject parent would delete the object a second time.
    m_cast->setParent(nullptr);
    connect(m_cast.get(), &ScreenCast::closedByDesktop, this, [this] {
        if (!m_feed)
            return;
        // Dropped before the signal, so a slot already sees isOpen() as false.
        dropFeed();
        emit endedByDesktop(QStringLiteral("The desktop stopped sharing the screen."));
    });
}

WaylandScreenCapture::~WaylandScreenCapture() {
    end();
}

bool WaylandScreenCapture::begin(bool withPointer, QString &message, bool &refused) {
    // Checked before end(), which would otherwise close the session that the outer call is still
    // waiting for.
    if (m_opening)
        return false;
    end();
    return open(withPointer, message, refused);
}

bool WaylandScreenCapture::prepare(bool withPointer, QString &message) {
    if (m_feed && withPointer == m_withPointer)
        return true;
    if (m_opening)
        return false;
    end();
    bool refused = false;
    return open(withPointer, message, refused);
}

bool WaylandScreenCapture::open(bool withPointer, QString &message, bool &refused) {
    refused = false;
    if (m_opening)
        return false;
    m_opening = true;
    const struct Guard {
        bool &flag;
        ~Guard() { flag = false; }
    } guard{m_opening};
    m_withPointer = withPointer;
    QEventLoop wait;
    bool ok = false;
    // Connected before the session is opened, as the answer can arrive inside that call. A quit()
    // on a loop not yet running is lost, so `ok` and `message` record the answer; `message` must
    // therefore be empty on entry.
    const auto started = connect(m_cast.get(), &ScreenCast::started, &wait, [&] {
        ok = true;
        wait.quit();
    });
    const auto failed =
        connect(m_cast.get(), &ScreenCast::failed, &wait, [&](const QString &why, bool declined) {
            message = why;
            refused = declined;
            wait.quit();
        });
    m_cast->open(withPointer);
    // The answer may have come already (a missing portal); otherwise wait for the desktop.
    if (!ok && message.isEmpty())
        wait.exec();
    disconnect(started);
    disconnect(failed);
    if (!ok)
        return false;

    std::vector<PipeWireStreamPlace> places;
    for (const ScreenCastStream &s : m_cast->streams())
        places.push_back({s.node, {s.rect.x(), s.rect.y(), s.rect.width(), s.rect.height()}});
    // The feed's end is reported through the event queue and may arrive after a newer feed has
    // opened. If feed 1 ends while feed 2 is being set up, its report carries 1, m_generation is
    // 2, and onFeedEnded ignores it.
    const unsigned generation = ++m_generation;
    auto feed = std::make_shared<PipeWireScreenFeed>(
        m_cast->takePipeWireFd(), std::move(places), [this, generation](const std::string &why) {
            const QString text = QString::fromStdString(why);
            QMetaObject::invokeMethod(
                this, [this, generation, text] { onFeedEnded(generation, text); },
                Qt::QueuedConnection);
        });
    if (!feed->isOpen()) {
        message = QStringLiteral("Screen capture could not start: %1.")
                      .arg(QString::fromStdString(feed->error()));
        // Nothing has been handed out yet, so closing the session undoes everything.
        m_cast->close();
        return false;
    }
    m_feed = feed;
    // The closure holds its own share of the feed, so resetting m_feed alone would not release it;
    // dropFeed() clears the factory as well.
    m_engine.SetScreenSourceFactory([feed]() -> std::unique_ptr<ScreenSource> {
        return std::make_unique<PipeWireScreenSource>(feed);
    });
    if (m_snapshots)
        m_snapshots->setScreenCopy([feed](const QRect &rect) {
            // The caller has just taken its toolbar out of the rectangle: wait for the picture
            // without it (none comes when that changed nothing on the screen).
            feed->waitForFrameAfter(feed->frameSerial(), kSnapshotFrameWaitMs);
            // An empty rectangle makes a null image, which is caught before its bits are used.
            QImage image(rect.size(), QImage::Format_RGB32);
            if (image.isNull() ||
                !feed->copyArea({rect.x(), rect.y(), rect.width(), rect.height()}, image.bits(),
                                image.width(), image.height(), int(image.bytesPerLine())))
                return QImage();
            return image;
        });
    return true;
}

void WaylandScreenCapture::dropFeed() {
    m_engine.SetScreenSourceFactory(nullptr);
    if (m_snapshots)
        m_snapshots->setScreenCopy(nullptr);
    m_feed.reset();
}

void WaylandScreenCapture::end() {
    dropFeed();
    m_cast->close();
}

void WaylandScreenCapture::onFeedEnded(unsigned generation, const QString &why) {
    if (generation != m_generation || !m_feed)
        return;
    end();
    emit endedByDesktop(QStringLiteral("The screen sharing ended: %1.").arg(why));
}
