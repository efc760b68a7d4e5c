/*
 * Builds the toolbar panel from top to bottom: title strip, three large buttons beside the size
 * fields, and a bottom strip with the audio box and the image row. The local helpers create the
 * strips, buttons and icons, and the constructor places them at fixed pixel positions without a
 * layout, so nothing moves if the panel is resized. Each control belongs to its parent widget, and
 * the public pointers only refer to it. No signals are connected here.
 */
#include "RecordToolsPanel.h"

#include "LinkLabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace {

QFrame *strip(QWidget *parent, const char *name, const QColor &colour, const QRect &r) {
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    // A child widget does not fill its own background by default, so without this the colour set
    // below would not show.
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, colour);
    f->setPalette(p);
    f->setGeometry(r);
    return f;
}

QToolButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint,
                    const QRect &r) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    // The position is relative to the parent, so buttons inside a strip count from that strip's
    // corner, not the panel's.
    b->setGeometry(r);
    // A click leaves the keyboard focus where it was, for example in the width or height field.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Simple glyphs of our own for the large buttons: a record dot, a camera, a frame.
QIcon glyph(int kind) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case 0:
        p.setBrush(QColor(220, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(3, 3, 18, 18));
        break;
    case 1:
        p.setBrush(QColor(60, 60, 60));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(2, 6, 20, 14), 2, 2);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(8, 9, 8, 8));
        break;
    // Any kind other than 0 and 1 draws the frame. No brush is set, so it stays hollow.
    default:
        p.setPen(QPen(QColor(0, 90, 200), 2));
        p.drawRect(QRectF(3, 4, 18, 16));
        break;
    }
    return QIcon(pm);
}

} // namespace

RecordToolsPanel::RecordToolsPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel1"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    // Child widgets inherit this palette, which makes their text black unless they override it, as
    // the title label does.
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    resize(Width, Height);

    titleStrip = strip(this, "Panel2", QColor(45, 45, 48), QRect(0, 0, Width, 19));
    titleLabel = new QLabel(QStringLiteral("Record Tools"), titleStrip);
    titleLabel->setObjectName(QStringLiteral("Label5"));
    titleLabel->setGeometry(6, 0, 200, 19);
    QPalette tp = titleLabel->palette();
    tp.setColor(QPalette::WindowText, Qt::white);
    titleLabel->setPalette(tp);
    closeButton = button(titleStrip, "SpeedButton4", QStringLiteral("X"), QStringLiteral("Return"),
                         QRect(Width - 20, 1, 18, 17));

    // The large buttons are 54 wide and placed 55 apart, at 3, 58 and 113. This leaves one pixel
    // between them, and the last ends at 167, just before the size panel at 170.
    const auto large = [&](const char *name, const QString &text, int x, int kind) {
        QToolButton *b = button(this, name, text, QString(), QRect(x, 22, 54, 52));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIcon(glyph(kind));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        return b;
    };
    recordButton = large("ToolButton1", QStringLiteral("Record"), 3, 0);
    imageButton = large("ToolButton4", QStringLiteral("Image"), 58, 1);
    fitToButton = large("ToolButton2", QStringLiteral("Fit to"), 113, 2);

    sizePanel = strip(this, "SizePanel", Qt::white, QRect(170, 21, 129, 55));
    auto *w = new QLabel(QStringLiteral("W"), sizePanel);
    w->setObjectName(QStringLiteral("Label3"));
    w->setGeometry(2, 4, 14, 20);
    // Unlike the buttons, the two edits keep their default focus policy, because they have to
    // accept typing.
    widthEdit = new QLineEdit(sizePanel);
    widthEdit->setObjectName(QStringLiteral("Edit1"));
    widthEdit->setGeometry(16, 3, 46, 22);
    auto *h = new QLabel(QStringLiteral("H"), sizePanel);
    h->setObjectName(QStringLiteral("Label4"));
    h->setGeometry(66, 4, 14, 20);
    heightEdit = new QLineEdit(sizePanel);
    heightEdit->setObjectName(QStringLiteral("Edit2"));
    heightEdit->setGeometry(80, 3, 46, 22);
    sizeButton = button(sizePanel, "SpeedButton1", QStringLiteral("Size"),
                        QStringLiteral("Set size"), QRect(2, 29, 40, 23));
    lockButton = button(sizePanel, "SpeedButton3", QStringLiteral("Lock"),
                        QStringLiteral("Lock the size"), QRect(44, 29, 40, 23));
    // Checkable, so the button stays down after a click and its checked state can be read as the
    // lock state.
    lockButton->setCheckable(true);
    resetButton = button(sizePanel, "SpeedButton5", QStringLiteral("Reset"),
                         QStringLiteral("Reset size"), QRect(86, 29, 40, 23));

    // The strip sits on the bottom edge: with a height of 110 it starts at 78, two pixels below
    // the size panel, which ends at 76.
    bottomStrip = strip(this, "Panel3", QColor(192, 192, 192), QRect(0, Height - 32, Width, 32));
    audioBox = new QCheckBox(QStringLiteral("Record audio"), bottomStrip);
    audioBox->setObjectName(QStringLiteral("AudioCaptureButton"));
    audioBox->setGeometry(6, 6, 110, 20);
    audioBox->setFocusPolicy(Qt::NoFocus);
    // Starts two pixels after the audio box, which ends at 116, and reaches to 299 of the panel's
    // 301.
    imagePanel = strip(bottomStrip, "ImagePanel", QColor(192, 192, 192), QRect(118, 2, 181, 28));
    imageTitle = new LinkLabel(imagePanel);
    imageTitle->setObjectName(QStringLiteral("ImageTitle"));
    imageTitle->setGeometry(2, 4, 140, 20);
    imageFolderButton = button(imagePanel, "SpeedButton2", QStringLiteral("..."),
                               QStringLiteral("Open Image Folder"), QRect(146, 3, 32, 22));
    // A child hidden explicitly stays hidden when its parent is shown, so the image row appears
    // only after its own show() call.
    imagePanel->hide();
}
