/*
 * Reports an error on stderr first, flushed, because the modal box then blocks the caller until
 * the user dismisses it.
 */
#include "ErrorMessage.h"

#include "AppLinks.h"

#include <QMessageBox>
#include <cstdio>

void showErrorMessage(QWidget *parent, const QString &message) {
    std::fprintf(stderr, "orvanta-capturo: %s\n", qPrintable(message));
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(AppLinks::ProgramTitle), message,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorMessageBox"));
    box.exec();
}
