#include "window/PlotShortcutKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace window {

namespace {

// The text field a control edits in: the field itself, or the one inside
// an editable combo box or a spin box.
const QLineEdit *editFieldOf(const QWidget *control)
{
    if (const auto *field = qobject_cast<const QLineEdit *>(control))
        return field;
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->lineEdit();
    if (qobject_cast<const QAbstractSpinBox *>(control))
        return control->findChild<const QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

} // namespace

PlotShortcutKeys::PlotShortcutKeys(QWidget *window)
    : QObject(window)
    , window_(window)
{
    // The controls' own claims on a key go up from the focused control
    // through its parents; one filter sees them all, whichever control or
    // inner part of one has the focus.
    qApp->installEventFilter(this);
}

bool PlotShortcutKeys::copiesOwnSelection(const QWidget *focus)
{
    const QLineEdit *field = editFieldOf(focus);
    return field && field->hasSelectedText();
}

bool PlotShortcutKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    auto *control = static_cast<QWidget *>(watched);
    if (control == window_ || control->window() != window_)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool copy = key->matches(QKeySequence::Copy);
    if (!copy && !key->matches(QKeySequence::Save))
        return false;
    if (copy && copiesOwnSelection(control))
        return false;
    // Unclaimed, the key goes to the window's shortcut.
    event->ignore();
    return true;
}

} // namespace window
