#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// Plays a receiver on the master side of a pseudo-terminal from a script:
// every frame that arrives (bytes up to CR LF) is recorded and answered with
// what the script returns for it (nothing: no reply).
class ScriptedReceiver {
public:
    using Script = std::function<QByteArray(const QByteArray &frame)>;

    ScriptedReceiver(int masterFd, Script script);
    ~ScriptedReceiver();
    ScriptedReceiver(const ScriptedReceiver &) = delete;
    ScriptedReceiver &operator=(const ScriptedReceiver &) = delete;

    // Every byte the program wrote so far.
    QByteArray received() const;
    QList<QByteArray> frames() const;
    void clear();

    // Answers a frame as a receiver that knows it: 'M', its code, data, CR LF.
    static QByteArray reply(const QByteArray &frame, const QByteArray &data = {});

private:
    void run();

    int masterFd_;
    Script script_;
    mutable std::mutex mutex_;
    QByteArray received_;
    QList<QByteArray> frames_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
