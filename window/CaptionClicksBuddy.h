#pragma once

#include <QObject>

class QWidget;

namespace window {

// A check box drawn without text of its own, with its caption a label beside
// it (the label's buddy): a click on the caption toggles the box, as a click
// on a check box's own text would.
class CaptionClicksBuddy : public QObject {
    Q_OBJECT

public:
    // Serves every label of `window` whose buddy is a button.
    explicit CaptionClicksBuddy(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace window
