#pragma once

#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

// A settings panel that folds to a one-line summary: its section button, or a double click on
// the panel or on the summary, flips it. Subclasses put their controls into body() and say
// what the summary reads. UI thread only.
class CollapsiblePanel : public QWidget {
    Q_OBJECT
public:
    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    virtual QString summary() const = 0;

protected:
    // `sectionName` / `summaryName` are the objectNames of the button and the summary label.
    CollapsiblePanel(const char *sectionName, const QString &sectionText, const char *summaryName,
                     QWidget *parent);
    QVBoxLayout *outerLayout() const { return m_outer; }
    QWidget *body() const { return m_body; }
    void hideSectionButton();
    // Called after the body was shown or hidden, for what else folds with it.
    virtual void collapsedChanged(bool) {}

    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVBoxLayout *m_outer = nullptr;
    QToolButton *m_section = nullptr;
    QLabel *m_summary = nullptr;
    QWidget *m_body = nullptr;
    bool m_collapsed = false;
};
