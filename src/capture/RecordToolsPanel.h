#pragma once

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class LinkLabel;

// The white toolbar panel of the Record Tools window (`Panel1`, 301 x 110) with every control
// on it. It only lays the controls out; the window wires them.
class RecordToolsPanel : public QFrame {
    Q_OBJECT
public:
    explicit RecordToolsPanel(QWidget *parent);

    static constexpr int Width = 301;
    static constexpr int Height = 110;
    static constexpr int Top = 12;

    QFrame *titleStrip;        // Panel2
    QLabel *titleLabel;        // Label5
    QToolButton *closeButton;  // SpeedButton4
    QToolButton *recordButton; // ToolButton1
    QToolButton *imageButton;  // ToolButton4
    QToolButton *fitToButton;  // ToolButton2
    QFrame *sizePanel;
    QLineEdit *widthEdit;           // Edit1
    QLineEdit *heightEdit;          // Edit2
    QToolButton *sizeButton;        // SpeedButton1
    QToolButton *lockButton;        // SpeedButton3
    QToolButton *resetButton;       // SpeedButton5
    QFrame *bottomStrip;            // Panel3
    QCheckBox *audioBox;            // AudioCaptureButton
    QFrame *imagePanel;             // ImagePanel
    LinkLabel *imageTitle;          // ImageTitle
    QToolButton *imageFolderButton; // SpeedButton2
};
