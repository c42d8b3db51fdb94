#pragma once

#include <QObject>

class QWidget;

namespace window {

// Enter and the keypad's Enter click the push button that has the keyboard
// focus, as Space does. Qt does this only for a dialog's default buttons;
// the main windows' buttons are no such buttons (their look stays plain).
// A held key clicks once.
class EnterClicksButton : public QObject {
    Q_OBJECT

public:
    // Serves every push button of `window` made by now.
    explicit EnterClicksButton(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace window
