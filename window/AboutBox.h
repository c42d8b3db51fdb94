#pragma once

#include <QString>

class QWidget;

namespace window {

// The text of the plot menu's "О программе…": the program's name and
// version, the Qt version it runs on and where its user guide lies.
QString aboutText(const QString &program, const QString &version, const QString &qtVersion,
                  const QString &userGuidePath);

// The installed user guide's first page for a program in `programFolder`:
// docs/user/README.md beside it (the Windows installation and zip), else
// the one in the package's documents of its prefix (…/bin →
// …/share/doc/km40-tools/user), else where the Debian package puts it.
QString userGuidePath(const QString &programFolder);
// The same for the running program.
QString userGuidePath();

// The about box of the running program, over `parent`; returns at once
// (windowdialogs).
void showAboutBox(QWidget *parent);

} // namespace window
