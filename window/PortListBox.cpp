#include "window/PortListBox.h"

#include "seriallink/PortDescription.h"

#include <QSignalBlocker>

namespace window {

PortListBox::PortListBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::editTextChanged, this, &PortListBox::onEditTextChanged);
    connect(this, &QComboBox::textActivated, this, &PortListBox::onTextActivated);
}

void PortListBox::setPortItems(const QStringList &names)
{
    const QString text = currentText();
    const QSignalBlocker programChange(this);
    clear();
    for (const QString &name : names) {
        addItem(name);
        describeItem(count() - 1);
    }
    showText(text);
}

void PortListBox::insertItemQuietly(int index, const QString &name)
{
    const QString text = currentText();
    const QSignalBlocker programChange(this);
    insertItem(index, name);
    describeItem(index);
    showText(text);
}

void PortListBox::describeItem(int index)
{
    const QString description = seriallink::portDescription(itemText(index));
    setItemData(index, description.isEmpty() ? QVariant() : QVariant(description), Qt::ToolTipRole);
}

void PortListBox::setTextQuietly(const QString &text)
{
    const QSignalBlocker programChange(this);
    showText(text);
}

void PortListBox::showText(const QString &text)
{
    // The item the text names becomes the current one: QComboBox takes a
    // text that names another item than the current one for a pick of that
    // item once the edit field loses the focus, and the program's change
    // would come back as the user's.
    const int named = findText(text, Qt::MatchFixedString);
    if (named >= 0)
        setCurrentIndex(named);
    setEditText(text);
}

void PortListBox::removeItemQuietly(int index)
{
    if (index < 0 || index >= count())
        return;
    const QString text = currentText();
    const QSignalBlocker programChange(this);
    removeItem(index);
    showText(text);
}

void PortListBox::showPopup()
{
    textChangedSinceActivation_ = false;
    // The devices behind the names may have changed since (plugged in anew).
    for (int index = 0; index < count(); ++index)
        describeItem(index);
    QComboBox::showPopup();
}

void PortListBox::onEditTextChanged()
{
    textChangedSinceActivation_ = true;
    emit userChangedText();
}

void PortListBox::onTextActivated()
{
    // A pick that changed the text has already been reported by the text
    // change; a pick of the item shown already changes no text but is a
    // selection all the same.
    const bool alreadyReported = textChangedSinceActivation_;
    textChangedSinceActivation_ = false;
    if (!alreadyReported)
        emit userChangedText();
}

} // namespace window
