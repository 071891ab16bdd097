#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

// User-visible texts are looked up by key in the string table that ships beside
// the executables ("l10n/en.json"). A key missing from the table shows as the key
// itself, and is logged once per process.
namespace pinora::l10n {

// The text of a key, unformatted.
QString text(const QString& key);

// The text of a key with its placeholders filled from args. A text that depends on a
// count keeps its forms beside the key, as "<key>#<category>" ("#one" for English's
// singular); the first integer argument picks the form, and the key's own text serves
// every count without a form of its own.
QString format(const QString& key, const QVariantList& args);

// The plural category of a count in the table's language, as the "#" forms name it:
// "one" or "other".
QString pluralCategory(qint64 count);

template <typename... Args>
QString tr(const QString& key, Args&&... args)
{
    return format(key, QVariantList{QVariant::fromValue(std::forward<Args>(args))...});
}

// Fills "%@" (text), "%d" / "%ld" / "%lld" / "%u" / "%lu" / "%llu" (integers),
// "%f" / "%.Nf" (decimals), their positional forms ("%2$@") and "%%" in one pass
// over the pattern, so that a substituted value is never read as a placeholder.
// A placeholder without a matching argument is left as written.
QString fill(const QString& pattern, const QVariantList& args);

// Where the shipped table is looked for: "<executable dir>/l10n/en.json".
QString defaultTablePath();

// Replaces the process's table (tests, and the widget program which ships its own).
void setTable(QHash<QString, QString> table);

// Reads a table file: one JSON object from key to text. Absent on a bad file.
std::optional<QHash<QString, QString>> readTable(const QString& path);

} // namespace pinora::l10n
