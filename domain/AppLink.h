#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace pinora {

// The deep link that opens the main program and copies one card:
// "pinora://copy?id=<UPPER-CASE UUID>".
struct AppLink {
    QUuid id;

    static inline const QString scheme = QStringLiteral("pinora");

    static AppLink copy(const QUuid& id) { return AppLink{id}; }

    QUrl url() const;
    QString urlText() const;

    // The link a URL denotes, or nothing. Takes the URL as received, since scheme and
    // host compare case-sensitively and QUrl lower-cases both while parsing.
    static std::optional<AppLink> fromUrl(QStringView urlText);

    friend bool operator==(const AppLink&, const AppLink&) = default;
};

} // namespace pinora
