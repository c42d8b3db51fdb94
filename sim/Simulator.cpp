/*
 * Plays the receiver on the line in a single poll loop. Bytes from the program are gathered into
 * frames and answered by the model; the replies queue up until they are due, and the analyzer
 * stream is written in between. Stop and jumper requests are flags looked at once per pass, while
 * typed lines come through the input descriptor. The stream's state outlives a closed line, so
 * that a program opening it again finds the stream running on from the start of a frame.
 */
#include "sim/Simulator.h"

#include "sim/InputLine.h"
#include "sim/PtyLine.h"
#include "sim/ReplayFile.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace sim {

namespace {

// While a command frame is arriving the stream holds back, so that the reply
// is not buried in samples; a frame that never ends releases it after this.
constexpr qint64 FrameHoldMs = 100;
// The longest wait with the line open, and so also about how late a stop or jumper request may be
// noticed.
constexpr int IdlePollMs = 50;
constexpr int StreamPollMs = 1;
constexpr double CreditSeconds = 0.2;
constexpr int ClosedLinePollMs = 20;
// Pieces of a replay passed over in one go while looking for a frame's start.
constexpr int MaxPiecesSkipped = 16;

QString printable(const QByteArray &bytes)
{
    // Makes a frame readable on one log line: byte 0x1B becomes \x1b. The unsigned cast keeps
    // bytes from 0x80 up from turning negative.
    QString text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r')
            text += QLatin1String("\\r");
        else if (byte == '\n')
            text += QLatin1String("\\n");
        else if (byte >= 0x20 && byte < 0x7F)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace

Simulator::Simulator(PtyLine &line, const SimulatorSettings &settings)
    : line_(line)
    , settings_(settings)
    , model_(settings.receiver)
    , stream_(settings.stream)
{}

Simulator::EndReason Simulator::run()
{
    clock_.start();
    while (!stopRequested_.load()) {
        takeJumpersRequest();
        // A hang-up that falls due while streaming is only flagged there and carried out here, so
        // the line is not closed under the code writing to it.
        if (hangUpDue_ || (settings_.hangUpAfterMs >= 0 && nowMs() >= settings_.hangUpAfterMs)) {
            line_.hangUp();
            log(QStringLiteral("line hung up"));
            return EndReason::HungUp;
        }
        pollfd fds[2] = {{line_.masterFd(), POLLIN, 0}, {inputFd_, POLLIN, 0}};
        // Without a rate, room in the line is what wakes the loop. With one, a writable line would
        // wake it constantly although no credit is left, so the short time-out paces it instead.
        if (streaming() && settings_.rateBytesPerSecond == 0)
            fds[0].events |= POLLOUT;
        const nfds_t count = inputFd_ >= 0 ? 2 : 1;
        if (::poll(fds, count, pollTimeoutMs()) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Any event counts, not just POLLIN: a closed pipe can report POLLHUP alone, and only the
        // read tells that the input has ended.
        if (count == 2 && fds[1].revents != 0 && readInput())
            return EndReason::EndOfInput;
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Nobody has the slave open: the master polls ready at once, so
            // wait here instead of spinning.
            if (lineOpen_)
                lineClosed();
            if (!waitWhileLineClosed())
                return EndReason::EndOfInput;
            continue;
        }
        if (!lineOpen_)
            lineOpened();
        if (fds[0].revents & POLLIN)
            readCommands();
        // A reply that starts the analyzer goes out whole before the stream is switched on, so the
        // first samples can follow it in the same pass.
        sendDueReplies();
        pumpStream();
    }
    return EndReason::StopRequested;
}

// The wait is the nearest of the deadlines: idle with a reply due in 12 ms, it is 12 and not 50.
int Simulator::pollTimeoutMs() const
{
    qint64 timeout = IdlePollMs;
    if (streaming() && settings_.rateBytesPerSecond > 0)
        timeout = StreamPollMs;
    if (!replies_.empty())
        timeout = std::min(timeout, replies_.front().dueMs - nowMs());
    if (reader_.inFrame())
        timeout = std::min(timeout, lastInputMs_ + FrameHoldMs - nowMs());
    if (settings_.hangUpAfterMs >= 0)
        timeout = std::min(timeout, settings_.hangUpAfterMs - nowMs());
    // An overdue deadline gives a negative number, which poll() would take as waiting without end.
    return int(std::max<qint64>(timeout, 0));
}

// Leaves the master out of the poll, since its hang-up would end the wait at once. False means
// that the input has ended; a time-out or a line read gives true.
bool Simulator::waitWhileLineClosed()
{
    pollfd input{inputFd_, POLLIN, 0};
    int timeout = ClosedLinePollMs;
    if (settings_.hangUpAfterMs >= 0)
        timeout = int(std::clamp<qint64>(settings_.hangUpAfterMs - nowMs(), 0, ClosedLinePollMs));
    // With no input descriptor the count is 0, and the poll is a plain sleep.
    const int ready = ::poll(&input, inputFd_ >= 0 ? 1 : 0, timeout);
    return !(ready > 0 && readInput());
}

bool Simulator::readInput()
{
    char buffer[256];
    const ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return false;
    if (n > 0) {
        inputLine_.append(buffer, n);
        // One read can bring several lines or only part of one; the part stays in inputLine_ until
        // its newline arrives.
        for (qsizetype end = inputLine_.indexOf('\n'); end >= 0; end = inputLine_.indexOf('\n')) {
            const QByteArray line = inputLine_.left(end);
            inputLine_.remove(0, end + 1);
            carryOutInputLine(line);
        }
        // No line is that long: what a line holds past this is not a command.
        if (inputLine_.size() > int(sizeof buffer))
            inputLine_.clear();
        return false;
    }
    // A last line without a newline is still carried out before the end is reported.
    if (!inputLine_.isEmpty())
        carryOutInputLine(std::exchange(inputLine_, {}));
    log(QStringLiteral("end of input"));
    return true;
}

void Simulator::carryOutInputLine(const QByteArray &line)
{
    // The current byte goes in because "open" and "closed" change only two of its bits.
    const InputLineEffect effect = readInputLine(line, model_.jumperTestByte());
    if (!effect.error.isEmpty()) {
        if (inputReply_)
            inputReply_(effect.error, true);
        return;
    }
    if (effect.jumperTestByte)
        setJumperTestByte(*effect.jumperTestByte);
}

void Simulator::takeJumpersRequest()
{
    // Taking and clearing the request in one step means that one set just afterwards is kept for
    // the next pass.
    const int request = jumpersRequest_.exchange(NoJumpersRequest);
    if (request != NoJumpersRequest)
        setJumperTestByte(withTestJumpers(model_.jumperTestByte(), request == JumpersClosed));
}

void Simulator::setJumperTestByte(std::uint8_t byte)
{
    model_.setJumperTestByte(byte);
    const QString text = QStringLiteral("jumper test byte %1").arg(jumperTestByteText(byte));
    log(text);
    if (inputReply_)
        inputReply_(text, false);
}

void Simulator::lineOpened()
{
    lineOpen_ = true;
    log(QStringLiteral("line opened"));
    if (analyzerMode_) {
        log(QStringLiteral("analyzer stream resumes"));
        // The time the line was closed must not count as credit, or the stream would resume with a
        // burst.
        credit_ = 0;
        creditNs_ = clock_.nsecsElapsed();
    } else if (settings_.analyzerAtStart) {
        startStream();
    }
}

void Simulator::lineClosed()
{
    lineOpen_ = false;
    log(QStringLiteral("line closed"));
    if (analyzerMode_) {
        // What the closing program left unread would reach the next one as a
        // stale stretch cut off mid-frame.
        line_.discardUnread();
        // The rest of the current piece is dropped, so the stream has to skip to a frame's start
        // when it resumes.
        streamBytes_.clear();
        streamSent_ = 0;
        resumeAtFrame_ = true;
        log(QStringLiteral("analyzer stream held until the line is opened again"));
    }
    // Replies and a half-received command belong to the program that left; the next one must not
    // see or complete them.
    replies_.clear();
    reader_.reset();
}

void Simulator::readCommands()
{
    char buffer[512];
    const ssize_t n = ::read(line_.masterFd(), buffer, sizeof buffer);
    if (n <= 0)
        return;
    // Each arrival restarts the time for which an unfinished frame holds the stream back.
    lastInputMs_ = nowMs();
    for (const QByteArray &frame : reader_.feed(QByteArray(buffer, n)))
        answer(frame);
}

void Simulator::answer(const QByteArray &frame)
{
    const Answer answer = model_.answer(frame);
    if (!answer.understood) {
        log(QStringLiteral("<- %1  (not understood: no reply)").arg(printable(frame)));
        return;
    }
    if (answer.reply.isEmpty()) {
        log(QStringLiteral("<- %1  %2 (silent: no reply)").arg(printable(frame), answer.commandName));
        return;
    }
    log(QStringLiteral("<- %1  %2").arg(printable(frame), answer.commandName));
    // A refused or silently ignored command leaves the stream running. The analyzer command itself
    // also ends it, and its reply starts a new session once sent.
    if (answer.carriedOut && analyzerMode_)
        stopStream(QStringLiteral("a command arrived"));
    // The delay is the same for each reply, so the queue stays in order of due time and checking
    // its front is enough.
    replies_.push_back({nowMs() + settings_.replyDelayMs, answer.reply, answer.startsAnalyzer});
}

void Simulator::sendDueReplies()
{
    while (!replies_.empty() && replies_.front().dueMs <= nowMs()) {
        PendingReply &reply = replies_.front();
        const ssize_t n = ::write(line_.masterFd(), reply.bytes.constData(), size_t(reply.bytes.size()));
        if (n <= 0)
            return;
        if (n < reply.bytes.size()) {
            // Only the unsent tail stays at the front, to go on from there on a later pass.
            reply.bytes.remove(0, n);
            return;
        }
        log(QStringLiteral("-> %1").arg(printable(reply.bytes)));
        // Copied first, because `reply` refers into the queue and is gone after pop_front().
        const bool startsAnalyzer = reply.startsAnalyzer;
        replies_.pop_front();
        if (startsAnalyzer)
            startStream();
    }
}

void Simulator::startStream()
{
    analyzerMode_ = true;
    // Only the session's count starts over; framesSent_ goes on across sessions, and the hang-up
    // limit is measured against it.
    sessionFrames_ = 0;
    // A limit of 0 stalls before the first frame: analyzer mode is on, but no bytes come.
    stalled_ = settings_.stallAfterFrames == 0;
    streamBytes_.clear();
    streamSent_ = 0;
    // A replay goes on from where it was last read, which may be the middle of a frame.
    resumeAtFrame_ = true;
    credit_ = 0;
    creditNs_ = clock_.nsecsElapsed();
    log(QStringLiteral("analyzer stream started"));
}

void Simulator::stopStream(const QString &why)
{
    analyzerMode_ = false;
    streamBytes_.clear();
    streamSent_ = 0;
    log(QStringLiteral("analyzer stream ended after %1 frames: %2").arg(sessionFrames_).arg(why));
}

void Simulator::pumpStream()
{
    if (!streaming() || (reader_.inFrame() && nowMs() - lastInputMs_ < FrameHoldMs))
        return;
    const int rate = settings_.rateBytesPerSecond;
    if (rate > 0) {
        // A token bucket: the credit grows with the time at the line's rate.
        // Its cap holds 200 ms of the line, so that a late wake-up of this
        // process loses no bytes; what a full line's buffer refused is
        // offered again on the next pass.
        const qint64 now = clock_.nsecsElapsed();
        // At 100000 bytes a second the cap is 20000, and each millisecond adds 100. The floor of 2
        // serves very low rates: at 4 a second the cap would be 0.8, and a whole byte could never
        // be saved up.
        const double cap = std::max(rate * CreditSeconds, 2.0);
        credit_ = std::min(credit_ + double(now - creditNs_) * rate / 1e9, cap);
        creditNs_ = now;
    }
    for (;;) {
        if (streamSent_ == streamBytes_.size() && !fetchStreamPiece())
            return;
        qsizetype wanted = streamBytes_.size() - streamSent_;
        // Only whole bytes are spent; the fraction stays in the credit for the next pass.
        if (rate > 0)
            wanted = std::min<qsizetype>(wanted, qsizetype(credit_));
        if (wanted <= 0)
            return;
        const ssize_t n = ::write(line_.masterFd(), streamBytes_.constData() + streamSent_, size_t(wanted));
        if (n <= 0)
            return; // the reader is behind: the line's buffer is full
        streamSent_ += n;
        if (rate > 0)
            credit_ -= double(n);
        // The line took only part, so it is full; streamSent_ marks where to go on.
        if (n < wanted)
            return;
    }
}

// Puts the next piece to send into streamBytes_, and is called only when the previous one is sent
// completely. False means nothing to send in this pass.
bool Simulator::fetchStreamPiece()
{
    for (int skipped = 0; !stalled_; ++skipped) {
        // Bounds the search, so that a long frame in a replay does not keep the loop from commands
        // and input.
        if (skipped == MaxPiecesSkipped)
            return false; // more on the next pass of the loop
        StreamPiece piece = nextStreamPiece();
        if (piece.bytes.isEmpty()) {
            stalled_ = true;
            log(QStringLiteral("analyzer stream stalls: the recording gives no more bytes"));
            return false;
        }
        if (resumeAtFrame_ && !piece.startsFrame)
            continue;
        resumeAtFrame_ = false;
        if (piece.startsFrame) {
            // Both limits are checked before the new frame is counted. With a limit of 3, three
            // frames go out whole and the start of the fourth triggers the hang-up.
            if (settings_.hangUpAfterFrames >= 0 && framesSent_ >= settings_.hangUpAfterFrames) {
                // The cable pulled while the receiver streams.
                hangUpDue_ = true;
                return false;
            }
            if (settings_.stallAfterFrames >= 0 && sessionFrames_ >= settings_.stallAfterFrames) {
                stalled_ = true;
                log(QStringLiteral("analyzer stream stalls after %1 frames").arg(sessionFrames_));
                resumeAtFrame_ = true;
                return false;
            }
            ++sessionFrames_;
            ++framesSent_;
        }
        streamBytes_ = std::move(piece.bytes);
        streamSent_ = 0;
        return true;
    }
    return false;
}

StreamPiece Simulator::nextStreamPiece()
{
    if (settings_.replay)
        return settings_.replay->next();
    // The generated stream comes a whole frame at a time, so each of its pieces starts a frame.
    return {stream_.nextFrame(nowMs() / 1000.0), true};
}

void Simulator::log(const QString &message) const
{
    // Seconds since run() started, padded to eight places: 1234 ms gives "[   1.234]".
    if (log_)
        log_(QStringLiteral("[%1] %2").arg(nowMs() / 1000.0, 8, 'f', 3).arg(message));
}

} // namespace sim
