#pragma once

#include "SavedChanges.h"

#include <QObject>

namespace pinora {

class ModelContext;

// The process-wide did-save signal, for observers of every context's saves.
class SaveNotifications : public QObject {
    Q_OBJECT
public:
    static SaveNotifications& instance();

signals:
    void didSave(pinora::ModelContext* context, const pinora::SavedChanges& changes);

private:
    SaveNotifications() = default;
};

} // namespace pinora
