#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace seriallink {

// The ports plugged in while a window is open: a port whose device is there
// at a look and was not at the look before has arrived. It stays waiting
// until it has been opened, its device has gone again, or the waiting is
// given up (forget()). A port that was there all along and only became free
// (another program let go of it) has not arrived.
class PortArrivals {
public:
    // Looks at the devices of `candidates`, the port names in the list's
    // order; the first look learns what is there and finds no arrival.
    void look(const QStringList &candidates);
    // The ports that arrived and are still there, in the candidates' order.
    const QStringList &waiting() const { return waiting_; }
    void forget() { waiting_.clear(); }

private:
    QSet<QString> present_;
    QStringList waiting_;
    bool looked_ = false;
};

} // namespace seriallink
