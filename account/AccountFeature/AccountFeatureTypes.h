#pragma once

#include "AuthStore.h"

#include <QtQml/qqml.h>

// The account store as the login views see it: handed to them, never made by them.
namespace pinora::AccountFeatureTypes {

struct Store {
    Q_GADGET
    QML_FOREIGN(pinora::AuthStore)
    QML_NAMED_ELEMENT(AuthStore)
    QML_UNCREATABLE("The application shell makes the one account store.")
};

} // namespace pinora::AccountFeatureTypes
