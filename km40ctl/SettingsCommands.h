#pragma once

#include "km40ctl/CtlOptions.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/ExitCode.h"
#include "km40ctl/TextView.h"

#include "protocol/ConsoleSession.h"
#include "protocol/ReceiverType.h"
#include "seriallink/SerialPort.h"

namespace km40ctl {

// identify, read, write and analyzer on an open port, on the console's own
// sequences.
class SettingsCommands {
public:
    SettingsCommands(const CtlRequest &request, seriallink::CommandPort &port)
        : request_(request)
        , port_(port)
    {}

    ExitCode run();

private:
    ExitCode identify();
    ExitCode read();
    ExitCode write();
    ExitCode analyzer();
    // Why a connect did not end Done: its identify or its settings read not
    // confirmed, or a model the console does not know.
    Failure connectFailure(protocol::ConsoleSession::Outcome outcome, const TextView &view,
                           const protocol::ConsoleSession &session) const;

    const CtlRequest &request_;
    seriallink::CommandPort &port_;
};

} // namespace km40ctl
