#pragma once
// The terminal's own texts come from Qt's translation system (context "Cli": English source,
// translated for Chinese locales). The lines scripts read stay English in every locale and are
// not translated: "failed: …", the summary "Albums: …", and JSON.

#include <QCoreApplication>
#include <QString>

struct Cli {
    Q_DECLARE_TR_FUNCTIONS(Cli)
};

// One line on standard error.
void PrintError(const QString& line);
// "quorvix-cli COMMAND: TEXT" on standard error (TEXT made terminal-safe).
void Complain(const char* command, const QString& text);
