#include "CardShareActions.h"

#include "DesktopShare.h"
#include "PasteboardWriter.h"
#include "UniformType.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>

namespace pinora::CardShareActions {

Status exportTo(const QString& shareFile, const QString& destination)
{
    QFile source(shareFile);
    if (!source.open(QIODevice::ReadOnly))
        return posixError(ENOENT, QStringLiteral("the share file is gone"));
    QSaveFile target(destination);
    if (!target.open(QIODevice::WriteOnly))
        return posixError(EACCES, target.errorString());
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFile::NoError)
            return posixError(EIO, source.errorString());
        if (target.write(chunk) != chunk.size())
            return posixError(EIO, target.errorString());
    }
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
