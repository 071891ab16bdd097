#pragma once

#include "ModelConfiguration.h"
#include "Result.h"
#include "Schema.h"

#include <QString>

#include <memory>
#include <optional>

namespace pinora {

class SqliteConnection;

// One open store: a SQLite connection to the store file of a configuration, or to a
// store of its own in memory. Contexts made on the container share its connection and
// must be used on the thread that opened it.
//
// The file is kept in WAL mode (its "-wal" and "-shm" companions lie beside it), waits
// up to five seconds for other processes' writes, and commits with synchronous=FULL: a
// save that returned survives a killed process and a power loss alike. Where the file
// system cannot hold a WAL store, the file stays in rollback mode, as durable but with
// readers and writers waiting for each other, and a warning says so. After a large
// commit the log is copied into the store and cut back, so that one large card does not
// leave a log of its size on disk.
//
// A configuration that does not allow saving opens the existing file read-write with
// PRAGMA query_only: a read-only open cannot create a missing "-shm" and then fails. Such
// a container never creates the file, nor its schema.
//
// A writer that must not begin a store opens with Missing::fail: a store file that is not
// there fails with PersistenceError::storeMissing and is not made, and a file without schema
// (an emptied one) fails with PersistenceError::missingSchema and is not given one.
class ModelContainer {
public:
    // What an open that may save does where the store file is not there or holds no schema.
    enum class Missing { create, fail };

    static Result<std::shared_ptr<ModelContainer>> open(const Schema& schema,
                                                        const ModelConfiguration& configuration,
                                                        Missing missing = Missing::create);
    ~ModelContainer();
    ModelContainer(const ModelContainer&) = delete;
    ModelContainer& operator=(const ModelContainer&) = delete;

    const ModelConfiguration& configuration() const { return m_configuration; }
    const Schema& schema() const { return m_schema; }
    SqliteConnection& connection() const { return *m_connection; }
    // Whether this open wrote the schema into a missing or empty file: the store began
    // now, and knows nothing of what was kept beside it before.
    bool createdStore() const { return m_createdStore; }
    // Whether the file this container opened is no longer at its path (removed, or another
    // file put there): its connection goes on reading and writing a file nobody will open
    // again. Always false for a store in memory.
    bool storeFileGone() const;

    // The identifier the store was given when it was made, which files kept beside the store
    // name to say which store they belong to; nothing for a store made before stores carried
    // one.
    Result<std::optional<QString>> storeIdentifier() const;
    // Gives a store made before stores carried an identifier one, in a transaction of its own,
    // and returns the store's identifier, new or old. Fails on a container that may not save.
    Result<QString> assignStoreIdentifier();

private:
    ModelContainer(Schema schema, ModelConfiguration configuration,
                   std::unique_ptr<SqliteConnection> connection);

    Schema m_schema;
    ModelConfiguration m_configuration;
    std::unique_ptr<SqliteConnection> m_connection;
    bool m_createdStore = false;
    // The opened file's identity on its file system; 0 in memory.
    qulonglong m_device = 0;
    qulonglong m_inode = 0;
};

} // namespace pinora
