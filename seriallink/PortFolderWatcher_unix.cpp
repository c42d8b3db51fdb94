#include "seriallink/PortFolderWatcher.h"

#include "seriallink/PortNames.h"

namespace seriallink {

PortFolderWatcher::PortFolderWatcher(QObject *parent)
    : QObject(parent)
{
    const QString devices = QStringLiteral("/dev");
    const QString portsDir = qEnvironmentVariable(PortsDirVariable);
    const QString folder = portsDir.isEmpty() ? devices : portsDir;
    if (watcher_.addPath(folder))
        folder_ = folder;
    // A ports folder's links lead into /dev: a device that goes there
    // changes what a link opens, the link itself stays.
    if (folder != devices)
        watcher_.addPath(devices);
    for (QTimer *look : {&firstLook_, &secondLook_}) {
        look->setSingleShot(true);
        connect(look, &QTimer::timeout, this, &PortFolderWatcher::portsMayHaveChanged);
    }
    firstLook_.setInterval(SettleMs);
    secondLook_.setInterval(SecondLookMs);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &PortFolderWatcher::folderChanged);
}

void PortFolderWatcher::folderChanged()
{
    firstLook_.start();
    secondLook_.start();
}

} // namespace seriallink
