// The plot's export: a menu on the plot area and two shortcuts, outside the
// window's designed controls.
#include "window/SpectrumWindow.h"

#include "capture/RecordingPlayer.h"
#include "outputfile/OutputFile.h"
#include "plot/PlotExport.h"
#include "plot/PlotPicture.h"
#include "seriallink/SerialPort.h"
#include "window/AboutBox.h"
#include "window/AutoScrollBars.h"
#include "window/ContextMenu.h"
#include "window/ExportFolder.h"
#include "window/PlotShortcutKeys.h"
#include "window/SeparatePlot.h"
#include "window/WindowDialogs.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>

namespace window {

// Runs in the constructor, so the actions and the menu exist before an event can reach the window;
// the code below uses these pointers unchecked. All of them are children of the window, which
// deletes them.
void SpectrumWindow::createPlotExport()
{
    savePlotAction_ = new QAction(QStringLiteral("Сохранить график как PNG…"), this);
    savePlotAction_->setShortcut(QKeySequence::Save);
    copyPlotAction_ = new QAction(QStringLiteral("Копировать график"), this);
    copyPlotAction_->setShortcut(QKeySequence::Copy);
    savePlotSamplesAction_ = new QAction(QStringLiteral("Сохранить отсчеты как CSV…"), this);
    // Adding the actions to the window itself makes their shortcuts work while the menu is closed,
    // since the menu gets its entries only when it opens.
    for (QAction *action : {savePlotAction_, copyPlotAction_, savePlotSamplesAction_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // Wherever the focus is; a text field keeps Ctrl+C for text selected in it.
    new PlotShortcutKeys(this);
    connect(savePlotAction_, &QAction::triggered, this, &SpectrumWindow::savePlotImage);
    connect(copyPlotAction_, &QAction::triggered, this, &SpectrumWindow::copyPlotImage);
    connect(savePlotSamplesAction_, &QAction::triggered, this, &SpectrumWindow::savePlotSamples);
    aboutAction_ = new QAction(QStringLiteral("О программе…"), this);
    plotMenu_ = new ContextMenu(this);
    connect(aboutAction_, &QAction::triggered, this, [this] { showAboutBox(this); });
}

void SpectrumWindow::chooseSaveFile(const QString &caption, const QString &suggested, const QString &filter,
                                    DialogAnswer chosen)
{
    windowdialogs::chooseSaveFile(this, caption, suggested, filter, std::move(chosen));
}

void SpectrumWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // The mouse position counts from the window's corner, the plot's area from the unscrolled
    // layout. With the window scrolled down by 40 pixels, a click at y = 100 is tested as y = 140.
    const QPoint offset = scrollBars_ ? scrollBars_->offset() : QPoint();
    if (!plot_.area().contains(event->pos() + offset)) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // The entries are put in at each opening, so they follow the state of that moment: without a
    // plot the three export entries show greyed.
    plotMenu_->open(
        [this](QMenu &menu) {
            for (QAction *action : {savePlotAction_, copyPlotAction_, savePlotSamplesAction_}) {
                action->setEnabled(plot_.hasPlot());
                menu.addAction(action);
            }
            addPlotTraceEntries(menu);
            addWaterfallEntry(menu);
            separatePlot_->addMenuEntry(menu);
            addRecordingEntries(menu);
            menu.addSeparator();
            menu.addAction(aboutAction_);
        },
        event->globalPos());
}

// The file is replaced only when whole; on any failure the old one stays and
// the error box names the file and the system's reason.
bool SpectrumWindow::writeExport(const QString &fileName, const QByteArray &contents)
{
    // A false return has already been reported to the user, so callers need no error box of their
    // own.
    QString error;
    if (outputfile::writeWholeFile(fileName, contents, &error))
        return true;
    showMessageBox(MessageKind::Error, error);
    return false;
}

// The labels move as the window scrolls while the plot keeps its own coordinates; the offset
// brings the axis texts back in line, so the picture is the same at any scroll position.
QImage SpectrumWindow::plotPicture()
{
    const QPoint offset = scrollBars_ ? scrollBars_->offset() : QPoint();
    const plot::PlotPicture picture(plot_, axisLabels_.texts(offset), font(), axisLabels_.textColour(),
                                    palette().color(QPalette::Window));
    return picture.render(pictureCaption());
}

QString SpectrumWindow::pictureCaption()
{
    // The port by the name the user picked it by; a recording that plays by its file's name.
    QString source;
    // A playing recording goes first, as it feeds the captures instead of the port. With neither a
    // recording nor an open port the source stays empty.
    if (player_)
        source = QFileInfo(player_->path()).fileName();
    else if (capturePort().isOpen())
        source = portText();
    return plot::exportCaption(QCoreApplication::applicationName(), source, receiverModel().trimmed(),
                               QDateTime::currentDateTime());
}

// The answer may come long after this returned, so the callback owns `chosen`. The suggested name
// takes its time here, but a picture's caption takes it when rendered: a dialog opened at 12:00:00
// and confirmed at 12:00:30 gives a name 30 seconds older than the caption.
void SpectrumWindow::chooseExportFile(QAction *action, const QString &suffix, const QString &filter,
                                      DialogAnswer chosen)
{
    const QString suggested =
        QDir(ExportFolder().folder()).filePath(plot::exportFileName(QDateTime::currentDateTime(), suffix));
    chooseSaveFile(action->text(), suggested, filter, [chosen = std::move(chosen)](const QString &fileName) {
        if (fileName.isEmpty())
            return;
        // Remembered before anything is written, so the folder is kept even when the export then
        // fails.
        ExportFolder().remember(fileName); // a folder that is not remembered costs the user nothing more
        chosen(fileName);
    });
}

// The plot as it is when the file has been chosen: captures may have gone
// on while the dialog was open.
void SpectrumWindow::savePlotImage()
{
    // The shortcut can arrive without the menu having been opened, so the greyed entry alone
    // doesn't keep an empty plot out.
    if (!plot_.hasPlot())
        return;
    chooseExportFile(savePlotAction_, QStringLiteral("png"), QStringLiteral("PNG (*.png)"),
                     [this](const QString &fileName) {
                         QByteArray png;
                         QString error;
                         // Nothing is written unless the encoding succeeded, and an existing file
                         // then stays as it was. Only the encoding's error is shown here;
                         // writeExport() shows its own.
                         if (plot::encodePng(plotPicture(), fileName, &png, &error))
                             writeExport(fileName, png);
                         else
                             showMessageBox(MessageKind::Error, error);
                     });
}

// No dialog comes between, so the picture holds the plot as it was at the command.
void SpectrumWindow::copyPlotImage()
{
    if (plot_.hasPlot())
        QGuiApplication::clipboard()->setImage(plotPicture());
}

void SpectrumWindow::savePlotSamples()
{
    if (!plot_.hasPlot())
        return;
    chooseExportFile(savePlotSamplesAction_, QStringLiteral("csv"), QStringLiteral("CSV (*.csv)"),
                     [this](const QString &fileName) {
                         // Works from the inside out: the plot's samples with the last jumper and
                         // button bytes become the CSV, then the traces on show are appended as
                         // further columns. All of it is read once the file is chosen, so samples
                         // and traces both date from that moment, not from the dialog's opening.
                         writeExport(fileName,
                                     capture::appendTraceColumns(plot::plotSamplesCsv(plot_, captures_.lastJumperByte(),
                                                                                      captures_.lastButtonByte()),
                                                                 plotTraceColumns()));
                     });
}

} // namespace window
