/*
 * Keeps the watermark settings in the dialog's own controls: settings() takes a snapshot of them,
 * applySettings() sets them, and LoadMarkIni() and SaveMarkIni() move them from and to the file.
 * Changes to the controls lead to RefreshPreview(), which composes a new snapshot over the sample
 * picture. A flag shared by the whole program drops refreshes while one is running or while code
 * sets several controls, so such code must refresh after its guard has ended. The constructor
 * builds the groups and loads the file, but the first composition waits for showEvent().
 */
#include "TMarkForm.h"

#include "ComposeWatermark.h"
#include "ConfigError.h"
#include "IniFile.h"
#include "MarkIni.h"
#include "UpDownButtons.h"
#include "WatermarkPictures.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One refresh at a time in the whole program, and none while a load sets the controls.
bool s_previewBusy = false;

// Guards nest: LoadMarkIni() holds one while applySettings() takes a second. The end of the inner
// one puts back true, not false, so refreshes stay off until the outer one ends too. The
// destructor also restores the flag when an exception leaves the scope.
struct BusyGuard {
    bool wasBusy = s_previewBusy;
    BusyGuard() { s_previewBusy = true; }
    ~BusyGuard() { s_previewBusy = wasBusy; }
};
} // namespace

// The order matters here. m_fonts must be filled before buildTextGroup() copies it into the combo
// box, and all groups must be built before LoadMarkIni() reads the controls, because the control
// pointers have no initial value. The callback may be empty; it is tested before each call.
TMarkForm::TMarkForm(const QString &markIniPath, std::function<void(bool)> setWatermarkEnabled,
                     QWidget *parent)
    : QDialog(parent), m_markIni(markIniPath), m_setEnabled(std::move(setWatermarkEnabled)) {
    setObjectName(QStringLiteral("TMarkForm"));
    setWindowTitle(QStringLiteral("Water Mark"));
    // The built-in picture, the sample scene and the installed fonts, sorted.
    m_picture = logoPicture();
    m_sample = previewSamplePicture();
    m_area = m_sample.size();
    m_fonts = installedFontFamilies();

    auto *layout = new QVBoxLayout(this);
    // The window follows the layout's size hint, so it shrinks and grows as groups hide and show,
    // and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog frame
    m_enabled = new QCheckBox(QStringLiteral("Add Water Mark to video"), this);
    m_enabled->setObjectName(QStringLiteral("CheckBox1"));
    layout->addWidget(m_enabled);

    auto *columns = new QHBoxLayout;
    layout->addLayout(columns);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    m_previewBox = new QGroupBox(QStringLiteral("Preview"), this);
    m_previewBox->setObjectName(QStringLiteral("GroupBox3"));
    auto *scroll = new QScrollArea(m_previewBox);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    // Four pixels more each way than the 320 x 240 that RefreshPreview() passes to the compositor,
    // so a preview of that size needs no scroll bars.
    scroll->setFixedSize(324, 244);
    scroll->setFrameShape(QFrame::NoFrame);
    m_image1 = new QLabel;
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_image1->setPixmap(QPixmap::fromImage(m_sample));
    scroll->setWidget(m_image1);
    scroll->setWidgetResizable(false);
    auto *previewLayout = new QVBoxLayout(m_previewBox);
    previewLayout->addWidget(scroll);
    m_cutOff = new QLabel(m_previewBox);
    m_cutOff->setObjectName(QStringLiteral("CutOffNote"));
    m_cutOff->setWordWrap(true);
    m_cutOff->setFixedWidth(324);
    m_cutOff->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_cutOff->hide();
    previewLayout->addWidget(m_cutOff);
    left->addWidget(m_previewBox);

    m_positionBox = new QGroupBox(QStringLiteral("Position"), this);
    m_positionBox->setObjectName(QStringLiteral("GroupBox2"));
    buildPositionGroup(m_positionBox);
    left->addWidget(m_positionBox);

    m_imageBox = new QGroupBox(this);
    m_imageBox->setObjectName(QStringLiteral("GroupBox1"));
    buildImageGroup(m_imageBox);
    left->addWidget(m_imageBox);
    left->addStretch();

    m_textBox = new QGroupBox(this);
    m_textBox->setObjectName(QStringLiteral("GroupBox4"));
    buildTextGroup(m_textBox);
    right->addWidget(m_textBox);

    m_frameBox = new QGroupBox(this);
    m_frameBox->setObjectName(QStringLiteral("GroupBox5"));
    buildFrameGroup(m_frameBox);
    right->addWidget(m_frameBox);
    right->addStretch();

    auto *buttons = new QHBoxLayout;
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    m_reset->setObjectName(QStringLiteral("Button3"));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(m_reset);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_reset, &QPushButton::clicked, this, &TMarkForm::Button3Click);
    connect(ok, &QPushButton::clicked, this, &TMarkForm::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // clicked comes from the user, not from setChecked(), so applySettings() has to call
    // showGroups() itself. Ticking the box does not call m_setEnabled; that waits for a save, and
    // Cancel leaves the flag as the last load reported it.
    connect(m_enabled, &QCheckBox::clicked, this, &TMarkForm::showGroups);

    LoadMarkIni();
}

TMarkForm::~TMarkForm() = default;

// The style sheet only paints the colour. The value itself lives in a dynamic property, which
// panelColor() reads back for settings(). No refresh happens here, so a caller can set several
// panels and compose once.
void TMarkForm::setPanelColor(QPushButton *panel, const QColor &colour) {
    panel->setProperty("color", colour);
    panel->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(colour.name()));
}

QColor TMarkForm::panelColor(const QPushButton *panel) const {
    return panel->property("color").value<QColor>();
}

void TMarkForm::choosePanelColor(QPushButton *panel) {
    const QColor chosen = QColorDialog::getColor(panelColor(panel), this);
    // A cancelled colour dialog returns an invalid colour; the panel then keeps its own.
    if (!chosen.isValid())
        return;
    setPanelColor(panel, chosen);
    RefreshPreview();
}

void TMarkForm::chooseFont() {
    QFont seed(m_fontName->currentText());
    bool sizeOk = false;
    const int size = m_fontSize->text().toInt(&sizeOk);
    // Qt accepts only point sizes above zero. With "0" or an empty field the seed keeps the
    // application's default size.
    if (sizeOk && size > 0)
        seed.setPointSize(size);
    seed.setBold(m_bold->isChecked());
    seed.setItalic(m_italic->isChecked());
    seed.setUnderline(m_underline->isChecked());
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, seed, this, QStringLiteral("Font"));
    if (!ok)
        return;
    {
        BusyGuard busy; // one refresh at the end, not one per control
        // The combo box was filled from m_fonts, so an index in one is an index in the other. A
        // family that is not in the list gives -1 and leaves the selection alone.
        const int index = int(m_fonts.lastIndexOf(chosen.family()));
        if (index >= 0)
            m_fontName->setCurrentIndex(index);
        m_fontSize->setText(QString::number(chosen.pointSize()));
        m_fontSizeUpDown->positionFromText();
        // A style that also strikes out sets none of the three. The toolkit's font dialog
        // has no colour: the text colour stays the colour panel's.
        const bool plain = chosen.strikeOut();
        m_bold->setChecked(!plain && chosen.bold());
        m_italic->setChecked(!plain && chosen.italic());
        m_underline->setChecked(!plain && chosen.underline());
    }
    RefreshPreview();
}

void TMarkForm::choosePicture() {
    // Builds the filter from the formats this Qt installation can read: "png" and "jpg" become
    // "*.png *.jpg".
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open"), QString(),
        QStringLiteral("All pictures (%1);;All files (*)").arg(patterns.join(QLatin1Char(' '))));
    if (path.isEmpty())
        return;
    if (OpenPicture(path))
        RefreshPreview();
}

// The load throws before the assignment, so a failure leaves both the old picture and the old file
// name in place. The name field triggers no refresh; the caller refreshes when this returns true.
bool TMarkForm::OpenPicture(const QString &path) {
    try {
        m_picture = loadWatermarkPicture(path);
    } catch (const ConfigError &e) {
        showError(e.message());
        return false;
    }
    m_fileName->setText(path);
    return true;
}

// exec() runs its own event loop, so events are still handled while the box is open.
// RefreshPreview() and LoadMarkIni() show their errors with the guard still held, which keeps
// those events from starting another composition.
void TMarkForm::showError(const QString &message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Orvanta Capturo"), message,
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ErrorMessageBox"));
    box.exec();
}

// Only direct children are switched; what lies inside them follows its parent. The tick box itself
// stays visible, or the group could not be turned on again.
void TMarkForm::showGroupControls(QGroupBox *box, QCheckBox *tick) {
    for (QWidget *w : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != tick)
            w->setVisible(tick->isChecked());
    keepCentred();
}

void TMarkForm::showGroups() {
    // Hiding a group box leaves the hidden or shown state of its children as it was, so when the
    // watermark is switched on again each group comes back as its own tick box left it.
    const bool on = m_enabled->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_previewBox, m_positionBox, m_imageBox,
                                                       m_textBox, m_frameBox, m_reset})
        w->setVisible(on);
    keepCentred();
}

void TMarkForm::keepCentred() {
    // The dialog changes size as groups show and hide; it stays centred on its screen and
    // wholly on it.
    if (!isVisible())
        return;
    // The new size must be in force before frameGeometry() is read, or the dialog would be centred
    // by the size it had before the groups changed.
    adjustSize();
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = frameGeometry().size();
    QPoint at = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // On a screen area 1920 wide from 0, a 700 wide dialog starts at 959 - 350 = 609, inside the
    // limits 0 and 1220. One 2000 wide would get -80 from the inner minimum and 0 from the outer
    // maximum, so the left edge wins when both cannot fit. The + 1 is there because QRect::right()
    // is the last column inside the area.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
    move(at);
}

// Steps, font size and border size are passed on as text, unchecked; saveMarkIni() is where a
// non-integer throws. Opacities and image size come from the track bars, not from the edits beside
// them.
WatermarkSettings TMarkForm::settings() const {
    WatermarkSettings s;
    s.enabled = m_enabled->isChecked();
    // checkedId() is -1 when no cell is checked, which becomes 0, the top left cell.
    s.position = std::max(0, m_cells->checkedId());
    s.single = m_single->isChecked();
    s.xStep = m_xStep->text();
    s.yStep = m_yStep->text();
    s.textOn = m_textOn->isChecked();
    s.text = m_memo->toPlainText();
    s.fontName = m_fontName->currentIndex() >= 0 ? m_fontName->currentText() : QString();
    s.fontSize = m_fontSize->text();
    s.fontStyle = (m_bold->isChecked() ? FontStyleBits::Bold : 0) |
                  (m_italic->isChecked() ? FontStyleBits::Italic : 0) |
                  (m_underline->isChecked() ? FontStyleBits::Underline : 0);
    // The alignment buttons have the ids 1 to 3, so 0 means that none is checked. applySettings()
    // restores that state too.
    s.alignment = std::max(0, m_align->checkedId());
    s.textColor = panelColor(m_textColor);
    s.textOpacity = m_textOpacity->value();
    s.imageOn = m_imageOn->isChecked();
    s.imageFile = m_fileName->text();
    s.imageSize = m_size->value();
    s.textPlacement = m_appears->currentIndex();
    s.imageOpacity = m_imageOpacity->value();
    s.frameOn = m_frameOn->isChecked();
    s.borderSize = m_border->text();
    s.borderColor = panelColor(m_borderColor);
    s.background = panelColor(m_background);
    s.frameOpacity = m_frameOpacity->value();
    return s;
}

// Sets the controls without composing. The guard is needed because edits, combo boxes, the memo
// and track bars also signal changes made by code, and each signal would compose half-applied
// settings. The caller refreshes afterwards.
void TMarkForm::applySettings(const WatermarkSettings &s) {
    BusyGuard busy;
    m_enabled->setChecked(s.enabled);
    // button() returns null for a position outside 0 to 8; the cell checked before then stays.
    if (QAbstractButton *cell = m_cells->button(s.position))
        cell->setChecked(true);
    (s.single ? m_single : m_tile)->setChecked(true);
    m_xStep->setText(s.xStep);
    m_yStep->setText(s.yStep);
    m_textOn->setChecked(s.textOn);
    // setPlainText() throws away the cursor position and the undo history, so equal text is left
    // alone.
    if (m_memo->toPlainText() != s.text)
        m_memo->setPlainText(s.text);
    // A family that is not installed gives index -1, so nothing is selected and settings() then
    // reports an empty name.
    m_fontName->setCurrentIndex(int(m_fonts.indexOf(s.fontName)));
    m_fontSize->setText(s.fontSize);
    m_fontSizeUpDown->positionFromText();
    m_bold->setChecked(s.fontStyle & FontStyleBits::Bold);
    m_italic->setChecked(s.fontStyle & FontStyleBits::Italic);
    m_underline->setChecked(s.fontStyle & FontStyleBits::Underline);
    if (QAbstractButton *a = m_align->button(s.alignment)) {
        a->setChecked(true);
    } else if (m_align->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one step.
        m_align->setExclusive(false);
        m_align->checkedButton()->setChecked(false);
        m_align->setExclusive(true);
    }
    setPanelColor(m_textColor, s.textColor);
    m_textOpacity->setValue(s.textOpacity);
    m_imageOn->setChecked(s.imageOn);
    m_fileName->setText(s.imageFile);
    m_size->setValue(s.imageSize);
    m_appears->setCurrentIndex(s.textPlacement);
    m_imageOpacity->setValue(s.imageOpacity);
    m_frameOn->setChecked(s.frameOn);
    m_border->setText(s.borderSize);
    setPanelColor(m_borderColor, s.borderColor);
    setPanelColor(m_background, s.background);
    m_frameOpacity->setValue(s.frameOpacity);
    // each up-down follows its track bar
    for (const auto &[slider, upDown] : m_pairs)
        upDown->setPosition(slider->value());
    // setChecked() emits no clicked, so the handlers that show and hide the groups' contents did
    // not run above.
    for (const auto &[box, tick] :
         {std::pair{m_textBox, m_textOn}, std::pair{m_imageBox, m_imageOn},
          std::pair{m_frameBox, m_frameOn}})
        showGroupControls(box, tick);
    showGroups();
}

// Does not refresh the preview: the constructor leaves that to showEvent(), and Button3Click()
// does it after this returns.
void TMarkForm::LoadMarkIni() {
    BusyGuard busy;
    // Starts from what the controls hold, so a key that is never reached after an error writes
    // back the value already shown.
    WatermarkSettings s = settings();
    QString error;
    try {
        loadMarkIni(IniFile(m_markIni), s, m_fonts);
    } catch (const ConfigError &e) {
        error = e.message();
    }
    // Runs after an error as well, because the keys read before it are valid and are kept.
    applySettings(s);
    if (m_setEnabled)
        m_setEnabled(s.enabled);
    // A picture named in the file that exists becomes the current picture.
    const QFileInfo file(s.imageFile);
    // With an empty, relative or missing path the current picture stays, and no error is shown for
    // it.
    if (!s.imageFile.isEmpty() && file.isAbsolute() && file.isFile()) {
        try {
            m_picture = loadWatermarkPicture(s.imageFile);
        } catch (const ConfigError &e) {
            // Only the first error is shown; one from reading the keys takes precedence over one
            // from the picture.
            if (error.isEmpty())
                error = e.message();
        }
    }
    if (!error.isEmpty())
        showError(error);
}

bool TMarkForm::SaveMarkIni() {
    const WatermarkSettings s = settings();
    // Reported before the file is written, so the callback gets the new state even when the save
    // then fails.
    if (m_setEnabled)
        m_setEnabled(s.enabled);
    try {
        saveMarkIni(IniFile(m_markIni), s, m_fonts);
    } catch (const ConfigError &e) {
        showError(e.message());
        return false;
    }
    return true;
}

// A call made while the flag is set is dropped, not queued. Code that changes controls under a
// guard must therefore call this once the guard is gone.
void TMarkForm::RefreshPreview() {
    if (s_previewBusy)
        return;
    BusyGuard busy;
    // Counted before composing, so a composition that ends in an error counts as well.
    ++m_compositions;
    try {
        const WatermarkPreview preview =
            composeAreaPreview(settings(), m_sample, m_picture, m_area, QSize(320, 240));
        m_preview = preview.image;
        m_image1->setPixmap(QPixmap::fromImage(m_preview));
        // The scroll area does not resize its widget, so the label has to take the new picture's
        // size itself.
        m_image1->resize(m_preview.size());
        QString note;
        if (preview.cutOff()) {
            const QSize w = preview.placed.size(), a = preview.area;
            // One dimension is enough for the first message: 800 x 100 on an area of 640 x 480 is
            // larger, as 800 > 640. A watermark of 200 x 50 that is merely placed across an edge
            // gets the second one.
            note = w.width() > a.width() || w.height() > a.height()
                       ? QStringLiteral("The watermark (%1 x %2 pixels) is larger than the "
                                        "recorded area (%3 x %4 pixels): its edges will be cut "
                                        "off in the recording.")
                             .arg(w.width())
                             .arg(w.height())
                             .arg(a.width())
                             .arg(a.height())
                       : QStringLiteral("The watermark reaches beyond the edge of the recorded "
                                        "area (%1 x %2 pixels): that part will be cut off in the "
                                        "recording.")
                             .arg(a.width())
                             .arg(a.height());
        }
        // Touches the label only when its text changes or its visibility does not match the note,
        // so typing in a field does not recentre a dialog the user has moved.
        if (note != m_cutOff->text() || note.isEmpty() == m_cutOff->isVisible()) {
            m_cutOff->setText(note);
            m_cutOff->setVisible(!note.isEmpty());
            keepCentred();
        }
    } catch (const ConfigError &e) {
        showError(e.message());
    }
}

void TMarkForm::setCaptureArea(QSize area) {
    // An area without width or height is ignored and the previous one stays in use.
    if (area.isEmpty() || area == m_area)
        return;
    m_area = area;
    // While hidden only the size is stored; showEvent() composes with it later.
    if (isVisible())
        RefreshPreview();
}

QString TMarkForm::cutOffNote() const {
    // isVisible() also needs every parent to be visible, so the result is empty while the dialog
    // or its preview group is hidden.
    return m_cutOff->isVisible() ? m_cutOff->text() : QString();
}

void TMarkForm::textTicked() {
    // A first text is readable: a file that never had a font (size 0, no family, as a missing
    // key or an old file gives) gets the desktop's font at 28 points in white, which the frame's
    // or the video's darker parts show.
    if (!m_textOn->isChecked())
        return;
    bool sized = false;
    const int size = m_fontSize->text().trimmed().toInt(&sized);
    // Both a size and a family are there already, so the user's choice is left untouched.
    if (sized && size > 0 && m_fontName->currentIndex() >= 0)
        return;
    BusyGuard busy;
    if (m_fontName->currentIndex() < 0) {
        const QString family = QFont().family();
        // Tries the desktop's family, then DejaVu Sans, then the first installed one; with no
        // fonts at all the index stays -1.
        int index = int(m_fonts.indexOf(family));
        if (index < 0)
            index = int(m_fonts.indexOf(QStringLiteral("DejaVu Sans")));
        m_fontName->setCurrentIndex(index >= 0 ? index : (m_fonts.isEmpty() ? -1 : 0));
    }
    if (!sized || size <= 0) {
        m_fontSize->setText(QString::number(WatermarkDefaults::FontSize));
        m_fontSizeUpDown->positionFromText();
        // Black is the panel's initial colour and counts as not chosen here. Any other colour is
        // kept, and so is black when a valid size was already set.
        if (panelColor(m_textColor) == QColor(Qt::black))
            setPanelColor(m_textColor, Qt::white);
    }
}

void TMarkForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // keepCentred() does nothing before the dialog is visible, so the changes made while loading
    // take effect on its place only now.
    keepCentred();
    RefreshPreview();
}

void TMarkForm::Button1Click() {
    // A value that stops the save has been shown; the dialog still closes as with OK.
    SaveMarkIni();
    accept();
}

void TMarkForm::Button3Click() {
    LoadMarkIni();
    // Has to follow LoadMarkIni(), whose guard suppressed the refreshes its changes asked for.
    RefreshPreview();
}
