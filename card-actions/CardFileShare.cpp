/*
 * Names a card's file and writes it into a directory of the card's own. The constructor settles
 * the name from the title and the type's suffix, and write later uses it as it stands. write makes
 * the root before the card's directory, because mkdir creates a single level, and a failing step
 * returns its error at once. The path therefore comes back only when the bytes are written and the
 * mode is set.
 */
#include "CardFileShare.h"

#include "ClipCard.h"
#include "LocalFiles.h"
#include "ShareExports.h"
#include "Truncate.h"
#include "UniformType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <sys/stat.h>

#include <cerrno>

namespace pinora {

namespace {

// Bounds the title part alone: the extension is added after the cut, so a full title with "txt"
// gives 204 bytes.
constexpr qsizetype maxNameBytes = 200;

bool isDroppedFromName(char32_t scalar)
{
    return scalar < 0x20 || scalar == 0x7F || (scalar >= 0x80 && scalar < 0xA0);
}

std::optional<QString> suffixOfMime(const QString& mime)
{
    if (mime.isEmpty())
        return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime);
    if (!type.isValid() || type.preferredSuffix().isEmpty())
        return std::nullopt;
    const QString suffix = type.preferredSuffix();
    // Suffixes come from a shared database; only plain ones make it into a file name.
    for (QChar c : suffix)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'-' && c != u'_')
            return std::nullopt;
    return suffix;
}

// Creates `path` with mode 0700 unless it is already a directory of ours; refuses a link.
Status privateDirectory(const QString& path)
{
    struct stat info {};
    // lstat looks at the link itself, so a link that points to a directory is refused too.
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode))
            return posixError(ENOTDIR, QStringLiteral("not a private directory"));
        return {};
    }
    // EEXIST passes, since another share may create the directory between the lstat and this call.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return posixError(errno, QStringLiteral("cannot create the share directory"));
    return {};
}

} // namespace

CardFileShare::CardFileShare(const ClipCard& card)
    : clipID(card.id()),
      fileName(fileNameFor(card.title(), extensionFor(card.canonicalUTI(), card.canonicalMime())))
{
}

QString CardFileShare::fileNameFor(const QString& title, const std::optional<QString>& extension)
{
    QString cleaned;
    cleaned.reserve(title.size());
    for (char32_t scalar : title.toUcs4()) {
        if (scalar == U'/')
            cleaned += u'-';
        else if (!isDroppedFromName(scalar))
            cleaned += QString::fromUcs4(&scalar, 1);
    }
    QString name = Truncate::utf8(cleaned, maxNameBytes);
    // Dots are counted after the cleaning, so a control character before a dot cannot keep it in
    // front. "../a" becomes "..-a" and then "-a"; "..." becomes empty and takes the fallback name.
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == u'.')
        ++dots;
    name.remove(0, dots);
    if (name.isEmpty())
        name = QStringLiteral("Pinora");
    if (extension && !extension->isEmpty())
        name += u'.' + *extension;
    return name;
}

std::optional<QString> CardFileShare::extensionFor(const QString& canonicalUTI,
                                                   const QString& canonicalMime)
{
    if (!canonicalUTI.isEmpty()) {
        if (auto type = UniformType::fromIdentifier(canonicalUTI)) {
            if (auto suffix = suffixOfMime(type->preferredMimeType()))
                return suffix;
        }
    }
    // An undeclared type is skipped here, and the MIME string itself is looked up last.
    if (auto type = UniformType::fromMimeType(canonicalMime, TypeId::data);
        type && type->isDeclared()) {
        if (auto suffix = suffixOfMime(type->preferredMimeType()))
            return suffix;
    }
    return suffixOfMime(canonicalMime);
}

Result<QString> CardFileShare::write(const QByteArray& bytes, const QString& root) const
{
    if (auto made = privateDirectory(root); !made)
        return made.error();
    const QString directory = ShareExports::directory(clipID, root);
    if (auto made = privateDirectory(directory); !made)
        return made.error();
    const QString path = QDir(directory).filePath(fileName);
    // isDir follows links, so links are asked about separately. An ordinary file passes and is
    // replaced.
    if (QFileInfo(path).isSymLink() || QFileInfo(path).isDir())
        return posixError(EEXIST, QStringLiteral("something else is in the share file's way"));
    if (auto written = LocalFiles::writeAtomically(path, bytes); !written)
        return written.error();
    if (::chmod(QFile::encodeName(path).constData(), 0600) != 0)
        return posixError(errno, QStringLiteral("cannot make the share file private"));
    return path;
}

} // namespace pinora
