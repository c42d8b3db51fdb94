#include "window/AboutBox.h"

#include "window/WindowDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace window {

namespace {
const QString GuideInPrefix = QStringLiteral("share/doc/km40-tools/README.md");
const QString PackagePrefix = QStringLiteral("/usr");
} // namespace

QString aboutText(const QString &program, const QString &version, const QString &qtVersion,
                  const QString &userGuidePath)
{
    return QStringLiteral("%1, версия %2\nQt %3\n\nРуководство пользователя:\n%4")
        .arg(program, version, qtVersion, userGuidePath);
}

QString userGuidePath()
{
    // The Windows installation keeps the guide beside the programs.
    const QString inProgramFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/README.md");
    if (QFileInfo::exists(inProgramFolder))
        return QDir::toNativeSeparators(inProgramFolder);
    const QString besideProgram =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") + GuideInPrefix);
    if (QFileInfo::exists(besideProgram))
        return besideProgram;
    return PackagePrefix + u'/' + GuideInPrefix;
}

void showAboutBox(QWidget *parent)
{
    const QString program = QCoreApplication::applicationName();
    auto *box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("О программе %1").arg(program),
        aboutText(program, QCoreApplication::applicationVersion(), QString::fromLatin1(qVersion()), userGuidePath()),
        QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setIconPixmap(QApplication::windowIcon().pixmap(64));
    windowdialogs::openMessageBox(box);
}

} // namespace window
