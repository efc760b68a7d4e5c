#pragma once

#include <QString>

class QWidget;

// Shows an error the user must know of as a modal message box titled with the program's
// name, and writes the same text to stderr (there is no log file).
void showErrorMessage(QWidget *parent, const QString &message);
