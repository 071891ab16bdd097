#pragma once

#include "DropItemProvider.h"

#include <QHash>

namespace pinora {

// A scripted provider for tests and previews: what it offers, what each load answers,
// and a log of the loads asked of it.
class MemoryDropProvider : public DropItemProvider {
public:
    // A file that stays in place (or a temporary copy when `inPlace` is false).
    static std::shared_ptr<MemoryDropProvider> file(const QUrl& url, bool inPlace = true);
    // Data of these types, in order; a type whose bytes are absent fails to load.
    static std::shared_ptr<MemoryDropProvider>
    data(const QList<std::pair<QString, std::optional<QByteArray>>>& offers);

    QStringList inPlaceFileTypes() const override { return inPlaceTypes; }
    QCoro::Task<std::optional<File>> loadInPlaceFile(const QString& uti) override;
    QStringList registeredTypes() const override { return types; }
    QCoro::Task<std::optional<QByteArray>> loadData(const QString& uti) override;

    QStringList inPlaceTypes;
    // The answer of the file load; nothing makes it fail.
    std::optional<File> fileAnswer;
    QStringList types;
    QHash<QString, QByteArray> dataByType;
    // "file:<uti>" and "data:<uti>", in the order asked.
    QStringList loads;
};

} // namespace pinora
