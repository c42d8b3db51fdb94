// Ports that follow the cable: the port list gains the ports plugged in
// while the window is open and loses those pulled out; with no port open, a
// port lost to a hang-up is opened again once its device is back, and a
// port plugged in is opened as at start-up.
#include "window/SpectrumWindow.h"

#include "seriallink/DeviceHolderSnapshot.h"
#include "seriallink/PortFolderWatcher.h"
#include "seriallink/PortListFollowing.h"
#include "seriallink/SerialPort.h"
#include "window/PortListBox.h"

namespace window {

void SpectrumWindow::startFollowingPorts(const QStringList &entries)
{
    for (const QString &entry : entries) {
        if (!entry.isEmpty())
            followedPorts_ << entry;
    }
    // What is there before the window opens has not been plugged in.
    arrivals_.look(followedPorts_);
    portWatcher_ = new seriallink::PortFolderWatcher(this);
    connect(portWatcher_, &seriallink::PortFolderWatcher::portsMayHaveChanged, this, &SpectrumWindow::followPorts);
}

void SpectrumWindow::followPorts()
{
    if (closed_)
        return;
    // Not under a handler that uses the port (a capture letting events
    // run), nor while a recording is scanned: the port is left alone until
    // it has ended.
    if (portUsers_ > 0 || openingRecording_) {
        portWatcher_->lookAgainLater();
        return;
    }
    const seriallink::DeviceHolderSnapshot holders = seriallink::DeviceHolderSnapshot::take();
    seriallink::followPortChanges(capturePort(), *this, followedPorts_, holders);
    arrivals_.look(followedPorts_);
    // A port plugged in while another is open is only a new entry; a
    // recording that plays keeps the port closed until it is closed.
    if (capturePort().isOpen()) {
        arrivals_.forget();
        return;
    }
    if (player_)
        return;
    const PortInUse inUse(*this);
    openAwaitedPort(holders);
}

void SpectrumWindow::openAwaitedPort(const seriallink::DeviceHolderSnapshot &holders)
{
    const auto opened = [this] {
        awaitedPort_.clear();
        arrivals_.forget();
    };
    // A device that is back, or newly plugged in, may not open at once: the
    // system sets its permissions, a modem manager probes it, another
    // program holds it for as long as it likes. It is looked at again, a
    // look a SecondLookMs, for as long as it is there; once it is gone, its
    // return is a change in the folder.
    if (!awaitedPort_.isEmpty()) {
        if (seriallink::reopenLostPort(capturePort(), *this, awaitedPort_, holders))
            opened();
        else if (seriallink::portDeviceExists(awaitedPort_))
            portWatcher_->lookAgainLater();
        return;
    }
    if (!seriallink::openArrivedPort(capturePort(), *this, arrivals_.waiting(), discoveryPlan_.raiseRtsOnOpen, holders)
             .isEmpty())
        opened();
    else if (!arrivals_.waiting().isEmpty())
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

} // namespace window
