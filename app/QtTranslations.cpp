/*
 * Loads Qt's base catalogue for the user's locale from Qt's translations folder. If that fails and
 * the user is not English-speaking, it falls back to the Japanese catalogue. A translator that
 * loads neither is deleted again.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void InstallQtTranslations(QCoreApplication& application)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&application);
    // Qt's source texts are English, so English has no catalogue of its own.
    const QLocale user;
    const bool loaded = translator->load(user, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
        || (user.language() != QLocale::English
            && translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"), folder));
    if (loaded)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
