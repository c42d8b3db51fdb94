#pragma once

#include <QJsonObject>
#include <QString>

namespace km40ctl {

// What a unit's run tells the station that started it: one JSON object a
// line on the run's standard output, each named by its "event":
//   port        port, device, usb      the port the unit is on
//   identified  model, typeCode
//   step        index, name            a step begins
//   frames      done, total            a spectrum step's frames so far
//   stepDone    index, verdict, message
//   prompt      jumpers                the run waits for a line on its standard
//                                      input: the operator has set the jumpers
//                                      "closed" or "open"
//   absent                             no receiver answers (--all): no unit here
//   result      attempt                the unit's whole attempt; the last event
namespace unitevent {
inline const QString Port = QStringLiteral("port");
inline const QString Identified = QStringLiteral("identified");
inline const QString Step = QStringLiteral("step");
inline const QString Frames = QStringLiteral("frames");
inline const QString StepDone = QStringLiteral("stepDone");
inline const QString Prompt = QStringLiteral("prompt");
inline const QString Absent = QStringLiteral("absent");
inline const QString Result = QStringLiteral("result");

// Writes one event to standard output at once; false when it could not.
bool send(const QString &event, QJsonObject fields = {});
} // namespace unitevent

} // namespace km40ctl
