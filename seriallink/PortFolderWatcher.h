#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace seriallink {

// Tells when the folder the port names lead into may have gained or lost a
// device: $KM40_PORTS_DIR when set (and /dev, where its links lead), else
// /dev (a receiver plugged in or pulled out). A burst of changes is told once, a moment later; each burst
// is told a second time about a second later, once the system has set up
// the new device (a node's permissions follow its creation). Nothing is
// polled on Linux.
//
// On Windows (PortFolderWatcher_win.cpp) the list of serial ports that
// Windows keeps is looked at once a second, and a change is told as a
// burst is; folder() is empty there.
class PortFolderWatcher : public QObject {
    Q_OBJECT

public:
    // The first report follows a change after this long (a burst settles).
    static constexpr int SettleMs = 150;
    // The second report of a burst.
    static constexpr int SecondLookMs = 1200;

    explicit PortFolderWatcher(QObject *parent = nullptr);

    // The folder watched; empty when it could not be watched.
    QString folder() const { return folder_; }

    // Tells again in SecondLookMs, as after a change (for a listener that
    // could not act on the last report).
    void lookAgainLater() { secondLook_.start(); }

signals:
    void portsMayHaveChanged();

private:
    void folderChanged();

#ifdef Q_OS_WIN
    void lookAtPorts();
    QTimer poll_;
    QStringList present_;
#else
    QFileSystemWatcher watcher_;
#endif
    QTimer firstLook_;
    QTimer secondLook_;
    QString folder_;
};

} // namespace seriallink
