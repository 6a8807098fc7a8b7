#include "core/files.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace tabel {

QString writeWhole(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(data);
    return commitWhole(file, &error) ? QString() : error;
}

bool commitWhole(QSaveFile& file, QString* error)
{
    // a write the buffer held fails only when flushed: flush first, so that commit never puts
    // a file in place whose end did not reach the disk
    if (file.isOpen() && file.flush() && file.error() == QFileDevice::NoError && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QString notWritten(const QString& path, const QString& reason)
{
    return u"Не удалось записать файл "_s + path + u": "_s + reason;
}

} // namespace tabel
