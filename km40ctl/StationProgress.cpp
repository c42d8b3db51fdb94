/*
 * Keeps a block of rows at the bottom of a terminal and changes it by erase() followed by draw().
 * draw() leaves in rowsAboveCursor_ how far the cursor stands below the block's first row and
 * erase() climbs back by that number, so whatever moves the cursor in between must be counted
 * there. With no terminal, lines are simply appended. After end() unit lines are stored but no
 * longer shown, while messages and prompts become plain lines.
 */
#include "km40ctl/StationProgress.h"

namespace km40ctl {

namespace {

constexpr int RedrawIntervalMs = 100;

} // namespace

StationProgress::StationProgress(std::FILE *stream, int columns, bool quiet)
    : stream_(stream)
    , columns_(columns)
    , quiet_(quiet)
{
    // elapsed() needs a started timer, and setLine() may ask before anything was drawn.
    sinceDraw_.start();
}

StationProgress::~StationProgress()
{
    end();
}

QString StationProgress::fitted(const QString &line) const
{
    // One row each, so that the rows to go back up are known.
    return line.size() < columns_ ? line : line.left(columns_ - 2) + u'…';
}

void StationProgress::write(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream_);
    std::fflush(stream_);
}

int StationProgress::addUnit(const QString &line)
{
    lines_ << line;
    // A log hears of the unit with its first step.
    setLine(int(lines_.size()) - 1, line, columns_ > 0);
    return int(lines_.size()) - 1;
}

void StationProgress::setLine(int unit, const QString &line, bool milestone)
{
    const bool changed = lines_.at(unit) != line;
    lines_[unit] = line;
    if (quiet_ || ended_)
        return;
    if (columns_ == 0) {
        if (milestone)
            write(line + u'\n');
        return;
    }
    // A line that is unchanged still goes on when dirty_ is set, so it can draw a change held back
    // earlier.
    if (!changed && !milestone && !dirty_)
        return;
    dirty_ = true;
    // A change that comes too soon stays marked in dirty_ until a later setLine() or flush() draws
    // it.
    if (milestone || sinceDraw_.elapsed() >= RedrawIntervalMs) {
        erase();
        draw();
    }
}

void StationProgress::message(const QString &line)
{
    if (columns_ == 0 || ended_) {
        write(line + u'\n');
        return;
    }
    // The block is taken away first, so the message lands where it stood and the block follows
    // below.
    erase();
    write(line + u'\n');
    draw();
}

void StationProgress::showPrompt(const QString &text)
{
    prompt_ = text;
    if (columns_ == 0 || ended_) {
        write(text + u'\n');
        return;
    }
    erase();
    draw();
}

void StationProgress::promptAnswered()
{
    // Without this row erase() would stop one row short and leave the block's first row on the
    // screen.
    if (columns_ > 0 && !prompt_.isEmpty() && drawn_)
        ++rowsAboveCursor_; // the echo of the operator's Enter
    prompt_.clear();
    if (columns_ > 0 && !ended_) {
        erase();
        draw();
    }
}

// Nobody pressed Enter here, so the cursor has not moved and the row count stays as draw() left
// it.
void StationProgress::withdrawPrompt()
{
    if (prompt_.isEmpty())
        return;
    prompt_.clear();
    if (columns_ > 0 && !ended_) {
        erase();
        draw();
    }
}

void StationProgress::flush()
{
    if (columns_ > 0 && dirty_ && !ended_) {
        erase();
        draw();
    }
}

void StationProgress::end()
{
    if (ended_)
        return;
    if (columns_ > 0 && drawn_) {
        // Draws the newest lines even if throttled, then leaves the block so that later output
        // starts on a fresh row.
        erase();
        draw();
        write(QStringLiteral("\n"));
    }
    ended_ = true;
}

void StationProgress::erase()
{
    if (!drawn_)
        return;
    QString back = QStringLiteral("\r");
    if (rowsAboveCursor_ > 0)
        back += QStringLiteral("\x1b[%1A").arg(rowsAboveCursor_);
    // Clears from the cursor to the end of the screen, which takes wrapped prompt rows along.
    write(back + QStringLiteral("\x1b[J"));
    drawn_ = false;
}

void StationProgress::draw()
{
    // The cursor ends after the last thing drawn, with no line end after it,
    // so that a prompt's answer is typed right behind the prompt.
    QStringList rows;
    if (!quiet_) {
        for (const QString &line : std::as_const(lines_))
            rows << fitted(line);
    }
    if (!prompt_.isEmpty())
        rows << prompt_;
    if (rows.isEmpty()) {
        dirty_ = false;
        return;
    }
    write(rows.join(u'\n'));
    rowsAboveCursor_ = int(rows.size()) - 1;
    // At 80 columns a prompt of 80 characters adds no row and one of 100 adds one. draw() is
    // called only with a terminal, so columns_ is not zero.
    if (!prompt_.isEmpty() && prompt_.size() > 0)
        rowsAboveCursor_ += int((prompt_.size() - 1) / columns_); // a long prompt wraps
    drawn_ = true;
    dirty_ = false;
    sinceDraw_.restart();
}

} // namespace km40ctl
