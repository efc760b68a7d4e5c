#pragma once

#include "HotKeyTable.h"

#include <QDialog>
#include <array>
#include <functional>

class QLineEdit;
class QPushButton;

// "Keyboard Option": one row per hot-key slot (the "Start / Stop Auto Pan" row exists but is
// hidden) with the slot's key text, "Delete" and "Default"; a combination is entered by
// pressing it in a row's field. It edits the program's hot-key table in place; OK saves it
// to HotKey.ini unless two rows hold the same text, Cancel reloads the file, Escape and the
// close button only hide the dialog (Escape binds nothing). Only the rows that act are
// shown (the table and the file keep the others). Created once at start-up. UI thread only.
class TKeyOptionForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int Rows = 5;

    // Writes the first HotKey.ini when there is none, loads the table and fills the fields.
    TKeyOptionForm(HotKeyTable &table, QString iniPath,
                   std::function<void(const QString &)> reportError, QWidget *parent = nullptr);

    QLineEdit *keyField(int row) const { return m_fields[size_t(row)]; }
    static QString rowCaption(int row);

    // Escape and the close button: hide without saving and without reloading.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void fillFields();
    void keyDown(int row, const QKeyEvent &event);
    void keyUp(int row);
    void deleteRow(int row);
    void defaultRow(int row);
    void okClicked();
    void cancelClicked();

    HotKeyTable &m_table;
    QString m_iniPath;
    std::function<void(const QString &)> m_reportError;
    std::array<QLineEdit *, Rows> m_fields{};
    // The field's text before a lone modifier was pressed in it, shown again on release.
    std::array<QString, Rows> m_beforeModifiers;
};
