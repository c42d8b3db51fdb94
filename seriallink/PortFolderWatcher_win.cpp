// Hot-plug on Windows: the serial ports Windows lists, looked at once a
// second (cheap: one registry key and the device namespace).
#include "seriallink/PortFolderWatcher.h"

#include "seriallink/WindowsSerialPorts.h"

namespace seriallink {

namespace {
constexpr int LookIntervalMs = 1000;
} // namespace

PortFolderWatcher::PortFolderWatcher(QObject *parent)
    : QObject(parent)
    , present_(presentPortNames())
{
    for (QTimer *look : {&firstLook_, &secondLook_}) {
        look->setSingleShot(true);
        connect(look, &QTimer::timeout, this, &PortFolderWatcher::portsMayHaveChanged);
    }
    firstLook_.setInterval(SettleMs);
    secondLook_.setInterval(SecondLookMs);
    poll_.setInterval(LookIntervalMs);
    connect(&poll_, &QTimer::timeout, this, &PortFolderWatcher::lookAtPorts);
    poll_.start();
}

void PortFolderWatcher::lookAtPorts()
{
    const QStringList present = presentPortNames();
    if (present == present_)
        return;
    present_ = present;
    folderChanged();
}

void PortFolderWatcher::folderChanged()
{
    firstLook_.start();
    secondLook_.start();
}

} // namespace seriallink
