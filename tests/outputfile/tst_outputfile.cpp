// The one file writer as any user meets it: a target replaced only when
// whole, devices and FIFOs written in place, everything else refused before
// a byte is written, and no temporary file ever left behind, also where the
// folder moved or something else took the target's path meanwhile.
#include "outputfile/OutputFile.h"
#include "tests/outputfile/FileFixture.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

using outputfile::OutputFile;

namespace {

// Holds 27 bytes, 16 in the first line and 11 in the second. That is small enough for a pipe to
// buffer whole, so the FIFO and /dev/fd tests can write first and read afterwards on the same
// thread.
const QByteArray Contents = QByteArrayLiteral("frequency,level\n433.92,-71\n");

// Puts a pipe (or a file opened for appending) in place of standard output
// while alive; a thread reads the pipe as it fills, and what went into it is
// there once the old standard output is back.
class StandardOutputSwap {
public:
    // Flushes stdio first, so text already buffered goes to the real standard output and not into
    // what the test compares. With appendTo empty, a pipe and a reading thread take over;
    // otherwise the named file does, and no thread is started.
    explicit StandardOutputSwap(const QString &appendTo = QString())
    {
        ::fflush(stdout);
        if (!appendTo.isEmpty()) {
            // O_APPEND puts each write through this descriptor at the file's end, after the old
            // contents the test has put there. dup2() does not carry O_CLOEXEC over to the new
            // standard output.
            const int file = ::open(QFile::encodeName(appendTo).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            saved_ = ::dup(STDOUT_FILENO);
            ::dup2(file, STDOUT_FILENO);
            ::close(file);
            return;
        }
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        // Once the original writing end is closed, standard output is the pipe's one writer left
        // here. The reading thread sees the end of the pipe when restore() replaces it; a further
        // duplicate left open would keep that thread, and the join, waiting.
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        // Reading has to run beside the writer: a payload larger than the pipe's buffer would
        // otherwise block a writer that waits for room, with nobody emptying it.
        reader_ = std::thread([this, end = ends[0]] {
            char buffer[65536];
            // A result of 0 means that the last writing end is closed and ends the loop. An
            // interrupted read is tried again, and another error stops reading with what has
            // arrived so far.
            for (ssize_t n; (n = ::read(end, buffer, sizeof buffer)) != 0;)
                if (n > 0)
                    received_.append(buffer, n);
                else if (errno != EINTR)
                    break;
            ::close(end);
        });
    }
    ~StandardOutputSwap() { restore(); }
    // Puts the old standard output back and returns what the pipe received, which is empty in the
    // appending case. It may be called again: saved_ is then -1 and the same bytes come back,
    // which is what lets the destructor call it after a test already has.
    QByteArray restore()
    {
        if (saved_ < 0)
            return received_;
        // Asked before the dup2() below, which makes the descriptor valid again and would hide
        // that the writer had closed it.
        stillOpen_ = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
        ::dup2(saved_, STDOUT_FILENO); // the pipe's last writing end goes
        ::close(saved_);
        saved_ = -1;
        // The appending case has no thread to join. Otherwise the join must come after standard
        // output was replaced, or the thread would never meet the pipe's end, and before received_
        // is read, since the thread appends to it until then.
        if (reader_.joinable())
            reader_.join();
        return received_;
    }
    // Tells whether standard output was still open when restore() began its work; before restore()
    // it is false and says nothing.
    bool stayedOpen() const { return stillOpen_; }

private:
    // The duplicate of the real standard output, owned here until restore() closes it; -1 while
    // nothing is swapped.
    int saved_ = -1;
    bool stillOpen_ = false;
    // Belongs to the reading thread while that runs, and may be read elsewhere after the join.
    QByteArray received_;
    std::thread reader_;
};

// What happens to the folder "given", which the file "out.csv" is written
// into, between the writes and the commit.
enum class Meanwhile { Nothing, FolderMoved, FolderMovedAndReplaced, FolderRemoved, DirectoryAtTarget, FifoAtTarget };

// Carries out the change and returns whether it worked, so a test can stop when its precondition
// was not met. It is called while an OutputFile is open and written but not committed, so the name
// "out.csv" is still free for the directory or the FIFO.
bool happen(Meanwhile what, const QTemporaryDir &dir)
{
    const QString given = dir.filePath(QStringLiteral("given"));
    const QString moved = dir.filePath(QStringLiteral("moved"));
    const QByteArray target = QFile::encodeName(given + QStringLiteral("/out.csv"));
    switch (what) {
    case Meanwhile::Nothing:
        return true;
    case Meanwhile::FolderMoved:
        return QDir().rename(given, moved);
    case Meanwhile::FolderMovedAndReplaced:
        // The order matters: the path is free for a new folder once the old one has been renamed
        // away.
        return QDir().rename(given, moved) && QDir().mkdir(given);
    case Meanwhile::FolderRemoved:
        // Takes the folder's contents along, including the temporary file that the open OutputFile
        // has in it.
        return QDir(given).removeRecursively();
    case Meanwhile::DirectoryAtTarget:
        return QDir().mkdir(QFile::decodeName(target));
    case Meanwhile::FifoAtTarget:
        return ::mkfifo(target.constData(), 0600) == 0;
    }
    return false;
}

// Leaves a socket node at the path. bind() creates the node, and it outlives the descriptor closed
// afterwards. The encoded path must be shorter than sun_path so that its terminating zero fits:
// with the 108 bytes Linux has there, 107 is the longest.
bool makeSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    qstrcpy(address.sun_path, name.constData());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

// Except for initTestCase(), each test slot has a partner ending in _data that supplies its rows,
// and Qt Test runs the slot once for each row. A test makes a temporary folder of its own, so rows
// do not see each other's files.
class OutputFileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void replacesWhole_data();
    void replacesWhole();
    void writesInPlace_data();
    void writesInPlace();
    void refusesBeforeWriting_data();
    void refusesBeforeWriting();
    void uncommittedLeavesTheTarget_data();
    void uncommittedLeavesTheTarget();
    void commitLeavesNothingWhereTheFolderChanged_data();
    void commitLeavesNothingWhereTheFolderChanged();
    void sealedFileIsKeptWhereTheTargetCannotTakeIt_data();
    void sealedFileIsKeptWhereTheTargetCannotTakeIt();
};

// Runs once, before the first test but after the application object exists. That object takes the
// locale from the environment, so setting it any earlier would be undone.
void OutputFileTest::initTestCase()
{
    // The system's texts in English, so that the rows can name them.
    std::setlocale(LC_MESSAGES, "C");
}

// The modes are octal. A new file gets 0666 less the umask: 0666 with 022 gives 0644, with 077 it
// gives 0600. An existing file hands its mode on unchanged, so 0666 stays 0666 even under 077.
void OutputFileTest::replacesWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("linkTarget"); // empty: no link, the name is the file
    QTest::addColumn<int>("oldMode"); // 0: no file there yet
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("newMode");

    // 255 bytes is the usual longest file name on Linux, so a temporary name made by adding to the
    // target's name would not fit.
    const QString longName = QString(255, QLatin1Char('n'));
    QTest::newRow("new file") << "out.csv"
                              << "" << 0 << 022 << 0644;
    QTest::newRow("new file, umask 077") << "out.csv"
                                         << "" << 0 << 077 << 0600;
    QTest::newRow("existing file keeps its mode") << "out.csv"
                                                  << "" << 0640 << 022 << 0640;
    QTest::newRow("existing file, umask ignored") << "out.csv"
                                                  << "" << 0666 << 077 << 0666;
    QTest::newRow("name of 255 bytes") << longName << "" << 0600 << 022 << 0600;
    // The test replaces "@" with its temporary folder, whose path is not known when the rows are
    // made.
    QTest::newRow("own link, absolute") << "out.csv"
                                        << "@/kept/target.csv" << 0604 << 022 << 0604;
    // A relative link is resolved from the folder that holds it, here "given", so it leads to the
    // same file as the absolute one.
    QTest::newRow("own link, relative") << "out.csv"
                                        << "../kept/target.csv" << 0604 << 022 << 0604;
    // The link dangles at first, as old mode 0 means no file is made; the write has to create the
    // file it names and leave the link in place.
    QTest::newRow("own link to a new file") << "out.csv"
                                            << "../kept/target.csv" << 0 << 022 << 0644;
}

// Writes through the given path and then looks at the file where the bytes should have landed,
// which for a link lies in "kept". Both folders are made for each row, so a stray file in either
// one is noticed.
void OutputFileTest::replacesWhole()
{
    QFETCH(QString, name);
    QFETCH(QString, linkTarget);
    QFETCH(int, oldMode);
    QFETCH(int, mask);
    QFETCH(int, newMode);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("given")) && QDir(dir.path()).mkpath(QStringLiteral("kept")));
    const QString path = dir.filePath(QStringLiteral("given/") + name);
    QString file = path;
    if (!linkTarget.isEmpty()) {
        file = dir.filePath(QStringLiteral("kept/target.csv"));
        linkTarget.replace(QLatin1Char('@'), dir.path());
        QVERIFY(QFile::link(linkTarget, path));
    }
    if (oldMode)
        QVERIFY(putFile(file, "old contents\n", mode_t(oldMode)));

    // The umask belongs to the whole process. It is changed after the old file was made and put
    // back before the checks, because a failing check returns from the function at once and would
    // leave it changed for later tests.
    const mode_t oldMask = ::umask(mode_t(mask));
    QString error;
    const bool written = outputfile::writeWholeFile(path, Contents, &error);
    ::umask(oldMask);

    QVERIFY2(written, qPrintable(error));
    QCOMPARE(contentsOf(file), Contents);
    QCOMPARE(permissionsOf(file), mode_t(newMode));
    // A link must still be a link afterwards: replacing it with a regular file would give the
    // right contents at the path but leave its target old.
    QCOMPARE(S_ISLNK(statOf(path).st_mode), !linkTarget.isEmpty());
    // Exactly the target's name may remain in the folder, which also rules out a leftover
    // temporary file.
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral("given"))), QStringList{name});
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral("kept"))),
             linkTarget.isEmpty() ? QStringList() : QStringList{"target.csv"});
}

// Several targets are keys that the test turns into real paths: "link" and "fifo" become entries
// in the temporary folder, "-nonblocking" becomes "-", "/dev/stdout>>" becomes "/dev/stdout", and
// "/dev/fd/" gets a descriptor number added.
void OutputFileTest::writesInPlace_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("failure"); // what the write says, if it fails
    QTest::newRow("/dev/null") << "/dev/null" << QString();
    QTest::newRow("own link to /dev/null") << "link" << QString();
    QTest::newRow("FIFO with a reader") << "fifo" << QString();
    QTest::newRow("- (standard output)") << "-" << QString();
    QTest::newRow("- onto a non-blocking pipe") << "-nonblocking" << QString();
    QTest::newRow("/dev/stdout onto a pipe") << "/dev/stdout" << QString();
    QTest::newRow("/dev/stdout appending to a file") << "/dev/stdout>>" << QString();
    QTest::newRow("/dev/fd/N of a pipe") << "/dev/fd/" << QString();
    // This device opens normally and fails each write with a full-disk error, so the failure shows
    // in write() and not in open().
    QTest::newRow("/dev/full, always full") << "/dev/full" << QStringLiteral("No space left on device");
}

// Prepares the target, swaps standard output where the row needs it, writes, and undoes the swap
// before checking anything. Bytes are then compared from wherever the target sent them: the swap's
// pipe, the reader's descriptor or the appended file.
void OutputFileTest::writesInPlace()
{
    QFETCH(QString, target);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    QString path = target == QLatin1String("-nonblocking") ? QStringLiteral("-") : target;
    int reader = -1;
    int pipeEnds[2] = {-1, -1};
    const QString appended = dir.filePath(QStringLiteral("appended"));
    if (target == QLatin1String("/dev/stdout>>")) {
        path = QStringLiteral("/dev/stdout");
        QVERIFY(putFile(appended, "old contents\n"));
    } else if (target == QLatin1String("/dev/fd/")) {
        QCOMPARE(::pipe2(pipeEnds, O_CLOEXEC), 0);
        reader = pipeEnds[0];
        // Names the pipe's writing end by its number in this process. The descriptor stays the
        // test's own, and the writer must leave it open.
        path = target + QString::number(pipeEnds[1]);
    } else if (target == QLatin1String("link")) {
        path = dir.filePath(QStringLiteral("null"));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else if (target == QLatin1String("fifo")) {
        path = dir.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Without O_NONBLOCK this open would wait for a writer that the same thread has yet to
        // start. Once it is open, the FIFO has the reader that OutputFile requires, and its buffer
        // keeps the bytes until they are read below.
        reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
    }
    // Taken after the links, FIFO or old file were made, so that a later difference comes from the
    // writing.
    const QStringList before = entriesOf(dir.path());
    const bool toStandardOutput =
        target.startsWith(QLatin1Char('-')) || target.startsWith(QLatin1String("/dev/stdout"));
    // Enough to fill a pipe many times over where a full pipe is the point.
    const QByteArray payload = target == QLatin1String("-nonblocking") ? Contents.repeated(20000) : Contents;
    // Empty for targets that do not reach standard output. Being optional, the swap can start this
    // late, close to the write, and is still undone on an early return.
    std::optional<StandardOutputSwap> standardOutput;
    if (toStandardOutput)
        standardOutput.emplace(target.endsWith(QLatin1String(">>")) ? appended : QString());
    // Set after the swap, so the flag lands on the pipe and not on the real standard output. The
    // payload is 20,000 times 27, or 540,000 bytes, over eight times the usual 65,536 of a Linux
    // pipe, so the writer meets a full pipe that refuses bytes and has to carry on when there is
    // room.
    if (target == QLatin1String("-nonblocking"))
        ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);

    // Results are gathered here and checked later: while standard output is swapped, a failing
    // check would print its message into the pipe or the file under test.
    bool opened = false, inPlace = false, written = false, committed = false;
    QString error;
    {
        // The inner scope destroys the writer before restore(), so that a descriptor it holds on
        // the pipe is gone when the reading thread waits for the end.
        OutputFile file(path);
        opened = file.open();
        inPlace = file.writesInPlace();
        written = file.write(payload);
        // Called even after a failed write, as the /dev/full row checks that commit() then fails
        // too.
        committed = file.commit();
        error = file.errorString();
    }
    QByteArray received;
    if (standardOutput) {
        received = standardOutput->restore();
        QVERIFY2(standardOutput->stayedOpen(), "standard output was closed");
    } else if (reader >= 0) {
        // The FIFO row leaves pipeEnds at -1 and skips this. For /dev/fd/N the number is probed
        // before the test closes it, which shows that the writer left a descriptor it was merely
        // given alone.
        if (pipeEnds[1] >= 0) {
            QVERIFY2(::fcntl(pipeEnds[1], F_GETFD) != -1, "the program's descriptor was closed");
            ::close(pipeEnds[1]);
        }
        received.resize(4096);
        // One read is enough for 27 bytes already waiting in the buffer. A failed read gives -1,
        // which becomes an empty array and fails the comparison below.
        received.truncate(std::max<ssize_t>(0, ::read(reader, received.data(), size_t(received.size()))));
        ::close(reader);
    }

    QVERIFY(opened && inPlace);
    if (!failure.isEmpty()) {
        QVERIFY(!written && !committed);
        // The message starts with the path as the caller gave it.
        QCOMPARE(error, path + QStringLiteral(": ") + failure);
        return;
    }
    QVERIFY2(written && committed, qPrintable(error));
    if (target.endsWith(QLatin1String(">>")))
        QCOMPARE(contentsOf(appended), "old contents\n" + payload);
    else if (standardOutput || reader >= 0)
        QCOMPARE(received, payload);
    if (target == QLatin1String("fifo"))
        QVERIFY(S_ISFIFO(statOf(path).st_mode));
    // Run with enough rights, a writer that replaced its target would have turned /dev/null into a
    // regular file; the link row could do so as well.
    QVERIFY(S_ISCHR(statOf(QStringLiteral("/dev/null")).st_mode));
    QCOMPARE(entriesOf(dir.path()), before);
}

// Reasons are compared word for word, so a changed text in OutputFile or the C locale set in
// initTestCase() shows here. A target without a leading slash lies in the temporary folder.
void OutputFileTest::refusesBeforeWriting_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << "missing/out.csv"
                                    << "No such file or directory";
    QTest::newRow("a directory") << "folder"
                                 << "Is a directory";
    QTest::newRow("a path ending in a slash") << "new/"
                                              << "Is a directory";
    QTest::newRow("a socket") << "socket"
                              << "a socket is not written as output";
    // The system error in brackets is what a non-blocking open for writing gives on a FIFO that
    // nobody reads; a blocking open would hang the test.
    QTest::newRow("FIFO without a reader") << "fifo"
                                           << "nothing reads from this FIFO (No such device or address)";
    QTest::newRow("a block device") << "block"
                                    << "a block device is not written as output";
    QTest::newRow("a link to a directory") << "link"
                                           << "Is a directory";
    QTest::newRow("a loop of links") << "loop"
                                     << "Too many levels of symbolic links";
    QTest::newRow("a closed descriptor") << "/dev/fd/"
                                         << "Bad file descriptor";
}

// Expects open() to fail, and then write() and commit() to fail as well without touching the path
// or its folder.
void OutputFileTest::refusesBeforeWriting()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = target.startsWith(QLatin1Char('/')) ? target : dir.filePath(target);
    if (target == QLatin1String("/dev/fd/")) {
        // Duplicating and closing at once gives a number that is known to be unused, which a fixed
        // number would not be.
        const int closed = ::dup(STDIN_FILENO);
        ::close(closed);
        path = target + QString::number(closed);
    }
    const QByteArray name = QFile::encodeName(path);
    if (target == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(target));
    else if (target == QLatin1String("socket"))
        QVERIFY(makeSocket(path));
    else if (target == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else if (target == QLatin1String("link"))
        QVERIFY(QFile::link(dir.path(), path));
    else if (target == QLatin1String("loop"))
        QVERIFY(QFile::link(path, path));
    else if (target == QLatin1String("block") && ::mknod(name.constData(), S_IFBLK | 0600, makedev(7, 0)) != 0)
        QSKIP("no block device node can be made here (needs root)");
    const QStringList before = entriesOf(dir.path());
    // Remembered to show that the refused entry keeps its kind: a socket is still a socket, and a
    // link is not swapped for a file.
    const mode_t type = statOf(path).st_mode & S_IFMT;

    OutputFile file(path);
    QVERIFY(!file.open());
    QCOMPARE(file.errorString(), path + QStringLiteral(": ") + reason);
    QVERIFY(!file.write(Contents));
    QVERIFY(!file.commit());
    // The later calls must not replace the first reason with one of their own.
    QCOMPARE(file.errorString(), path + QStringLiteral(": ") + reason);
    QCOMPARE(entriesOf(dir.path()), before);
    QCOMPARE(statOf(path).st_mode & S_IFMT, type);
}

void OutputFileTest::uncommittedLeavesTheTarget_data()
{
    QTest::addColumn<bool>("discard");
    QTest::newRow("discarded") << true;
    QTest::newRow("destroyed") << false;
}

// Both rows end without commit(): one through discard(), the other through the destructor at the
// end of the inner scope. Either way the old contents stay and the temporary file goes.
void OutputFileTest::uncommittedLeavesTheTarget()
{
    QFETCH(bool, discard);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QVERIFY(putFile(path, "old contents\n"));
    {
        OutputFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write(Contents));
        // The new bytes are in a second file in the target's own folder until they are committed,
        // and the target is untouched.
        QCOMPARE(entriesOf(dir.path()).size(), 2); // the target and the temporary file
        if (discard) {
            file.discard();
            QVERIFY(!file.isOpen());
            QCOMPARE(entriesOf(dir.path()), QStringList{"out.csv"});
        }
    }
    QCOMPARE(contentsOf(path), QByteArray("old contents\n"));
    QCOMPARE(entriesOf(dir.path()), QStringList{"out.csv"});
}

// Lets the enum travel in a QVariant, which addColumn() and QFETCH need. It has to stand at
// namespace scope and before their first use.
Q_DECLARE_METATYPE(Meanwhile)

void OutputFileTest::commitLeavesNothingWhereTheFolderChanged_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder moved") << Meanwhile::FolderMoved << "the folder was moved while the file was written";
    // Here a folder exists at the old path again, so finding one there does not prove that it is
    // the one the file was opened in; the reason must still be that the folder moved.
    QTest::newRow("folder moved, another made at its path")
        << Meanwhile::FolderMovedAndReplaced << "the folder was moved while the file was written";
    QTest::newRow("folder removed") << Meanwhile::FolderRemoved << "the folder was removed while the file was written";
    QTest::newRow("a directory at the target") << Meanwhile::DirectoryAtTarget << "Is a directory";
    QTest::newRow("a FIFO at the target")
        << Meanwhile::FifoAtTarget << "something other than a file is now at the path";
}

// commit() puts the file at the path named or nowhere: never into a folder
// that went elsewhere, never over what is not a file, and no hidden
// temporary file stays behind wherever the folder went.
void OutputFileTest::commitLeavesNothingWhereTheFolderChanged()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("given")));
    const QString path = dir.filePath(QStringLiteral("given/out.csv"));
    OutputFile file(path);
    QVERIFY(file.open());
    QVERIFY(file.write(Contents));
    // Comes between the write and the commit, while the temporary file already exists, so commit()
    // has to notice a change made after open() succeeded.
    QVERIFY(happen(meanwhile, dir));

    QVERIFY(!file.commit());
    QCOMPARE(file.errorString(), path + QStringLiteral(": ") + reason);
    const bool moved = meanwhile == Meanwhile::FolderMoved || meanwhile == Meanwhile::FolderMovedAndReplaced;
    // The temporary file went along with the folder, and it must be removed there, not looked for
    // at the old path.
    if (moved)
        QCOMPARE(entriesOf(dir.filePath(QStringLiteral("moved"))), QStringList());
    // Where nothing is left at the old path, commit() must not make the folder again. Otherwise it
    // holds just what happen() put there: nothing in the replacement folder, or the directory or
    // FIFO named "out.csv".
    if (meanwhile == Meanwhile::FolderMoved || meanwhile == Meanwhile::FolderRemoved)
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("given"))));
    else
        QCOMPARE(entriesOf(dir.filePath(QStringLiteral("given"))),
                 moved ? QStringList() : QStringList{QStringLiteral("out.csv")});
    if (meanwhile == Meanwhile::DirectoryAtTarget)
        QVERIFY(S_ISDIR(statOf(path).st_mode));
    if (meanwhile == Meanwhile::FifoAtTarget)
        QVERIFY(S_ISFIFO(statOf(path).st_mode));
}

void OutputFileTest::sealedFileIsKeptWhereTheTargetCannotTakeIt_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<QStringList>("taken"); // names in "given" that keeping must pass over
    QTest::addColumn<QString>("kept"); // where the file ends, below the test's folder; empty: lost
    QTest::newRow("placed") << Meanwhile::Nothing << QStringList() << "given/out.csv";
    QTest::newRow("folder moved: placed in it") << Meanwhile::FolderMoved << QStringList() << "moved/out.csv";
    QTest::newRow("folder moved, another at its path: placed in the moved one")
        << Meanwhile::FolderMovedAndReplaced << QStringList() << "moved/out.csv";
    QTest::newRow("a directory at the target: kept beside")
        << Meanwhile::DirectoryAtTarget << QStringList() << "given/out (2).csv";
    // "out (2).csv" is taken itself. "out (3).csv" is free, but its companion "out (3).csv.idx" is
    // not, so the number goes on to 4.
    QTest::newRow("kept beside, past names and companions taken")
        << Meanwhile::DirectoryAtTarget << QStringList{"out (2).csv", "out (3).csv.idx"} << "given/out (4).csv";
    QTest::newRow("a FIFO at the target: kept beside")
        << Meanwhile::FifoAtTarget << QStringList() << "given/out (2).csv";
    QTest::newRow("folder removed: lost") << Meanwhile::FolderRemoved << QStringList() << "";
}

// The steps a long recording takes instead of commit(): placed wherever its
// folder went, else kept under a name of its own that replaces nothing, and
// location() says where the bytes are.
void OutputFileTest::sealedFileIsKeptWhereTheTargetCannotTakeIt()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(QStringList, taken);
    QFETCH(QString, kept);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("given")));
    for (const QString &name : taken)
        QVERIFY(putFile(dir.filePath(QStringLiteral("given/") + name), "someone else's\n"));
    const QString path = dir.filePath(QStringLiteral("given/out.csv"));
    OutputFile file(path);
    QVERIFY(file.open());
    QVERIFY(file.write(Contents));
    QVERIFY(happen(meanwhile, dir));

    // Sealing succeeds in each row, even with the folder removed; what happened to the folder
    // shows in the steps after it.
    QVERIFY2(file.seal(), qPrintable(file.errorString()));
    bool placed = file.place();
    if (!placed) {
        QVERIFY(!file.errorString().isEmpty());
        // The callback names the companion that belongs to a candidate, and a candidate counts as
        // free when neither name exists. This way a recording and its index can keep matching
        // names.
        placed = file.keepBeside([](const QString &name) { return name + QStringLiteral(".idx"); });
    }
    QCOMPARE(placed, !kept.isEmpty());
    // With the folder gone neither step can give the file a name, so it is given up, and
    // location() is then empty.
    if (!placed)
        QVERIFY(file.discard());
    QCOMPARE(file.location(), kept.isEmpty() ? QString() : dir.filePath(kept));
    // True for a removed folder as well as for a moved one; an obstacle at the target alone leaves
    // it false.
    QCOMPARE(file.folderMoved(),
             meanwhile != Meanwhile::Nothing && meanwhile != Meanwhile::DirectoryAtTarget
                 && meanwhile != Meanwhile::FifoAtTarget);
    if (!kept.isEmpty()) {
        QCOMPARE(contentsOf(dir.filePath(kept)), Contents);
        const QString folder = QFileInfo(dir.filePath(kept)).path();
        // No entry starting with a dot may remain beside the kept file, wherever its folder is
        // now.
        QCOMPARE(entriesOf(folder).filter(QRegularExpression(QStringLiteral("^\\."))), QStringList());
    }
    for (const QString &name : taken)
        QCOMPARE(contentsOf(dir.filePath(QStringLiteral("given/") + name)), QByteArray("someone else's\n"));
    // The folder made later at the old path is someone else's and receives nothing.
    if (meanwhile == Meanwhile::FolderMovedAndReplaced)
        QCOMPARE(entriesOf(dir.filePath(QStringLiteral("given"))), QStringList());
}

// Runs the tests with a core application, so no display is needed.
QTEST_GUILESS_MAIN(OutputFileTest)
#include "tst_outputfile.moc"
