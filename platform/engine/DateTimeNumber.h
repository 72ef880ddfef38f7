#pragma once

#include <QDate>
#include <QDateTime>

namespace engine {

// Dates in memory are days since 30 December 1899 with the time of day as fraction; 0 is no date.
double toDateTimeNumber(const QDate& date);
double toDateTimeNumber(const QDateTime& dateTime);
QDate dateFromNumber(double number);         // invalid for 0
QDateTime dateTimeFromNumber(double number); // invalid for 0

// The text forms stored in DATE and TIMESTAMP columns.
QString dateToSql(const QDate& date);
QString timestampToSql(const QDateTime& dateTime);
QDate dateFromSql(const QVariant& value);
// A stored date straight to its number (0 for none or a damaged text), without building a QDate
// from a format: list loads read three dates for each of many thousand rows.
double dateNumberFromSql(const QVariant& value);
QDateTime timestampFromSql(const QVariant& value);

} // namespace engine
