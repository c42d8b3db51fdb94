#pragma once

#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A small disk of `kilobytes` on a folder of its own in a temporary
// directory: a place for a file that runs out of space as it is written.
// made() says whether the folder is there; mounted() whether the disk is on
// it (mounting needs root). Unmounted before the directory goes.
class SmallDiskFolder {
public:
    explicit SmallDiskFolder(int kilobytes)
        : folder_(dir_.filePath(QStringLiteral("disk")))
        , made_(QDir().mkpath(folder_))
    {
        if (made_)
            disk_.emplace(folder_, kilobytes);
    }

    bool made() const { return made_; }
    bool mounted() const { return disk_ && disk_->mounted(); }
    QString filePath(const QString &name) const { return folder_ + QLatin1Char('/') + name; }

private:
    QTemporaryDir dir_;
    QString folder_;
    bool made_ = false;
    std::optional<SmallDisk> disk_;
};
