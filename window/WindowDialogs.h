#pragma once

#include "window/DialogAnswer.h"

#include <QMessageBox>
#include <QString>

class QWidget;

// The windows' dialogs and message boxes, opened so that they never hold
// their caller (their menus: ContextMenu). Each shows its dialog over `parent`, window-modal (the
// window takes no input meanwhile), and returns at once; the answer comes
// to the callback later, from the event loop, and the dialog deletes itself
// when done, or goes with its parent. The captures, which let events run on
// the window's thread between their reads, go on while a dialog is open:
// a dialog opened inside a blocking call would hold the capture that called
// it, the sign of life would read as a silent receiver and a recording
// would get a gap.
namespace window::windowdialogs {

// `suggested`: a file name, or a path whose folder the dialog opens in.
void chooseSaveFile(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter,
                    DialogAnswer chosen);
// `folder`: where the dialog opens; empty for the folder it last visited.
void chooseOpenFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                    DialogAnswer chosen);
// A line of text, offering `current`.
void askText(QWidget *parent, const QString &caption, const QString &label, const QString &current, DialogAnswer typed);
// A message box with an OK button.
void showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text);
// Opens `box`, made by the caller, the same way; it is deleted once closed.
void openMessageBox(QMessageBox *box);

} // namespace window::windowdialogs
