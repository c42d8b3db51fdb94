/*
 * Holds in memory what code working through PortListView reads and writes, so a test can set the
 * state up front and inspect it afterwards in the public fields.
 */
#pragma once

#include "seriallink/PortSelection.h"

#include <QList>
#include <QStringList>

#include <functional>

// A port list and status line as plain data.
class FakePortList : public seriallink::PortListView {
public:
    explicit FakePortList(QStringList items, QString text = QStringLiteral("COM1"))
        : items(std::move(items))
        , text(std::move(text))
    {}

    QString portText() const override { return text; }
    void setPortText(const QString &t) override { text = t; }
    void deletePortItem(int index) override
    {
        if (index >= 0 && index < items.size())
            items.removeAt(index);
        // Runs after the removal, so the callback sees the shortened list; an index out of range
        // removes nothing but is still passed on.
        if (onDelete)
            onDelete(index);
    }
    void writeStatus(const QString &t) override { status = t; }
    void reportSelection(const QString &t, seriallink::StatusTone tone) override
    {
        // Overwrites the same text as writeStatus(), but only this path records a tone.
        status = t;
        tones << tone;
    }
    void reportPermissionRefused(const QStringList &devices) override { refusedReports << devices; }
    QStringList portItems() const override { return items; }
    void insertPortItem(int index, const QString &name) override { items.insert(index, name); }

    QStringList items;
    QString text;
    QString status = QStringLiteral("earlier text");
    QList<seriallink::StatusTone> tones;
    std::function<void(int)> onDelete;
    QList<QStringList> refusedReports;
};
