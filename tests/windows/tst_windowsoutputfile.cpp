// The one writer on Windows: a file appears whole or not at all, a failure
// keeps the old file and says why, Russian names work, device names are
// never replaced by a file.
#include "outputfile/OutputFile.h"
#include "outputfile/WindowsFileNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

namespace {

// A file that cannot be opened reads as empty, so a missing file fails each comparison with
// expected bytes.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A QVERIFY that fails here records the failure but leaves only this helper; the calling test runs
// on. The file is closed on return, so no handle of ours stands in the way of a later replacement.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// QTemporaryDir gives paths with forward slashes. The tests pass the backslash form and expect the
// same spelling back in errorString() and location().
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Every entry of the folder, hidden ones (a temporary file) included.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class WindowsOutputFileTest : public QObject {
    Q_OBJECT

private slots:
    void namesOfDevices_data();
    void namesOfDevices();
    void newFileAppearsWhole_data();
    void newFileAppearsWhole();
    void replacesTheOldFileWhole();
    void failureKeepsTheOldFile();
    void refusedBeforeAnything_data();
    void refusedBeforeAnything();
    void nullDeviceIsWrittenInPlace();
    void unfinishedWriteLeavesNothing();
    void keptBesideWhenTheTargetCannotTakeIt();
};

void WindowsOutputFileTest::namesOfDevices_data()
{
    QTest::addColumn<QString>("path");
    // The enum travels as an int, which QTest can store and print without a metatype for it.
    QTest::addColumn<int>("name");
    using outputfile::WindowsName;
    QTest::newRow("a file") << "C:\\data\\frames.csv" << int(WindowsName::File);
    QTest::newRow("a Russian name") << "Спектр.csv" << int(WindowsName::File);
    QTest::newRow("a name that starts like a device") << "console.csv" << int(WindowsName::File);
    // As part of a file path only COM with a single digit is reserved, so COM1.csv would be the
    // port while COM10.csv is a plain file.
    QTest::newRow("COM10 is a file name") << "COM10.csv" << int(WindowsName::File);
    QTest::newRow("NUL") << "NUL" << int(WindowsName::Null);
    // Neither a folder in front nor an extension behind turns a device name into a file name.
    QTest::newRow("nul with an extension in a folder") << "C:\\x\\nul.csv" << int(WindowsName::Null);
    QTest::newRow("CON") << "con" << int(WindowsName::Console);
    QTest::newRow("COM1") << "COM1" << int(WindowsName::Device);
    QTest::newRow("com1 with an extension") << "D:/logs/com1.txt" << int(WindowsName::Device);
    QTest::newRow("LPT1") << "LPT1" << int(WindowsName::Device);
    // The blank before the extension does not count: "aux .csv" is still AUX.
    QTest::newRow("AUX with blanks") << "aux .csv" << int(WindowsName::Device);
    QTest::newRow("PRN") << "PRN" << int(WindowsName::Device);
    QTest::newRow("CONIN$") << "CONIN$" << int(WindowsName::Device);
    // The prefix alone decides, whatever name follows it, as the pipe in the next row shows.
    QTest::newRow("the device namespace") << "\\\\.\\COM3" << int(WindowsName::Device);
    QTest::newRow("a pipe") << "\\\\.\\pipe\\x" << int(WindowsName::Device);
}

void WindowsOutputFileTest::namesOfDevices()
{
    QFETCH(QString, path);
    QFETCH(int, name);
    QCOMPARE(int(outputfile::windowsNameOf(path)), name);
}

void WindowsOutputFileTest::newFileAppearsWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Latin") << "frames.csv";
    QTest::newRow("Russian") << "Спектр приёмника.csv";
}

void WindowsOutputFileTest::newFileAppearsWhole()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = native(dir.filePath(name));
    outputfile::OutputFile file(path);
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    QVERIFY(file.write("frame,index\n"));
    QVERIFY(!QFile::exists(path)); // nothing until it is whole
    QVERIFY(file.write("1,1\n"));
    QVERIFY2(file.commit(), qPrintable(file.errorString()));
    // The two writes are joined in order, and the line ends stay single bytes: contentsOf() reads
    // without text translation, so an added carriage return would show.
    QCOMPARE(contentsOf(path), QByteArray("frame,index\n1,1\n"));
    QCOMPARE(entriesOf(dir.path()), QStringList{name});
    // The finished file must not stay hidden. A failed call returns a value with all bits set, so
    // a missing file fails this check too. The cast holds because wchar_t has 16 bits on Windows.
    QVERIFY(!(::GetFileAttributesW(reinterpret_cast<const wchar_t *>(path.utf16())) & FILE_ATTRIBUTE_HIDDEN));
}

void WindowsOutputFileTest::replacesTheOldFileWhole()
{
    QTemporaryDir dir;
    const QString path = native(dir.filePath("Спектр.png"));
    writeFile(path, "old contents");
    outputfile::OutputFile file(path);
    QVERIFY(file.open());
    QVERIFY(file.write("new"));
    // Before commit() the written bytes must not have reached the old file.
    QCOMPARE(contentsOf(path), QByteArray("old contents"));
    QVERIFY2(file.commit(), qPrintable(file.errorString()));
    QCOMPARE(contentsOf(path), QByteArray("new"));
    QCOMPARE(entriesOf(dir.path()).size(), 1);
}

void WindowsOutputFileTest::failureKeepsTheOldFile()
{
    // Another program has the old file open and lets nobody replace it: the
    // move over it fails, after every byte was written.
    QTemporaryDir dir;
    const QString path = native(dir.filePath("frames.csv"));
    writeFile(path, "old");
    // Sharing for reading only, without FILE_SHARE_DELETE, is what makes Windows refuse to replace
    // the file while this handle is open.
    const HANDLE reader = ::CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(reader != INVALID_HANDLE_VALUE);
    outputfile::OutputFile file(path);
    // Opening and writing succeed because neither touches the locked file; only commit() meets the
    // lock.
    QVERIFY(file.open());
    QVERIFY(file.write("new"));
    QVERIFY(!file.commit());
    ::CloseHandle(reader);
    QVERIFY2(file.errorString().startsWith(path + QStringLiteral(": ")), qPrintable(file.errorString()));
    // The 2 is the length of ": ", so some text must follow the prefix checked above.
    QVERIFY(file.errorString().size() > path.size() + 2); // the system's text
    QCOMPARE(contentsOf(path), QByteArray("old"));
    // The failed commit has already removed its temporary file, though the OutputFile object is
    // still alive.
    QCOMPARE(entriesOf(dir.path()), QStringList{"frames.csv"});
}

void WindowsOutputFileTest::refusedBeforeAnything_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a folder that is not there") << "missing\\frames.csv";
    QTest::newRow("a folder") << ".";
    QTest::newRow("a serial port") << "COM1";
    QTest::newRow("a serial port with an extension") << "com1.csv";
    QTest::newRow("a printer") << "LPT1";
    QTest::newRow("the device namespace") << "\\\\.\\COM3";
}

void WindowsOutputFileTest::refusedBeforeAnything()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    // The relative paths of the rows resolve against this empty folder: "missing" is surely not
    // there, "." is the folder itself, and any file left behind shows in entriesOf().
    QVERIFY(QDir::setCurrent(dir.path()));
    outputfile::OutputFile file(path);
    QVERIFY(!file.open());
    QVERIFY2(file.errorString().startsWith(path + QStringLiteral(": ")), qPrintable(file.errorString()));
    // After a failed open() the later calls must fail as well, so a caller that checks only
    // commit() still learns of it.
    QVERIFY(!file.write("x"));
    QVERIFY(!file.commit());
    QVERIFY(entriesOf(dir.path()).isEmpty());
    // Windows does not remove a folder that is a process's current one, so the test steps out
    // before QTemporaryDir deletes it.
    QDir::setCurrent(QDir::tempPath());
}

void WindowsOutputFileTest::nullDeviceIsWrittenInPlace()
{
    outputfile::OutputFile file(QStringLiteral("NUL"));
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    // There is nothing to move into place for a device, yet commit() must still report success.
    QVERIFY(file.writesInPlace());
    QVERIFY(file.write("gone"));
    QVERIFY2(file.commit(), qPrintable(file.errorString()));
}

void WindowsOutputFileTest::unfinishedWriteLeavesNothing()
{
    QTemporaryDir dir;
    const QString path = native(dir.filePath("frames.csv"));
    writeFile(path, "old");
    {
        // The block ends without a commit, so the destructor has to discard the half-written file
        // before the checks below.
        outputfile::OutputFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("half a frame"));
    }
    QCOMPARE(contentsOf(path), QByteArray("old"));
    QCOMPARE(entriesOf(dir.path()), QStringList{"frames.csv"});
}

void WindowsOutputFileTest::keptBesideWhenTheTargetCannotTakeIt()
{
    // A folder put at the path while a recording was written: the recording
    // is kept under a name of its own beside it, with its companion's name free.
    QTemporaryDir dir;
    const QString path = native(dir.filePath("запись.raw"));
    outputfile::OutputFile file(path);
    QVERIFY(file.open());
    QVERIFY(file.write("frames"));
    // Made only after open(), which refuses a path that is already a folder.
    QVERIFY(QDir(dir.path()).mkdir("запись.raw"));
    // Sealing works although the path is blocked; the failure comes from place(), and the written
    // data must outlive it.
    QVERIFY(file.seal());
    QVERIFY(!file.place());
    QVERIFY2(file.errorString().contains(QStringLiteral("folder")), qPrintable(file.errorString()));
    // Takes only the companion's name: "запись (2).raw" itself is free, but its .idx is not, so
    // the search has to go on to (3).
    writeFile(native(dir.filePath("запись (2).raw.idx")), "taken");
    QVERIFY2(file.keepBeside([](const QString &name) { return name + QStringLiteral(".idx"); }),
             qPrintable(file.errorString()));
    // location() now gives the path where the file really ended up, not the one asked for.
    QCOMPARE(file.location(), native(dir.filePath("запись (3).raw")));
    QCOMPARE(contentsOf(file.location()), QByteArray("frames"));
    QVERIFY(
        !(::GetFileAttributesW(reinterpret_cast<const wchar_t *>(file.location().utf16())) & FILE_ATTRIBUTE_HIDDEN));
}

// No application object is created; files and strings do not need one here.
QTEST_APPLESS_MAIN(WindowsOutputFileTest)
#include "tst_windowsoutputfile.moc"
