/*
 * Shows a slow scan's progress in a cancellable dialog, made at the first advance() call and kept
 * in a QPointer because the events run there may destroy it with its parent window.
 */
#include "window/ScanProgress.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>

namespace window {

namespace {
constexpr int Steps = 1000;
} // namespace

ScanProgress::ScanProgress(QWidget &window, const QString &label)
    : window_(window)
    , label_(label)
{}

ScanProgress::~ScanProgress()
{
    delete dialog_;
}

bool ScanProgress::advance(qint64 done, qint64 total)
{
    if (!dialog_) {
        dialog_ = new QProgressDialog(label_, QStringLiteral("Отмена"), 0, Steps, &window_);
        dialog_->setWindowTitle(QApplication::applicationName());
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumDuration(0);
        dialog_->show();
    }
    const double part = total > 0 ? double(done) / double(total) : 0.0;
    // Scaled to the bar's own steps, as 64-bit counts may not fit its int: 3 of 4 gives 750.
    dialog_->setValue(int(std::clamp(part, 0.0, 1.0) * Steps));
    QCoreApplication::processEvents();
    // A dialog destroyed meanwhile counts as cancelled.
    return dialog_ && !dialog_->wasCanceled();
}

} // namespace window
