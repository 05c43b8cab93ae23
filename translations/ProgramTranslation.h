#pragma once

class QCoreApplication;

// The programs' own texts (--help, --version and what they write to standard error) in
// Japanese when the user's language is Japanese, with Qt's texts among them in the same
// language; English, the texts as written in the code, under every other language. What a
// program writes for other programs to read (standard output, the log, the copy line) is
// never translated.
void InstallProgramTranslation(QCoreApplication& application);
