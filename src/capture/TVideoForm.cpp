#include "TVideoForm.h"

#include "CaptureGeometry.h"
#include "ConfigError.h"
#include "LinkLabel.h"
#include "OpenFolder.h"
#include "RecordToolsPanel.h"
#include "ResizeHandle.h"
#include "ScreenSettle.h"
#include "SessionType.h"
#include "TProjectDir.h"
#include "TRedForm.h"
#include "TVideoGrabber.h"
#include "WindowDragger.h"
#include "X11WindowList.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QThread>
#include <QToolButton>
#include <QUrl>

using namespace CaptureGeometry;

namespace {
// The frame's design size (client area).
constexpr QSize DesignSize{607, 291};

// Primary monitor only, used for centring; the fixed fallback keeps the result defined when no
// screen is connected.
QRect desktopRect() {
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1920, 1080);
}

// The root window: every monitor.
QRect wholeDesktop() {
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->virtualGeometry() : QRect(0, 0, 1920, 1080);
}
} // namespace

TVideoForm::TVideoForm(TVideoGrabber &engine, TProjectDir &dirs, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_engine(engine), m_dirs(dirs), m_panel(new RecordToolsPanel(this)),
      m_sizeMenu(new QMenu(this)), m_fitToMenu(new QMenu(this)) {
    setObjectName(QStringLiteral("VideoForm"));
    setWindowTitle(QStringLiteral("Record Tools"));
    // A Wayland desktop draws an X window through XWayland whole, its shape aside: the inside of
    // the frame would stay black and hide what is to be recorded. There the window's own
    // pixels are transparent inside the frame instead (paintEvent).
    if (isWaylandSession())
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NativeWindow); // its X window id is needed before the first showing
    setMinimumSize(MinimumWindowSize);
    resize(DesignSize);
    move(centredTopLeft(size(), desktopRect()));

    for (int tag = 1; tag <= 8; ++tag)
        m_handles[tag - 1] = new ResizeHandle(tag, this);

    auto *dragger = new WindowDragger(this, {}, this);
    dragger->setAllowed([this] { return !m_recording; });
    const std::initializer_list<QWidget *> backgrounds{this,
                                                       m_panel,
                                                       m_panel->titleStrip,
                                                       m_panel->titleLabel,
                                                       m_panel->sizePanel,
                                                       m_panel->bottomStrip};
    for (QWidget *w : backgrounds)
        dragger->watch(w);

    RecordToolsPanel *p = m_panel;
    connect(p->closeButton, &QToolButton::clicked, this, &QWidget::close);
    connect(p->recordButton, &QToolButton::clicked, this, [this] {
        if (m_record)
            m_record->trigger();
    });
    connect(p->imageButton, &QToolButton::clicked, this, [this] {
        if (m_snapshot)
            m_snapshot->trigger();
    });
    connect(p->fitToButton, &QToolButton::clicked, this, [this] {
        BuildFitToMenu();
        m_fitToMenu->popup(
            m_panel->fitToButton->mapToGlobal(QPoint(0, m_panel->fitToButton->height())));
    });
    connect(p->sizeButton, &QToolButton::clicked, this, [this] {
        m_sizeMenu->popup(
            m_panel->sizeButton->mapToGlobal(QPoint(0, m_panel->sizeButton->height())));
    });
    connect(p->lockButton, &QToolButton::toggled, this, &TVideoForm::setSizeLocked);
    connect(p->resetButton, &QToolButton::clicked, this,
            [this] { SetCaptureSize(DefaultCaptureSize.width(), DefaultCaptureSize.height()); });
    connect(p->audioBox, &QCheckBox::clicked, this, &TVideoForm::recordAudioClicked);
    connect(p->imageTitle, &LinkLabel::clicked, this, [this] {
        const QString path = m_panel->imageTitle->toolTip();
        if (path.isEmpty())
            return;
        if (m_openLink)
            m_openLink(path);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
    connect(p->imageFolderButton, &QToolButton::clicked, this, [this] {
        showFileInFolder(m_dirs.imageDir() + m_panel->imageTitle->text(), m_dirs.imageDir(),
                         m_openLink);
    });
    p->widthEdit->installEventFilter(this);
    p->heightEdit->installEventFilter(this);
    buildSizeMenu();
    layoutChildren();
}

TVideoForm::~TVideoForm() {
    // The red frame is created without a parent, so Qt does not delete it with this window.
    // Outside a recording the pointer is null and the delete does nothing.
    delete m_redForm;
}

void TVideoForm::setCommands(QAction *record, QAction *snapshot) {
    m_record = record;
    m_snapshot = snapshot;
}

// Tool tips take "<A>" for a tag; the hints are plain text ("Press <A>") made rich.
void TVideoForm::SetRecordHint(const QString &text) {
    m_panel->recordButton->setToolTip(Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap));
}
void TVideoForm::SetImageHint(const QString &text) {
    m_panel->imageButton->setToolTip(Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap));
}

bool TVideoForm::recordAudio() const {
    return m_panel->audioBox->isChecked();
}
void TVideoForm::setRecordAudio(bool on) {
    m_panel->audioBox->setChecked(on);
}
bool TVideoForm::sizeLocked() const {
    return m_panel->lockButton->isChecked();
}

// --- capture rectangle ------------------------------------------------------------------

QRect TVideoForm::rectOnScreen() const {
    // Qt can be wrong about where a frameless tool window is; X is not.
    if (isVisible() && internalWinId()) {
        const DesktopWindow w = X11WindowList::windowInfo(uint32_t(internalWinId()));
        if (w.viewable && w.frame.isValid())
            return w.frame;
    }
    // Empty rather than geometry(), so that HideForRecording() can tell a rectangle confirmed by X
    // from what Qt merely believes.
    return {};
}

QRect TVideoForm::windowRect() const {
    const QRect shown = rectOnScreen();
    return shown.isValid() ? shown : geometry();
}

QRect TVideoForm::CaptureRect() const {
    return captureRectFromWindow(windowRect());
}

void TVideoForm::waitForGeometry(const QRect &requested) {
    // While the window is hidden, windowRect() answers from geometry(), which setGeometry() has
    // already updated, so there is nothing to wait for.
    if (!isVisible())
        return;
    X11WindowList::roundTrip();
    // The window manager moves the window when it gets to it: on a busy machine that can take
    // longer than half a second, and the area read before then would still be the old one. A
    // window shown a moment ago may not be mapped yet: the window manager then places it by its
    // own rules once it takes it over, and a request made before that can be lost. So the wait
    // goes on until the window is on the screen, and the request is made again while the
    // window stays somewhere else.
    QElapsedTimer t;
    t.start();
    qint64 asked = 0;
    // Visibility is tested again each round because the events handled below may close or hide the
    // window. After two seconds the wait ends without an error, which is why callers read the real
    // rectangle back.
    while (t.elapsed() < 2000 && isVisible()) {
        const DesktopWindow w = X11WindowList::windowInfo(uint32_t(internalWinId()));
        if (w.viewable && w.frame == requested)
            break;
        // Time counts from the start or from the last repeat, so a window that stays elsewhere is
        // asked again after about 300, 600 and 900 ms, at most six times in all. One that is
        // mapped only after 500 ms is asked at once.
        if (w.viewable && t.elapsed() - asked > 300) {
            asked = t.elapsed();
            X11WindowList::requestGeometry(uint32_t(internalWinId()), requested);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Keeps the window's top-left corner and changes the size, then corrects the position. The desktop
// check works on the capture rectangle, so the window rectangle is converted to it and back.
void TVideoForm::SetCaptureSize(int width, int height) {
    const QRect wanted(windowRect().topLeft(), windowSizeForCapture(width, height));
    const QRect requested =
        windowRectForCapture(keepCaptureOnDesktop(captureRectFromWindow(wanted), wholeDesktop()));
    setGeometry(requested);
    waitForGeometry(requested);
    // The fields get the size reached, not the one asked for: the minimum window size or the
    // window manager may have changed it.
    const QRect r = CaptureRect();
    writeSizeFields(r.width(), r.height());
}

void TVideoForm::FitCaptureToRect(int left, int top, int right, int bottom) {
    const QRect capture(left, top, right - left, bottom - top);
    // Only the position comes from the converted rectangle; the size goes through
    // windowSizeForCapture(), as in SetCaptureSize(), so both routes size the window alike.
    const QRect wanted(windowRectForCapture(capture).topLeft(),
                       windowSizeForCapture(capture.width(), capture.height()));
    const QRect requested =
        windowRectForCapture(keepCaptureOnDesktop(captureRectFromWindow(wanted), wholeDesktop()));
    setGeometry(requested);
    waitForGeometry(requested);
    const QRect r = CaptureRect();
    writeSizeFields(r.width(), r.height());
}

void TVideoForm::RefreshCaptureArea() {
    const QRect r = CaptureRect();
    m_engine.SetCropping_X(r.x());
    m_engine.SetCropping_Y(r.y());
}

void TVideoForm::ApplyCaptureToEngine() {
    m_engine.SetVideoSource(vs_ScreenRecording);
    const QRect r = CaptureRect();
    // Cropping is off while its values change and goes on last, so no mix of old and new values is
    // in force. Size and offset come from one reading of the rectangle and therefore belong
    // together.
    m_engine.SetCropping_Enabled(false);
    m_engine.UseNearestVideoSize(r.width(), r.height(), false);
    m_engine.SetCropping_Width(r.width());
    m_engine.SetCropping_Height(r.height());
    m_engine.SetCropping_X(r.x());
    m_engine.SetCropping_Y(r.y());
    m_engine.SetCropping_Outbounds(false);
    m_engine.SetCropping_Enabled(true);
}

// --- recorder mode ------------------------------------------------------------------------

void TVideoForm::ResetSize() {
    SetCaptureSize(DefaultCaptureSize.width(), DefaultCaptureSize.height());
    // Just a flag: showEvent() does the centring and clears it, so a window that is already
    // visible stays where it is until its next showing.
    m_centreAtShow = true;
}

void TVideoForm::RunRecorderMode() {
    // One loop at a time: closeEvent() can quit only the loop m_loop points to.
    if (m_loop)
        return;
    ResetSize();
    // The caller waits here until the window closes, but the window does not block the rest
    // of the program: the tray icon and its menu must stay usable in recorder mode.
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    // Points to a local variable, so it must be cleared before this method returns;
    // inRecorderMode() also depends on it.
    m_loop = &loop;
    // Runs until closeEvent() quits it. A mere hide(), as for a recording or a snapshot, leaves it
    // running.
    loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
}

void TVideoForm::showEvent(QShowEvent *event) {
    if (m_centreAtShow) {
        m_centreAtShow = false;
        move(centredTopLeft(size(), desktopRect()));
    }
    ApplyShape();
    // X may not show the window yet at this point; CaptureRect() then falls back to Qt's geometry.
    RefreshCaptureArea();
    QWidget::showEvent(event);
}

void TVideoForm::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    // quit() only tells the loop to end, so closed() is emitted before RunRecorderMode() returns.
    if (m_loop)
        m_loop->quit();
    emit closed();
}

// --- recording -----------------------------------------------------------------------------

void TVideoForm::HideForRecording() {
    // Qt can hold a stale rectangle for this frameless window (a late configure event): the one
    // X shows is where the window comes back and what the area is while it is away.
    const QRect onScreen = rectOnScreen();
    ScreenSettle::hideAndWait(this);
    // While the window is hidden, windowRect() falls back to Qt's rectangle and BeginRecording()
    // places the red frame by it, so it takes over what X showed before the hiding.
    if (onScreen.isValid() && geometry() != onScreen)
        setGeometry(onScreen);
}

void TVideoForm::BeginRecording() {
    if (!m_redForm)
        m_redForm = new TRedForm();
    hide();
    m_redForm->ShowAt(geometry());
    m_recording = true;
}

// Without a red frame, that is outside a recording, this and ResumeRecordingLook() do nothing.
void TVideoForm::PauseRecordingLook() {
    if (m_redForm)
        m_redForm->PausedLook();
}

void TVideoForm::ResumeRecordingLook() {
    if (m_redForm)
        m_redForm->ShowAt(geometry());
}

// Leaves the window hidden; showing it again is up to the caller. A second call finds no red frame
// and just clears the flag again.
void TVideoForm::EndRecording() {
    if (m_redForm) {
        m_redForm->End();
        delete m_redForm;
        m_redForm = nullptr;
    }
    m_recording = false;
}

// --- snapshot ------------------------------------------------------------------------------

void TVideoForm::ShowSnapshot(const QString &filePath) {
    m_panel->imageTitle->setToolTip(filePath);
    m_panel->imageTitle->setText(QFileInfo(filePath).fileName());
    m_panel->imagePanel->show();
}

// --- shape and layout ------------------------------------------------------------------------

void TVideoForm::ApplyShape() {
    // A mask limits mouse input as well as painting, so clicks outside it reach the windows below.
    // It depends on size, panel position and lock state, and must be set again when one of them
    // changes.
    setMask(toolsWindowShape(size(), m_panel->geometry(), !sizeLocked()));
}

void TVideoForm::layoutChildren() {
    const int w = width(), h = height();
    const int c = HandleCorner;
    // In tag order. The edge strips fill what the corners leave: if c were 20, the top strip of a
    // 607 pixel wide window would be 567 wide, from x = 20 to 586.
    const std::array<QRect, 8> places{QRect(0, 0, c, c),
                                      QRect(c, 0, w - 2 * c, 10),
                                      QRect(w - c, 0, c, c),
                                      QRect(0, c, 10, h - 2 * c),
                                      QRect(w - 10, c, 10, h - 2 * c),
                                      QRect(0, h - c, c, c),
                                      QRect(c, h - 8, w - 2 * c, 8),
                                      QRect(w - c, h - c, c, c)};
    for (int i = 0; i < 8; ++i)
        m_handles[i]->setGeometry(places[i]);
    m_panel->move((w - RecordToolsPanel::Width) / 2, RecordToolsPanel::Top);
    // The handles are created after the panel and so start above it; where they overlap, the panel
    // must get the mouse.
    m_panel->raise();
}

void TVideoForm::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Comes before ApplyShape(), which cuts the mask from the panel's new position.
    layoutChildren();
    // The border counts on both sides: with 3 pixels, a 607 x 291 window gives 601 x 285.
    writeSizeFields(width() - 2 * FrameBorder, height() - 2 * FrameBorder);
    ApplyShape();
    RefreshCaptureArea();
}

void TVideoForm::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), Qt::transparent);
        p.setClipRegion(mask()); // the shape ApplyShape gave the window
    }
    p.fillRect(rect(), Qt::red);
}

void TVideoForm::writeSizeFields(int width, int height) {
    m_panel->widthEdit->setText(QString::number(width));
    m_panel->heightEdit->setText(QString::number(height));
}

// Runs from the lock button's toggled signal, so sizeLocked() already gives the new state when
// ApplyShape() asks for it.
void TVideoForm::setSizeLocked(bool locked) {
    for (QLineEdit *e : {m_panel->widthEdit, m_panel->heightEdit}) {
        e->setReadOnly(locked);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, locked ? palette().color(QPalette::Button) : Qt::white);
        e->setPalette(p);
    }
    for (ResizeHandle *h : m_handles)
        h->setVisible(!locked);
    m_panel->sizeButton->setEnabled(!locked);
    ApplyShape();
}

bool TVideoForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            (watched == m_panel->widthEdit || watched == m_panel->heightEdit)) {
            // The comparison above proves that the object is one of the two line edits, so the
            // cast holds. Enter in either field applies both values.
            sizeFieldsEntered(static_cast<QLineEdit *>(watched));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TVideoForm::sizeFieldsEntered(QLineEdit *field) {
    if (field->isReadOnly())
        return;
    int w = 0, h = 0;
    try {
        // Both fields are parsed before anything changes, so one bad number leaves the window as
        // it was and the typed text in place.
        w = parseDecimalInteger(iniBytes(m_panel->widthEdit->text()));
        h = parseDecimalInteger(iniBytes(m_panel->heightEdit->text()));
    } catch (const ConfigError &e) {
        QMessageBox::critical(this, QStringLiteral("Orvanta Capturo"), e.message());
        return;
    }
    SetCaptureSize(w, h);
    field->selectAll();
    const QRect r = CaptureRect();
    writeSizeFields(r.width(), r.height());
}
