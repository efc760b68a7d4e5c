/*
 * Builds a small notice window, fills in its picture from a worker thread and closes it by a
 * one-second timer. The constructor lays out the widgets, starts the decoding and places the
 * window; showEvent then starts the timer. Entering the window stops the timer, and leaving it
 * starts the count again from zero. Closing deletes the object, so the worker's result reaches it
 * through a QPointer that is checked on the UI thread.
 */
#include "TOpenFileForm.h"

#include "VideoThumbnail.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kCloseAfterTicks = 5; // closes on the sixth one-second tick
constexpr int kMargin = 6;          // gap to the work area's corner
} // namespace

TOpenFileForm::TOpenFileForm(QWidget *owner, const QString &filePath, Actions actions)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_filePath(filePath), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("TOpenFileForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Save Completed"));

    auto *title = new QLabel(QStringLiteral("Save Completed"), this);
    title->setObjectName(QStringLiteral("TitleLabel"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    closeButton->setText(QStringLiteral("x"));
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, &QWidget::close);

    m_thumbnail = new QLabel(this);
    m_thumbnail->setObjectName(QStringLiteral("Thumbnail"));
    m_thumbnail->setFixedSize(110, 72);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    m_thumbnail->setToolTip(filePath);

    auto *name = new QLabel(QFileInfo(filePath).fileName(), this);
    name->setObjectName(QStringLiteral("FileNameLabel"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(13);
    name->setFont(nameFont);
    name->setStyleSheet(QStringLiteral("color: black"));
    name->setWordWrap(true);

    m_sizeLabel = new QLabel(this);
    m_sizeLabel->setObjectName(QStringLiteral("SizeLabel"));
    m_sizeLabel->hide();

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("NoteLabel"));
    m_note->setStyleSheet(QStringLiteral("color: #b35900"));
    m_note->setWordWrap(true);
    m_note->hide();

    auto *openFile = new QPushButton(QStringLiteral("Open File"), this);
    openFile->setObjectName(QStringLiteral("OpenFileButton"));
    auto *openFolder = new QPushButton(QStringLiteral("Open Folder"), this);
    openFolder->setObjectName(QStringLiteral("OpenFolderButton"));
    connect(openFile, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so an action that was not supplied makes the
        // button do nothing.
        if (m_actions.openFile)
            m_actions.openFile(m_filePath);
    });
    connect(openFolder, &QPushButton::clicked, this, [this] {
        if (m_actions.openFolder)
            m_actions.openFolder(m_filePath);
    });

    auto *top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch();
    top->addWidget(closeButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(openFile);
    buttons->addWidget(openFolder);
    auto *right = new QVBoxLayout;
    right->addWidget(name);
    right->addWidget(m_note);
    right->addStretch();
    right->addLayout(buttons);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_thumbnail);
    middle->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addLayout(top);
    layout->addLayout(middle);

    // A file icon stands in for its picture until the first frame is decoded, and stays when
    // nothing is decodable (the plain one: finding the file's own type would read it here).
    // Decoding reads the file: a large one, a slow disk or a file that never answers must not hold
    // up the window, so it runs on a worker thread and the picture is handed back to the UI thread
    // (where the notice may be gone by then).
    m_thumbnail->setPixmap(
        QFileIconProvider().icon(QAbstractFileIconProvider::File).pixmap(32, 32));
    // The worker gets a copy of the path and a QPointer instead of a bare `this`: the notice can
    // be closed and deleted while the file is still being read.
    QThreadPool::globalInstance()->start([path = filePath, self = QPointer(this)] {
        Thumbnail thumb = loadThumbnail(path);
        // The result is queued to qApp, which outlives the notice. `self` is tested on the UI
        // thread, where the notice is also deleted, so it cannot vanish between the test and the
        // call.
        QMetaObject::invokeMethod(
            qApp,
            [thumb = std::move(thumb), self] {
                if (self)
                    self->showThumbnail(thumb.image, thumb.sourceSize);
            },
            Qt::QueuedConnection);
    });

    resize(337, 113);
    setMinimumSize(337, 113);
    m_closeTimer.setInterval(1000);
    connect(&m_closeTimer, &QTimer::timeout, this, &TOpenFileForm::closeTimerTick);
    placeAtWorkAreaCorner();
}

// A note that appears or goes changes the height needed, so the window is sized and placed again
// to keep its bottom edge at the corner.
void TOpenFileForm::setNote(const QString &text) {
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
    placeAtWorkAreaCorner();
}

void TOpenFileForm::showThumbnail(const QImage &image, const QSize &sourceSize) {
    // Nothing was decodable: the file icon stays and thumbnailShown is not emitted.
    if (image.isNull())
        return;
    m_sizeLabel->setText(
        QStringLiteral("%1 x %2").arg(sourceSize.width()).arg(sourceSize.height()));
    m_thumbnail->setPixmap(QPixmap::fromImage(image));
    emit thumbnailShown();
}

void TOpenFileForm::placeAtWorkAreaCorner() {
    adjustSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // QRect::right() is x + width - 1, hence the + 1. For a work area 1920 wide from 0 and a
    // window 337 wide, x is 1919 + 1 - 337 - 6 = 1577, which leaves 6 pixels free. The size has to
    // be settled before this, as adjustSize does above.
    move(area.right() + 1 - width() - kMargin, area.bottom() + 1 - height() - kMargin);
}

void TOpenFileForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    m_closeCount = 0;
    m_closeTimer.start();
}

void TOpenFileForm::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    m_closeTimer.stop();
}

void TOpenFileForm::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    // Ticks from before the pointer came are forgotten, so the user gets the full time again after
    // leaving.
    m_closeCount = 0;
    m_closeTimer.start();
}

void TOpenFileForm::closeTimerTick() {
    // Counted before the comparison: ticks 1 to 5 give at most 5 and pass, the sixth gives 6 and
    // closes.
    if (++m_closeCount > kCloseAfterTicks) {
        m_closeTimer.stop();
        close();
    }
}

void TOpenFileForm::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF4, 0xF6, 0xFA));
    painter.setPen(QColor(0x6A, 0x7F, 0xA8));
    // drawRect with a one-pixel pen covers one pixel more than the given width and height, so the
    // rectangle is reduced to keep the right and bottom lines inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
