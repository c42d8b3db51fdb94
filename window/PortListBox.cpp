#include "window/PortListBox.h"

#include "seriallink/PortNames.h"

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
        if (const std::optional<QString> device = resolvePortName(name))
            setItemData(count() - 1, *device, Qt::ToolTipRole);
    }
    setEditText(text);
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
