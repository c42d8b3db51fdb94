// Ports that follow the cable: the port list gains the ports plugged in
// while the window is open and loses those pulled out, and a port lost to a
// hang-up is opened again once its device is back.
#include "window/SpectrumWindow.h"

#include "seriallink/DeviceHolderSnapshot.h"
#include "seriallink/PortFolderWatcher.h"
#include "seriallink/PortListFollowing.h"
#include "seriallink/SerialPort.h"
#include "window/PortListBox.h"

namespace spectrum {

void SpectrumWindow::startFollowingPorts(const QStringList &entries)
{
    for (const QString &entry : entries) {
        if (!entry.isEmpty())
            followedPorts_ << entry;
    }
    portWatcher_ = new seriallink::PortFolderWatcher(this);
    connect(portWatcher_, &seriallink::PortFolderWatcher::portsMayHaveChanged, this, &SpectrumWindow::followPorts);
}

void SpectrumWindow::followPorts()
{
    if (closed_)
        return;
    // Not under a handler that uses the port (a capture letting events
    // run): the port is left alone until it has ended.
    if (portUsers_ > 0) {
        portWatcher_->lookAgainLater();
        return;
    }
    const seriallink::DeviceHolderSnapshot holders = seriallink::DeviceHolderSnapshot::take();
    seriallink::followPortChanges(capturePort(), *this, followedPorts_, holders);
    if (lostPort_.isEmpty())
        return;
    const PortInUse inUse(*this);
    if (seriallink::reopenLostPort(capturePort(), *this, lostPort_, holders)) {
        lostPort_.clear();
        return;
    }
    // A device that is back may not open at once: the system sets its
    // permissions, a modem manager probes it, another program holds it for
    // as long as it likes. It is looked at again, a look a SecondLookMs, for
    // as long as it is there; once it is gone, its return is a change in the
    // folder.
    if (seriallink::portDeviceExists(lostPort_))
        portWatcher_->lookAgainLater();
}

QStringList SpectrumWindow::portItems() const
{
    QStringList items;
    for (int index = 0; index < portList_->count(); ++index)
        items << portList_->itemText(index);
    return items;
}

void SpectrumWindow::insertPortItem(int index, const QString &name)
{
    portList_->insertItemQuietly(index, name);
}

} // namespace spectrum
