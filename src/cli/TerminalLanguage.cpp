#include "cli/TerminalLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

bool chinese = false;

// The first language of the user's list that is English or Chinese.
bool PrefersChinese() {
    for (const QString& name : QLocale::system().uiLanguages()) {
        const QLocale::Language language = QLocale(name).language();
        if (language == QLocale::Chinese) {
            return true;
        }
        if (language == QLocale::English) {
            return false;
        }
    }
    return false;
}

void Install(const QString& file, const QString& folder) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(file, folder)) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace

void LoadTerminalLanguage() {
    chinese = PrefersChinese();
    if (chinese) {
        // The program's own texts, and Qt's (the option parser's headings and errors).
        Install(QStringLiteral("quorvix-cli_zh_CN"), QStringLiteral(":/i18n"));
        Install(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    } else {
        // The texts the jobs share with the window are written in Chinese: in English here.
        Install(QStringLiteral("quorvix_en"), QStringLiteral(":/i18n"));
    }
}

bool TerminalSpeaksChinese() {
    return chinese;
}
