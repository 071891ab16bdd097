#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace pinora {

class ClipCard;

// A card leaving the program as a file: exported to a chosen path, opened with the
// default application, shown in its folder or put on the clipboard as a file. The file
// is named after the card's title and typed by the card's type.
struct CardFileShare {
    QUuid clipID;
    // The name of the file, extension included.
    QString fileName;

    explicit CardFileShare(const ClipCard& card);
    CardFileShare(QUuid clipID, QString fileName)
        : clipID(std::move(clipID)), fileName(std::move(fileName))
    {
    }

    // The title made safe as a file name: "/" becomes "-", NUL and control characters go,
    // the rest is cut to 200 bytes of UTF-8 on a character boundary, leading dots are
    // dropped, and an empty result is "Pinora". The extension follows a dot.
    static QString fileNameFor(const QString& title, const std::optional<QString>& extension);

    // The preferred file extension of the card's type identifier, else of its MIME type.
    static std::optional<QString> extensionFor(const QString& canonicalUTI,
                                               const QString& canonicalMime);

    // Writes `bytes` as `root`/<card UUID>/`fileName`, replacing an earlier file of that
    // name in one step. The directories are private to the user (0700), the file 0600; a
    // symbolic link in the way is refused, never followed.
    Result<QString> write(const QByteArray& bytes, const QString& root) const;
};

} // namespace pinora
