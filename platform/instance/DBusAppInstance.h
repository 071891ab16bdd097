#pragma once

#include "AppInstance.h"

#include <optional>

namespace pinora {

// The session bus stands in for the single instance: the primary owns the well-known
// name (com.brackwell.Pinora unless told otherwise) and exports one object with the
// methods Activate() and OpenLink(s); a secondary calls them on that name.
class DBusAppInstance final : public AppInstance {
    Q_OBJECT
public:
    static inline const QString defaultServiceName = QStringLiteral("com.brackwell.Pinora");
    static inline const QString objectPath = QStringLiteral("/com/brackwell/Pinora/Instance");
    static inline const QString interfaceName = QStringLiteral("com.brackwell.Pinora.Instance");

    explicit DBusAppInstance(QString serviceName = defaultServiceName, QObject* parent = nullptr);
    ~DBusAppInstance() override;

    Role claim() override;
    bool raisePrimary() override;
    bool handLink(const QString& link) override;

private:
    bool call(const QString& method, const QVariantList& arguments);

    QString m_serviceName;
    std::optional<Role> m_role;
    QObject* m_adaptor = nullptr;
};

} // namespace pinora
