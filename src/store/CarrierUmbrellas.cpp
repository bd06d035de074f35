/*
 * Reads and edits the carrierumbrellas table over one connection, with each umbrella keyed by an
 * integer id. add takes the next id, one above the highest, while holding a record lock so ids are
 * never handed out twice. update treats a missing row as an error. unlinkCarriers clears umbrella
 * links in naiccodes, and remove deletes the row itself; they are separate calls.
 */
#include "store/CarrierUmbrellas.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/PreparedStatement.h"
#include "store/RecordLocks.h"

#include <QElapsedTimer>
#include <QThread>

namespace al3 {

namespace {

const QString LockTable = QStringLiteral("carrierumbrellas");
const QString NewIdKey = QStringLiteral("new id");
constexpr int LockWaitMilliseconds = 5000;

} // namespace

std::vector<CarrierUmbrellas::Umbrella> CarrierUmbrellas::list() const
{
    PreparedStatement s(connection_, QStringLiteral("select id, kav_umbrella_name, message_address from "
                                                    "carrierumbrellas order by kav_umbrella_name, id"));
    s.run();
    std::vector<Umbrella> umbrellas;
    while (s.next())
        umbrellas.push_back({s.value(0).toInt(), s.value(1).toString().trimmed(), s.value(2).toString().trimmed()});
    return umbrellas;
}

int CarrierUmbrellas::add(const QString &name, const QString &messageAddress)
{
    // The new id is drawn under a lock of its own, so two workstations adding
    // an umbrella at once never give both the same id.
    QElapsedTimer waited;
    waited.start();
    // While another holder has the lock, it retries every 20 ms. After about five seconds it gives
    // up with an error.
    while (connection_.locks().tryLock(LockTable, NewIdKey) == LockResult::HeldByOther) {
        if (waited.elapsed() > LockWaitMilliseconds)
            throw DatabaseError(QStringLiteral("Another user is adding a carrier umbrella; try again."));
        QThread::msleep(20);
    }
    // Releases the lock on every way out of the method, including when the insert throws.
    struct Unlock {
        Connection &c;
        ~Unlock() { c.locks().unlock(LockTable, NewIdKey); }
    } unlock{connection_};
    const QVariant highest = connection_.scalar(QStringLiteral("select max(id) from carrierumbrellas"));
    // An empty table gives a null max, which reads as 0, so the first id is 1.
    const int id = qMax(0, highest.toInt()) + 1;
    PreparedStatement s(connection_, QStringLiteral("insert into carrierumbrellas (id, kav_umbrella_name, "
                                                    "message_address) values (?, ?, ?)"));
    s.run({id, name, messageAddress});
    return id;
}

void CarrierUmbrellas::update(int id, const QString &name, const QString &messageAddress)
{
    const QString statement =
        QStringLiteral("update carrierumbrellas set kav_umbrella_name = ?, message_address = ? where id = ?");
    PreparedStatement s(connection_, statement);
    s.run({name, messageAddress, id});
    // Zero rows touched means no row has this id any more.
    if (s.rowsAffected() == 0)
        throw DatabaseError(QStringLiteral("This carrier umbrella has been deleted by another user."), statement);
}

void CarrierUmbrellas::unlinkCarriers(int id)
{
    PreparedStatement s(connection_, QStringLiteral("update naiccodes set umbrella_id = -1 where umbrella_id = ?"));
    s.run({id});
}

void CarrierUmbrellas::remove(int id)
{
    PreparedStatement s(connection_, QStringLiteral("delete from carrierumbrellas where id = ?"));
    s.run({id});
}

} // namespace al3
