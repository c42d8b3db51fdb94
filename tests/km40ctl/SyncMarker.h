#pragma once

#include <QByteArray>

// The marker the receiver sends before a frame's samples, 03h to 1Fh: spelled
// out here, so that a marker the programs get wrong shows.
inline QByteArray syncMarker()
{
    QByteArray marker;
    for (char byte = 0x03; byte <= 0x1F; ++byte)
        marker += byte;
    return marker;
}
