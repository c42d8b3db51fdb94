#pragma once

#include "seriallink/PortSelection.h"

#include <functional>

class QLineEdit;

namespace seriallink {

class PortListBox;

// A window's port list and status line as discovery and selection see them.
class PortListControls : public PortListView {
public:
    // How the window reports a selection's outcome in its status line.
    using Report = std::function<void(const QString &text, StatusTone tone)>;

    PortListControls(PortListBox *list, QLineEdit *status, Report report);

    QString portText() const override;
    void setPortText(const QString &text) override;
    void deletePortItem(int index) override;
    void writeStatus(const QString &text) override;
    void reportSelection(const QString &text, StatusTone tone) override;
    void reportPermissionRefused(const QStringList &devices) override;

    // How the window shows a refused permission (nothing until set).
    void setPermissionReport(std::function<void(const QStringList &devices)> report)
    {
        permissionReport_ = std::move(report);
    }

private:
    PortListBox *list_;
    QLineEdit *status_;
    Report report_;
    std::function<void(const QStringList &devices)> permissionReport_;
};

} // namespace seriallink
