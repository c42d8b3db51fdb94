/*
 * Builds the controls of a form at fixed places and gives them a keyboard order taken from tab
 * indexes. The factories store each index as a dynamic property on the control, and
 * applyTabOrder() later walks the finished window and links the controls accordingly. It must
 * therefore run after all controls have been created and numbered. Each control is owned by the
 * parent passed in, as usual in Qt.
 */
#include "spectrum/FormControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace spectrum::form {

namespace {

constexpr const char *TabProperty = "tabIndex";

// The rectangle is relative to the parent. Being a template, it returns the control's own type, so
// the factories can go on setting it up without a cast.
template <typename Control>
Control *placed(Control *control, const char *name, QRect place, int tab)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(place);
    setTabIndex(control, tab);
    return control;
}

// Appends the controls depth first, so an index counts only among siblings. With a button at 0, a
// group at 1 holding two edits, and a button at 2, both edits come between the buttons.
void collectFocusChain(QWidget *parent, QList<QWidget *> &chain)
{
    QList<QWidget *> children = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // A child without an index is left out together with everything inside it. This drops the
    // labels made here and the inner widgets Qt creates for its own controls.
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](QWidget *w) { return !w->property(TabProperty).isValid(); }),
                   children.end());
    // Stable, so siblings with equal indexes keep the order in which the parent lists them.
    std::stable_sort(children.begin(), children.end(), [](QWidget *a, QWidget *b) {
        return a->property(TabProperty).toInt() < b->property(TabProperty).toInt();
    });
    for (QWidget *child : children) {
        // A control that takes no focus is not a stop itself, but its children are still visited.
        if (child->focusPolicy() != Qt::NoFocus)
            chain << child;
        collectFocusChain(child, chain);
    }
}

} // namespace

void setTabIndex(QWidget *control, int tab)
{
    control->setProperty(TabProperty, tab);
}

QGroupBox *groupBox(QWidget *parent, const char *name, const QString &caption, QRect place, int tab)
{
    auto *control = placed(new QGroupBox(caption, parent), name, place, tab);
    // A group hides the plot under it, as every other control does.
    control->setAutoFillBackground(true);
    return control;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, QRect place, int tab)
{
    auto *control = placed(new QPushButton(caption, parent), name, place, tab);
    // In a dialog, push buttons are auto-default, and Enter in an edit could then press one of
    // them.
    control->setAutoDefault(false);
    return control;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, QRect place, int tab)
{
    return placed(new QCheckBox(caption, parent), name, place, tab);
}

QRadioButton *radioButton(QWidget *parent, const char *name, const QString &caption, QRect place, int tab)
{
    return placed(new QRadioButton(caption, parent), name, place, tab);
}

QLineEdit *edit(QWidget *parent, const char *name, QRect place, int tab)
{
    return placed(new QLineEdit(parent), name, place, tab);
}

QComboBox *comboBox(QWidget *parent, const char *name, QRect place, const QStringList &entries,
                    const QString &text, int tab)
{
    auto *control = placed(new QComboBox(parent), name, place, tab);
    control->setEditable(true);
    // Without this, Enter would add the typed text to the list of an editable box.
    control->setInsertPolicy(QComboBox::NoInsert);
    control->addItems(entries);
    // Comes after addItems(), because filling an empty box selects its first entry and would
    // replace the text.
    control->setEditText(text);
    return control;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption, QPoint place)
{
    auto *control = new QLabel(caption, parent);
    control->setObjectName(QString::fromLatin1(name));
    control->move(place);
    control->adjustSize();
    return control;
}

void applyTabOrder(QWidget *window)
{
    QList<QWidget *> chain;
    collectFocusChain(window, chain);
    // Links neighbours in pairs: for a, b, c first a to b, then b to c. With fewer than two
    // controls nothing happens.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

} // namespace spectrum::form
