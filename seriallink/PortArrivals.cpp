/*
 * Compares the devices present at this look with those of the look before, and keeps new ones
 * waiting while they stay.
 */
#include "seriallink/PortArrivals.h"

#include "seriallink/PortListFollowing.h"

namespace seriallink {

void PortArrivals::look(const QStringList &candidates)
{
    QSet<QString> present;
    for (const QString &name : candidates) {
        if (portDeviceExists(name))
            present.insert(name);
    }
    QStringList waiting;
    for (const QString &name : candidates) {
        const bool arrived = looked_ && present.contains(name) && !present_.contains(name);
        if (present.contains(name) && (arrived || waiting_.contains(name)))
            waiting << name;
    }
    // After forget(), a port recorded here arrives again only once a look has missed it.
    present_ = present;
    waiting_ = waiting;
    looked_ = true;
}

} // namespace seriallink
