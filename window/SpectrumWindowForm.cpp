// The window plumbing both programs share: the form's finishing touches,
// the port list, and closing.
#include "window/SpectrumWindow.h"

#include "window/AutoScrollBars.h"
#include "window/CaptionClicksBuddy.h"
#include "window/EnterClicksButton.h"
#include "window/FramePlacement.h"

#include "capture/RecordingPlayer.h"
#include "seriallink/PermissionHint.h"
#include "seriallink/PortSelection.h"
#include "seriallink/SerialPort.h"
#include "usertext/IntegerText.h"
#include "window/PortListBox.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

namespace window {

// Supplies the window's set-up steps and its port handling. attachPortList ties the list box, the
// status line and the capture port together and stores the discovery plan; FormCreate runs
// discovery with them, and the user's later changes reach selectPort through ComboBox2Change.
// attachPortList must therefore come before FormCreate and selectPort, which both dereference
// portList_.
void SpectrumWindow::placeWindow(QPoint topLeft, QSize clientSize, QSize outerSize)
{
    move(topLeft);
    resize(clientSize);
    new FramePlacement(this, outerSize);
}

void SpectrumWindow::finishForm()
{
    // The design's labels are as wide as their captions in the design font,
    // whichever face stands in for it.
    for (QLabel *label : findChildren<QLabel *>()) {
        if (!label->property("keepSize").toBool())
            label->adjustSize();
        if (label->property("plotAxis").toBool())
            axisLabels_.add(label);
        if (label->property("dataFlowNote").toBool())
            dataFlow_.attach(label);
        if (label->property("streamNote").toBool())
            streamNote_.attach(label);
    }
    // Keyboard and mouse as on the desktop the windows were designed for.
    new EnterClicksButton(this);
    new CaptionClicksBuddy(this);
}

void SpectrumWindow::enableAutoScroll()
{
    scrollBars_ = new AutoScrollBars(this);
}

// A count of 3 gives COM1, COM2, COM3; zero or less gives an empty list.
QStringList SpectrumWindow::portNames(int count)
{
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << QStringLiteral("COM%1").arg(n);
    return names;
}

void SpectrumWindow::attachPortList(PortListBox *list, const QStringList &entries, QLineEdit *statusLine,
                                    seriallink::DiscoveryPlan plan)
{
    list->setPortItems(entries);
    list->setTextQuietly(QStringLiteral("COM1"));
    connect(list, &PortListBox::userChangedText, this, usingPort(this, &SpectrumWindow::ComboBox2Change));
    portList_ = list;
    statusLine_ = statusLine;
    capturePort().setMessageSink([this](const QString &text) { showMessageBox(MessageKind::Message, text); });
    discoveryPlan_ = plan;
    startFollowingPorts(entries);
}

void SpectrumWindow::discoverPorts()
{
    seriallink::discoverPorts(capturePort(), *this, discoveryPlan_);
}

QString SpectrumWindow::portText() const
{
    return portList_->currentText();
}

void SpectrumWindow::setPortText(const QString &text)
{
    portList_->setTextQuietly(text);
}

void SpectrumWindow::deletePortItem(int index)
{
    portList_->removeItemQuietly(index);
}

void SpectrumWindow::writeStatus(const QString &text)
{
    statusLine_->setText(text);
}

void SpectrumWindow::showStatus(const QString &text, seriallink::StatusTone)
{
    statusLine_->setText(text);
}

void SpectrumWindow::ComboBox2Change()
{
    // A port chosen in the list ends the playback of a recording.
    endPlayback();
    selectPort();
}

bool SpectrumWindow::selectPort()
{
    const seriallink::SelectionResult result = pickPort();
    if (result.outcome != seriallink::SelectionOutcome::NotAnInteger)
        return true;
    showMessageBox(MessageKind::Error, usertext::invalidIntegerMessage(result.numberText));
    return false;
}

seriallink::SelectionResult SpectrumWindow::pickPort()
{
    const seriallink::SelectionResult result = seriallink::selectPort(capturePort(), *this);
    // The port chosen is waited for while the list names it and no other
    // port is open: it opens once its device is there.
    if (capturePort().isOpen())
        awaitedPort_.clear();
    else if (result.outcome == seriallink::SelectionOutcome::Failed)
        awaitedPort_ = portText();
    return result;
}

void SpectrumWindow::reportPermissionRefused(const QStringList &devices)
{
    showMessageBox(MessageKind::Warning, seriallink::permissionRefusedMessage(devices));
}

void SpectrumWindow::closeEvent(QCloseEvent *event)
{
    closedByUser_ = event->spontaneous();
    // However the window closes (its close button, the window manager, a
    // termination signal), a recording is kept whole with its index first.
    const QString recording = finishRecording();
    closeDown();
    if (!recording.isEmpty())
        showMessageBox(MessageKind::Error, recording);
    event->accept();
}

} // namespace window
