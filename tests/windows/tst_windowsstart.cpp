// A window program's start-up on Windows: the session's desktop is its
// display, whatever the environment holds (there is no DISPLAY on Windows).
#include "appstart/DisplayCheck.h"

#include <QTest>

#include <map>

using Environment = std::map<QByteArray, QString>;
Q_DECLARE_METATYPE(Environment)

class WindowsStartTest : public QObject {
    Q_OBJECT

private slots:
    void theDesktopIsTheDisplay_data();
    void theDesktopIsTheDisplay();
};

void WindowsStartTest::theDesktopIsTheDisplay_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::newRow("nothing set, as on Windows") << Environment{};
    QTest::newRow("an X platform named without DISPLAY") << Environment{{"QT_QPA_PLATFORM", "xcb"}};
}

void WindowsStartTest::theDesktopIsTheDisplay()
{
    QFETCH(Environment, environment);
    const QString reason = appstart::missingDisplayReason([&](const char *name) {
        const auto found = environment.find(QByteArray(name));
        return found == environment.end() ? QString() : found->second;
    });
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
}

QTEST_APPLESS_MAIN(WindowsStartTest)
#include "tst_windowsstart.moc"
