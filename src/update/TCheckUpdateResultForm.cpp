/*
 * Lays out the outcome of a finished check as two rows of version and date, a message, a link and
 * OK. It compares nothing itself: the caller's `newer` flag picks the wording. The link does not
 * open an address; it calls the function handed in by the caller.
 */
#include "TCheckUpdateResultForm.h"

#include "UpdatePage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {
// Plain text is set explicitly because a QLabel left to itself guesses the format and would render
// text that looks like markup. The label has no parent yet; the grid it is added to gives it one.
QLabel *label(const QString &text, const char *name, bool bold = false) {
    auto *l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    if (bold) {
        // font() gives read-only access, so a copy is made bold and set back, keeping the family
        // and size.
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}
} // namespace

TCheckUpdateResultForm::TCheckUpdateResultForm(const Versions &v, std::function<void()> openPage,
                                               QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("CheckUpdateResultForm"));
    setWindowTitle(QStringLiteral("Check for Update"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(label(QStringLiteral("Current Version:"), "CurrentLabel"), 0, 0);
    grid->addWidget(label(v.current, "CurrentVersion", true), 0, 1);
    grid->addWidget(label(v.currentDate, "CurrentDate"), 0, 2);
    grid->addWidget(label(QStringLiteral("Lastest Version:"), "LatestLabel"), 1, 0);
    // The page's texts are shown as plain text, without characters that reorder them and held
    // to a length the window can show: the page cannot put markup in our window nor make it
    // wider than the screen.
    grid->addWidget(label(UpdatePage::displayText(v.latest, 40), "LatestVersion", true), 1, 1);
    grid->addWidget(label(UpdatePage::displayText(v.latestDate, 40), "LatestDate"), 1, 2);
    // With `newer` false the message says that the latest version is running and the link below
    // reads "View Version History"; both texts hang on the same flag and must change together.
    grid->addWidget(label(v.newer ? QStringLiteral("A new version is available.\nPlease go to the "
                                                   "following link and download the latest "
                                                   "version!")
                                  : QStringLiteral("You are running the latest version."),
                          "Message"),
                    2, 0, 1, 3);

    auto *link = new QLabel;
    link->setObjectName(QStringLiteral("Link"));
    link->setTextFormat(Qt::RichText);
    // The href "page" is only a token that makes the text clickable. The handler ignores it, and
    // with external links off Qt does not try to open it.
    link->setText(QStringLiteral("<a href=\"page\">%1</a>")
                      .arg(v.newer ? QStringLiteral("View the New Version")
                                   : QStringLiteral("View Version History")));
    link->setOpenExternalLinks(false);
    link->setCursor(Qt::PointingHandCursor);
    // The function is moved into the connection, so it lives as long as the link does. An empty
    // one makes a click do nothing, and a click leaves the dialog open.
    connect(link, &QLabel::linkActivated, this, [openPage = std::move(openPage)] {
        if (openPage)
            openPage();
    });
    grid->addWidget(link, 3, 0, 1, 3);

    auto *buttons = new QDialogButtonBox;
    auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    grid->addWidget(buttons, 4, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The fixed layout size is applied now, so that the centring uses the final width and height.
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
