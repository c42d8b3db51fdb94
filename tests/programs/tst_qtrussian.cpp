// Qt's own texts in the programs' windows are Russian, whatever the locale:
// the edit boxes' context menus and the message boxes' buttons. The
// program's own error text (the conversion error) stays as it is.
#include "appstart/QtRussian.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/FreePorts.h"
#include "tests/support/WidgetQueries.h"
#include "window/PortListBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    }
    return texts;
}

bool isCyrillic(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

} // namespace

class QtRussianTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void editContextMenuIsRussian();
    void conversionErrorBoxKeepsItsText();
    void messageBoxButtonsAreRussian();
};

void QtRussianTest::initTestCase()
{
    // An English locale, as on many a technician's machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY2(appstart::installQtRussian(*qApp),
             qPrintable(QStringLiteral("qtbase_ru.qm not found in ") + appstart::qtTranslationsDirectory()));
}

void QtRussianTest::editContextMenuIsRussian()
{
    QLineEdit edit(QStringLiteral("COM3"));
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList texts = actionTexts(*menu);
    QVERIFY(texts.size() >= 5);
    for (const QString &text : texts)
        QVERIFY2(isCyrillic(text), qPrintable(texts.join(QLatin1String(", "))));
    QVERIFY(!texts.contains(QStringLiteral("Copy")));
    QVERIFY(!texts.contains(QStringLiteral("Select All")));
}

void QtRussianTest::conversionErrorBoxKeepsItsText()
{
    FreePorts free{"COM3"};
    rxpanel::ConsoleWindow form; // its own error box, as the program shows it
    form.discoverPorts();
    form.show();

    QString boxText;
    QStringList buttonTexts;
    // Reads and closes the box once it is up.
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        watch.stop();
        boxText = box->text();
        for (QAbstractButton *button : box->buttons())
            buttonTexts << button->text().remove(QLatin1Char('&'));
        box->accept();
    });
    watch.start();
    QLineEdit *text = comboBoxNamed(form, "ComboBox2")->lineEdit();
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("COMx"));

    // The box does not hold the typing: it is read from the event loop.
    QTRY_COMPARE(boxText, QStringLiteral("'x' is not a valid integer value"));
    // "OK" is also the Russian word on the button (Qt's catalogue keeps it).
    QCOMPARE(buttonTexts, QStringList{QStringLiteral("OK")});
}

void QtRussianTest::messageBoxButtonsAreRussian()
{
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Close);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
    QCOMPARE(box.button(QMessageBox::Close)->text().remove(QLatin1Char('&')), QStringLiteral("Закрыть"));
}

QTEST_MAIN(QtRussianTest)
#include "tst_qtrussian.moc"
