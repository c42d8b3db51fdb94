#pragma once

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace window {

// How far a long scan on the window's thread has got (the opening of a
// large recording), a step at a time: from the second step on a
// window-modal dialog shows a bar and "Отмена", so that a short scan shows
// nothing and no control of the window starts anything meanwhile. Between
// the steps the window's events run: it repaints, follows its ports and
// closes on a signal.
class ScanProgress {
public:
    ScanProgress(QWidget &window, const QString &label);
    ~ScanProgress();
    ScanProgress(const ScanProgress &) = delete;
    ScanProgress &operator=(const ScanProgress &) = delete;

    // After a step, with how far the scan got of how much: shows it and
    // lets the events run. False once the user cancelled.
    bool advance(qint64 done, qint64 total);

private:
    QWidget &window_;
    QString label_;
    QPointer<QProgressDialog> dialog_;
};

} // namespace window
