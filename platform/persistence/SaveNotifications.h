#pragma once

#include "SavedChanges.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace pinora {

class ModelContext;
class ModelObject;

// The process-wide did-save signal, for observers of every context's saves.
class SaveNotifications : public QObject {
    Q_OBJECT
public:
    static SaveNotifications& instance();

signals:
    void didSave(pinora::ModelContext* context, const pinora::SavedChanges& changes);
    // A write made on a connection of its own away from the GUI thread, told again on the
    // GUI thread once it is over and before whoever waited for it goes on: the store it
    // wrote (its file's path; rows are numbered per store), what its saves changed, and the
    // records they inserted or updated as the store holds them after it, read without
    // bodies and held by no context. Lists take these in at once; the didSave of those
    // saves, which arrives before, may have them read the store again later.
    void didSaveApart(const QString& store, const pinora::SavedChanges& changes,
                      const QList<std::shared_ptr<pinora::ModelObject>>& written);

private:
    SaveNotifications() = default;
};

} // namespace pinora
