/*
 * Passes port discovery's and selection's calls on to the window's widgets and callbacks. Text
 * changes and removals use the list's quiet calls, so they don't come back as user changes.
 */
#include "window/PortListControls.h"

#include "window/PortListBox.h"

#include <QLineEdit>

namespace seriallink {

PortListControls::PortListControls(PortListBox *list, QLineEdit *status, Report report)
    : list_(list)
    , status_(status)
    , report_(std::move(report))
{}

QString PortListControls::portText() const
{
    return list_->currentText();
}

void PortListControls::setPortText(const QString &text)
{
    list_->setTextQuietly(text);
}

void PortListControls::deletePortItem(int index)
{
    list_->removeItemQuietly(index);
}

void PortListControls::writeStatus(const QString &text)
{
    status_->setText(text);
}

void PortListControls::reportSelection(const QString &text, StatusTone tone)
{
    // Called unchecked, so the constructor must be given a callable; an empty std::function would
    // throw.
    report_(text, tone);
}

void PortListControls::reportPermissionRefused(const QStringList &devices)
{
    if (permissionReport_)
        permissionReport_(devices);
}

} // namespace seriallink
