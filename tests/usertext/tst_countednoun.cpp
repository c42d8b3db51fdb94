// Counts with their noun in the form Russian gives it after the number.
#include "usertext/CountedNoun.h"

#include <QTest>

class CountedNounTest : public QObject {
    Q_OBJECT

private slots:
    void nounAgreesWithTheCount_data();
    void nounAgreesWithTheCount();
};

void CountedNounTest::nounAgreesWithTheCount_data()
{
    // The LL literals below match this type: QtTest stops a row or a QFETCH whose type differs
    // from the column's.
    QTest::addColumn<long long>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0LL << "0 кадров";
    QTest::newRow("1") << 1LL << "1 кадр";
    QTest::newRow("2") << 2LL << "2 кадра";
    QTest::newRow("4") << 4LL << "4 кадра";
    QTest::newRow("5") << 5LL << "5 кадров";
    QTest::newRow("8") << 8LL << "8 кадров";
    // 11 to 14 take the form of 5 although they end in 1 to 4.
    QTest::newRow("11") << 11LL << "11 кадров";
    QTest::newRow("12") << 12LL << "12 кадров";
    QTest::newRow("14") << 14LL << "14 кадров";
    QTest::newRow("16") << 16LL << "16 кадров";
    QTest::newRow("21") << 21LL << "21 кадр";
    QTest::newRow("32") << 32LL << "32 кадра";
    // The last two digits count at any size: 111 goes with 11, not with 21.
    QTest::newRow("111") << 111LL << "111 кадров";
    QTest::newRow("1002") << 1002LL << "1002 кадра";
}

void CountedNounTest::nounAgreesWithTheCount()
{
    QFETCH(long long, count);
    QFETCH(QString, text);
    // Forms in order: for 1, for 2 to 4, for the rest.
    QCOMPARE(usertext::countedNoun(count, QStringLiteral("кадр"), QStringLiteral("кадра"), QStringLiteral("кадров")),
             text);
}

// No application object is created, so nothing tested here may need one.
QTEST_APPLESS_MAIN(CountedNounTest)
#include "tst_countednoun.moc"
