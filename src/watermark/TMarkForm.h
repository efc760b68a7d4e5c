#pragma once

#include "WatermarkSettings.h"

#include <QDialog>
#include <QImage>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;
class UpDownButtons;

// The "Water Mark" dialog: the watermark switched on or off, its text, picture, frame,
// position and opacities, with a live preview over a sample picture. Its controls are the
// settings; Mark.ini keeps them (loaded at creation and by "Reset", saved by OK). Created
// anew each time it opens. UI thread only.
class TMarkForm : public QDialog {
    Q_OBJECT
public:
    // `setWatermarkEnabled` receives the watermark-enabled flag whenever the dialog loads
    // Mark.ini and when OK saves it.
    TMarkForm(const QString &markIniPath, std::function<void(bool)> setWatermarkEnabled,
              QWidget *parent = nullptr);
    ~TMarkForm() override;

    // The size of the capture rectangle the next recording will have: the preview shows what
    // that recording carries (text wrapped and placed on it), made small enough to fit. The
    // sample picture's own size until set.
    void setCaptureArea(QSize area);
    // Shown under the preview while part of the watermark lies beyond the area's edges.
    QString cutOffNote() const;

    // The settings the controls hold, and the controls set from settings.
    WatermarkSettings settings() const;
    void applySettings(const WatermarkSettings &s);

    // Mark.ini into the controls (an error is shown; the keys after it keep their values).
    void LoadMarkIni();
    // The controls into Mark.ini; false when a value stopped the save (the error was shown).
    bool SaveMarkIni();
    // Composes the preview again, unless a refresh or a load is under way; an error is shown
    // and the preview keeps its last picture.
    void RefreshPreview();
    // A new current picture, read with its alpha channel; false (error shown) when unreadable.
    bool OpenPicture(const QString &path);

    const QImage &currentPicture() const { return m_picture; }
    const QImage &previewPicture() const { return m_preview; }
    // How many times a refresh reached the compositor (tests see refreshes being skipped).
    int previewCompositions() const { return m_compositions; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildPositionGroup(QGroupBox *box);
    void buildImageGroup(QGroupBox *box);
    void buildTextGroup(QGroupBox *box);
    void buildFrameGroup(QGroupBox *box);
    // A track bar with its edit and up-down; returns the track bar.
    QSlider *addOpacityRow(QGroupBox *box, const QString &label, const QString &suffix, int n,
                           int edit, int min, int max, int value);
    QLineEdit *addStepEdit(QWidget *box, const QString &name, int upDown, int min, int max,
                           const QString &text);
    QPushButton *addColorPanel(QWidget *box, const QString &name, const QColor &colour);
    void setPanelColor(QPushButton *panel, const QColor &colour);
    QColor panelColor(const QPushButton *panel) const;
    void choosePanelColor(QPushButton *panel);
    void chooseFont();
    void choosePicture();
    void showGroups();
    void keepCentred();
    void showGroupControls(QGroupBox *box, QCheckBox *tick);
    void showError(const QString &message);
    void textTicked();
    void Button1Click();
    void Button3Click();

    QString m_markIni;
    std::function<void(bool)> m_setEnabled;
    QStringList m_fonts;
    QImage m_sample;
    QImage m_picture;
    QImage m_preview;
    QSize m_area;
    int m_compositions = 0;
    bool m_syncing = false;

    QCheckBox *m_enabled;
    QLabel *m_image1;
    QLabel *m_cutOff;
    QGroupBox *m_previewBox, *m_positionBox, *m_imageBox, *m_textBox, *m_frameBox;
    QButtonGroup *m_cells;
    QLineEdit *m_xStep, *m_yStep;
    QRadioButton *m_single, *m_tile;
    QCheckBox *m_imageOn;
    QLineEdit *m_fileName;
    QSlider *m_size, *m_imageOpacity;
    QCheckBox *m_textOn;
    QComboBox *m_fontName;
    QLineEdit *m_fontSize;
    UpDownButtons *m_fontSizeUpDown;
    QPushButton *m_textColor;
    QToolButton *m_bold, *m_italic, *m_underline;
    QButtonGroup *m_align;
    QPlainTextEdit *m_memo;
    QSlider *m_textOpacity;
    QComboBox *m_appears;
    QCheckBox *m_frameOn;
    QLineEdit *m_border;
    QPushButton *m_borderColor, *m_background;
    QSlider *m_frameOpacity;
    QPushButton *m_reset;
    // track bar -> its up-down, for the pairs
    std::vector<std::pair<QSlider *, UpDownButtons *>> m_pairs;
};
