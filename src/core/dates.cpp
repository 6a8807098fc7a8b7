/*
 * Converts dates to and from the "DD.MM.YYYY" text used on screen and in statements, and gives
 * month names; parsing both checks the shape and asks QDate for a real date.
 */
#include "core/dates.h"

#include "core/error.h"
#include "core/numbers.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tabel {

QString formatDate(const QDate& date)
{
    return date.toString(u"dd.MM.yyyy"_s);
}

QDate parseDate(const QString& text)
{
    static const QRegularExpression shape(uR"(^\d{2}\.\d{2}\.\d{4}$)"_s);
    const QString t = text.trimmed();
    // The pattern runs first: QDate alone would take "5.3.2024" under this format, and
    // "31.02.2024" matches the pattern but QDate rejects it; both throw.
    const QDate date = shape.match(t).hasMatch() ? QDate::fromString(t, u"dd.MM.yyyy"_s) : QDate();
    if (!date.isValid())
        throw ConversionError(quoted(text) + u" не является датой (ДД.ММ.ГГГГ)"_s);
    return date;
}

QString sqlDate(const QDate& date)
{
    return u"to_date('"_s + formatDate(date) + u"', 'DD.MM.YYYY')"_s;
}

QString monthName(int month)
{
    static const QStringList names = { u"Январь"_s, u"Февраль"_s, u"Март"_s, u"Апрель"_s, u"Май"_s, u"Июнь"_s,
        u"Июль"_s, u"Август"_s, u"Сентябрь"_s, u"Октябрь"_s, u"Ноябрь"_s, u"Декабрь"_s };
    // value() yields an empty string for 0 or 13 instead of failing.
    return names.value(month - 1);
}

} // namespace tabel
