/*
 * Sets up a recording controller with a real engine, tools window and stop bar in a private home
 * folder, and gives GUI tests the means to drive and observe them. Waiting is done by running the
 * Qt event loop in short slices, so timers and windows of the test process go on working while a
 * condition is awaited or an external X tool runs. Window positions come from those tools, which
 * report what the X server has, not what Qt believes.
 */
#include "RecordingHarness.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

// The variables change for the whole process and are not put back here, so build this before
// anything looks up its folders.
PrivateHome::PrivateHome() {
    const QString h = dir.path();
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_DATA_HOME", (h + "/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + "/config").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (h + "/Documents").toUtf8());
    dataDir = h + "/share/Orvanta/Capturo";
    QDir().mkpath(dataDir);
}

// dirs is built from home.dataDir, so home has to be declared before it in the class.
RecordingHarness::RecordingHarness() : dirs(home.dataDir) {
    dirs.settleSaveDir();
    tools = std::make_unique<TVideoForm>(engine, dirs);
    stopBar = std::make_unique<TStopRecordForm>();
    controller = std::make_unique<RecordingController>(actions(), engine, dirs, *tools, *stopBar,
                                                       [this] { ++mainWindowShown; });
}

RecordingHarness::~RecordingHarness() {
    if (controller && controller->isRecordingInProgress())
        controller->Stop();
    // The controller works on the two windows, so it goes before them.
    controller.reset();
    stopBar.reset();
    tools.reset();
}

RecordingActions RecordingHarness::actions() {
    RecordingActions a;
    a.record = &record;
    a.pause = &pause;
    a.stop = &stop;
    a.snapshot = &snapshot;
    a.fileRecord = &fileRecord;
    a.filePause = &filePause;
    a.fileStop = &fileStop;
    a.options = &options;
    a.config = &config;
    a.hotKey = &hotKey;
    a.schedule = &schedule;
    a.hotKeyMenu = &hotKeyMenu;
    a.scheduleMenu = &scheduleMenu;
    return a;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // Checked after the condition, so done() is tried at least once even with a timeout of 0.
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

void pump(int ms) {
    waitFor([] { return false; }, ms);
}

QString runTool(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    // Keep our own windows answering while the tool runs.
    // (waitForFinished is false also when events handled here already saw the end.)
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(20))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A tool that cannot be started gives an empty string, not an error.
    return QString::fromUtf8(p.readAllStandardOutput());
}

void xdo(const QStringList &args) {
    runTool(QStringLiteral("xdotool"), args);
    pump(150);
}

QRect xGeometry(unsigned long window) {
    const QString out = runTool(QStringLiteral("xwininfo"), {"-id", QString::number(window)});
    const auto field = [&](const char *name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
        // A field that is not found counts as 0, so a failed lookup gives an empty rectangle and a
        // polling caller simply tries again.
        return re.match(out).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

QRect xFrameGeometry(unsigned long window) {
    QRect r = xGeometry(window);
    const QString out =
        runTool(QStringLiteral("xprop"), {"-id", QString::number(window), "_NET_FRAME_EXTENTS"});
    const QRegularExpression re(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    const auto m = re.match(out);
    // The property lists left, right, top, bottom, while adjust() takes left, top, right, bottom.
    // Extents 2, 2, 24, 2 turn 646 x 486 at 100,100 into 650 x 512 at 98,76.
    if (m.hasMatch())
        r.adjust(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                 m.captured(4).toInt());
    return r;
}

void clickAt(const QPoint &global) {
    xdo({"mousemove", QString::number(global.x()), QString::number(global.y())});
    xdo({"click", "1"});
}

MessageBoxCatcher::MessageBoxCatcher() {
    m_timer.setInterval(100);
    // The timer also fires inside the nested event loop of a modal box, so a caller blocked by one
    // is released.
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // accept() hides the box, so the visibility check keeps the next tick from noting its
            // text twice.
            if (box && box->isVisible()) {
                texts << box->text();
                box->accept();
            }
        }
    });
    m_timer.start();
}

// Tries a real 320 x 240 recording on an engine of its own, so a test can tell a desktop without
// capture from a failure of what it checks.
bool engineCanRecord() {
    QTemporaryDir dir;
    TVideoGrabber e;
    e.SetVideoSource(vs_ScreenRecording);
    e.SetCropping_Enabled(false);
    e.UseNearestVideoSize(320, 240, false);
    e.SetCropping_Width(320);
    e.SetCropping_Height(240);
    e.SetCropping_X(0);
    e.SetCropping_Y(0);
    e.SetCropping_Enabled(true);
    e.SetRecordingFileName(dir.path() + "/probe.avi");
    if (!e.StartRecording())
        return false;
    e.StopRecording();
    return true;
}
