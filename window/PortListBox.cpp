#include "window/PortListBox.h"

#include "seriallink/PortDescription.h"

#include <QSignalBlocker>

namespace seriallink {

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
    setEditText(text);
}

void PortListBox::insertItemQuietly(int index, const QString &name)
{
    const QString text = currentText();
    const QSignalBlocker programChange(this);
    insertItem(index, name);
    describeItem(index);
    setEditText(text);
}

void PortListBox::describeItem(int index)
{
    const QString description = seriallink::portDescription(itemText(index));
    setItemData(index, description.isEmpty() ? QVariant() : QVariant(description), Qt::ToolTipRole);
}

void PortListBox::setTextQuietly(const QString &text)
{
    const QSignalBlocker programChange(this);
    setEditText(text);
}

void PortListBox::removeItemQuietly(int index)
{
    if (index < 0 || index >= count())
        return;
    const QString text = currentText();
    const QSignalBlocker programChange(this);
    removeItem(index);
    setEditText(text);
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

} // namespace seriallink
