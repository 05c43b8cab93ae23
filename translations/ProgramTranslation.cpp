#include "translations/ProgramTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

void InstallCatalogue(QCoreApplication& application, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(), name, QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

void InstallProgramTranslation(QCoreApplication& application)
{
    // Ours is compiled into the program, so no installation can lose it.
    InstallCatalogue(application, QStringLiteral("sondrava"), QStringLiteral(":/i18n"));
    // Qt's own texts among ours (the help's "Options:" heading), from Qt's installed catalogues.
    InstallCatalogue(application, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
