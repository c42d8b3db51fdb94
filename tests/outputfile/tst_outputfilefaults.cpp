// The one file writer where it must not give way, as root and as the user
// nobody: a full disk, folders and files it may not write, and links that
// another user planted in a shared folder. Every row needs root (to mount a
// tmpfs, chown a link, become nobody) and skips without it.
#include "outputfile/OutputFile.h"
#include "tests/outputfile/FileFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/Unprivileged.h"

#include <QTemporaryDir>
#include <QTest>

#include <clocale>

using outputfile::OutputFile;

namespace {

constexpr uid_t Nobody = 65534;
constexpr uid_t AnotherUser = 65533;

// Not a divisor of the page size, so that the disk fills inside a record.
constexpr qsizetype RecordSize = 1000;

// More than the small disk holds, in records that show where it was cut.
QByteArray records(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray::number(i).rightJustified(RecordSize - 1, '0') + '\n';
    return bytes;
}

bool setOwner(const QString &path, uid_t owner)
{
    return ::lchown(QFile::encodeName(path).constData(), owner, owner) == 0;
}

// What a write of `contents` to `path` gave, as this process or as nobody:
// "ok", or the step that failed ("open" or "commit") and the error text.
QByteArray writeAs(bool asNobody, const QString &path, const QByteArray &contents)
{
    const auto work = [&] {
        OutputFile file(path);
        if (!file.open())
            return "open: " + file.errorString().toUtf8();
        if (!file.write(contents) || !file.commit())
            return "commit: " + file.errorString().toUtf8();
        return QByteArray("ok");
    };
    return asNobody ? runUnprivileged(work) : work();
}

} // namespace

class OutputFileFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fullDisk_data();
    void fullDisk();
    void notWritableForTheUser_data();
    void notWritableForTheUser();
    void linkInSharedFolder_data();
    void linkInSharedFolder();
};

void OutputFileFaultsTest::initTestCase()
{
    if (!isRoot())
        QSKIP("mounting a tmpfs, chown and becoming nobody need root (CI runs as root)");
    std::setlocale(LC_MESSAGES, "C");
    ::umask(022);
}

void OutputFileFaultsTest::fullDisk_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("keepWritten");
    QTest::newRow("existing file kept") << true << false;
    QTest::newRow("no new file") << false << false;
    QTest::newRow("commitWritten keeps the whole records") << false << true;
    QTest::newRow("commitWritten over an existing file") << true << true;
}

void OutputFileFaultsTest::fullDisk()
{
    QFETCH(bool, existing);
    QFETCH(bool, keepWritten);
    QTemporaryDir dir;
    const SmallDisk disk(dir.path());
    QVERIFY(disk.mounted());
    const QString path = dir.filePath(QStringLiteral("frames.csv"));
    if (existing)
        QVERIFY(putFile(path, "old contents\n", 0640));

    // Record by record, as a long recording writes.
    OutputFile file(path);
    QVERIFY(file.open());
    const QByteArray all = records(200);
    qsizetype offered = 0;
    while (offered < all.size() && file.write(all.mid(offered, RecordSize)))
        offered += RecordSize;
    QCOMPARE_LT(offered, all.size());
    QCOMPARE(file.bytesWritten(), offered);
    const QString full = path + QStringLiteral(": No space left on device");
    QCOMPARE(file.errorString(), full);
    QVERIFY(!file.write("more"));

    if (keepWritten) {
        // The temporary file holds the start of the record that did not fit.
        const QStringList entries = entriesOf(dir.path()).filter(QStringLiteral(".frames.csv."));
        QCOMPARE(entries.size(), 1);
        QCOMPARE_GT(statOf(dir.filePath(entries.first())).st_size, offered);
        QVERIFY2(file.commitWritten(), qPrintable(file.errorString()));
        QCOMPARE(file.errorString(), full);
        QCOMPARE(contentsOf(path), all.left(offered));
        QCOMPARE(permissionsOf(path), mode_t(existing ? 0640 : 0644));
        QCOMPARE(entriesOf(dir.path()), QStringList{"frames.csv"});
        return;
    }
    QVERIFY(!file.commit());
    QCOMPARE(file.errorString(), full);
    QCOMPARE(entriesOf(dir.path()), existing ? QStringList{"frames.csv"} : QStringList());
    if (existing)
        QCOMPARE(contentsOf(path), QByteArray("old contents\n"));

    // The one-call form says the same.
    QString error;
    QVERIFY(!outputfile::writeWholeFile(path, all, &error));
    QCOMPARE(error, full);
}

void OutputFileFaultsTest::notWritableForTheUser_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("reason");
    // nobody's own writable file in root's folder: replacing it needs the folder.
    QTest::newRow("read-only folder, own file") << 0755 << 0666 << true << "Permission denied";
    QTest::newRow("read-only folder, new file") << 0755 << 0 << false << "Permission denied";
    QTest::newRow("read-only file in a writable folder") << 0777 << 0444 << true << "Permission denied";
    // root's writable file in a shared folder: the rename would be refused.
    QTest::newRow("another user's file in a sticky folder") << 01777 << 0666 << true << "Operation not permitted";
}

void OutputFileFaultsTest::notWritableForTheUser()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, existing);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    const QString path = folder + QStringLiteral("/out.csv");
    if (existing) {
        QVERIFY(putFile(path, "old contents\n", mode_t(fileMode)));
        QVERIFY(fileMode == 0444 || folderMode == 01777 || setOwner(path, Nobody));
    }

    QCOMPARE(writeAs(true, path, "new contents\n"), "open: " + (path + QStringLiteral(": ") + reason).toUtf8());
    QCOMPARE(entriesOf(folder), existing ? QStringList{"out.csv"} : QStringList());
    if (existing)
        QCOMPARE(contentsOf(path), QByteArray("old contents\n"));
}

void OutputFileFaultsTest::linkInSharedFolder_data()
{
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<uint>("linkOwner");
    QTest::addColumn<bool>("followed");
    QTest::newRow("root, link of another user") << false << uint(Nobody) << false;
    QTest::newRow("nobody, link of another user") << true << uint(AnotherUser) << false;
    QTest::newRow("root, own link") << false << 0u << true;
    QTest::newRow("nobody, own link") << true << uint(Nobody) << true;
    QTest::newRow("nobody, link of the folder's owner") << true << 0u << true;
}

void OutputFileFaultsTest::linkInSharedFolder()
{
    QFETCH(bool, asNobody);
    QFETCH(uint, linkOwner);
    QFETCH(bool, followed);
    // shared/ is like /tmp (root's, world-writable, sticky); the link's target
    // is a file of nobody's in a folder anybody may write.
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString open = dir.filePath(QStringLiteral("open"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")) && QDir(dir.path()).mkdir(QStringLiteral("open")));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const QString target = open + QStringLiteral("/target.csv");
    QVERIFY(putFile(target, "precious\n", 0666));
    QVERIFY(setOwner(target, Nobody));
    const QString link = shared + QStringLiteral("/out.csv");
    QVERIFY(QFile::link(target, link));
    QVERIFY(setOwner(link, linkOwner));

    const QByteArray result = writeAs(asNobody, link, "new contents\n");

    if (followed) {
        QCOMPARE(result, QByteArray("ok"));
        QCOMPARE(contentsOf(target), QByteArray("new contents\n"));
        QCOMPARE(statOf(target).st_uid, Nobody);
        QCOMPARE(permissionsOf(target), mode_t(0666));
    } else {
        QCOMPARE(result,
                 "open: "
                     + (link + QStringLiteral(": a link of another user in a shared folder is not followed")).toUtf8());
        QCOMPARE(contentsOf(target), QByteArray("precious\n"));
    }
    QVERIFY(S_ISLNK(statOf(link).st_mode));
    QCOMPARE(entriesOf(shared), QStringList{"out.csv"});
    QCOMPARE(entriesOf(open), QStringList{"target.csv"});
}

QTEST_GUILESS_MAIN(OutputFileFaultsTest)
#include "tst_outputfilefaults.moc"
