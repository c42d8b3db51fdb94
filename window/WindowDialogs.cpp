#include "window/WindowDialogs.h"

#include "window/SettingsFile.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QSettings>
#include <QStandardPaths>

namespace window::windowdialogs {

namespace {

// Opens `dialog` and hands its answer, taken by `answer` once it was
// accepted, to `done`; a cancelled dialog answers a null string.
template <typename Dialog, typename Answer>
void openAnswering(Dialog *dialog, Answer answer, DialogAnswer done)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, answer = std::move(answer), done = std::move(done)](int result) {
                         done(result == QDialog::Accepted ? answer(dialog) : QString());
                     });
    dialog->open();
}

QString firstSelected(QFileDialog *dialog)
{
    return dialog->selectedFiles().value(0);
}

// Qt's file dialogs keep a settings file of their own (QtProject.conf in the
// user's configuration folder, written under the lock file
// QtProject.conf.lock beside it). While either is no readable settings file
// (isReadableSettingsFile()), Qt's settings point at a folder that cannot
// exist, so that the dialogs read and write nothing and remember nothing: a
// FIFO there would block the window when a dialog opens, a folder at the
// lock's place when it closes. They point back once the file is fit again.
void keepQtSettingsSafe()
{
    static bool keptOff = false;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString file = folder + QStringLiteral("/QtProject.conf");
    const bool safe = isReadableSettingsFile(file) && isReadableSettingsFile(file + QStringLiteral(".lock"));
    if (safe == !keptOff)
        return;
    // /dev/null is no folder: a settings file below it is never there and cannot be made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, safe ? folder : QStringLiteral("/dev/null"));
    keptOff = !safe;
}

} // namespace

void chooseSaveFile(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter,
                    DialogAnswer chosen)
{
    keepQtSettingsSafe();
    auto *dialog = new QFileDialog(parent, caption, QString(), filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // As the static dialog takes it: the folder of the suggestion (for a
    // bare name the folder the dialog last visited), the name selected in it.
    const QFileInfo suggestion(suggested);
    if (suggestion.isDir()) {
        dialog->setDirectory(suggested);
    } else {
        if (suggested.contains(u'/'))
            dialog->setDirectory(suggestion.absolutePath());
        dialog->selectFile(suggestion.fileName());
    }
    openAnswering(dialog, &firstSelected, std::move(chosen));
}

void chooseOpenFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                    DialogAnswer chosen)
{
    keepQtSettingsSafe();
    auto *dialog = new QFileDialog(parent, caption, folder, filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    openAnswering(dialog, &firstSelected, std::move(chosen));
}

void askText(QWidget *parent, const QString &caption, const QString &label, const QString &current, DialogAnswer typed)
{
    auto *dialog = new QInputDialog(parent);
    dialog->setWindowTitle(caption);
    dialog->setLabelText(label);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextValue(current);
    openAnswering(
        dialog, [](QInputDialog *answered) { return answered->textValue(); }, std::move(typed));
}

void showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    openMessageBox(new QMessageBox(icon, caption, text, QMessageBox::Ok, parent));
}

void openMessageBox(QMessageBox *box)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace window::windowdialogs
