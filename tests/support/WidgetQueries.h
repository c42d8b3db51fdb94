#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTest>

#include <initializer_list>

// A control of a window, found by the object name the window's design gives it.
template <typename Control = QWidget>
Control *controlOf(const QWidget &window, const char *name)
{
    auto *control = window.findChild<Control *>(QString::fromLatin1(name));
    if (!control)
        qFatal("The window has no control %s of the expected type", name);
    return control;
}

// The control of a kind with a name: buttonNamed(window, "Button3").
template <typename Control>
struct NamedControl {
    Control *operator()(const QWidget &window, const char *name) const { return controlOf<Control>(window, name); }
};
inline constexpr NamedControl<QPushButton> buttonNamed;
inline constexpr NamedControl<QCheckBox> checkBoxNamed;
inline constexpr NamedControl<QRadioButton> radioButtonNamed;
inline constexpr NamedControl<QComboBox> comboBoxNamed;
inline constexpr NamedControl<QLineEdit> editNamed;
inline constexpr NamedControl<QLabel> labelNamed;
inline constexpr NamedControl<QGroupBox> groupBoxNamed;

inline QList<QPushButton *> buttonsNamed(const QWidget &window, std::initializer_list<const char *> names)
{
    QList<QPushButton *> buttons;
    for (const char *name : names)
        buttons << buttonNamed(window, name);
    return buttons;
}

// What a user reads off a control: its caption or text.
inline QString textOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return QString();
}

inline QStringList entriesOf(QComboBox *box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

// What a user does to pick an entry: open the drop-down list and click it.
inline void pickEntry(QComboBox &box, int row)
{
    box.showPopup();
    QAbstractItemView *list = box.view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    const QPoint itemCentre = list->visualRect(box.model()->index(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemCentre);
}

// The next control that Tab moves the keyboard focus to.
inline QWidget *nextTabStop(QWidget *control)
{
    QWidget *next = control->nextInFocusChain();
    while (next != control
           && (!(next->focusPolicy() & Qt::TabFocus) || qobject_cast<QComboBox *>(next->parentWidget())))
        next = next->nextInFocusChain();
    return next;
}

// A control of a window as designed: where it stands, what it reads, and
// whether it is shown and enabled at start.
struct DesignedControl {
    QString name;
    QString parent; // empty: the window itself
    QRect place; // invalid: a label sized by its caption, checked elsewhere
    QString text;
    bool shown = true;
    bool enabled = true;
};

// A table of designed controls: its columns, one row, and the row under test.
inline void addDesignedControlColumns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown"); // not hidden in its parent
    QTest::addColumn<bool>("enabled");
}

inline QTestData &addDesignedControlRow(const DesignedControl &designed)
{
    return QTest::newRow(qPrintable(designed.name))
        << designed.name << designed.parent << designed.place << designed.text << designed.shown << designed.enabled;
}

inline DesignedControl fetchDesignedControl()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(bool, shown);
    QFETCH(bool, enabled);
    return {name, parent, place, text, shown, enabled};
}

// Compares a control of `window` with its design (a QtTest check).
inline void compareWithDesign(QWidget *window, const DesignedControl &designed)
{
    auto *control = window->findChild<QWidget *>(designed.name);
    QVERIFY2(control, qPrintable(designed.name));
    QWidget *parent = designed.parent.isEmpty() ? window : window->findChild<QWidget *>(designed.parent);
    QCOMPARE(control->parentWidget(), parent);
    if (designed.place.isValid())
        QCOMPARE(control->geometry(), designed.place);
    QCOMPARE(textOf(control), designed.text);
    QCOMPARE(!control->isHidden(), designed.shown);
    QCOMPARE(control->isEnabled(), designed.enabled);
}
