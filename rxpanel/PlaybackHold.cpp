/*
 * Saves button states when a playback begins, overrides them, and puts them back when it ends.
 * Outside a playback, setEnabled() goes straight to the button.
 */
#include "rxpanel/PlaybackHold.h"

#include <QGroupBox>
#include <QPushButton>

#include <utility>

namespace rxpanel {

PlaybackHold::PlaybackHold(QList<QPushButton *> receiverCommands, QGroupBox *analyzer,
                           QList<QPushButton *> captureButtons)
    : receiverCommands_(std::move(receiverCommands))
    , analyzer_(analyzer)
    , captureButtons_(std::move(captureButtons))
{}

void PlaybackHold::begin()
{
    // A second pass would save the already disabled states, and end() would then leave the buttons
    // disabled.
    if (active_)
        return;
    active_ = true;
    for (QPushButton *button : receiverCommands_) {
        heldStates_.insert(button, button->isEnabled());
        button->setEnabled(false);
    }
    if (analyzer_->isHidden()) {
        for (QPushButton *button : captureButtons_) {
            captureStates_.insert(button, button->isEnabled());
            button->setEnabled(true);
        }
        analyzer_->show();
    }
}

void PlaybackHold::end()
{
    if (!active_)
        return;
    active_ = false;
    for (auto held = heldStates_.cbegin(); held != heldStates_.cend(); ++held)
        held.key()->setEnabled(held.value());
    heldStates_.clear();
    // Saved capture states mean that begin() showed the group, so only then is it hidden again.
    if (!captureStates_.isEmpty()) {
        analyzer_->hide();
        for (auto before = captureStates_.cbegin(); before != captureStates_.cend(); ++before)
            before.key()->setEnabled(before.value());
        captureStates_.clear();
    }
}

void PlaybackHold::setEnabled(QPushButton *button, bool enabled)
{
    // A request for a held button is dropped, not remembered: end() restores the state from before
    // the playback.
    if (!active_ || !heldStates_.contains(button))
        button->setEnabled(enabled);
}

} // namespace rxpanel
