#pragma once

#include <QByteArray>
#include <QFile>

// This process's resident memory at its peak since the measure began, over
// what it held then, in kB: what a piece of work took at its worst. The
// kernel's peak (VmHWM) is reset to the present by /proc/self/clear_refs;
// where it cannot be, started() is false.
class PeakMemory {
public:
    PeakMemory()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        started_ = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        base_ = field("VmRSS:");
    }

    bool started() const { return started_ && base_ >= 0; }
    qint64 growthKb() const { return field("VmHWM:") - base_; }

private:
    static qint64 field(const QByteArray &name)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(name))
                return line.mid(name.size()).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }

    bool started_ = false;
    qint64 base_ = -1;
};
