/*
 * Walks a save folder after a command-line run and records each file and folder by its path
 * relative to that folder, turning every rule break into one line of `problems`. TemporaryFiles
 * and PictureFiles only filter the `files` list that ReadSaveTree built, so they need its result
 * first. The remaining helpers start the command-line program with a controlled proxy environment
 * and read the peak memory of ended child processes.
 */
#include "reliability/SaveTree.h"

#include "support/CliRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

#include <thread>

namespace {

// Counted in UTF-8 bytes, not characters: a component of 100 three-byte characters is 300 bytes
// and is reported, though it has only 100 characters.
constexpr qsizetype kNameMaxBytes = 255;
// A picture's partial file, and the validator kept beside it for resuming.
bool IsTemporary(const QString& path) {
    // Matched against the end of the string, so it works on both a full relative path and a bare
    // file name.
    return path.endsWith(QLatin1String(".quorvix-part")) ||
           path.endsWith(QLatin1String(".quorvix-validator")) ||
           path.endsWith(QLatin1String(".quorvix-vnew"));
}

// Splits on '/' and checks each component on its own, so one component can add several lines, for
// example both "too long" and a control character.
void CheckComponents(const QString& relative, QStringList& problems) {
    for (const QString& component : relative.split(QLatin1Char('/'))) {
        if (component.toUtf8().size() > kNameMaxBytes) {
            problems << QStringLiteral("too long (%1 bytes): %2")
                            .arg(component.toUtf8().size())
                            .arg(relative.left(80));
        }
        // The else keeps a "." or ".." component from also being reported as hidden.
        if (component.isEmpty() || component == QLatin1String(".") ||
            component == QLatin1String("..")) {
            problems << QStringLiteral("empty or dot component: ") + relative;
        } else if (component.startsWith(QLatin1Char('.'))) {
            problems << QStringLiteral("hidden: ") + relative;
        }
        // A control character in a name acts on the terminal that lists it (ESC ]0;title BEL).
        for (const QChar c : component) {
            const char16_t unit = c.unicode();
            // Covers the C0 range, DEL and the C1 range U+0080 to U+009F.
            if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit <= 0x9F)) {
                problems << QStringLiteral("control character %1 in: %2")
                                .arg(unsigned(unit))
                                .arg(relative.toHtmlEscaped().left(80));
                // One line per component, however many control characters it holds.
                break;
            }
        }
    }
}

}  // namespace

SaveTree ReadSaveTree(const QString& saveFolder) {
    SaveTree tree;
    // The trailing '/' keeps a sibling such as ".../save2" from passing the prefix test for
    // ".../save". Canonical paths on both sides make a link in the folder's own path compare
    // equal.
    const QString root = QFileInfo(saveFolder).canonicalFilePath() + QLatin1Char('/');
    QDirIterator it(saveFolder,
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = QDir(saveFolder).relativeFilePath(info.filePath());
        // Without FollowSymlinks the iterator does not descend into a linked folder; the continue
        // also keeps links out of both lists.
        if (info.isSymLink()) {
            tree.problems << QStringLiteral("link: ") + relative;
            continue;
        }
        if (!info.canonicalFilePath().startsWith(root)) {
            tree.problems << QStringLiteral("outside: ") + info.canonicalFilePath();
        }
        CheckComponents(relative, tree.problems);
        (info.isDir() ? tree.folders : tree.files) << relative;
    }
    // Directory order varies between runs; sorted lists compare and print the same each time.
    tree.files.sort();
    tree.folders.sort();
    return tree;
}

QStringList TemporaryFiles(const SaveTree& tree) {
    QStringList found;
    for (const QString& file : tree.files) {
        if (IsTemporary(file)) {
            found << file;
        }
    }
    return found;
}

QStringList PictureFiles(const SaveTree& tree) {
    QStringList found;
    for (const QString& file : tree.files) {
        // lastIndexOf gives -1 for a top-level file, so mid(0) keeps the whole path.
        const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        if (!IsTemporary(name) && name != QLatin1String("pic.kzt") &&
            !name.endsWith(QLatin1String(".lst")) && !name.endsWith(QLatin1String(".txt"))) {
            found << file;
        }
    }
    return found;
}

long LargestChildRssKb() {
    rusage usage{};
    // RUSAGE_CHILDREN covers only children that have ended and been waited for, and gives the
    // largest of them, not a sum.
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

void StartCli(QProcess& process, const QStringList& arguments, const QString& proxyUrl) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inherited proxy settings are cleared first so that only the ones from ProxyEnvironment reach
    // the child.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY", "QUORVIX_CA_BUNDLE"}) {
        environment.remove(QString::fromLatin1(name));
    }
    for (const QString& entry : ProxyEnvironment(proxyUrl)) {
        // Splits at the first '=', so a value that itself contains '=' stays whole.
        const qsizetype equals = entry.indexOf(u'=');
        environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUORVIX_CLI_EXE), arguments);
    // With standard input closed, the child reads end of input at once instead of waiting.
    process.closeWriteChannel();
}

void RunOnOwnThread(const std::function<void()>& function) {
    std::thread(function).join();
}
