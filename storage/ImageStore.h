#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace pinora {

// The two files an image card may own.
enum class BlobKind { original, thumbnail };

// "orig" or "thumb", the part of the file name that tells the kind.
QString rawValue(BlobKind kind);
// The kind written as `raw`; nothing for any other text.
std::optional<BlobKind> blobKindFromRawValue(QStringView raw);

// Image bytes live beside the store, never in it: one directory of plain files named
// "<UPPER-UUID>-orig.img" and "<UPPER-UUID>-thumb.img" after the card identifier. The main
// program, the widget and extensions share the directory; every write replaces its file in
// one step, so no process ever sees half an image.
//
// A value: it holds the directory and nothing else, takes no lock and may be copied into
// background work freely. It knows nothing of cards. No operation throws; failures read as
// false or nothing.
class ImageStore {
public:
    struct StoredFile {
        QUuid clipID;
        // The content-modification date; nothing when it cannot be read.
        std::optional<QDateTime> modifiedAt;

        friend bool operator==(const StoredFile&, const StoredFile&) = default;
    };

    // The process-wide instance over the default directory, made on first use.
    static const ImageStore& shared();

    // "blobs" in the app-group container, or directly under the user's data directory
    // when the container cannot be had.
    static QString defaultDirectory();

    // Over the default directory; creates it.
    ImageStore();
    // Over `directory`, created with its parents. A failure to create it is not
    // reported: every write then fails and every read finds nothing.
    explicit ImageStore(QString directory);

    const QString& dir() const { return m_dir; }

    static QString fileName(const QUuid& clipID, BlobKind kind);
    QString path(const QUuid& clipID, BlobKind kind) const;

    // Replaces the file of (clip, kind) with exactly `bytes`; an earlier file stays intact
    // when the write fails. Does not create the directory.
    bool store(const QByteArray& bytes, const QUuid& clipID, BlobKind kind) const;
    std::optional<QByteArray> data(const QUuid& clipID, BlobKind kind) const;
    std::optional<qint64> byteSize(const QUuid& clipID, BlobKind kind) const;
    // Whether anything exists at the file's path.
    bool exists(const QUuid& clipID, BlobKind kind) const;

    // Removes the original, then the thumbnail; a missing file or a failed removal is
    // ignored.
    void deleteFiles(const QUuid& clipID) const;

    // Removes every item in the directory, whether or not it is a blob. True when all
    // removals succeeded, or when there is no directory at all.
    bool deleteAll() const;

    // Whether the directory holds any blob file; stops at the first.
    bool holdsFiles() const;

    // One entry per blob file, unsorted; a card with both files appears twice. Hidden
    // items and names outside the scheme are left out.
    QList<StoredFile> storedFiles() const;

private:
    QString m_dir;
};

} // namespace pinora
