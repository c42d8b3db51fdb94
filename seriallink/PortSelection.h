#pragma once

#include "seriallink/StatusTone.h"

#include <QString>
#include <QStringList>

namespace seriallink {

class SerialPort;

// What port discovery and selection need of a window: its port list
// (ComboBox2) and its status line (Edit2).
class PortListView {
public:
    virtual ~PortListView() = default;

    virtual QString portText() const = 0;
    // A change made by the program: it must not run the selection.
    virtual void setPortText(const QString &text) = 0;
    // Removes list item `index`; an index past the end is ignored.
    virtual void deletePortItem(int index) = 0;
    // Writes the status line directly (no colour change, no event pump).
    virtual void writeStatus(const QString &text) = 0;
    // Reports the outcome of a selection: the console shows it through its
    // coloured status line (which lets pending events run), the monitor as
    // plain text.
    virtual void reportSelection(const QString &text, StatusTone tone) = 0;
    // Opening `devices` was refused for lack of permission: the window says
    // which device and how to get access, in one message box.
    virtual void reportPermissionRefused(const QStringList &devices) { Q_UNUSED(devices); }
    // The list's entries in order, empty ones included; and one more entry
    // put at `index` (the port list following hot-plug).
    virtual QStringList portItems() const { return {}; }
    virtual void insertPortItem(int index, const QString &name)
    {
        Q_UNUSED(index);
        Q_UNUSED(name);
    }
};

struct DiscoveryPlan {
    int portCount; // ports COM1..COMportCount are tried
    bool raiseRtsOnOpen; // the console raises RTS on the port it opens
};

// Start-up: prunes the port list to the ports that open (item COMn stands at
// index n-1), then opens the lowest port that opens and says so. When none
// opened and some were refused for lack of permission, the view hears of
// those once, after the status line. Other holders of the ports are looked
// for in one walk of /proc for the whole discovery.
void discoverPorts(SerialPort &port, PortListView &view, const DiscoveryPlan &plan);

enum class SelectionOutcome {
    Ignored, // the text is not 4 or 5 characters long
    Opened, // the named port is open, RTS raised
    Failed, // the named port did not open (and no port is open now)
    NotAnInteger, // the number part is no number: nothing changed
};

struct SelectionResult {
    SelectionOutcome outcome;
    QString numberText; // the text from the fourth character on
};

// The user picked or typed a port name: close the open port and open the
// named one; a refusal for lack of permission is reported after the status. A NotAnInteger result leaves the port and
// the status line as they were; the caller shows invalidIntegerMessage(numberText) and stops.
SelectionResult selectPort(SerialPort &port, PortListView &view);

// The open port's line went away (unplugged, hung up): closes the port and
// says so in the status line, as a selection that did not open would. Picking
// the port again once the device is back reopens it.
void closeLostLine(SerialPort &port, PortListView &view);

} // namespace seriallink
