#pragma once

#include <QString>

namespace window {

// The folder the plot's exports were last saved in, and the one recordings
// of the stream were last recorded into or opened from, remembered across
// runs in a small INI file ([Export] folder=…, [Recording] folder=…) that
// QSettings reads; it is written whole through outputfile. Remembering is a
// convenience: a folder that cannot be remembered, or is gone, is no error,
// the home folder stands in; so it does for a settings file that is no
// readable one (a FIFO, a device, a huge file: isReadableSettingsFile()).
class ExportFolder {
public:
    enum class Use { Exports, Recordings };

    explicit ExportFolder(QString settingsPath = defaultSettingsPath(), Use use = Use::Exports);
    // The recordings' folder in the default settings file.
    static ExportFolder forRecordings() { return ExportFolder(defaultSettingsPath(), Use::Recordings); }

    // "<the program's configuration folder>/export.ini".
    static QString defaultSettingsPath();

    // The folder last remembered when it still exists, else the home folder.
    QString folder() const;
    // Remembers the folder `filePath` lies in, keeping the other use's
    // folder; false when it could not.
    bool remember(const QString &filePath) const;

private:
    QString settingsPath_;
    Use use_;
};

} // namespace window
