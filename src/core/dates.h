#pragma once
// Dates in the program's format "DD.MM.YYYY", on screen and inside statement texts.
#include <QDate>
#include <QString>

namespace tabel {

QString formatDate(const QDate& date); // "05.03.2022"
// Strict: exactly "DD.MM.YYYY" of a real date (surrounding blanks ignored); throws ConversionError.
QDate parseDate(const QString& text);
// A period runs from its first date up to its end date, which it leaves out (the reports select
// data>=from and data<to): it holds a day only when the end comes after the start.
inline bool holdsADay(const QDate& from, const QDate& to)
{
    return from < to;
}
// The date as a statement fragment: to_date('05.03.2022', 'DD.MM.YYYY').
QString sqlDate(const QDate& date);
// The month's name as a calendar heads it: 1 → "Январь" … 12 → "Декабрь".
QString monthName(int month);

} // namespace tabel
