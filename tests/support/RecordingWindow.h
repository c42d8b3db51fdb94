#pragma once

#include "window/SpectrumWindow.h"

#include <QStringList>

// Either program's window with its message boxes and its file dialogs
// recorded instead of shown: the texts by kind, the names the save dialog
// suggested and the folders the open dialog started in. The save dialog
// answers `saveFileName` at once, the open dialog `openFileName`; the time
// dialog answers `typedTime` (null: cancelled) and keeps the labels it showed.
//
// No Q_OBJECT: moc reads no class templates, and this one adds no signals,
// slots or properties to the window it wraps.
template <typename Window>
class RecordingWindow : public Window {
public:
    using MessageKind = window::SpectrumWindow::MessageKind;

    QStringList errors;
    QStringList messages;
    QStringList warnings;
    QString saveFileName;
    QStringList suggestedNames;
    QString openFileName;
    QStringList openFolders;
    QString typedTime;
    QStringList timeLabels;

protected:
    void showMessageBox(MessageKind kind, const QString &text) override
    {
        switch (kind) {
        case MessageKind::Error:
            errors << text;
            return;
        case MessageKind::Message:
            messages << text;
            return;
        case MessageKind::Warning:
            warnings << text;
            return;
        }
    }

    void chooseSaveFile(const QString &, const QString &suggested, const QString &,
                        window::DialogAnswer chosen) override
    {
        suggestedNames << suggested;
        chosen(saveFileName);
    }

    void chooseOpenFile(const QString &, const QString &folder, const QString &, window::DialogAnswer chosen) override
    {
        openFolders << folder;
        chosen(openFileName);
    }

    void askPlaybackTime(const QString &, const QString &label, const QString &, window::DialogAnswer typed) override
    {
        timeLabels << label;
        typed(typedTime);
    }
};
