#pragma once

#include "km40ctl/CtlOutput.h"

#include "protocol/CommandFrame.h"
#include "protocol/ReceiverType.h"
#include "seriallink/SerialPort.h"

#include <QString>

namespace km40ctl {

// The failures of a run on a port, each with its stable code (CtlOutput's
// Failure). Texts begin with the port as given.

// A command the receiver did not confirm, told by what its read delivered:
//   line-lost         the line went away (the cable pulled, the board reset)
//   no-reply          nothing came: a silent receiver
//   refused           it answered 'N'
//   unexpected-reply  it answered something else where 'M' belongs
Failure unconfirmed(const QString &port, protocol::CommandCode command, const seriallink::CommandPort &line);

// unknown-model: identified by a type code the console does not know.
Failure unknownModel(const QString &port, protocol::ReceiverType type);

// The port did not open: port-missing, port-busy (with the holder),
// port-refused, not-a-terminal or console.
Failure portRefused(const QString &port, const seriallink::SerialPort &line);

// An output file that could not be written: output-file.
Failure outputFailed(const QString &errorText);

} // namespace km40ctl
