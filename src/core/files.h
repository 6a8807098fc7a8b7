#pragma once
// Every file the program writes goes through QSaveFile: written beside its place, it takes the
// place only when whole, so a failed write leaves an earlier file as it was.
#include <QByteArray>
#include <QString>

class QSaveFile;

namespace tabel {

// Writes `data` as the file `path`; the reason when it could not (empty: written).
QString writeWhole(const QString& path, const QByteArray& data);

// Puts a file its writer filled in its place, if every write reached the disk; otherwise the
// file is discarded with the object and the reason goes to `error`.
bool commitWhole(QSaveFile& file, QString* error = nullptr);

// The user's message for a file that could not be written: "Не удалось записать файл PATH: REASON".
QString notWritten(const QString& path, const QString& reason);

} // namespace tabel
