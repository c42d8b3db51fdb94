#pragma once

#include <QHash>
#include <QList>

class QGroupBox;
class QPushButton;

namespace rxpanel {

// What the console shows while a recording plays instead of the port. The
// commands that need the receiver ("Подключиться к приемнику", "Режим
// анализатора", "Записать настройки в приемник") are held disabled, and come
// back as they were once the hold ends: the captures of the recording
// meanwhile (the command group that "Автозапуск" switches off and on again)
// changed nothing in the receiver. The analyzer's group, whose capture
// buttons play the recording, is shown for the playback where the
// receiver's analyzer mode had not shown it, and goes again with the hold.
class PlaybackHold {
public:
    PlaybackHold(QList<QPushButton *> receiverCommands, QGroupBox *analyzer, QList<QPushButton *> captureButtons);

    void begin();
    void end();
    bool active() const { return active_; }

    // Enables or disables `button`; a held one stays as the hold keeps it.
    void setEnabled(QPushButton *button, bool enabled);

private:
    QList<QPushButton *> receiverCommands_;
    QGroupBox *analyzer_;
    QList<QPushButton *> captureButtons_;
    bool active_ = false;
    // While active: each held button's state before the hold.
    QHash<QPushButton *, bool> heldStates_;
    // The capture buttons' states before the analyzer's group was shown for
    // the playback; empty when the group was on show already.
    QHash<QPushButton *, bool> captureStates_;
};

} // namespace rxpanel
