#pragma once

#include <QObject>

class QWidget;

namespace spectrum {

// Gives a window's plot shortcuts (Ctrl+C, Ctrl+S) precedence over the
// window's controls: a text field or spin box with the focus would take
// Ctrl+C for itself, even with nothing selected, and the window-wide plot
// action would never run. Only an editable text field with a selection
// keeps Ctrl+C and copies that text as usual.
class PlotShortcutKeys : public QObject {
    Q_OBJECT

public:
    explicit PlotShortcutKeys(QWidget *window);

    // True where Ctrl+C on `focus` copies text the user selected for editing.
    static bool copiesOwnSelection(const QWidget *focus);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
};

} // namespace spectrum
