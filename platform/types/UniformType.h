#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pinora {

// Identifiers of the types Pinora reads, writes and classifies.
namespace TypeId {
inline const QString item = QStringLiteral("public.item");
inline const QString content = QStringLiteral("public.content");
inline const QString compositeContent = QStringLiteral("public.composite-content");
inline const QString data = QStringLiteral("public.data");
inline const QString text = QStringLiteral("public.text");
inline const QString plainText = QStringLiteral("public.plain-text");
inline const QString utf8PlainText = QStringLiteral("public.utf8-plain-text");
inline const QString utf16PlainText = QStringLiteral("public.utf16-plain-text");
inline const QString utf16ExternalPlainText = QStringLiteral("public.utf16-external-plain-text");
inline const QString html = QStringLiteral("public.html");
inline const QString rtf = QStringLiteral("public.rtf");
inline const QString rtfd = QStringLiteral("public.rtfd");
inline const QString flatRtfd = QStringLiteral("com.apple.flat-rtfd");
inline const QString webArchive = QStringLiteral("com.apple.webarchive");
inline const QString webKitCustomData = QStringLiteral("com.apple.WebKit.custom-pasteboard-data");
inline const QString url = QStringLiteral("public.url");
inline const QString fileUrl = QStringLiteral("public.file-url");
inline const QString image = QStringLiteral("public.image");
inline const QString png = QStringLiteral("public.png");
inline const QString jpeg = QStringLiteral("public.jpeg");
inline const QString tiff = QStringLiteral("public.tiff");
inline const QString gif = QStringLiteral("com.compuserve.gif");
inline const QString webP = QStringLiteral("org.webmproject.webp");
inline const QString heic = QStringLiteral("public.heic");
inline const QString heif = QStringLiteral("public.heif");
inline const QString avif = QStringLiteral("public.avif");
inline const QString archive = QStringLiteral("public.archive");
inline const QString directory = QStringLiteral("public.directory");
inline const QString folder = QStringLiteral("public.folder");
inline const QString cocoaColor = QStringLiteral("com.apple.cocoa.pasteboard.color");
inline const QString uikitColor = QStringLiteral("com.apple.uikit.color");
inline const QString cardReference = QStringLiteral("com.brackwell.Pinora.card-reference");
} // namespace TypeId

// A type identifier as the registry knows it: a declared type with its parents and
// MIME tags, or a dynamic type made up for a MIME type nobody declared. A dynamic
// identifier carries its MIME type inside it, so it reads back without a table.
class UniformType {
public:
    // The declared type of that identifier, or the dynamic type an identifier made by
    // `dynamicForMimeType` stands for; nothing for identifiers the registry never saw.
    static std::optional<UniformType> fromIdentifier(const QString& identifier);

    // The declared type whose MIME tags hold `mimeType` (case-insensitive; aliases such
    // as "image/pjpeg" resolve) and that conforms to `conformingTo`; otherwise a dynamic
    // type for the MIME type, when `conformingTo` allows one (public.data, public.item).
    static std::optional<UniformType> fromMimeType(const QString& mimeType,
                                                   const QString& conformingTo = TypeId::data);

    // The dynamic type of a MIME type: "dyn.m" and the lower-cased MIME type in
    // lower-case base32, stable across runs and machines.
    static UniformType dynamicForMimeType(const QString& mimeType);

    QString identifier() const { return m_identifier; }
    bool isDynamic() const { return m_dynamic; }
    bool isDeclared() const { return !m_dynamic; }

    // Whether this type is `other` or descends from it through its declared parents.
    bool conforms(const QString& other) const;
    bool conforms(const UniformType& other) const { return conforms(other.m_identifier); }

    // The first of the type's MIME tags; empty when it has none.
    QString preferredMimeType() const;
    QStringList mimeTypes() const;

    friend bool operator==(const UniformType&, const UniformType&) = default;

private:
    UniformType(QString identifier, bool dynamic)
        : m_identifier(std::move(identifier)), m_dynamic(dynamic)
    {
    }

    QString m_identifier;
    bool m_dynamic = false;
};

} // namespace pinora
