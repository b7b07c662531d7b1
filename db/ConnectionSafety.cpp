#include "db/ConnectionSafety.h"

#include "app/Failure.h"

#include <QDir>

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace ConnectionSafety {

namespace {

// SQLite calls the progress handler every this many steps.
constexpr int stepsPerCall = 1000;

std::atomic<qint64> budget{defaultStepBudget};

// One connection's count of steps since its current statement began.
struct Guard
{
    qint64 calls = 0;
    bool overran = false;
};

std::mutex &guardsLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<sqlite3 *, Guard *> &guards()
{
    static std::unordered_map<sqlite3 *, Guard *> map;
    return map;
}

int countSteps(void *state)
{
    auto *guard = static_cast<Guard *>(state);
    if (++guard->calls * stepsPerCall <= budget.load(std::memory_order_relaxed))
        return 0;
    guard->overran = true;
    return 1; // the statement fails with SQLITE_INTERRUPT
}

// A statement begins: its count starts afresh.  A trigger's program, which
// SQLite reports with a comment ("-- TRIGGER name"), runs inside the
// statement that fired it and counts towards it: a trigger fired again and
// again by one endless statement must not reset the count each time.
int statementBegins(unsigned type, void *state, void *, void *text)
{
    if (type == SQLITE_TRACE_STMT) {
        const char *sql = static_cast<const char *>(text);
        if (!sql || sql[0] != '-' || sql[1] != '-') {
            auto *guard = static_cast<Guard *>(state);
            guard->calls = 0;
            guard->overran = false;
        }
    }
    return 0;
}

void nothing(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_null(context);
}

// The guard lives as long as its connection: SQLite destroys a function's
// data when the connection closes.
void forgetGuard(void *state)
{
    auto *guard = static_cast<Guard *>(state);
    {
        const std::lock_guard<std::mutex> hold(guardsLock());
        auto &map = guards();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it->second == guard) {
                map.erase(it);
                break;
            }
        }
    }
    delete guard;
}

void configure(sqlite3 *handle, int option, int value)
{
    int now = -1;
    if (sqlite3_db_config(handle, option, value, &now) != SQLITE_OK || now != value)
        throw Failure(QStringLiteral("The database connection could not be made safe: %1")
                          .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
}

} // namespace

void hardenConnection(sqlite3 *handle)
{
    configure(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
    configure(handle, SQLITE_DBCONFIG_DEFENSIVE, 1);
    configure(handle, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0);

    auto *guard = new Guard;
    if (sqlite3_create_function_v2(handle, "velko_connection_guard", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, guard,
                                   nothing, nullptr, nullptr, forgetGuard)
        != SQLITE_OK) {
        // SQLite has already destroyed the guard.
        throw Failure(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    {
        const std::lock_guard<std::mutex> hold(guardsLock());
        guards()[handle] = guard;
    }
    sqlite3_progress_handler(handle, stepsPerCall, countSteps, guard);
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, statementBegins, guard);
}

qint64 stepBudget()
{
    return budget.load();
}

qint64 setStepBudget(qint64 steps)
{
    return budget.exchange(std::max<qint64>(steps, stepsPerCall));
}

QString overrunMessage(sqlite3 *handle)
{
    if (!handle || sqlite3_errcode(handle) != SQLITE_INTERRUPT)
        return {};
    {
        const std::lock_guard<std::mutex> hold(guardsLock());
        const auto found = guards().find(handle);
        if (found == guards().end() || !found->second->overran)
            return {};
    }
    const char *file = sqlite3_db_filename(handle, "main");
    const QString name = file && *file ? QDir::toNativeSeparators(QString::fromUtf8(file)) : QStringLiteral("the database");
    return QStringLiteral("A statement on '%1' took too long and was stopped: the file may be damaged, or made "
                          "to keep the program busy for ever. Choose another file, or repair this one with an "
                          "SQLite tool.")
        .arg(name);
}

} // namespace ConnectionSafety
