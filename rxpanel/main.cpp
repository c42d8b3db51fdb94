/*
 * Hands the console window's class to the shared program start, whose result becomes the process's
 * exit code.
 */
#include "rxpanel/ConsoleWindow.h"

#include "appstart/ProgramStart.h"

int main(int argc, char *argv[])
{
    return appstart::runProgram<rxpanel::ConsoleWindow>(
        argc, argv,
        {
            .command = KM40_COMMAND,
            .version = KM40_VERSION,
            .summary = "\"Пульт приемников KM40\": the console for KM40A, KM40B and KM40C alarm receivers.",
        });
}
