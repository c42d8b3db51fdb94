#pragma once

#include <QString>

class QWidget;

namespace window {

// The text of the plot menu's "О программе…": the program's name and
// version, the Qt version it runs on and where its user guide lies.
QString aboutText(const QString &program, const QString &version, const QString &qtVersion,
                  const QString &userGuidePath);

// The installed user guide: README.md in the package's documents beside the
// running program's prefix (…/bin → …/share/doc/km40-tools), or where the
// package puts it when the program runs from elsewhere.
QString userGuidePath();

// The about box of the running program, over `parent`; returns at once
// (windowdialogs).
void showAboutBox(QWidget *parent);

} // namespace window
