#pragma once

#include "sim/AnalyzerStream.h"
#include "sim/CommandFrameReader.h"
#include "sim/FramePieces.h"
#include "sim/ReceiverModel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace sim {

class PtyLine;
class ReplayFile;

struct SimulatorSettings {
    ReceiverConfig receiver;
    StreamSettings stream;
    // The stream's pace in bytes per second; 0: as fast as the reader takes it.
    int rateBytesPerSecond = 11520;
    // A recording played in a loop in place of generated frames.
    std::shared_ptr<ReplayFile> replay;
    // In analyzer mode from the start, and again whenever a program opens
    // the line, without waiting for the analyzer-mode command.
    bool analyzerAtStart = false;
    // Faults: replies go out this much late; a stream stops after this many
    // frames (< 0: never); the line hangs up this long after the start, or
    // once this many frames were streamed, in the middle of the stream (< 0:
    // never).
    int replyDelayMs = 0;
    int stallAfterFrames = -1;
    int hangUpAfterMs = -1;
    int hangUpAfterFrames = -1;
};

// The simulated receiver at work on its line: answers the command frames that
// arrive, streams analyzer frames in analyzer mode at the configured pace, and
// plays the configured faults.
//
// A program "has the line open" while it holds the slave; the master then
// reads no hang-up. Like a real receiver, which has no command that ends it,
// analyzer mode outlives the programs: once the analyzer-mode command came,
// the receiver streams to whoever has the line open, across closes and
// openings, until another command is carried out (or the simulator ends).
// With analyzerAtStart it is in analyzer mode from the start and enters it
// again whenever a program opens the line. While nobody has the line open
// nothing is sent and nothing piles up: what the line still held for the
// program that closed it is dropped, and the stream resumes at the start of
// a frame when the line is opened again.
//
// run() blocks until requestStop(), the end of the watched input, or the
// hang-up fault; it may run on a thread of its own.
class Simulator {
public:
    enum class EndReason { StopRequested, EndOfInput, HungUp };
    using LogSink = std::function<void(const QString &)>;
    // What the user is told about a line of input: `error` for one not understood.
    using InputReplySink = std::function<void(const QString &text, bool error)>;

    Simulator(PtyLine &line, const SimulatorSettings &settings);

    void setLogSink(LogSink sink) { log_ = std::move(sink); }
    // The user's input: each line changes the jumpers (InputLine); run()
    // ends when it reaches its end (Ctrl-D).
    void setInputFd(int fd) { inputFd_ = fd; }
    void setInputReplySink(InputReplySink sink) { inputReply_ = std::move(sink); }

    EndReason run();
    // Safe from any thread and from a signal handler.
    void requestStop() noexcept { stopRequested_.store(true); }
    // The jumper test's jumpers J0 and J1 closed or opened, from the next
    // pass of run() on. Safe from any thread and from a signal handler.
    void requestTestJumpers(bool closed) noexcept { jumpersRequest_.store(closed ? JumpersClosed : JumpersOpen); }

    std::uint8_t jumperTestByte() const { return model_.jumperTestByte(); }

    int framesSent() const { return framesSent_.load(); }

private:
    struct PendingReply {
        qint64 dueMs;
        QByteArray bytes;
        bool startsAnalyzer;
    };

    qint64 nowMs() const { return clock_.elapsed(); }
    int pollTimeoutMs() const;
    bool waitWhileLineClosed();
    // Reads what the user typed, carrying out each whole line; true at its end.
    bool readInput();
    void carryOutInputLine(const QByteArray &line);
    void takeJumpersRequest();
    void setJumperTestByte(std::uint8_t byte);
    void lineOpened();
    void lineClosed();
    void readCommands();
    void answer(const QByteArray &frame);
    void sendDueReplies();
    bool streaming() const { return analyzerMode_ && lineOpen_; }
    void startStream();
    void stopStream(const QString &why);
    void pumpStream();
    // The next stretch of the stream to send, empty when there is none now.
    bool fetchStreamPiece();
    // One generated frame, or the next piece of the recording being replayed.
    StreamPiece nextStreamPiece();
    void log(const QString &message) const;

    PtyLine &line_;
    SimulatorSettings settings_;
    ReceiverModel model_;
    CommandFrameReader reader_;
    AnalyzerStream stream_;
    QElapsedTimer clock_;
    LogSink log_;
    InputReplySink inputReply_;
    int inputFd_ = -1;
    QByteArray inputLine_; // typed, its line not yet ended
    std::atomic<bool> stopRequested_{false};
    enum JumpersRequest : int { NoJumpersRequest, JumpersOpen, JumpersClosed };
    std::atomic<int> jumpersRequest_{NoJumpersRequest};
    std::atomic<int> framesSent_{0};

    bool lineOpen_ = false;
    qint64 lastInputMs_ = 0;
    std::deque<PendingReply> replies_;

    bool analyzerMode_ = false;
    bool stalled_ = false;
    bool hangUpDue_ = false; // the stream reached hangUpAfterFrames
    // The stream goes on at the next frame's start, not amid a frame.
    bool resumeAtFrame_ = false;
    int sessionFrames_ = 0;
    QByteArray streamBytes_;
    qsizetype streamSent_ = 0;
    double credit_ = 0;
    qint64 creditNs_ = 0;
};

} // namespace sim
