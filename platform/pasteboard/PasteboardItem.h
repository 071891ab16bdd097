#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace pinora {

// Produces the bytes of promised types when a reader asks for them.
class PasteboardDataProvider {
public:
    virtual ~PasteboardDataProvider() = default;
    // The bytes of `type`, produced now; empty leaves the reader without data. Called on
    // whatever thread serves the reader, once per request (nothing is cached).
    virtual QByteArray provideData(const QString& type) = 0;
    // The pasteboard will ask no more (its content was replaced or cleared). Called once.
    virtual void finished() = 0;
};

// One item to be written: representations keyed by type identifier, some with their
// bytes now and some promised through a provider.
class PasteboardItem {
public:
    // Sets the bytes of a type; setting a type again replaces its bytes in place.
    void setData(const QString& type, const QByteArray& data);

    // Promises `types` through `provider`. Types that already have bytes are left to
    // them. Refused (false) without a provider or without any type left to promise.
    bool setDataProvider(std::shared_ptr<PasteboardDataProvider> provider,
                         const QStringList& types);

    // Types with bytes first, in the order they were set, then the promised ones.
    QStringList types() const;
    bool hasType(const QString& type) const;
    bool isPromised(const QString& type) const;

    // The bytes of a type: set ones as they are, promised ones from their provider now.
    std::optional<QByteArray> data(const QString& type) const;

    // Every distinct provider of the item.
    QList<std::shared_ptr<PasteboardDataProvider>> providers() const;

private:
    QList<std::pair<QString, QByteArray>> m_data;
    QList<std::pair<QString, std::shared_ptr<PasteboardDataProvider>>> m_promised;
};

} // namespace pinora
