#include "CardShareActions.h"

#include "BackgroundWork.h"
#include "CardBody.h"
#include "CardAssets.h"
#include "CardCopyFeedback.h"
#include "CardFileShare.h"
#include "ClipCard.h"
#include "ClipPreview.h"
#include "DesktopShare.h"
#include "HTMLPlainText.h"
#include "PasteboardWriter.h"
#include "UniformType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace pinora::CardShareActions {

std::optional<Form> formOf(const Facts& facts)
{
    if (facts.type == ClipType::image)
        return Form::image;
    if (hasBinaryContent(facts.type)) {
        // A file card shares its stored file; one whose file is not here has nothing to share.
        return facts.originalIsStored ? std::optional(Form::file) : std::nullopt;
    }
    if (facts.type == ClipType::richText) {
        if (facts.previewText.isEmpty() || facts.previewText == ClipPreview::noReadableText)
            return std::nullopt;
        return Form::richText;
    }
    if (facts.contentIsEmpty)
        return std::nullopt;
    return Form::text;
}

std::optional<Way> wayNamed(QStringView name)
{
    if (name == u"export")
        return Way::exportFile;
    if (name == u"open")
        return Way::open;
    if (name == u"showInFolder")
        return Way::showInFolder;
    if (name == u"copyFile")
        return Way::copyFile;
    return std::nullopt;
}

namespace {

struct ShareFile {
    std::optional<QString> path;
    bool shownOnCard = false;
};

// An image or file card's bytes go through the copy feedback, which shows the wait on the
// card; text leaves as a plain-text file. Rich text too leaves as its plain text: the HTML
// was copied from anywhere, and a browser opening it from a file would run its scripts.
QCoro::Task<ShareFile> makeShareFile(std::shared_ptr<ClipCard> card, Services services)
{
    if (card->hasBinaryContent()) {
        if (!services.feedback)
            co_return ShareFile{};
        QPointer<CardCopyFeedback> feedback = services.feedback;
        auto preparing = feedback->prepareShareFile(card, services.root);
        std::optional<QString> path = co_await preparing;
        const bool failedOnCard =
            !path && feedback &&
            feedback->kindForCard(card->id()) == CardCopyFeedback::Kind::shareFailed;
        co_return ShareFile{std::move(path), failedOnCard};
    }
    const bool rich = card->type() == ClipType::richText;
    const CardFileShare file =
        rich ? CardFileShare(card->id(), CardFileShare::fileNameFor(card->title(), QStringLiteral("txt")))
             : CardFileShare(*card);
    // The body, which may run to many megabytes, is read and written on the thread pool.
    auto written = std::make_shared<std::optional<QString>>();
    auto writing = CardBody::withBody(
        card, [file, rich, root = services.root, written](const ClipCard& held) {
            const QString text = rich ? HTMLPlainText::plainText(held.content()) : held.content();
            if (Result<QString> path = file.write(text.toUtf8(), root); path.ok())
                *written = path.value();
        });
    const CardBody::Reading ran = co_await writing;
    if (ran != CardBody::Reading::read || !*written)
        co_return ShareFile{};
    co_return ShareFile{std::move(**written), false};
}

// A file that could run is refused on purpose; anything else is the desktop having no
// application that took the file.
QString openProblem(const Error& error)
{
    if (error.domain == DesktopShare::domain && error.code == DesktopShare::runnable)
        return QStringLiteral("share.open.refused");
    return QStringLiteral("share.open.noApplication");
}

} // namespace

QCoro::Task<Outcome> share(std::shared_ptr<ClipCard> card, Way way, Services services)
{
    if (!card || !isLiveCard(*card))
        co_return Outcome{};
    const bool binary = card->hasBinaryContent();
    auto making = makeShareFile(card, services);
    const ShareFile made = co_await making;
    if (!made.path) {
        // A binary card's file that never came is told on the card, unless a newer copy
        // took over (then there is nothing to tell); a text's file that could not be
        // written is told here.
        if (binary && !made.shownOnCard)
            co_return Outcome{};
        co_return Outcome{std::nullopt, QStringLiteral("card.share.failed"), made.shownOnCard};
    }
    const QString& path = *made.path;
    switch (way) {
    case Way::exportFile:
        co_return Outcome{path, {}, false};
    case Way::open: {
        const Status opened = openWithDefaultApplication(path);
        if (!opened.ok())
            co_return Outcome{std::nullopt, openProblem(opened.error()), false};
        co_return Outcome{};
    }
    case Way::showInFolder: {
        auto showing = showInFolder(path);
        const Status shown = co_await showing;
        if (!shown.ok())
            co_return Outcome{std::nullopt, QStringLiteral("share.showInFolder.noFileManager"),
                              false};
        co_return Outcome{};
    }
    case Way::copyFile:
        if (!services.pasteboard || !copyFile(path, *services.pasteboard))
            co_return Outcome{std::nullopt, QStringLiteral("card.share.failed"), false};
        co_return Outcome{};
    }
    co_return Outcome{};
}

std::optional<QString> destinationPath(const QUrl& destination, const QUrl& folder)
{
    QString path;
    if (destination.isLocalFile())
        path = destination.toLocalFile();
    else if (destination.scheme().isEmpty() && !destination.isEmpty())
        // A typed name comes back as it was typed: "#" or "?" in it are part of the name.
        path = QUrl::fromPercentEncoding(destination.toEncoded());
    else
        return std::nullopt;
    if (path.isEmpty())
        return std::nullopt;
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // Never the program's working directory: a relative name belongs to the folder shown.
    if (!folder.isLocalFile() || !QDir::isAbsolutePath(folder.toLocalFile()))
        return std::nullopt;
    return QDir::cleanPath(QDir(folder.toLocalFile()).filePath(path));
}

QString destinationName(const QUrl& destination, const QUrl& folder)
{
    return QFileInfo(destinationPath(destination, folder).value_or(QString())).fileName();
}

QCoro::Task<QString> exportToPlace(QString shareFile, QUrl destination, QUrl folder,
                                   Existing existing)
{
    const std::optional<QString> target = destinationPath(destination, folder);
    if (!target)
        co_return QStringLiteral("share.export.notLocal");
    auto copying = ClipboardCapture::inBackground(
        [shareFile, target = *target, existing] { return exportTo(shareFile, target, existing); });
    const Status exported = co_await copying;
    if (exported.ok())
        co_return QString();
    if (exported.error() == posixError(EEXIST))
        co_return QString::fromLatin1(existsProblem);
    co_return QStringLiteral("share.export.failed");
}

namespace {

Status copyInto(QFile& source, QFileDevice& target)
{
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFile::NoError)
            return posixError(EIO, source.errorString());
        if (target.write(chunk) != chunk.size())
            return posixError(EIO, target.errorString());
    }
    return {};
}

// Made only where nothing is: the create itself fails when a file (or a link) is there, so
// one that appeared since the user chose the place is never written over.
Status writeNew(QFile& source, const QString& destination)
{
    const QByteArray path = QFile::encodeName(destination);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return posixError(errno, QString::fromLocal8Bit(std::strerror(errno)));
    QFile target;
    if (!target.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(path.constData());
        return posixError(EIO, target.errorString());
    }
    Status written = copyInto(source, target);
    if (written.ok() && !target.flush())
        written = posixError(EIO, target.errorString());
    target.close();
    // What was made here is ours alone: a half-written file does not stay behind.
    if (!written.ok())
        ::unlink(path.constData());
    return written;
}

} // namespace

Status exportTo(const QString& shareFile, const QString& destination, Existing existing)
{
    QFile source(shareFile);
    if (!source.open(QIODevice::ReadOnly))
        return posixError(ENOENT, QStringLiteral("the share file is gone"));
    if (existing == Existing::keep)
        return writeNew(source, destination);
    QSaveFile target(destination);
    if (!target.open(QIODevice::WriteOnly))
        return posixError(EACCES, target.errorString());
    const Status copied = copyInto(source, target);
    if (!copied.ok())
        return copied;
    if (!target.commit())
        return posixError(EIO, target.errorString());
    return {};
}

Status openWithDefaultApplication(const QString& shareFile)
{
    return DesktopShare::openWithDefaultApplication(shareFile);
}

QCoro::Task<Status> showInFolder(QString shareFile)
{
    auto showing = DesktopShare::showInFolder(std::move(shareFile));
    Status shown = co_await showing;
    co_return shown;
}

bool copyFile(const QString& shareFile, Pasteboard& pasteboard)
{
    const QByteArray url = QUrl::fromLocalFile(shareFile).toEncoded();
    return PasteboardWriter::writeRepresentations(
        {ClipRepresentation{QStringLiteral("text/uri-list"), TypeId::fileUrl, url, false}},
        pasteboard);
}

} // namespace pinora::CardShareActions
