/*
 * Folds a panel by hiding its body and showing a summary label in its place. The section button
 * and double clicks all end in setCollapsed(), which keeps button, arrow, body and label in
 * agreement and then lets the subclass follow.
 */
#include "CollapsiblePanel.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

CollapsiblePanel::CollapsiblePanel(const char *sectionName, const QString &sectionText,
                                   const char *summaryName, QWidget *parent)
    : QWidget(parent) {
    m_outer = new QVBoxLayout(this);
    m_section = new QToolButton(this);
    m_section->setObjectName(QString::fromLatin1(sectionName));
    m_section->setText(sectionText);
    m_section->setCheckable(true);
    m_section->setChecked(true); // down = expanded
    m_section->setArrowType(Qt::DownArrow);
    m_section->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A checked button means expanded, so the new state is negated.
    connect(m_section, &QToolButton::clicked, this, [this](bool down) { setCollapsed(!down); });
    m_outer->addWidget(m_section);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QString::fromLatin1(summaryName));
    m_summary->hide();
    m_summary->installEventFilter(this);
    m_outer->addWidget(m_summary);
    m_body = new QWidget(this);
    m_outer->addWidget(m_body);
}

void CollapsiblePanel::setCollapsed(bool collapsed) {
    m_collapsed = collapsed;
    // setChecked() does not emit clicked, so this cannot call back into setCollapsed().
    m_section->setChecked(!collapsed);
    m_section->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    m_body->setVisible(!collapsed);
    // The text is fetched anew at each change, because the controls may have been altered since
    // the last fold.
    m_summary->setText(summary());
    m_summary->setVisible(collapsed);
    collapsedChanged(collapsed);
}

void CollapsiblePanel::hideSectionButton() {
    m_section->hide();
}

void CollapsiblePanel::mouseDoubleClickEvent(QMouseEvent *event) {
    setCollapsed(!m_collapsed);
    event->accept();
}

bool CollapsiblePanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_summary && event->type() == QEvent::MouseButtonDblClick) {
        setCollapsed(false);
        // Consuming the event matters: passed on, it could reach the panel's own double-click
        // handler, which would fold it again.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
