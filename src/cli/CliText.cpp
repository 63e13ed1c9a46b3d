/*
 * Writes lines to standard error, flushing at once; complaints get a "quorvix-cli COMMAND:" prefix
 * and text made terminal-safe.
 */
#include "cli/CliText.h"

#include "cli/TerminalText.h"

#include <cstdio>

void PrintError(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void Complain(const char* command, const QString& text) {
    PrintError(QStringLiteral("quorvix-cli %1: %2")
                   .arg(QString::fromLatin1(command), TerminalSafe(text, true)));
}
