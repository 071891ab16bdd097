#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Where type identifiers meet X11 selection targets. Inside Pinora everything is a type
// identifier; only the clipboard binding speaks in targets (UTF8_STRING, text/uri-list,
// image/png, …) and MIME formats.
namespace pinora::X11Targets {

inline const QString uriList = QStringLiteral("text/uri-list");
// Qt's and GTK's colour payload: red, green, blue and alpha as four 16-bit values.
inline const QString color = QStringLiteral("application/x-color");
inline const QString plainText = QStringLiteral("text/plain");

// The type a target's bytes read as: text targets are plain text, MIME targets go
// through the registry (unknown ones as dynamic types), targets that look like type
// identifiers stand for themselves. Nothing for the selection protocol's own targets
// (TARGETS, MULTIPLE, TIMESTAMP, …) and other legacy names that carry no content of
// their own. A uri-list reads as public.url; its entries decide url or file-url.
std::optional<QString> typeForTarget(const QString& target);

// Among targets of one type, the lower rank is read: UTF8_STRING before
// text/plain;charset=utf-8 before text/plain before STRING before TEXT.
int rank(const QString& target);

// The best-ranked target of each type among those offered, the types in the order they
// were first offered.
struct BestTargets {
    QStringList types;
    QHash<QString, QString> targetByType;

    // Keeps `target` for `type` when the type has none yet or `target` ranks better.
    void offer(const QString& type, const QString& target);
};

// Whether the owner answers this target in Latin-1 unless it says otherwise.
bool isLatin1Text(const QString& target);

// The MIME format a representation of `typeIdentifier` is offered under.
QString formatForType(const QString& typeIdentifier);

// The type of one uri-list entry: public.file-url for "file:" URIs, else public.url.
QString typeForUri(const QString& uri);

} // namespace pinora::X11Targets
