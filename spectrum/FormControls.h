#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// Building the programs' windows: controls at absolute places in their
// parent, named as in the window's design, each with its place in the
// keyboard focus order among its siblings (`tab`).
namespace spectrum::form {

QGroupBox *groupBox(QWidget *parent, const char *name, const QString &caption, QRect place, int tab);
QPushButton *button(QWidget *parent, const char *name, const QString &caption, QRect place, int tab);
QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, QRect place, int tab);
QRadioButton *radioButton(QWidget *parent, const char *name, const QString &caption, QRect place, int tab);
QLineEdit *edit(QWidget *parent, const char *name, QRect place, int tab);
// An editable drop-down list: the user may pick an entry or type any text;
// typed text is never added to the entries.
QComboBox *comboBox(QWidget *parent, const char *name, QRect place, const QStringList &entries,
                    const QString &text, int tab);
// A label that takes the size of its caption.
QLabel *label(QWidget *parent, const char *name, const QString &caption, QPoint place);

// Sets where a control that was made elsewhere stands in the focus order.
void setTabIndex(QWidget *control, int tab);

// Chains the keyboard focus through every control below `window`, sibling
// by sibling in the order of their tab places, depth first.
void applyTabOrder(QWidget *window);

} // namespace spectrum::form
