/*
 * Turns keys into user-visible text: lookup finds a pattern in one table shared by the process,
 * and fill puts the arguments into it. The table is read from disk on first use unless setTable
 * has supplied one, and the state's mutex guards it. format tries the plural form for the first
 * integer argument, then falls back to text. fill touches no shared state.
 */
#include "L10n.h"

#include "Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>

#include <optional>

namespace pinora::l10n {
namespace {

struct State {
    QMutex mutex;
    std::optional<QHash<QString, QString>> table;
    QSet<QString> reportedMissing;
};

State& state()
{
    static State s;
    return s;
}

// The caller must hold the state's mutex, and the reference is good only while it does.
const QHash<QString, QString>& loadedTable(State& s)
{
    if (!s.table) {
        const QString path = defaultTablePath();
        s.table = readTable(path);
        if (!s.table) {
            qCWarning(log::l10n()) << "string table missing or unreadable:" << path;
            // A failed read leaves an empty table behind, so later lookups don't try the file
            // again.
            s.table.emplace();
        }
    }
    return *s.table;
}

QString formatArgument(QChar conversion, int precision, const QVariant& arg)
{
    switch (conversion.unicode()) {
    case 'd':
        return QString::number(arg.toLongLong());
    case 'u':
        return QString::number(arg.toULongLong());
    case 'f':
        return QString::number(arg.toDouble(), 'f', precision < 0 ? 6 : precision);
    default:
        return arg.toString();
    }
}

// Decided by the stored type, so the text "3" or a double never picks a plural form.
bool isCount(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

QString defaultTablePath()
{
    // applicationDirPath needs an application object; without one the path is relative to the
    // working directory.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                     : QStringLiteral(".");
    return dir + QStringLiteral("/l10n/en.json");
}

std::optional<QHash<QString, QString>> readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QHash<QString, QString> table;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // An entry that isn't text is skipped and doesn't make the whole table unreadable.
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    }
    return table;
}

void setTable(QHash<QString, QString> table)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.table = std::move(table);
    // Keys missing from the new table are logged afresh.
    s.reportedMissing.clear();
}

static std::optional<QString> lookup(const QString& key)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    const auto& table = loadedTable(s);
    const auto it = table.constFind(key);
    if (it == table.constEnd())
        return std::nullopt;
    // Copied while the lock is held, since setTable may replace the table right after.
    return *it;
}

QString text(const QString& key)
{
    if (auto found = lookup(key))
        return *found;
    // lookup has released the mutex by now. It isn't recursive, so calling lookup below this lock
    // would deadlock.
    State& s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.reportedMissing.contains(key)) {
        s.reportedMissing.insert(key);
        qCWarning(log::l10n()).noquote() << "missing string:" << key;
    }
    return key;
}

QString pluralCategory(qint64 count)
{
    // The shipped table is English.
    return count == 1 ? QStringLiteral("one") : QStringLiteral("other");
}

QString format(const QString& key, const QVariantList& args)
{
    for (const QVariant& arg : args) {
        if (!isCount(arg))
            continue;
        // For "cards %lld" and 1 this asks for "cards %lld#one". lookup is used because text would
        // log each form the table doesn't have.
        if (auto form = lookup(key + u'#' + pluralCategory(arg.toLongLong())))
            return fill(*form, args);
        break;
    }
    return fill(text(key), args);
}

QString fill(const QString& pattern, const QVariantList& args)
{
    QString out;
    out.reserve(pattern.size());
    qsizetype next = 0; // the next argument for placeholders without a position
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = pattern.at(i);
        if (c != u'%' || i + 1 >= n) {
            out.append(c);
            ++i;
            continue;
        }
        if (pattern.at(i + 1) == u'%') {
            out.append(u'%');
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        // Optional position: digits followed by '$'.
        int position = -1;
        qsizetype k = j;
        while (k < n && pattern.at(k).isDigit())
            ++k;
        // Digits without a '$' leave j where it was, so "%5d" meets '5' as its conversion and
        // stays as written.
        if (k > j && k < n && pattern.at(k) == u'$') {
            position = pattern.mid(j, k - j).toInt();
            j = k + 1;
        }
        // Optional precision for decimals.
        int precision = -1;
        if (j < n && pattern.at(j) == u'.') {
            qsizetype d = j + 1;
            while (d < n && pattern.at(d).isDigit())
                ++d;
            precision = pattern.mid(j + 1, d - j - 1).toInt();
            j = d;
        }
        // Length modifiers, then the conversion.
        while (j < n && pattern.at(j) == u'l')
            ++j;
        const QChar conversion = j < n ? pattern.at(j) : QChar();
        const bool known = conversion == u'@' || conversion == u'd' || conversion == u'u'
                           || conversion == u'i' || conversion == u'f';
        // Positions count from 1: "%2$@" reads args[1] and leaves next alone, so mixing both kinds
        // doesn't use up an argument.
        const qsizetype index = position > 0 ? position - 1 : next;
        if (!known || index < 0 || index >= args.size()) {
            // Copies just the '%' and goes on right behind it, so "50%x" comes out unchanged.
            out.append(c);
            ++i;
            continue;
        }
        out.append(formatArgument(conversion == u'i' ? QChar(u'd') : conversion, precision,
                                  args.at(index)));
        if (position < 0)
            ++next;
        i = j + 1;
    }
    return out;
}

} // namespace pinora::l10n
