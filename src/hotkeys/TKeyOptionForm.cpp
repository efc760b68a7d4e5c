/*
 * Lets the user rebind hot-key slots by pressing keys in read-only fields. The constructor builds
 * the rows, creates the first settings file if needed and loads the table; afterwards
 * eventFilter() sends presses to keyDown() and releases to keyUp(). A finished combination goes
 * straight into the shared table, while m_beforeModifiers keeps each row's last complete text so
 * that a half-entered one can be rolled back. OK checks the field texts and saves the table, and
 * Cancel undoes the edits by loading the file again.
 */
#include "TKeyOptionForm.h"

#include "ConfigError.h"
#include "IniFile.h"
#include "KeyNames.h"
#include "QtKeyMapping.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdio>

namespace {

const char *const Captions[TKeyOptionForm::Rows] = {"Record", "Pause / Resume", "Stop", "Snapshot",
                                                    "Start / Stop Auto Pan"};

// The codes of Shift, Ctrl and Alt, which cannot finish a combination by themselves.
bool isModifierCode(uint8_t code) {
    return code == 16 || code == 17 || code == 18;
}

// Uses the bits that modifierPrefix() and the table use, so Ctrl with Shift gives 1 | 4 = 5. Other
// modifiers, such as Meta, are ignored.
int modifierSetOf(Qt::KeyboardModifiers modifiers) {
    return ((modifiers & Qt::ControlModifier) ? 1 : 0) | ((modifiers & Qt::AltModifier) ? 2 : 0) |
           ((modifiers & Qt::ShiftModifier) ? 4 : 0);
}

} // namespace

TKeyOptionForm::TKeyOptionForm(HotKeyTable &table, QString iniPath,
                               std::function<void(const QString &)> reportError, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_table(table), m_iniPath(std::move(iniPath)), m_reportError(std::move(reportError)) {
    setObjectName(QStringLiteral("KeyOptionForm"));
    setWindowTitle(QStringLiteral("Keyboard Option"));
    setModal(true);

    auto *grid = new QGridLayout;
    const QIcon icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    for (int row = 0; row < Rows; ++row) {
        auto *picture = new QLabel(this);
        picture->setPixmap(icon.pixmap(16, 16));
        auto *caption = new QLabel(rowCaption(row), this);
        auto *field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("KeyEdit%1").arg(row));
        field->setReadOnly(true);
        field->setMinimumWidth(190);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"));
        // The filter sees keys before the field does, which is how Tab and Enter can be caught at
        // all.
        field->installEventFilter(this);
        m_fields[size_t(row)] = field;
        auto *remove = new QPushButton(QStringLiteral("Delete"), this);
        remove->setObjectName(QStringLiteral("DeleteButton%1").arg(row));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // click one of them.
        remove->setAutoDefault(false);
        // The row is captured by value because the slot runs long after the loop variable is gone.
        connect(remove, &QPushButton::clicked, this, [this, row] { deleteRow(row); });
        auto *reset = new QPushButton(QStringLiteral("Default"), this);
        reset->setObjectName(QStringLiteral("DefaultButton%1").arg(row));
        reset->setAutoDefault(false);
        connect(reset, &QPushButton::clicked, this, [this, row] { defaultRow(row); });
        const QList<QWidget *> widgets{picture, caption, field, remove, reset};
        for (int column = 0; column < widgets.size(); ++column) {
            grid->addWidget(widgets[column], row, column);
            // Start / Stop Auto Pan stays in the table and the file but has no action.
            widgets[column]->setVisible(row != SlotAutoPan);
        }
    }

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TKeyOptionForm::okClicked);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &TKeyOptionForm::cancelClicked);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A data folder that cannot take files is reported once, by the main window's own
    // settings; here a line on stderr is enough.
    try {
        // Must run before load(), so that a new user's fields show the default keys at once.
        writeFirstHotKeyIni(m_iniPath);
    } catch (const ConfigError &error) {
        std::fprintf(stderr, "orvanta-capturo: %s\n", qPrintable(error.message()));
    }
    load();
}

QString TKeyOptionForm::rowCaption(int row) {
    return row >= 0 && row < Rows ? QString::fromLatin1(Captions[row]) : QString();
}

// Replaces unsaved edits in the table with what the file holds. The fields are filled even after
// an error, since the slots read before it have already changed in the table.
void TKeyOptionForm::load() {
    try {
        LoadHotKeyTable(m_table, IniFile(m_iniPath));
    } catch (const ConfigError &error) {
        if (m_reportError)
            m_reportError(error.message());
    }
    fillFields();
}

void TKeyOptionForm::fillFields() {
    // Only slots below Count have been loaded, so the fields of later rows keep their text.
    for (int row = 0; row < std::min(Rows, m_table.usedSlots()); ++row) {
        m_fields[size_t(row)]->setText(KeyText(m_table, row));
        m_beforeModifiers[size_t(row)] = m_fields[size_t(row)]->text();
    }
}

void TKeyOptionForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The size has to be settled before the move, because centring subtracts the middle of the
    // dialog's own rectangle.
    adjustSize();
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    m_fields[SlotRecord]->setFocus();
}

bool TKeyOptionForm::eventFilter(QObject *watched, QEvent *event) {
    const auto field = std::find(m_fields.begin(), m_fields.end(), watched);
    // Everything but key presses and releases in one of the row fields takes the normal path; the
    // cast to QKeyEvent below depends on this test.
    if (field == m_fields.end() ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QDialog::eventFilter(watched, event);
    const int row = int(field - m_fields.begin());
    const auto &key = static_cast<const QKeyEvent &>(*event);
    if (event->type() == QEvent::KeyPress) {
        // Escape closes the dialog and is no one's key: bound, it would be taken from every
        // program in recorder mode.
        if (key.key() == Qt::Key_Escape) {
            // Rolls back a pending modifier prefix first: once the dialog is hidden, the field may
            // not get the release that would do it.
            keyUp(row);
            reject();
        } else {
            keyDown(row, key);
        }
    } else if (!key.isAutoRepeat()) {
        // A key held down can produce repeated releases; only the real one may end a pending
        // combination.
        keyUp(row);
    }
    return true; // Tab, Enter and the like are keys here, not focus moves or OK.
}

// Handles a press in one of three ways: a lone modifier only changes the displayed text, a key
// that cannot be stored is refused, and any other key completes the combination and is written to
// the table.
void TKeyOptionForm::keyDown(int row, const QKeyEvent &event) {
    QLineEdit *field = m_fields[size_t(row)];
    const uint8_t code = virtualKeyFromEvent(event);
    // The press of a modifier key may or may not report that modifier as held already.
    const int set = modifierSetOf(event.modifiers()) | (code == 17 ? 1 : 0) | (code == 18 ? 2 : 0) |
                    (code == 16 ? 4 : 0);
    if (isModifierCode(code)) {
        // A lone modifier shows what is held; the slot keeps its combination until a key
        // completes it.
        if (!field->text().endsWith(QLatin1Char(' ')))
            m_beforeModifiers[size_t(row)] = field->text();
        // The prefix ends in a space and a finished text in a key name, so the space marks an
        // unfinished entry. With F9 in the field, pressing Ctrl remembers "F9" and shows "Ctrl +
        // "; adding Shift sees the space, keeps "F9" and shows "Ctrl + Shift + ".
        field->setText(modifierPrefix(set));
        return;
    }
    // Also catches code 0, a key with no virtual-key code, whose empty name leads to the wording
    // "This key".
    if (!isStorableKeyCode(code)) {
        const QString name = KeyName(code);
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("%1 cannot be kept in HotKey.ini.\n\nPlease use different key")
                .arg(name.isEmpty() ? QStringLiteral("This key")
                                    : QStringLiteral("The %1 key").arg(name)));
        // Clears away any prefix left by held modifiers; the table has not been touched, so text
        // and slot agree again.
        field->setText(m_beforeModifiers[size_t(row)]);
        return;
    }
    // The set and the code are written together, since a slot matches only on both. Ctrl+Alt+F9
    // stores set 3 and code 120.
    m_table.modifierSets[size_t(row)] = int8_t(set);
    m_table.keyCodes[size_t(row)] = code;
    field->setText(modifierPrefix(set) + KeyName(code));
    m_beforeModifiers[size_t(row)] = field->text();
}

// Restores the text only while a prefix is pending. After a finished combination, releasing its
// keys changes nothing; with two modifiers held, letting go of either one already brings the old
// text back.
void TKeyOptionForm::keyUp(int row) {
    QLineEdit *field = m_fields[size_t(row)];
    if (field->text().endsWith(QLatin1Char(' ')))
        field->setText(m_beforeModifiers[size_t(row)]);
}

// Both marker values are needed, because KeyText() treats a slot as deleted only when code and set
// agree. The remembered text is cleared too, or a later lone modifier could bring back the deleted
// key's name.
void TKeyOptionForm::deleteRow(int row) {
    m_table.keyCodes[size_t(row)] = HotKeyTable::DeletedCode;
    m_table.modifierSets[size_t(row)] = HotKeyTable::DeletedSet;
    m_fields[size_t(row)]->clear();
    m_beforeModifiers[size_t(row)].clear();
}

// Changes the table first, because the new text is read back from it; set 0 means no modifiers, so
// row 0 shows the plain name of F9.
void TKeyOptionForm::defaultRow(int row) {
    m_table.keyCodes[size_t(row)] = defaultKeyCode(row);
    m_table.modifierSets[size_t(row)] = 0;
    m_fields[size_t(row)]->setText(KeyText(m_table, row));
    m_beforeModifiers[size_t(row)] = m_fields[size_t(row)]->text();
}

// Compares the texts as displayed, across all five rows including the hidden one. The first equal
// pair is reported and ends the attempt before anything is saved, leaving the dialog open.
void TKeyOptionForm::okClicked() {
    for (int i = 0; i < Rows; ++i)
        for (int j = 0; j < Rows; ++j) {
            const QString a = m_fields[size_t(i)]->text();
            const QString b = m_fields[size_t(j)]->text();
            // A row always equals itself, so that pair is passed over.
            if (i == j || a != b)
                continue;
            QMessageBox::warning(this, windowTitle(),
                                 rowCaption(i) + QLatin1Char(' ') + a + QStringLiteral(" = ") +
                                     rowCaption(j) + QLatin1Char(' ') + b +
                                     QStringLiteral("\n\nPlease use different key"));
            return;
        }
    try {
        SaveHotKeyTable(m_table, IniFile(m_iniPath));
    } catch (const ConfigError &error) {
        if (m_reportError)
            m_reportError(error.message());
        // A failed save leaves the dialog open with the edits still in place, so the user can try
        // again or cancel.
        return;
    }
    accept();
}

void TKeyOptionForm::cancelClicked() {
    // The table was edited in place, so hiding the dialog alone would leave the changes in force.
    load();
    QDialog::reject();
}

void TKeyOptionForm::reject() {
    // Unlike Cancel: the edits stay in memory (and in the fields) until OK or Cancel.
    QDialog::reject();
}
