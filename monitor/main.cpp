/*
 * Starts the monitor by handing its window type, command name, version and summary to
 * appstart::runProgram(), whose return value becomes the exit code; no window or application
 * object is created here.
 */
#include "monitor/MonitorWindow.h"

#include "appstart/ProgramStart.h"

int main(int argc, char *argv[])
{
    return appstart::runProgram<monitor::MonitorWindow>(argc, argv,
                                                        {
                                                            .command = KM40_COMMAND,
                                                            .version = KM40_VERSION,
                                                            .summary =
                                                                "\"Анализатор спектра для приёмника KM-40A/40C\": the "
                                                                "spectrum monitor for KM40 receivers in analyzer mode.",
                                                        });
}
