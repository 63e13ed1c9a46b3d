#pragma once
// The options that shape a download, for every command that downloads: which albums, the naming
// rules (one option per field of the naming dialog), the size limits and transfers, the option
// bits, the politeness towards the services and the output modes. Each group is added to a
// parser, read and checked into a plain value before any request, and applied to the job's
// inputs (and, for the requests, to the process).

#include "app/AlbumList.h"
#include "app/SettingsBlock.h"
#include "download/JobInputs.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

// The longest text of a naming field, as the naming dialog keeps it.
inline constexpr int kRuleFieldLength = 38;

// Which albums of the list a run takes.
struct AlbumChoice {
    QString albums = QStringLiteral("all");  // "all", or 1-based numbers and ranges "N,N-M"
    std::optional<QString> match;            // only albums whose names hold this text
};

struct DownloadOptions {
    // Naming rules; unset fields keep the settings' values.
    std::optional<QString> filePrefix;
    std::optional<QString> fileSuffix;
    std::optional<QString> replaceFrom;  // "|"-separated, from --replace (empty: --no-replace)
    std::optional<QString> replaceTo;
    std::optional<QString> albumPrefix;
    std::optional<QString> albumSuffix;
    std::optional<uint8_t> fileNameMode;
    std::optional<uint8_t> albumNameMode;
    // Parameters; unset fields keep the settings' values.
    std::optional<uint16_t> threads;
    std::optional<uint16_t> timeout;
    std::optional<uint16_t> minKb;
    std::optional<uint16_t> maxKb;
    uint16_t setBits = 0;    // option bits switched on (--NAME)
    uint16_t clearBits = 0;  // and off (--no-NAME)
    bool defaults = false;   // the built-in rules and parameters instead of the settings'
    // Requests, for the whole process.
    qint64 limitRate = 0;  // bytes per second, all transfers together; 0: no limit
    std::chrono::milliseconds sleepRequest{0};  // least time between two requests to one host
    QByteArray proxy;                           // empty: the environment's
    QByteArray userAgent;                       // empty: the built-in one
    // Output.
    bool simulate = false;  // plan only: nothing is fetched or written
    bool json = false;      // JSON Lines on standard output
};

enum DownloadOptionGroup : unsigned {
    kAlbumChoiceOptions = 1,  // --albums, --match
    kRuleOptions = 2,         // naming, size limits, transfers, option bits, --defaults
    kRequestOptions = 4,      // --limit-rate, --sleep-request, --proxy, --user-agent
    kOutputOptions = 8,       // --simulate, --json
    kAllDownloadOptions = 15,
};

void AddDownloadOptions(QCommandLineParser& parser, unsigned groups = kAllDownloadOptions);
// Reads and checks the values of the groups added; false after a message naming the command.
bool ReadDownloadOptions(const QCommandLineParser& parser, const char* command,
                         DownloadOptions& out, unsigned groups = kAllDownloadOptions);
bool ReadAlbumChoice(const QCommandLineParser& parser, const char* command, AlbumChoice& out);

// The options applied to a kind's rules and parameters (the built-in ones with --defaults).
void ApplyRules(const DownloadOptions& options, SaveRules& rules, DownloadParams& params);
// Whether the rules and parameters the run would use keep to the dialogs' ranges (a smallest
// picture above the largest leaves nothing); false after a message. Checked before any request.
bool CheckRules(const DownloadOptions& options, const SettingsBlock& settings, int kind,
                const char* command);
// Applies the options to the job's inputs, which hold the settings' rules and parameters.
void ApplyDownloadOptions(const DownloadOptions& options, DownloadJobInputs& inputs);
// Applies the request options to every request of the process (proxy, agent text, rate limit,
// spacing of requests).
void ApplyRequestOptions(const DownloadOptions& options);

// The albums the choice takes from the list (album indexes); nothing, after a message, when
// --albums names a number beyond the list.
std::optional<QList<int>> ChooseAlbums(const AlbumChoice& choice, const AlbumList& albums,
                                       const char* command);

// Parsers of the option values, for tests and the other commands: a rate "500K", "2M" in bytes
// per second; seconds "0.5"; an album list "1,3-5" as 0-based indexes below `count` (nothing
// when malformed or beyond it; "all" takes every one).
std::optional<qint64> ParseRate(const QString& text);
std::optional<std::chrono::milliseconds> ParseSeconds(const QString& text);
std::optional<QList<int>> ParseAlbumList(const QString& text, int count);
