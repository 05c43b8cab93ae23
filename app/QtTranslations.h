#pragma once

class QCoreApplication;

// Qt's own texts (the address box's context menu, message box buttons) in the user's language
// when Qt has a catalogue for it. Otherwise they follow the window's own texts into Japanese,
// except for an English-speaking user, who reads Qt's texts as they are.
void InstallQtTranslations(QCoreApplication& application);
