/*
 * Finds the installed user guide and shows it with the program's name and version and Qt's version
 * in a message box. The guide is looked for when the box is opened, from the folder the running
 * program lies in.
 */
#include "window/AboutBox.h"

#include "window/WindowDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace window {

namespace {
// The guide's first page, as the packages lay it out: the Windows
// installation and zip beside the programs, the Debian package in the
// prefix's documents.
const QString GuideBesidePrograms = QStringLiteral("docs/user/README.md");
const QString GuideInPrefix = QStringLiteral("share/doc/km40-tools/user/README.md");
const QString PackagePrefix = QStringLiteral("/usr");
} // namespace

QString aboutText(const QString &program, const QString &version, const QString &qtVersion,
                  const QString &userGuidePath)
{
    // One arg() call with all four texts fills the places in a single pass, so a "%1" inside a
    // path stays as it is.
    return QStringLiteral("%1, версия %2\nQt %3\n\nРуководство пользователя:\n%4")
        .arg(program, version, qtVersion, userGuidePath);
}

QString userGuidePath(const QString &programFolder)
{
    const QString besidePrograms = programFolder + u'/' + GuideBesidePrograms;
    if (QFileInfo::exists(besidePrograms))
        return QDir::toNativeSeparators(besidePrograms);
    // From /usr/bin this gives /usr/share/doc/km40-tools/user/README.md. cleanPath() resolves the
    // ".." in the text only, without following symbolic links.
    const QString inPrefix = QDir::cleanPath(programFolder + QStringLiteral("/../") + GuideInPrefix);
    if (QFileInfo::exists(inPrefix))
        return inPrefix;
    // Not checked for existence: the box then still names a place to look.
    return PackagePrefix + u'/' + GuideInPrefix;
}

QString userGuidePath()
{
    return userGuidePath(QCoreApplication::applicationDirPath());
}

void showAboutBox(QWidget *parent)
{
    const QString program = QCoreApplication::applicationName();
    auto *box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("О программе %1").arg(program),
        aboutText(program, QCoreApplication::applicationVersion(), QString::fromLatin1(qVersion()), userGuidePath()),
        QMessageBox::Ok, parent);
    // Keeps Qt from guessing at rich text, so that names and paths show literally.
    box->setTextFormat(Qt::PlainText);
    box->setIconPixmap(QApplication::windowIcon().pixmap(64));
    windowdialogs::openMessageBox(box);
}

} // namespace window
