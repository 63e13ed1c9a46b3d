#pragma once
// The one language of the terminal: English unless the locale is Chinese (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, as Qt reads them), whose first of English or Chinese decides.

// Installs the translations of that language (the program's and Qt's own): call once, after
// the QCoreApplication exists and before any text is made.
void LoadTerminalLanguage();
// Whether the terminal speaks Chinese.
bool TerminalSpeaksChinese();
