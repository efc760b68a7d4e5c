// The controls of the "Water Mark" dialog: their names, captions, ranges and designed states,
// and which change refreshes the preview.
#include "TMarkForm.h"

#include "UpDownButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

namespace {
// The parent matters: as a direct child of the group box, a caption is hidden and shown by
// showGroupControls() together with the controls it belongs to.
QLabel *label(const QString &text, QWidget *parent) {
    return new QLabel(text, parent);
}
} // namespace

// The button id is the position that settings() returns, counted row by row from the top left. For
// i = 5 that is row 5 / 3 = 1 and column 5 % 3 = 2, with the name SpeedButton15, the tip "Right"
// and the arrow pointing right. The tips and the arrows must stay in this same order.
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
    // The group is exclusive by default, so once one cell is checked, there is always exactly one.
    m_cells->button(0)->setChecked(true);
    grid->addLayout(cells, 0, 0, 3, 1);
    grid->addWidget(label(QStringLiteral("X Step:"), box), 0, 1);
    m_xStep = addStepEdit(box, QStringLiteral("Edit7"), 7, -100, 100, QStringLiteral("15"));
    grid->addWidget(m_xStep, 0, 2);
    // addStepEdit() returns only the edit, so its up-down is fetched by the name built from the
    // number passed in, here 7. The two numbers must agree, or findChild() returns null.
    grid->addWidget(box->findChild<UpDownButtons *>(QStringLiteral("UpDown7")), 0, 3);
    grid->addWidget(label(QStringLiteral("Y Step:"), box), 1, 1);
    m_yStep = addStepEdit(box, QStringLiteral("Edit8"), 8, -100, 100, QStringLiteral("15"));
    grid->addWidget(m_yStep, 1, 2);
    grid->addWidget(box->findChild<UpDownButtons *>(QStringLiteral("UpDown8")), 1, 3);
    m_single = new QRadioButton(QStringLiteral("Single"), box);
    m_single->setObjectName(QStringLiteral("RadioButton1"));
    m_tile = new QRadioButton(QStringLiteral("Tile"), box);
    m_tile->setObjectName(QStringLiteral("RadioButton2"));
    // Radio buttons with the same parent exclude each other, so no button group is needed for
    // these two.
    m_single->setChecked(true);
    grid->addWidget(m_single, 2, 1);
    grid->addWidget(m_tile, 2, 2);
    // idClicked comes from user clicks only; the setChecked() calls in applySettings() do not
    // reach it.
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
    // The name changes only through OpenPicture() and applySettings(), so it cannot be typed over
    // without a picture being loaded.
    m_fileName->setReadOnly(true);
    grid->addWidget(m_fileName, 1, 0, 1, 4);
    auto *open = new QToolButton(box);
    open->setObjectName(QStringLiteral("SpeedButton19"));
    open->setText(QStringLiteral("Open"));
    grid->addWidget(open, 1, 4);
    // The numbers are those of the track bar and of the edit, then minimum, maximum and start
    // value: TrackBar3 with Edit4, from 10 to 300 percent, starting at 100.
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
    // The order must stay that of m_fonts, because applySettings() and chooseFont() select an
    // entry by its index in that list.
    m_fontName->addItems(m_fonts);
    // Filling an empty combo box selects its first entry. Going back to -1 keeps "no font chosen"
    // apart from a real choice, which textTicked() relies on.
    m_fontName->setCurrentIndex(-1);
    m_fontName->setToolTip(QStringLiteral("Select font name"));
    m_fontName->setMaximumWidth(170);
    m_fontSize = new QLineEdit(QStringLiteral("0"), box);
    m_fontSize->setObjectName(QStringLiteral("FontSize"));
    m_fontSize->setToolTip(QStringLiteral("Select font size"));
    m_fontSize->setFixedWidth(36);
    // Typed or pasted, a size stays within what the up-down offers.
    m_fontSize->setValidator(new QIntValidator(0, WatermarkLimits::MaxFontSize, m_fontSize));
    m_fontSizeUpDown = new UpDownButtons(m_fontSize, 0, WatermarkLimits::MaxFontSize, box);
    m_fontSizeUpDown->setObjectName(QStringLiteral("UpDown1"));
    m_textColor = addColorPanel(box, QStringLiteral("ColorSelect"), Qt::black);
    m_textColor->setToolTip(QStringLiteral("Select char color"));
    for (QWidget *w : std::initializer_list<QWidget *>{fontButton, m_fontName, m_fontSize,
                                                       m_fontSizeUpDown, m_textColor})
        fontRow->addWidget(w);
    grid->addLayout(fontRow, 1, 0, 1, 5);

    auto *styleRow = new QHBoxLayout;
    // Makes one checkable button and appends it to the style row, so the order of the calls is the
    // order on screen. Bold, italic and underline stay independent of each other; only the
    // alignment buttons join a group.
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
    // The font is copied, changed and set again, so that the button's letter shows the style it
    // stands for.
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
    // These ids are the stored alignment values. None is checked at first, which settings()
    // reports as 0.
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
    // The order of the entries is the stored placement: Left is 0, Top 1, Right 2 and Bottom 3.
    m_appears->addItems({QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Right"),
                         QStringLiteral("Bottom")});
    appearsRow->addWidget(m_appears);
    appearsRow->addStretch();
    // rowCount() is asked after addOpacityRow() has added its own row. The memo is in row 3 and
    // the opacity in row 4, so this one becomes row 5.
    grid->addLayout(appearsRow, grid->rowCount(), 0, 1, 5);

    connect(fontButton, &QToolButton::clicked, this, &TMarkForm::chooseFont);
    // Unlike clicked, currentIndexChanged and textChanged also fire when code sets the value, so
    // code that sets several of these controls holds a BusyGuard.
    connect(m_fontName, &QComboBox::currentIndexChanged, this, [this] { RefreshPreview(); });
    connect(m_fontSize, &QLineEdit::textChanged, this, [this] { RefreshPreview(); });
    for (QToolButton *b : {m_bold, m_italic, m_underline})
        connect(b, &QToolButton::clicked, this, [this] { RefreshPreview(); });
    connect(m_align, &QButtonGroup::idClicked, this, [this] { RefreshPreview(); });
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] { RefreshPreview(); });
    connect(m_appears, &QComboBox::currentIndexChanged, this, [this] { RefreshPreview(); });
    // textTicked() goes first, so a missing font or size is filled in before the controls appear.
    // Its guard has ended by the time RefreshPreview() runs, which gives one composition with the
    // final values.
    connect(m_textOn, &QCheckBox::clicked, this, [this] {
        textTicked();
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
    m_border = addStepEdit(box, QStringLiteral("Edit9"), 9, 0, WatermarkLimits::MaxBorderSize,
                           QStringLiteral("0"));
    // The validator limits what is typed or pasted. Text set by code, as in applySettings(), is
    // not checked by it.
    m_border->setValidator(new QIntValidator(0, WatermarkLimits::MaxBorderSize, m_border));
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

// Parents both the edit and its up-down to the box, and leaves placing them to the caller, who
// finds the up-down by its name.
QLineEdit *TMarkForm::addStepEdit(QWidget *box, const QString &name, int upDown, int min, int max,
                                  const QString &text) {
    auto *edit = new QLineEdit(text, box);
    edit->setObjectName(name);
    edit->setFixedWidth(48);
    auto *ud = new UpDownButtons(edit, min, max, box);
    ud->setObjectName(QStringLiteral("UpDown%1").arg(upDown));
    // The up-down takes over the start text before the signal is connected, so building the dialog
    // cannot start a refresh. One would read controls of groups that do not exist yet.
    ud->positionFromText();
    connect(edit, &QLineEdit::textChanged, this, [this] { RefreshPreview(); });
    return edit;
}

// Appends one row below whatever the box holds. The box must already have a QGridLayout, since the
// cast is unchecked, and its fixed rows must have been placed: with rows 0 to 2 in use, as in the
// frame group, the new one is row 3.
QSlider *TMarkForm::addOpacityRow(QGroupBox *box, const QString &text, const QString &suffix, int n,
                                  int editNumber, int min, int max, int value) {
    auto *grid = static_cast<QGridLayout *>(box->layout());
    const int row = grid->rowCount();
    auto *slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(QStringLiteral("TrackBar%1").arg(n));
    // The range has to come before the value. A new QSlider ends at 99, so a start value of 100
    // would be cut to 99.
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
    // applySettings() goes through these pairs because a track bar set to the value it already has
    // emits nothing, and its up-down would then not be brought into line.
    m_pairs.emplace_back(slider, ud);
    // The track bar holds the value; the edit follows it and leads it when typed in.
    connect(slider, &QSlider::valueChanged, this, [this, ud](int v) {
        if (m_syncing)
            return;
        // Moving the bar to 40 positions the up-down, and if that changes the edit's text, the
        // handler below returns at once. The result is one refresh instead of two.
        m_syncing = true;
        ud->setPosition(v);
        m_syncing = false;
        RefreshPreview();
    });
    connect(edit, &QLineEdit::textChanged, this, [this, slider, ud] {
        if (m_syncing)
            return;
        m_syncing = true;
        // The flag keeps the bar's handler from positioning the up-down again while the user is
        // still typing. The bar limits the number to its own range, so the Size row cannot go
        // below 10 or above 300.
        slider->setValue(ud->positionFromText());
        // Cleared before the refresh, which can open an error box; the flag is shared by all rows
        // and must not stay set meanwhile.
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
    // The panel pointer is captured by value, so one handler serves every colour panel. Only a
    // click leads to a refresh; setting the start colour above does not.
    connect(panel, &QPushButton::clicked, this, [this, panel] { choosePanelColor(panel); });
    return panel;
}
