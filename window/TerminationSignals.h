#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace window {

// SIGTERM, SIGINT and SIGHUP end the program the way closing its window
// does (Linux; on Windows a close request and the end of the session come
// to the window itself, TerminationSignals_win.cpp): the window's close
// handler runs (a recording kept whole with its index, capture stopped, port
// and lock file released) and the program exits with code 0.
//
// The signal handler only writes the signal's number into a pipe; the
// window's thread reads it through a socket notifier, also inside a running
// capture or a message box, since both let window events run.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers for `window`, once per program.
    static void closeWindowOn(QWidget &window);

private:
    explicit TerminationSignals(QWidget &window, int readEnd);
    void closeWindow();

    QWidget &window_;
    QSocketNotifier *notifier_;
};

} // namespace window
