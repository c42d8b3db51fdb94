#pragma once

#include <QObject>

class QWidget;

namespace window {

// Gives a window's plot shortcuts (Ctrl+C, Ctrl+S) precedence over the
// window's controls: a text field or spin box with the focus would take
// Ctrl+C for itself, even with nothing selected, and the window-wide plot
// action would never run. Only a text field with a selection (an edit box,
// the status line, a combo box's field) keeps Ctrl+C and copies that text
// as usual.
class PlotShortcutKeys : public QObject {
    Q_OBJECT

public:
    explicit PlotShortcutKeys(QWidget *window);

    // True where Ctrl+C on `focus` copies text the user selected in it.
    static bool copiesOwnSelection(const QWidget *focus);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
};

} // namespace window
