#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QScrollBar;
class QWidget;

namespace window {

// Automatic scroll bars for a window of absolutely placed controls: they
// appear only while the window is smaller than its controls, and moving
// them scrolls every control with the window's drawing. The controls'
// extent is taken when the bars are made, hidden controls included (the
// axis labels show later), so make them after the last control.
class AutoScrollBars : public QObject {
    Q_OBJECT

public:
    explicit AutoScrollBars(QWidget *window);

    // How far the window's contents are scrolled right and down.
    QPoint offset() const { return offset_; }
    // The client size that shows every control without scrolling.
    QSize extent() const { return extent_; }

    QScrollBar *horizontal() const { return horizontal_; }
    QScrollBar *vertical() const { return vertical_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitToWindow();
    void placeBars();
    void scrollTo(QPoint offset);

    QWidget *window_;
    QSize extent_;
    QScrollBar *horizontal_;
    QScrollBar *vertical_;
    QPoint offset_;
};

} // namespace window
