/*
 * Keeps a check box and its spoken texts in step with a state that may be unknown. A new indicator
 * starts with no state; show() sets one and forget() drops it, and both rewrite the accessible
 * name and the tooltip through describe() only when the state differs. The check box is the
 * indicator's QObject parent and so deletes it.
 */
#include "window/StateIndicator.h"

#include <QCheckBox>

#include <utility>

namespace window {

StateIndicator::StateIndicator(QCheckBox *box, QString subject, QString setText, QString clearText)
    : QObject(box)
    , box_(box)
    , subject_(std::move(subject))
    , setText_(std::move(setText))
    , clearText_(std::move(clearText))
{
    describe();
}

StateIndicator *StateIndicator::jumper(QCheckBox *box, int number)
{
    return new StateIndicator(box, QStringLiteral("Перемычка J%1").arg(number), QStringLiteral("установлена"),
                              QStringLiteral("снята"));
}

StateIndicator *StateIndicator::button(QCheckBox *box)
{
    return new StateIndicator(box, QStringLiteral("Кнопка"), QStringLiteral("нажата"), QStringLiteral("отпущена"));
}

void StateIndicator::show(bool set)
{
    // Set before the comparison, so the tick is put right even when the state is the same as
    // before.
    box_->setChecked(set);
    // Every frame brings the state; the texts change only with it.
    if (state_ == set)
        return;
    state_ = set;
    describe();
}

void StateIndicator::forget()
{
    // A clear box alone would read as the "off" state; the texts below tell the two apart.
    box_->setChecked(false);
    if (!state_)
        return;
    state_.reset();
    describe();
}

QString StateIndicator::description() const
{
    const QString state = !state_ ? QStringLiteral("нет данных") : *state_ ? setText_ : clearText_;
    return subject_ + QStringLiteral(": ") + state;
}

void StateIndicator::describe()
{
    const QString text = description();
    box_->setAccessibleName(text);
    box_->setToolTip(text);
}

} // namespace window
