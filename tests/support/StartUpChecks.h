#pragma once

#include "tests/support/WidgetQueries.h"

#include <QTest>

#include <cstdint>

// The start-up discovery as either window shows it when no port is free: an
// empty list that still reads "COM1", the message in the status line, no port
// open. The caller sets up which ports exist.
template <typename Form>
void verifyStartUpWithNoFreePort()
{
    Form form;
    form.discoverPorts();
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->count(), 0);
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), QStringLiteral("COM1"));
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Нет свободных СОМ портов"));
    QVERIFY(!form.port().isOpen());
}
