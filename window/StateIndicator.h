#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QCheckBox;

namespace window {

// A check box that shows a state the receiver reports with every frame (a
// jumper, the button), the user unable to tick it. Its accessible name and
// its tooltip say the state in words, "Перемычка J3: установлена", so that
// neither the mark's colour nor its place alone carries it; until a frame
// has shown the state, and once the receiver has gone away, they say that
// there is none ("нет данных").
class StateIndicator : public QObject {
public:
    // `subject` names what it shows ("Перемычка J3"); `setText` and
    // `clearText` say its two states.
    StateIndicator(QCheckBox *box, QString subject, QString setText, QString clearText);

    // Jumper Jn: set, it is installed; clear, it is off its pins.
    static StateIndicator *jumper(QCheckBox *box, int number);
    // The receiver's button: set while it is pressed.
    static StateIndicator *button(QCheckBox *box);

    // The state of the last frame.
    void show(bool set);
    // No frame tells the state any longer: the box goes blank.
    void forget();

    // What the accessible name and the tooltip say now.
    QString description() const;

private:
    void describe();

    QCheckBox *box_;
    QString subject_;
    QString setText_;
    QString clearText_;
    std::optional<bool> state_;
};

} // namespace window
