// The keyboard and mouse aids of the main windows on a small window of the
// same kinds of controls: the plot's Ctrl+C and Ctrl+S reach the window
// from every control but a text field with a selection, Enter clicks the
// focused button, and a check box's caption label toggles it.
#include "window/CaptionClicksBuddy.h"
#include "window/EnterClicksButton.h"
#include "window/PlotShortcutKeys.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {

// A window with a plot's Ctrl+C and Ctrl+S and one of each kind of control.
struct KeyWindow {
    // Runs after the member initializers, so every control already exists as a child of the
    // window. The object names are not decoration: plotShortcutsReachTheWindow() finds its control
    // by them.
    KeyWindow()
    {
        edit->setObjectName(QStringLiteral("edit"));
        edit->setText(QStringLiteral("COM12"));
        readOnly->setObjectName(QStringLiteral("readOnly"));
        readOnly->setText(QStringLiteral("Подключен порт COM1"));
        readOnly->setReadOnly(true);
        combo->setObjectName(QStringLiteral("combo"));
        combo->setEditable(true);
        combo->setEditText(QStringLiteral("COM3"));
        spin->setObjectName(QStringLiteral("spin"));
        spin->setValue(42);
        button->setObjectName(QStringLiteral("button"));
        box->setObjectName(QStringLiteral("box"));
        caption->setBuddy(box);
        // y grows before each use, so the seven controls stand at 30, 60 and so on to 210. The
        // caption ends at 232, inside the window's height of 260, and no control overlaps another.
        int y = 0;
        for (QWidget *control : std::initializer_list<QWidget *>{edit, readOnly, combo, spin, button, box, caption})
            control->setGeometry(10, y += 30, 120, 22);
        copy->setShortcut(QKeySequence::Copy);
        save->setShortcut(QKeySequence::Save);
        // Being a child of the window does not make an action's shortcut work: it must be added to
        // a widget. With Qt::WindowShortcut it then fires whichever control of the active window
        // has the focus.
        for (QAction *action : {copy, save}) {
            action->setShortcutContext(Qt::WindowShortcut);
            window.addAction(action);
        }
        new window::PlotShortcutKeys(&window);
        new window::EnterClicksButton(&window);
        new window::CaptionClicksBuddy(&window);
        window.resize(200, 260);
    }

    // Must stay the first member: members are built in the order of declaration, and each one
    // below takes &window as its parent. The window also deletes them, so the struct needs no
    // destructor.
    QWidget window;
    QLineEdit *edit = new QLineEdit(&window);
    QLineEdit *readOnly = new QLineEdit(&window);
    QComboBox *combo = new QComboBox(&window);
    QSpinBox *spin = new QSpinBox(&window);
    QPushButton *button = new QPushButton(QStringLiteral("Старт"), &window);
    QCheckBox *box = new QCheckBox(&window);
    QLabel *caption = new QLabel(QStringLiteral("Тихая тревога"), &window);
    QAction *copy = new QAction(&window);
    QAction *save = new QAction(&window);
};

// Selects the whole text of the field a control edits in.
void selectAllIn(QWidget *control)
{
    // A combo box has a line edit only while it is editable, which KeyWindow sees to. A control of
    // another kind, such as the button, is left as it is without a failure.
    if (auto *field = qobject_cast<QLineEdit *>(control))
        field->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->lineEdit()->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(control))
        spin->selectAll();
}

} // namespace

// Each _data slot fills the rows for the slot of the same name. Every row builds a KeyWindow of
// its own, so no focus, selection or check mark passes from one row to the next.
class WindowKeysTest : public QObject {
    Q_OBJECT

private slots:
    void plotShortcutsReachTheWindow_data();
    void plotShortcutsReachTheWindow();
    void enterClicksTheFocusedButton_data();
    void enterClicksTheFocusedButton();
    void captionClickTogglesItsCheckBox_data();
    void captionClickTogglesItsCheckBox();
};

void WindowKeysTest::plotShortcutsReachTheWindow_data()
{
    // Must be an object name set in KeyWindow, because the test uses the control it finds at once.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("copiedText"); // empty: Ctrl+C is the plot's

    QTest::newRow("button") << "button" << false << "";
    QTest::newRow("check box") << "box" << false << "";
    QTest::newRow("text field, nothing selected") << "edit" << false << "";
    QTest::newRow("text field, text selected") << "edit" << true << "COM12";
    // The status line: a message selected in it is copied as text.
    QTest::newRow("read-only field, nothing selected") << "readOnly" << false << "";
    QTest::newRow("read-only field, text selected") << "readOnly" << true << "Подключен порт COM1";
    QTest::newRow("combo box, nothing selected") << "combo" << false << "";
    QTest::newRow("combo box, text selected") << "combo" << true << "COM3";
    QTest::newRow("spin box, nothing selected") << "spin" << false << "";
    QTest::newRow("spin box, text selected") << "spin" << true << "42";
}

void WindowKeysTest::plotShortcutsReachTheWindow()
{
    QFETCH(QString, focus);
    QFETCH(bool, selected);
    QFETCH(QString, copiedText);
    KeyWindow form;
    form.window.show();
    // Focus and window shortcuts work only in an active window, so the keys have to wait for it.
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    auto *control = form.window.findChild<QWidget *>(focus);
    control->setFocus();
    // Selecting comes after the focus change, so that nothing the control does on gaining the
    // focus can alter the selection under test.
    if (selected)
        selectAllIn(control);
    QWidget *focused = QApplication::focusWidget();
    // A compound control may hold the focus itself or pass it to an inner widget. Both are
    // accepted, and the keys go to the widget that really has it.
    QVERIFY(focused && (focused == control || control->isAncestorOf(focused)));
    QSignalSpy copies(form.copy, &QAction::triggered);
    QSignalSpy saves(form.save, &QAction::triggered);
    // A marker that shows whether a control copied anything: it survives when Ctrl+C goes to the
    // plot's action, which does not touch the clipboard here.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    QTest::keyClick(focused, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier);

    // One save in every row: a selection changes the meaning of Ctrl+C only.
    QCOMPARE(saves.count(), 1);
    // With "COM12" selected in the edit the action stays at 0 and the clipboard holds COM12. With
    // nothing selected the action fires once and the clipboard still says "before".
    QCOMPARE(copies.count(), copiedText.isEmpty() ? 1 : 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), copiedText.isEmpty() ? QStringLiteral("before") : copiedText);
}

void WindowKeysTest::enterClicksTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<int>("clicks");

    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false << 1;
    // The keypad's key has its own code and arrives with KeypadModifier set, so a check for no
    // modifiers at all would miss it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << 1;
    // The count of 0 covers what follows the first press, whose click the test clears.
    QTest::newRow("Enter held down") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true << 0;
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false << 0;
    // A push button clicks on Space by itself; exactly one click shows that the Enter handling
    // neither blocks nor doubles it.
    QTest::newRow("Space, as before") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << false << 1;
}

void WindowKeysTest::enterClicksTheFocusedButton()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(int, clicks);
    KeyWindow form;
    form.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    form.button->setFocus();
    QSignalSpy clicked(form.button, &QPushButton::clicked);

    if (autoRepeat) {
        // The first press of a held key clicks; the repeats that follow do not.
        QTest::sendKeyEvent(QTest::Press, form.button, Qt::Key(key), QString(), modifiers);
        // Drops the click of the first press, so that only the repeats and the release are
        // counted.
        clicked.clear();
        for (int repeat = 0; repeat < 3; ++repeat) {
            // Built by hand because the last argument, true, marks the press as a repeat, and
            // QTest's key functions have no parameter for that.
            QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), true);
            QApplication::sendEvent(form.button, &press);
        }
        QTest::sendKeyEvent(QTest::Release, form.button, Qt::Key(key), QString(), modifiers);
    } else {
        QTest::keyClick(form.button, Qt::Key(key), modifiers);
    }
    QCOMPARE(clicked.count(), clicks);
}

void WindowKeysTest::captionClickTogglesItsCheckBox_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("releasedOnTheCaption");
    QTest::addColumn<bool>("toggled");

    QTest::newRow("click") << true << true << true;
    QTest::newRow("released off the caption") << true << false << false;
    QTest::newRow("check box disabled") << false << true << false;
}

void WindowKeysTest::captionClickTogglesItsCheckBox()
{
    QFETCH(bool, enabled);
    QFETCH(bool, releasedOnTheCaption);
    QFETCH(bool, toggled);
    KeyWindow form;
    form.box->setEnabled(enabled);
    form.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&form.window));

    const QPoint middle = form.caption->rect().center();
    // Press and release are sent apart, since mouseClick() would put both at the same point.
    QTest::mousePress(form.caption, Qt::LeftButton, {}, middle);
    // The caption is 22 high, so its middle is at y = 10 and the other point at y = 32, below its
    // last row, 21. The event still goes to the caption, as it does for a widget that holds the
    // mouse after a press.
    QTest::mouseRelease(form.caption, Qt::LeftButton, {},
                        releasedOnTheCaption ? middle : middle + QPoint(0, form.caption->height()));
    QCOMPARE(form.box->isChecked(), toggled);
    if (toggled) {
        // The click also moves the focus to the box, as a click on the box itself would.
        QCOMPARE(QApplication::focusWidget(), form.box);
        // A second click must clear the mark again, so a handler that could only set it would fail
        // here.
        QTest::mouseClick(form.caption, Qt::LeftButton, {}, middle);
        QVERIFY(!form.box->isChecked());
    }
}

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(WindowKeysTest)
#include "tst_windowkeys.moc"
