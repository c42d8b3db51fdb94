#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace km40ctl {

// What a station run shows while its units are tested, on standard error.
// On a terminal every unit has a line of its own ("COM3 KM40B 0042:
// spectrum 12/20"), kept under the messages and rewritten in place, and an
// operator's prompt stands under the units until it is answered. Elsewhere
// (a log, a pipe) a unit's line is printed whenever its step changes, and a
// prompt as a line of its own; the frame counts are left out. With -q only
// messages and prompts are shown.
class StationProgress {
public:
    // `columns`: the terminal's width (terminalColumns()); 0 for no terminal.
    StationProgress(std::FILE *stream, int columns, bool quiet);
    ~StationProgress();
    StationProgress(const StationProgress &) = delete;
    StationProgress &operator=(const StationProgress &) = delete;

    // A unit's line; the index it is set by.
    int addUnit(const QString &line);
    // `milestone`: a step began or ended, which a log shows; other changes
    // (a frame count) are shown on a terminal at most ten times a second.
    void setLine(int unit, const QString &line, bool milestone);
    // A line that stays: above the units on a terminal.
    void message(const QString &line);
    // The operator's prompt, shown until promptAnswered().
    void showPrompt(const QString &text);
    // The operator ended a line: on a terminal its line end moved the cursor.
    void promptAnswered();
    // The prompt goes unanswered (its units ended, or a signal came).
    void withdrawPrompt();
    // Shows what a throttled change left unshown.
    void flush();
    // The units' lines as they stand, once more, and the cursor under them.
    void end();

private:
    void erase();
    void draw();
    void write(const QString &text);
    QString fitted(const QString &line) const;

    std::FILE *stream_;
    int columns_;
    bool quiet_;
    QStringList lines_;
    QString prompt_;
    int rowsAboveCursor_ = 0; // of what was drawn, above the cursor's row
    bool drawn_ = false;
    bool dirty_ = false;
    bool ended_ = false;
    QElapsedTimer sinceDraw_;
};

} // namespace km40ctl
