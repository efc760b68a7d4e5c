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

struct BusyGuard {
    bool wasBusy = s_previewBusy;
    BusyGuard() { s_previewBusy = true; }
    ~BusyGuard() { s_previewBusy = wasBusy; }
};

QLabel *label(const QString &text, QWidget *parent) {
    return new QLabel(text, parent);
}
} // namespace

TMarkForm::TMarkForm(const QString &markIniPath, std::function<void(bool)> setWatermarkEnabled,
                     QWidget *parent)
    : QDialog(parent), m_markIni(markIniPath), m_setEnabled(std::move(setWatermarkEnabled)) {
    setObjectName(QStringLiteral("TMarkForm"));
    setWindowTitle(QStringLiteral("Water Mark"));
    // The built-in picture, the sample scene and the installed fonts, sorted.
    m_picture = logoPicture();
    m_sample = previewSamplePicture();
    m_fonts = installedFontFamilies();

    auto *layout = new QVBoxLayout(this);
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
    scroll->setFixedSize(324, 244);
    scroll->setFrameShape(QFrame::NoFrame);
    m_image1 = new QLabel;
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_image1->setPixmap(QPixmap::fromImage(m_sample));
    scroll->setWidget(m_image1);
    scroll->setWidgetResizable(false);
    (new QVBoxLayout(m_previewBox))->addWidget(scroll);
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
    connect(m_enabled, &QCheckBox::clicked, this, &TMarkForm::showGroups);

    LoadMarkIni();
}

TMarkForm::~TMarkForm() = default;

void TMarkForm::buildPositionGroup(QGroupBox *box) {
    auto *grid = new QGridLayout(box);
    auto *cells = new QGridLayout;
    m_cells = new QButtonGroup(box);
    for (int i = 0; i < 9; ++i) {
        auto *b = new QToolButton(box);
        b->setObjectName(QStringLiteral("SpeedButton%1").arg(10 + i));
        b->setCheckable(true);
        b->setFixedSize(22, 22);
        b->setToolTip(QStringList{"Top left", "Top", "Top right", "Left", "Centre", "Right",
                                  "Bottom left", "Bottom", "Bottom right"}[i]);
        b->setText(
            QString(QStringLiteral("\u2196\u2191\u2197\u2190\u2022\u2192\u2199\u2193\u2198")[i]));
        m_cells->addButton(b, i);
        cells->addWidget(b, i / 3, i % 3);
    }
    m_cells->button(0)->setChecked(true);
    grid->addLayout(cells, 0, 0, 3, 1);
    grid->addWidget(label(QStringLiteral("X Step:"), box), 0, 1);
    m_xStep = addStepEdit(box, QStringLiteral("Edit7"), 7, -100, 100, QStringLiteral("15"));
    grid->addWidget(m_xStep, 0, 2);
    grid->addWidget(box->findChild<UpDownButtons *>(QStringLiteral("UpDown7")), 0, 3);
    grid->addWidget(label(QStringLiteral("Y Step:"), box), 1, 1);
    m_yStep = addStepEdit(box, QStringLiteral("Edit8"), 8, -100, 100, QStringLiteral("15"));
    grid->addWidget(m_yStep, 1, 2);
    grid->addWidget(box->findChild<UpDownButtons *>(QStringLiteral("UpDown8")), 1, 3);
    m_single = new QRadioButton(QStringLiteral("Single"), box);
    m_single->setObjectName(QStringLiteral("RadioButton1"));
    m_tile = new QRadioButton(QStringLiteral("Tile"), box);
    m_tile->setObjectName(QStringLiteral("RadioButton2"));
    m_single->setChecked(true);
    grid->addWidget(m_single, 2, 1);
    grid->addWidget(m_tile, 2, 2);
    connect(m_cells, &QButtonGroup::idClicked, this, [this] { RefreshPreview(); });
    for (QRadioButton *r : {m_single, m_tile})
        connect(r, &QRadioButton::clicked, this, [this] { RefreshPreview(); });
}

void TMarkForm::buildImageGroup(QGroupBox *box) {
    auto *grid = new QGridLayout(box);
    m_imageOn = new QCheckBox(QStringLiteral("Image"), box);
    m_imageOn->setObjectName(QStringLiteral("CheckBox6"));
    grid->addWidget(m_imageOn, 0, 0);
    m_fileName = new QLineEdit(box);
    m_fileName->setObjectName(QStringLiteral("Edit1"));
    m_fileName->setReadOnly(true);
    grid->addWidget(m_fileName, 1, 0, 1, 4);
    auto *open = new QToolButton(box);
    open->setObjectName(QStringLiteral("SpeedButton19"));
    open->setText(QStringLiteral("Open"));
    grid->addWidget(open, 1, 4);
    m_size = addOpacityRow(box, QStringLiteral("Size:"), QStringLiteral("%"), 3, 4, 10, 300, 100);
    m_imageOpacity =
        addOpacityRow(box, QStringLiteral("Opacity:"), QStringLiteral("%"), 2, 3, 0, 100, 100);
    connect(open, &QToolButton::clicked, this, &TMarkForm::choosePicture);
    connect(m_imageOn, &QCheckBox::clicked, this, [this] {
        showGroupControls(m_imageBox, m_imageOn);
        RefreshPreview();
    });
}

void TMarkForm::buildTextGroup(QGroupBox *box) {
    auto *grid = new QGridLayout(box);
    m_textOn = new QCheckBox(QStringLiteral("Text"), box);
    m_textOn->setObjectName(QStringLiteral("CheckBox4"));
    grid->addWidget(m_textOn, 0, 0);

    auto *fontRow = new QHBoxLayout;
    auto *fontButton = new QToolButton(box);
    fontButton->setObjectName(QStringLiteral("ToolButton1"));
    fontButton->setText(QStringLiteral("Font..."));
    fontButton->setToolTip(QStringLiteral("Select font"));
    m_fontName = new QComboBox(box);
    m_fontName->setObjectName(QStringLiteral("FontName"));
    m_fontName->addItems(m_fonts);
    m_fontName->setCurrentIndex(-1);
    m_fontName->setToolTip(QStringLiteral("Select font name"));
    m_fontName->setMaximumWidth(170);
    m_fontSize = new QLineEdit(QStringLiteral("0"), box);
    m_fontSize->setObjectName(QStringLiteral("FontSize"));
    m_fontSize->setToolTip(QStringLiteral("Select font size"));
    m_fontSize->setFixedWidth(36);
    m_fontSizeUpDown = new UpDownButtons(m_fontSize, 0, 100, box);
    m_fontSizeUpDown->setObjectName(QStringLiteral("UpDown1"));
    m_textColor = addColorPanel(box, QStringLiteral("ColorSelect"), Qt::black);
    m_textColor->setToolTip(QStringLiteral("Select char color"));
    for (QWidget *w : std::initializer_list<QWidget *>{fontButton, m_fontName, m_fontSize,
                                                       m_fontSizeUpDown, m_textColor})
        fontRow->addWidget(w);
    grid->addLayout(fontRow, 1, 0, 1, 5);

    auto *styleRow = new QHBoxLayout;
    const auto toggle = [&](const char *name, const QString &text, const QString &tip) {
        auto *b = new QToolButton(box);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setCheckable(true);
        b->setFixedSize(24, 22);
        styleRow->addWidget(b);
        return b;
    };
    m_bold = toggle("BoldButton", QStringLiteral("B"), QStringLiteral("Bold"));
    QFont f = m_bold->font();
    f.setBold(true);
    m_bold->setFont(f);
    m_italic = toggle("ItalicButton", QStringLiteral("I"), QStringLiteral("Italic"));
    f = m_italic->font();
    f.setItalic(true);
    m_italic->setFont(f);
    m_underline = toggle("UnderlineButton", QStringLiteral("U"), QStringLiteral("Underline"));
    f = m_underline->font();
    f.setUnderline(true);
    m_underline->setFont(f);
    styleRow->addSpacing(10);
    m_align = new QButtonGroup(box);
    m_align->addButton(toggle("LeftAlign", QStringLiteral("\u2261L"), QStringLiteral("Left")), 1);
    m_align->addButton(toggle("CenterAlign", QStringLiteral("\u2261C"), QStringLiteral("Centre")),
                       2);
    m_align->addButton(toggle("RightAlign", QStringLiteral("\u2261R"), QStringLiteral("Right")), 3);
    styleRow->addStretch();
    grid->addLayout(styleRow, 2, 0, 1, 5);

    m_memo = new QPlainTextEdit(box);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setFixedHeight(80);
    grid->addWidget(m_memo, 3, 0, 1, 5);
    m_textOpacity =
        addOpacityRow(box, QStringLiteral("Opacity:"), QStringLiteral("%"), 1, 2, 0, 100, 100);
    auto *appearsRow = new QHBoxLayout;
    appearsRow->addWidget(label(QStringLiteral("Appears:"), box));
    m_appears = new QComboBox(box);
    m_appears->setObjectName(QStringLiteral("ComboBox1"));
    m_appears->addItems({QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Right"),
                         QStringLiteral("Bottom")});
    appearsRow->addWidget(m_appears);
    appearsRow->addStretch();
    grid->addLayout(appearsRow, grid->rowCount(), 0, 1, 5);

    connect(fontButton, &QToolButton::clicked, this, &TMarkForm::chooseFont);
    connect(m_fontName, &QComboBox::currentIndexChanged, this, [this] { RefreshPreview(); });
    connect(m_fontSize, &QLineEdit::textChanged, this, [this] { RefreshPreview(); });
    for (QToolButton *b : {m_bold, m_italic, m_underline})
        connect(b, &QToolButton::clicked, this, [this] { RefreshPreview(); });
    connect(m_align, &QButtonGroup::idClicked, this, [this] { RefreshPreview(); });
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] { RefreshPreview(); });
    connect(m_appears, &QComboBox::currentIndexChanged, this, [this] { RefreshPreview(); });
    connect(m_textOn, &QCheckBox::clicked, this, [this] {
        showGroupControls(m_textBox, m_textOn);
        RefreshPreview();
    });
}

void TMarkForm::buildFrameGroup(QGroupBox *box) {
    auto *grid = new QGridLayout(box);
    m_frameOn = new QCheckBox(QStringLiteral("Frame"), box);
    m_frameOn->setObjectName(QStringLiteral("CheckBox5"));
    grid->addWidget(m_frameOn, 0, 0);
    grid->addWidget(label(QStringLiteral("Border Size:"), box), 1, 0);
    m_border = addStepEdit(box, QStringLiteral("Edit9"), 9, 0, 100, QStringLiteral("0"));
    grid->addWidget(m_border, 1, 1);
    grid->addWidget(box->findChild<UpDownButtons *>(QStringLiteral("UpDown9")), 1, 2);
    m_borderColor = addColorPanel(box, QStringLiteral("Panel5"), Qt::black);
    m_borderColor->setToolTip(QStringLiteral("Border color"));
    grid->addWidget(m_borderColor, 1, 3);
    grid->addWidget(label(QStringLiteral("Background:"), box), 2, 0);
    m_background = addColorPanel(box, QStringLiteral("Panel6"), Qt::white);
    grid->addWidget(m_background, 2, 1);
    m_frameOpacity =
        addOpacityRow(box, QStringLiteral("Opacity:"), QStringLiteral("%"), 4, 5, 0, 100, 50);
    connect(m_frameOn, &QCheckBox::clicked, this, [this] {
        showGroupControls(m_frameBox, m_frameOn);
        RefreshPreview();
    });
}

QLineEdit *TMarkForm::addStepEdit(QWidget *box, const QString &name, int upDown, int min, int max,
                                  const QString &text) {
    auto *edit = new QLineEdit(text, box);
    edit->setObjectName(name);
    edit->setFixedWidth(48);
    auto *ud = new UpDownButtons(edit, min, max, box);
    ud->setObjectName(QStringLiteral("UpDown%1").arg(upDown));
    ud->positionFromText();
    connect(edit, &QLineEdit::textChanged, this, [this] { RefreshPreview(); });
    return edit;
}

QSlider *TMarkForm::addOpacityRow(QGroupBox *box, const QString &text, const QString &suffix, int n,
                                  int editNumber, int min, int max, int value) {
    auto *grid = static_cast<QGridLayout *>(box->layout());
    const int row = grid->rowCount();
    auto *slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(QStringLiteral("TrackBar%1").arg(n));
    slider->setRange(min, max);
    slider->setValue(value);
    auto *edit = new QLineEdit(QString::number(value), box);
    edit->setObjectName(QStringLiteral("Edit%1").arg(editNumber));
    edit->setFixedWidth(40);
    auto *ud = new UpDownButtons(edit, min, max, box);
    ud->setObjectName(QStringLiteral("UpDown%1").arg(editNumber));
    ud->setPosition(value);
    grid->addWidget(label(text, box), row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(edit, row, 2);
    grid->addWidget(ud, row, 3);
    grid->addWidget(label(suffix, box), row, 4);
    m_pairs.emplace_back(slider, ud);
    // The track bar holds the value; the edit follows it and leads it when typed in.
    connect(slider, &QSlider::valueChanged, this, [this, ud](int v) {
        if (m_syncing)
            return;
        m_syncing = true;
        ud->setPosition(v);
        m_syncing = false;
        RefreshPreview();
    });
    connect(edit, &QLineEdit::textChanged, this, [this, slider, ud] {
        if (m_syncing)
            return;
        m_syncing = true;
        slider->setValue(ud->positionFromText());
        m_syncing = false;
        RefreshPreview();
    });
    return slider;
}

QPushButton *TMarkForm::addColorPanel(QWidget *box, const QString &name, const QColor &colour) {
    auto *panel = new QPushButton(box);
    panel->setObjectName(name);
    panel->setFixedSize(36, 22);
    setPanelColor(panel, colour);
    connect(panel, &QPushButton::clicked, this, [this, panel] { choosePanelColor(panel); });
    return panel;
}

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
    if (!chosen.isValid())
        return;
    setPanelColor(panel, chosen);
    RefreshPreview();
}

void TMarkForm::chooseFont() {
    QFont seed(m_fontName->currentText());
    bool sizeOk = false;
    const int size = m_fontSize->text().toInt(&sizeOk);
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

void TMarkForm::showError(const QString &message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Orvanta Capturo"), message,
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ErrorMessageBox"));
    box.exec();
}

void TMarkForm::showGroupControls(QGroupBox *box, QCheckBox *tick) {
    for (QWidget *w : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != tick)
            w->setVisible(tick->isChecked());
    keepCentred();
}

void TMarkForm::showGroups() {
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
    adjustSize();
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = frameGeometry().size();
    QPoint at = area.center() - QPoint(size.width() / 2, size.height() / 2);
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
    move(at);
}

WatermarkSettings TMarkForm::settings() const {
    WatermarkSettings s;
    s.enabled = m_enabled->isChecked();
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

void TMarkForm::applySettings(const WatermarkSettings &s) {
    BusyGuard busy;
    m_enabled->setChecked(s.enabled);
    if (QAbstractButton *cell = m_cells->button(s.position))
        cell->setChecked(true);
    (s.single ? m_single : m_tile)->setChecked(true);
    m_xStep->setText(s.xStep);
    m_yStep->setText(s.yStep);
    m_textOn->setChecked(s.textOn);
    if (m_memo->toPlainText() != s.text)
        m_memo->setPlainText(s.text);
    m_fontName->setCurrentIndex(int(m_fonts.indexOf(s.fontName)));
    m_fontSize->setText(s.fontSize);
    m_fontSizeUpDown->positionFromText();
    m_bold->setChecked(s.fontStyle & FontStyleBits::Bold);
    m_italic->setChecked(s.fontStyle & FontStyleBits::Italic);
    m_underline->setChecked(s.fontStyle & FontStyleBits::Underline);
    if (QAbstractButton *a = m_align->button(s.alignment)) {
        a->setChecked(true);
    } else if (m_align->checkedButton()) {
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
    for (const auto &[box, tick] :
         {std::pair{m_textBox, m_textOn}, std::pair{m_imageBox, m_imageOn},
          std::pair{m_frameBox, m_frameOn}})
        showGroupControls(box, tick);
    showGroups();
}

void TMarkForm::LoadMarkIni() {
    BusyGuard busy;
    WatermarkSettings s = settings();
    QString error;
    try {
        loadMarkIni(IniFile(m_markIni), s, m_fonts);
    } catch (const ConfigError &e) {
        error = e.message();
    }
    applySettings(s);
    if (m_setEnabled)
        m_setEnabled(s.enabled);
    // A picture named in the file that exists becomes the current picture.
    const QFileInfo file(s.imageFile);
    if (!s.imageFile.isEmpty() && file.isAbsolute() && file.isFile()) {
        try {
            m_picture = loadWatermarkPicture(s.imageFile);
        } catch (const ConfigError &e) {
            if (error.isEmpty())
                error = e.message();
        }
    }
    if (!error.isEmpty())
        showError(error);
}

bool TMarkForm::SaveMarkIni() {
    const WatermarkSettings s = settings();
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

void TMarkForm::RefreshPreview() {
    if (s_previewBusy)
        return;
    BusyGuard busy;
    ++m_compositions;
    try {
        m_preview = ComposeWatermark(settings(), m_sample, m_picture, true,
                                     palette().color(QPalette::Window));
        m_image1->setPixmap(QPixmap::fromImage(m_preview));
        m_image1->resize(m_preview.size());
    } catch (const ConfigError &e) {
        showError(e.message());
    }
}

void TMarkForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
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
    RefreshPreview();
}
