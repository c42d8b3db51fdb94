// The whole-number rule of the windows' typed fields (port numbers, the
// settings record's letter): what reads as a number and what does not.
#include "usertext/IntegerText.h"

#include <QTest>

using usertext::parseIntegerText;

// Runs parseIntegerText over a table of texts, each with the value expected and whether it counts
// as a number at all.
class IntegerTextTest : public QObject {
    Q_OBJECT

private slots:
    void integerText_data();
    void integerText();
};

void IntegerTextTest::integerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("valid");

    QTest::newRow("digit") << "5" << 5 << true;
    QTest::newRow("two digits") << "12" << 12 << true;
    QTest::newRow("leading zero") << "07" << 7 << true;
    // A blank is accepted in front but not behind: " 4" is 4, while "4 " below is refused.
    QTest::newRow("leading blank") << " 4" << 4 << true;
    QTest::newRow("minus") << "-1" << -1 << true;
    // The $ marks hexadecimal, so $A is 10.
    QTest::newRow("hex $") << "$A" << 10 << true;
    // In the rows marked false the 0 only fills the column; it is not compared.
    QTest::newRow("letter") << "x" << 0 << false;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("trailing blank") << "4 " << 0 << false;
    QTest::newRow("sign only") << "-" << 0 << false;
    QTest::newRow("mixed") << "1a" << 0 << false;
    // Eleven digits exceed a 32-bit int: the text must be refused, not wrapped or cut to the
    // largest value.
    QTest::newRow("too large") << "99999999999" << 0 << false;
}

void IntegerTextTest::integerText()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, valid);
    const std::optional<int> parsed = parseIntegerText(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

QTEST_GUILESS_MAIN(IntegerTextTest)
#include "tst_integertext.moc"
