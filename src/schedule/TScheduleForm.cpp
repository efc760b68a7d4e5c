/*
 * Builds the schedule dialog by hand and turns its check boxes and date and time fields into the
 * moments that ScheduleRules judges. The controls are the one store of the schedule: PrepareShow
 * and setFields write them, moments() and fields() read them back, and no copy is kept beside
 * them. The check boxes' toggled signals grey the fields out, so ticking from code has the same
 * effect as a click. OK passes through accept(), which lets the dialog close only when
 * ScheduleRules::scheduleProblem returns an empty text.
 */
#include "TScheduleForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Hands the widget back with its own type, so that a control can be created, named and stored in
// one expression of the constructor's initialiser list.
template <class T> T *named(T *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A click or a tab into a date or time field selects the whole part (year, hour, ...) under
// the cursor, so digits typed replace it, as in the time fields users know; a cursor left
// between two digits would make every digit typed an invalid time that the field drops.
class SelectSectionOnEntry : public QObject {
public:
    // The filter is a child of the field it watches and so lives exactly as long; m_edit cannot
    // dangle while events arrive.
    explicit SelectSectionOnEntry(QDateTimeEdit *edit) : QObject(edit), m_edit(edit) {
        edit->installEventFilter(this);
        // The clicks land on the field's own line edit.
        if (auto *line = edit->findChild<QLineEdit *>())
            line->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        const QEvent::Type t = event->type();
        if (t == QEvent::FocusIn || t == QEvent::MouseButtonRelease) {
            QDateTimeEdit *edit = m_edit;
            // The filter sees the event before the field does, and the field's own handling then
            // places the cursor and would undo a selection made here. The zero timer waits until
            // that is over. With `edit` as its context the call is dropped if the field is
            // destroyed first, and the focus test covers a focus that has moved on meanwhile.
            QTimer::singleShot(0, edit, [edit] {
                if (edit->hasFocus())
                    edit->setSelectedSection(edit->currentSection());
            });
        }
        // False passes the event on; the filter only watches, and true would leave the field
        // without its clicks and focus changes.
        return false;
    }

private:
    QDateTimeEdit *m_edit;
};

// The filter is not stored because its parent, the field, deletes it.
template <class Edit> Edit *selectingSections(Edit *edit) {
    new SelectSectionOnEntry(edit);
    return edit;
}

QDateEdit *dateField(const char *name) {
    auto *edit = selectingSections(named(new QDateEdit, name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    // Room for the whole date beside the popup arrow, whatever the style thinks.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 48);
    return edit;
}

QTimeEdit *timeField(const char *name) {
    auto *edit = selectingSections(named(new QTimeEdit, name));
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 40);
    return edit;
}

// No time zone is given, so the two fields are read together as local time.
QDateTime momentOf(const QDateEdit *date, const QTimeEdit *time) {
    return QDateTime(date->date(), time->time());
}

void showMoment(QDateEdit *date, QTimeEdit *time, const QDateTime &moment) {
    date->setDate(moment.date());
    time->setTime(moment.time());
}

} // namespace

// The controls start without a parent. Each grid hands its controls to its group box, and the
// outer layout hands the boxes to the dialog, which then deletes them all.
TScheduleForm::TScheduleForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_startCheck(named(new QCheckBox(QStringLiteral("Set Recording Start")), "StartCheck")),
      m_startDate(dateField("StartDate")), m_startTime(timeField("StartTime")),
      m_stopCheck(named(new QCheckBox(QStringLiteral("Set Recording Stop")), "StopCheck")),
      m_stopDate(dateField("StopDate")), m_stopTime(timeField("StopTime")),
      m_durations(named(new QComboBox, "DurationList")),
      m_setStopTime(named(new QPushButton(QStringLiteral("Set Stop Time")), "SetStopTime")) {
    setObjectName(QStringLiteral("ScheduleForm"));
    setWindowTitle(QStringLiteral("Schedule"));

    auto *startGroup = new QGroupBox;
    auto *startGrid = new QGridLayout(startGroup);
    startGrid->addWidget(m_startCheck, 0, 0, 1, 2);
    startGrid->addWidget(m_startDate, 1, 0);
    startGrid->addWidget(m_startTime, 1, 1);

    // SetStopTime and fields() use the row number, not the caption, so the rows must stay in the
    // order of ScheduleRules::Durations.
    for (const ScheduleRules::Duration &d : ScheduleRules::Durations)
        m_durations->addItem(QString::fromLatin1(d.caption));
    m_durations->setCurrentIndex(ScheduleRules::DefaultDuration);

    auto *stopGroup = new QGroupBox;
    auto *stopGrid = new QGridLayout(stopGroup);
    stopGrid->addWidget(m_stopCheck, 0, 0, 1, 2);
    stopGrid->addWidget(m_stopDate, 1, 0);
    stopGrid->addWidget(m_stopTime, 1, 1);
    stopGrid->addWidget(m_durations, 2, 0);
    stopGrid->addWidget(m_setStopTime, 2, 1);

    auto *buttons = new QDialogButtonBox;
    named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "OK")
        ->setDefault(true);
    named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "Cancel");
    // accept() is virtual, so this connection to QDialog::accept still reaches the override below
    // with its check of the moments.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(startGroup);
    layout->addWidget(stopGroup);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_startCheck, &QCheckBox::toggled, this, &TScheduleForm::enableStart);
    connect(m_stopCheck, &QCheckBox::toggled, this, &TScheduleForm::enableStop);
    connect(m_setStopTime, &QPushButton::clicked, this, &TScheduleForm::SetStopTime);
    // A new check box is unticked and toggled reports changes only, so the greyed state at the
    // start has to be set by hand.
    enableStart(false);
    enableStop(false);
}

void TScheduleForm::enableStart(bool on) {
    m_startDate->setEnabled(on);
    m_startTime->setEnabled(on);
}

void TScheduleForm::enableStop(bool on) {
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_stopDate, m_stopTime, m_durations, m_setStopTime})
        w->setEnabled(on);
}

// Each half is decided by its own box: with the start ticked and the stop not, the start stays as
// entered and only the stop is filled in anew from `now`.
void TScheduleForm::PrepareShow(const QDateTime &now) {
    if (!m_startCheck->isChecked())
        showMoment(m_startDate, m_startTime, ScheduleRules::defaultStart(now));
    if (!m_stopCheck->isChecked())
        showMoment(m_stopDate, m_stopTime, ScheduleRules::defaultStop(now));
}

// Both moments are filled in even when their boxes are off; the flag before each tells whether it
// counts.
ScheduleRules::Moments TScheduleForm::moments() const {
    return {m_startCheck->isChecked(), momentOf(m_startDate, m_startTime), m_stopCheck->isChecked(),
            momentOf(m_stopDate, m_stopTime)};
}

void TScheduleForm::setStartTicked(bool on) {
    m_startCheck->setChecked(on);
}

void TScheduleForm::setStopTicked(bool on) {
    m_stopCheck->setChecked(on);
}

// The values are matched to the members of Fields by position, so the order here must follow the
// struct.
TScheduleForm::Fields TScheduleForm::fields() const {
    return {m_startCheck->isChecked(),  m_startDate->date(), m_startTime->time(),
            m_stopCheck->isChecked(),   m_stopDate->date(),  m_stopTime->time(),
            m_durations->currentIndex()};
}

// Disabled fields still take values from code, so the dates and times come back whether or not the
// box set before them is ticked.
void TScheduleForm::setFields(const Fields &f) {
    m_startCheck->setChecked(f.startOn);
    m_startDate->setDate(f.startDate);
    m_startTime->setTime(f.startTime);
    m_stopCheck->setChecked(f.stopOn);
    m_stopDate->setDate(f.stopDate);
    m_stopTime->setTime(f.stopTime);
    m_durations->setCurrentIndex(f.duration);
}

// The clock is read at the moment of OK, not when the dialog opened, so time spent in the dialog
// counts. Without a clock from setClock the system's local time is used. Returning before
// QDialog::accept keeps the modal loop running with the entries untouched.
void TScheduleForm::accept() {
    const QString problem =
        ScheduleRules::scheduleProblem(moments(), m_now ? m_now() : QDateTime::currentDateTime());
    if (!problem.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Schedule"), problem, QMessageBox::Ok,
                        this);
        box.setObjectName(QStringLiteral("ScheduleProblemBox"));
        box.exec();
        return;
    }
    QDialog::accept();
}

// Reads the start fields even when they are greyed out. If stopTimeFor gives no result the stop
// fields stay as they are; otherwise date and time are both written, so a stop that falls after
// midnight moves the date too.
void TScheduleForm::SetStopTime() {
    const auto stop =
        ScheduleRules::stopTimeFor(momentOf(m_startDate, m_startTime), m_durations->currentIndex());
    if (stop)
        showMoment(m_stopDate, m_stopTime, *stop);
}
