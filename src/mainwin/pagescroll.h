#pragma once

#include <QScrollArea>

class QSize;

// The scroll area a page's controls lie on, at their design places. With room for the
// design size it shows nothing of its own (no frame, no bar, no background, no Tab
// stop) and the content lies where it would lie without it; in less room scroll bars
// appear, a control that takes the focus is scrolled into view, and the wheel over a
// list scrolls the page instead of choosing another entry.
class PageScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit PageScroll(QWidget *parent = nullptr);

    // The widget the page's controls lie on.
    QWidget *content() const { return widget(); }
    // The content's design size in pixels: the bars appear where the room is smaller.
    void setDesignSize(const QSize &size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusCame(QWidget *now);
};
