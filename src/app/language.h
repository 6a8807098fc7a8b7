#pragma once
// The program speaks Russian whatever the desktop's locale: its widgets take the Russian locale
// (the calendar's months and weekdays, dates and numbers Qt formats) and Qt's own Russian
// translations (context menus, standard buttons and dialogs, the print preview, the database
// drivers' messages). Done once, before the first widget, in the windows and the batch commands
// alike; without the translations installed Qt's texts stay English.
class QCoreApplication;

namespace tabel::app {

void speakRussian(QCoreApplication& application);

} // namespace tabel::app
