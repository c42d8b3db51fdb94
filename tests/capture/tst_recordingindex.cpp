// The index beside a recording is read like the recording: whatever stands
// at NAME.idx (a FIFO, a device, a huge sparse file, a damaged or another
// recording's index) gives one note, costs no memory of its size, never
// waits, and the recording plays without it; a valid index of 120 MB plays
// in bounded memory.
#include "capture/ContinuousCapture.h"
#include "capture/RecordingIndex.h"
#include "capture/RecordingOpening.h"
#include "capture/RecordingPlayer.h"

#include "tests/support/PeakMemory.h"
#include "tests/support/RecordingFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using capture::ContinuousCapture;
using capture::RecordingPlayer;

namespace {

struct CountingHost : ContinuousCapture::Host {
    ContinuousCapture *captures = nullptr;
    int whole = 0;
    void pumpEvents() override {}
    void captureEnded() override
    {
        if (captures->frame().holdsWholeTrace())
            ++whole;
    }
};

// The captures with a whole trace that a recording gives from its start to
// its end, played as fast as possible.
int wholeCapturesOf(RecordingPlayer &player)
{
    CountingHost host;
    ContinuousCapture continuous(host);
    host.captures = &continuous;
    player.setSpeed(0);
    player.setEndHandler([&] { continuous.frame().stop(); });
    continuous.untilStopped(player);
    return host.whole;
}

// Makes a blocked open or read of the FIFO at `path` return if the test
// has not ended within its time: a reader that waits on it fails the test
// instead of hanging it.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString &path)
        : path_(QFile::encodeName(path))
        , thread_([this] {
            for (int n = 0; n < 200 && !done_; ++n)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (done_)
                return;
            fired_ = true;
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        })
    {}
    ~FifoWatchdog()
    {
        done_ = true;
        thread_.join();
    }
    bool fired() const { return fired_; }

private:
    QByteArray path_;
    std::atomic<bool> done_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

const QByteArray Header("km40-stream-index 1\n");

} // namespace

class TestRecordingIndex : public QObject {
    Q_OBJECT

private slots:
    void foreignIndexIsLeftAside_data();
    void foreignIndexIsLeftAside();
    void largeIndexPlaysInBoundedMemory();
    void openingGoesInSteps();
};

void TestRecordingIndex::foreignIndexIsLeftAside_data()
{
    QTest::addColumn<QString>("kind"); // what stands at NAME.idx
    QTest::addColumn<QByteArray>("contents"); // of an index file
    QTest::addColumn<QString>("note"); // empty: the index is used

    using recordingfiles::capturedFrame;
    const recordingfiles::IndexedRecording recording =
        recordingfiles::indexed({capturedFrame(0), capturedFrame(1), capturedFrame(2)});
    const QByteArray size = QByteArray::number(recording.bytes.size());
    QTest::newRow("the recording's own") << "file" << recording.index << "";
    QTest::newRow("FIFO without a writer") << "fifo" << QByteArray() << "это канал (FIFO), а не файл";
    QTest::newRow("link to /dev/zero") << "zero" << QByteArray() << "это устройство, а не файл";
    QTest::newRow("directory") << "directory" << QByteArray() << "это папка, а не файл";
    QTest::newRow("unreadable") << "unreadable" << recording.index << "не удается его прочитать";
    QTest::newRow("sparse, 64 GB") << "sparse" << QByteArray() << "больше любого индекса";
    QTest::newRow("sparse, 64 GB behind a valid start") << "sparse" << Header + "C 0 0\n"
                                                        << "больше любого индекса";
    QTest::newRow("a hole after its lines") << "hole" << recording.index << "повреждена";
    QTest::newRow("another kind of file") << "file" << QByteArray("offset,ms\n0,0\n") << "не индекс записи";
    QTest::newRow("empty") << "file" << QByteArray() << "не индекс записи";
    QTest::newRow("a line of another kind") << "file" << Header + "C 0 0\nX 256 10\n"
                                            << "строка 3 повреждена";
    QTest::newRow("a signed number") << "file" << Header + "C 0 0\nR +256 10\n"
                                     << "строка 3 повреждена";
    QTest::newRow("a number beyond 64 bits") << "file" << Header + "C 0 0\nR 256 99999999999999999999\n"
                                             << "строка 3 повреждена";
    QTest::newRow("the last line cut") << "file" << recording.index.chopped(1) << "повреждена";
    QTest::newRow("a time that overflows") << "file" << Header + "C 0 0\nR 10 9223372036854775807\n"
                                           << "строка 3 указывает за пределы записи";
    QTest::newRow("a time beyond any recording") << "file" << Header + "C 0 0\nR 10 400000000000\n"
                                                 << "строка 3 указывает за пределы записи";
    QTest::newRow("a time out of order") << "file" << Header + "C 0 0\nR 256 50\nR 512 40\n"
                                         << "в строке 4 смещение или время идет не по порядку";
    QTest::newRow("offsets out of order") << "file" << Header + "R 200 10\nR 100 20\n"
                                          << "в строке 3 смещение или время идет не по порядку";
    QTest::newRow("a read longer than the port's") << "file" << Header + "C 0 0\nR 257 10\n"
                                                   << "в строке 3 смещение или время идет не по порядку";
    QTest::newRow("a capture where no read ended") << "file" << Header + "C 0 0\nR 256 10\nC 100 20\n"
                                                   << "в строке 4 смещение или время идет не по порядку";
    QTest::newRow("a longer recording's") << "file" << recording.index + "R " + size + "9 9999\n"
                                          << "за пределы записи";
    QTest::newRow("a shorter recording's")
        << "file" << recordingfiles::indexed({capturedFrame(0), capturedFrame(1)}).index << "от другой записи";
}

void TestRecordingIndex::foreignIndexIsLeftAside()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, contents);
    QFETCH(QString, note);
    if (kind == "unreadable" && ::geteuid() == 0)
        QSKIP("root reads every file");

    using recordingfiles::capturedFrame;
    const recordingfiles::IndexedRecording recording =
        recordingfiles::indexed({capturedFrame(0), capturedFrame(1), capturedFrame(2)});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream.raw"));
    const QString indexPath = capture::recordingindex::pathFor(path);
    QVERIFY(recordingfiles::write(path, recording.bytes));
    constexpr qint64 SparseSize = qint64(64) << 30;
    if (kind == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(indexPath).constData(), 0600) == 0);
    } else if (kind == "zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), indexPath));
    } else if (kind == "directory") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("stream.raw.idx")));
    } else {
        QFile index(indexPath);
        QVERIFY(index.open(QIODevice::WriteOnly));
        QCOMPARE(index.write(contents), contents.size());
        if (kind == "sparse")
            QVERIFY(index.resize(SparseSize));
        if (kind == "hole")
            QVERIFY(index.resize(contents.size() + (qint64(1) << 20)));
        index.close();
        if (kind == "unreadable")
            QVERIFY(QFile::setPermissions(indexPath, QFileDevice::WriteOwner));
    }

    const FifoWatchdog watchdog(indexPath);
    const PeakMemory memory;
    QString error;
    QString given;
    const std::unique_ptr<RecordingPlayer> player = RecordingPlayer::open(path, error, &given);
    QVERIFY2(!watchdog.fired(), "the open waited on the FIFO");
    QVERIFY2(player, qPrintable(error));
    if (memory.started())
        QVERIFY2(memory.growthKb() < 16 * 1024, qPrintable(QString::number(memory.growthKb())));

    if (note.isEmpty()) {
        QCOMPARE(given, QString());
        QVERIFY(player->hasIndex());
        QCOMPARE(player->framesIn(), 3);
        QCOMPARE(wholeCapturesOf(*player), 3);
        return;
    }
    // One sentence that names the index and why it was left aside.
    QVERIFY2(given.contains(note), qPrintable(given));
    QVERIFY2(given.contains(QStringLiteral("stream.raw.idx")), qPrintable(given));
    QCOMPARE(given.count(QLatin1Char('\n')), 0);
    // The recording plays without it: at the line's rate, its three frames.
    QVERIFY(!player->hasIndex());
    QCOMPARE(player->msAt(RecordingPlayer::LineBytesPerSecond), 1000);
    QCOMPARE(wholeCapturesOf(*player), 3);
}

// An index of 120 MB, as a recording of 36 hours at the line's rate
// has, beside a sparse recording of 1.5 GB whose last capture holds frames:
// the index is used, takes no memory of its size, and leads to its captures.
void TestRecordingIndex::largeIndexPlaysInBoundedMemory()
{
    constexpr qint64 Reads = 6'000'000;
    constexpr qint64 ReadsPerCapture = 1000;
    constexpr qint64 MsPerRead = 22;
    const qint64 size = Reads * seriallink::RxBufferSize;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("week.raw"));
    // The last capture begins 8 reads before the end, at the start of its frame.
    const qint64 lastCapture = size - 8 * seriallink::RxBufferSize;
    {
        QFile recording(path);
        QVERIFY(recording.open(QIODevice::WriteOnly));
        QVERIFY(recording.resize(size));
        QVERIFY(recording.seek(lastCapture));
        const QByteArray frames = recordingfiles::capturedFrame(7) + recordingfiles::frames(1);
        QVERIFY(frames.size() <= size - lastCapture);
        QCOMPARE(recording.write(frames), frames.size());
    }
    {
        QFile index(capture::recordingindex::pathFor(path));
        QVERIFY(index.open(QIODevice::WriteOnly));
        QByteArray chunk = Header + "C 0 0\n";
        for (qint64 read = 1; read <= Reads; ++read) {
            const qint64 offset = read * seriallink::RxBufferSize;
            chunk += "R " + QByteArray::number(offset) + ' ' + QByteArray::number(read * MsPerRead) + '\n';
            if (read % ReadsPerCapture == 0 || offset == lastCapture)
                chunk += "C " + QByteArray::number(offset) + ' ' + QByteArray::number(read * MsPerRead) + '\n';
            if (chunk.size() > (1 << 20)) {
                QCOMPARE(index.write(chunk), chunk.size());
                chunk.clear();
            }
        }
        QCOMPARE(index.write(chunk), chunk.size());
        QVERIFY(index.flush());
        QVERIFY(index.size() > 120'000'000);
    }

    const PeakMemory memory;
    QString error;
    QString note;
    const std::unique_ptr<RecordingPlayer> player = RecordingPlayer::open(path, error, &note);
    QVERIFY2(player, qPrintable(error));
    QCOMPARE(note, QString());
    QVERIFY(player->hasIndex());
    QCOMPARE(player->size(), size);
    QCOMPARE(player->framesIn(), int(Reads / ReadsPerCapture + 2));

    // Times and captures found again anywhere in it.
    QCOMPARE(player->msAt(size), Reads * MsPerRead);
    QCOMPARE(player->msAt(1000 * seriallink::RxBufferSize + 100), 1000 * MsPerRead + 100 * 1000 / 11520);
    player->seekToMs(2'500'000 * MsPerRead + 1);
    player->purge();
    QCOMPARE(player->position(), qint64(2'501'000) * seriallink::RxBufferSize);
    player->seekToMs(player->msAt(lastCapture));
    player->purge();
    QCOMPARE(player->position(), lastCapture);
    QCOMPARE(wholeCapturesOf(*player), 1);
    if (memory.started())
        QVERIFY2(memory.growthKb() < 16 * 1024, qPrintable(QString::number(memory.growthKb())));
}

// The opening goes a step at a time, each step reading a bounded number of
// bytes, and tells how far it got.
void TestRecordingIndex::openingGoesInSteps()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.raw"));
    const QByteArray frames = recordingfiles::frames(60'000); // 38 MB
    QVERIFY(recordingfiles::write(path, frames));
    capture::RecordingOpening opening(path);
    QCOMPARE(opening.total(), frames.size());
    int steps = 0;
    qint64 progress = 0;
    while (opening.step()) {
        ++steps;
        QVERIFY(opening.progress() > progress);
        QVERIFY(opening.progress() - progress <= capture::RecordingOpening::StepBytes);
        progress = opening.progress();
    }
    QVERIFY(steps >= int(frames.size() / capture::RecordingOpening::StepBytes));
    QCOMPARE(opening.progress(), frames.size());
    QString error;
    QString note;
    const std::unique_ptr<RecordingPlayer> player = opening.take(error, note);
    QVERIFY2(player, qPrintable(error));
    QCOMPARE(player->framesIn(), 60'000);
}

QTEST_GUILESS_MAIN(TestRecordingIndex)
#include "tst_recordingindex.moc"
