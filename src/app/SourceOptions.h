#pragma once
// What a watched source keeps of the options that shape its files: the naming rules, the option
// bits, the size limits and transfers, the album-name filter. Stored as JSON with the source, so
// every sync names its files as the first did, whatever the settings file says later.

#include "download/SaveRules.h"

#include <QString>

#include <optional>

struct SourceOptions {
    SaveRules rules;
    DownloadParams params;
    QString match;  // only albums whose names hold this text; empty: all
};

QString SourceOptionsText(const SourceOptions& options);
// The options a text holds; nullopt when it holds none (not JSON, or not this program's).
std::optional<SourceOptions> ParseSourceOptions(const QString& text);
