#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QMenu;
class QWidget;

namespace window {

// A context menu filled afresh at every opening, partly with actions that
// outlive it (a window's, with their shortcuts and checked states). It stays
// one menu from opening to opening: assistive technology knows a shared
// action as an entry of the first menu it was seen in, so a menu made anew
// for each opening and deleted after it would leave those entries dead, and
// from the second opening on a screen reader would see only the entries made
// for that opening.
class ContextMenu : public QObject {
public:
    explicit ContextMenu(QWidget *owner);

    // Empties the menu (the entries and submenus made for the last opening
    // go with it), lets `fill` add this opening's, and pops it up at
    // `globalPos`; it returns at once, the menu staying open until the user
    // closes it or chooses an entry. While it is open, another opening does
    // nothing.
    void open(const std::function<void(QMenu &)> &fill, QPoint globalPos);

    QMenu &menu() const { return *menu_; }

private:
    QMenu *menu_;
};

} // namespace window
