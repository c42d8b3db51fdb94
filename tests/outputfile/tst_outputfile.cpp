// The one file writer: a target is replaced only when whole.
#include "outputfile/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using outputfile::OutputFile;

class OutputFileTest : public QObject {
    Q_OBJECT

private slots:
    void replacesWhole_data();
    void replacesWhole();
};

void OutputFileTest::replacesWhole_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << false;
    QTest::newRow("existing file") << true;
}

void OutputFileTest::replacesWhole()
{
    QFETCH(bool, existing);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frames.csv"));
    if (existing) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents\n");
    }
    QString error;
    QVERIFY(outputfile::writeWholeFile(path, "a,b\n1,2\n", &error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("a,b\n1,2\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"frames.csv"});
}

QTEST_GUILESS_MAIN(OutputFileTest)
#include "tst_outputfile.moc"
