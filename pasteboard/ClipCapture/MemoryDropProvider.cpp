/*
 * Two factories fill a scripted provider, and the two load methods replay it. Both loads log the
 * request before they look up the answer, so a load that gives nothing is in the log as well.
 */
#include "MemoryDropProvider.h"

#include "UniformType.h"

namespace pinora {

std::shared_ptr<MemoryDropProvider> MemoryDropProvider::file(const QUrl& url, bool inPlace)
{
    auto provider = std::make_shared<MemoryDropProvider>();
    provider->inPlaceTypes = {TypeId::data};
    provider->fileAnswer = File{url, inPlace};
    provider->types = {TypeId::data, TypeId::fileUrl};
    // Only the file URL gets bytes: loading TypeId::data through loadData gives nothing, although
    // the type is listed.
    provider->dataByType.insert(TypeId::fileUrl, url.toString(QUrl::FullyEncoded).toUtf8());
    return provider;
}

std::shared_ptr<MemoryDropProvider>
MemoryDropProvider::data(const QList<std::pair<QString, std::optional<QByteArray>>>& offers)
{
    auto provider = std::make_shared<MemoryDropProvider>();
    for (const auto& [uti, bytes] : offers) {
        // A type offered twice is listed twice, and the later bytes replace the earlier ones.
        provider->types.append(uti);
        if (bytes)
            provider->dataByType.insert(uti, *bytes);
    }
    return provider;
}

QCoro::Task<std::optional<DropItemProvider::File>>
MemoryDropProvider::loadInPlaceFile(const QString& uti)
{
    // The type only reaches the log; the answer is the same for every type.
    loads.append(QStringLiteral("file:") + uti);
    // Copied first: co_return moves from what it is given.
    std::optional<File> answer = fileAnswer;
    co_return answer;
}

QCoro::Task<std::optional<QByteArray>> MemoryDropProvider::loadData(const QString& uti)
{
    loads.append(QStringLiteral("data:") + uti);
    const auto found = dataByType.constFind(uti);
    if (found == dataByType.constEnd())
        co_return std::nullopt;
    QByteArray bytes = *found;
    co_return bytes;
}

} // namespace pinora
