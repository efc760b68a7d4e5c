#pragma once

#include <QDialog>
#include <functional>

// "Check for Update": our version and the one found, what that means, and a link to the
// product page.
class TCheckUpdateResultForm : public QDialog {
    Q_OBJECT
public:
    struct Versions {
        QString current;
        QString currentDate;
        QString latest;
        QString latestDate;
        bool newer = false; // the found version is higher than ours
    };
    // `openPage` opens the product page (the link).
    TCheckUpdateResultForm(const Versions &versions, std::function<void()> openPage,
                           QWidget *parent = nullptr);
};
