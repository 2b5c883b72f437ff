// SPDX-License-Identifier: MIT
// The data service on the engine of this run: record sets, failures, transactions, the trace.

#include "core/context/sql_literal.h"
#include "data/database_location.h"
#include "data/sql_data_service.h"
#include "data/sqlite_locks.h"
#include "data/sqlite_writes.h"
#include "files.h"
#include "support/second_process.h"
#include "support/test_database.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using corvan::host::DatabaseLocation;
using corvan::host::Engine;
using corvan::test::TestDatabase;
using namespace corvan::test;

namespace {

const QString System = u"systemDB"_s;

// The data service on a database with three cities, the last without a showserial.
class SqlDataService : public ::testing::Test {
protected:
    SqlDataService()
    {
        db.exec(u"insert into com_province(pro_id, pro_name) values ('4', '江苏')"_s);
        db.exec(u"insert into com_city(city_id, city_name, pro_id, showserial) values "
                u"('11', '南京', '4', 1), ('12', '无锡', '4', 2), ('13', '徐州', '4', null)"_s);
    }
    TestDatabase db;
    corvan::host::SqlDataService* service = db.service();
};

} // namespace

TEST_F(SqlDataService, RecordSetsAreReadWholeWithFieldsFoundWithoutCase)
{

    auto set = service->OpenRecordset(
        u"select city_id, city_name, showserial from com_city order by city_id"_s, System, 0);
    ASSERT_TRUE(set) << service->LastError().toStdString();
    EXPECT_TRUE(service->LastError().isEmpty());
    EXPECT_EQ(set->RecordCount(), 3);
    EXPECT_EQ(set->FieldCount(), 3);
    EXPECT_FALSE(set->isEOF());

    QStringList seen;
    for (set->MoveFirst(); !set->isEOF(); set->MoveNext())
        seen << set->Text(u"CITY_ID"_s) + u'/' + set->Text(u"City_Name"_s) + u'/' + set->Text(2);
    EXPECT_EQ(seen, (QStringList{u"11/南京/1"_s, u"12/无锡/2"_s, u"13/徐州/"_s}));

    // The null showserial of the last row: a null value, read as empty text.
    set->MoveFirst();
    set->MoveNext();
    set->MoveNext();
    EXPECT_TRUE(set->Value(u"showserial"_s).isNull());
    EXPECT_EQ(set->Text(u"showserial"_s), QString());

    // A name spelt twice, in another case, is the first field; each kind of cell reads as text
    // as it did through the driver, and any row can be read again.
    auto kinds = service->OpenRecordset(
        u"select city_id as a, city_name as A, '' as e, 2.5 as r, 7 as i from com_city order by city_id"_s,
        System);
    ASSERT_TRUE(kinds);
    EXPECT_EQ((QList<int>{kinds->FieldIndex(u"A"_s), kinds->FieldIndex(u"E"_s), kinds->FieldIndex(u"x"_s)}),
              (QList<int>{0, 2, -1}));
    kinds->MoveTo(2);
    EXPECT_EQ((QStringList{kinds->Text(u"a"_s), kinds->Text(1), kinds->Text(u"r"_s), kinds->Text(u"I"_s)}),
              (QStringList{u"13"_s, u"徐州"_s, u"2.5"_s, u"7"_s}));
    EXPECT_FALSE(kinds->Value(u"e"_s).isNull());
    kinds->MoveTo(3);
    EXPECT_TRUE(kinds->isEOF());

    auto empty =
        service->OpenRecordset(u"select city_id, city_name from com_city where city_id = 'x'"_s, System);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_EQ(empty->FieldCount(), 2);
    EXPECT_TRUE(empty->isBOF());
    EXPECT_TRUE(empty->isEOF());
}

TEST_F(SqlDataService, FailuresReturnNothingAndSayWhy)
{

    EXPECT_EQ(service->OpenRecordset(u"select * from no_such_table"_s, System), nullptr);
    EXPECT_TRUE(service->LastError().contains(u"no_such_table"_s)) << service->LastError().toStdString();

    // A success clears the error of the call before.
    EXPECT_TRUE(service->ExecuteSql(System, u"update com_city set showserial = 9 where city_id = '13'"_s));
    EXPECT_TRUE(service->LastError().isEmpty());

    EXPECT_FALSE(service->ExecuteSql(
        System, u"insert into com_city(city_id, city_name, pro_id) values ('11', 'again', '4')"_s));
    EXPECT_FALSE(service->LastError().isEmpty());
    EXPECT_FALSE(service->ExecuteSql(System, u"insert into com_city values ("_s));
    EXPECT_FALSE(service->LastError().isEmpty());
    // Foreign keys are enforced on every engine.
    EXPECT_FALSE(service->ExecuteSql(
        System, u"insert into com_city(city_id, city_name, pro_id) values ('14', 'x', '99')"_s));
    EXPECT_EQ(db.rows(u"select city_name from com_city where city_id in ('11', '14')"_s),
              QStringList{u"南京"_s});

    // Only "systemDB" is known, spelt exactly; nothing reaches the database under another name.
    for (const QString& name : {u"otherDB"_s, u"systemdb"_s, QString()}) {
        EXPECT_EQ(service->OpenRecordset(u"select 1"_s, name), nullptr);
        EXPECT_TRUE(service->LastError().contains(u"unknown database \"%1\""_s.arg(name)))
            << service->LastError().toStdString();
        EXPECT_FALSE(service->ExecuteSql(name, u"delete from com_city"_s));
        EXPECT_FALSE(service->BeginTrans(name));
    }
    EXPECT_EQ(db.rows(u"select count(*) from com_city"_s), QStringList{u"3"_s});
    EXPECT_FALSE(service->inTransaction());

    service->close();
    EXPECT_EQ(service->OpenRecordset(u"select 1"_s, System), nullptr);
    EXPECT_EQ(service->LastError(), u"no database is open"_s);
}

TEST_F(SqlDataService, DoubledQuotesStoreTheValueAsTyped)
{
    const QString typed = u"O'Brien''s \"机房\" \\ end"_s;
    QString literal = typed;
    literal.replace(u'\'', u"''"_s);

    ASSERT_TRUE(service->ExecuteSql(
        System, u"update com_city set city_name = '%1' where city_id = '12'"_s.arg(literal)))
        << service->LastError().toStdString();
    auto set =
        service->OpenRecordset(u"select city_id from com_city where city_name = '%1'"_s.arg(literal), System);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->RecordCount(), 1);
    EXPECT_EQ(set->Text(0), u"12"_s);
    EXPECT_EQ(db.rows(u"select city_name from com_city where city_id = '12'"_s), QStringList{typed});
}

TEST_F(SqlDataService, TransactionsCommitOrLeaveNothing)
{
    const QString insert = u"insert into com_city(city_id, city_name, pro_id) values ('%1', '城%1', '4')"_s;

    EXPECT_FALSE(service->CommitTrans(System));
    EXPECT_FALSE(service->LastError().isEmpty());
    EXPECT_FALSE(service->RollbackTrans(System));

    ASSERT_TRUE(service->BeginTrans(System)) << service->LastError().toStdString();
    EXPECT_FALSE(service->BeginTrans(System)) << "a second BEGIN must be refused";
    EXPECT_TRUE(service->ExecuteSql(System, insert.arg(u"21"_s)));
    EXPECT_TRUE(service->ExecuteSql(System, u"update com_city set showserial = 7"_s));
    EXPECT_TRUE(service->ExecuteSql(System, u"delete from com_city where city_id = '11'"_s));
    ASSERT_TRUE(service->RollbackTrans(System));
    EXPECT_EQ(db.rows(u"select city_id, showserial from com_city order by city_id"_s),
              (QStringList{u"11|1"_s, u"12|2"_s, u"13|"_s}));

    ASSERT_TRUE(service->BeginTrans(System));
    EXPECT_TRUE(service->ExecuteSql(System, insert.arg(u"22"_s)));
    ASSERT_TRUE(service->CommitTrans(System)) << service->LastError().toStdString();
    EXPECT_FALSE(service->inTransaction());
    EXPECT_EQ(db.rows(u"select city_name from com_city where city_id = '22'"_s), QStringList{u"城22"_s});

    // A transaction left open when the service closes is rolled back, not committed.
    ASSERT_TRUE(service->BeginTrans(System));
    EXPECT_TRUE(service->ExecuteSql(System, insert.arg(u"23"_s)));
    service->close();
    QString error;
    ASSERT_TRUE(service->open(db.location(), &error)) << error.toStdString();
    EXPECT_EQ(db.rows(u"select count(*) from com_city where city_id = '23'"_s), QStringList{u"0"_s});
}

// A COMMIT the engine refuses (a deferred reference left dangling) leaves none of the
// transaction's writes, also on SQLite, which would keep the transaction open for a later
// COMMIT to write; and the next BEGIN works.
TEST_F(SqlDataService, ARefusedCommitLeavesNothingAndTheNextBeginWorks)
{
    const QString insert = u"insert into com_city(city_id, city_name, pro_id) values ('%1', '城%1', '4')"_s;
    if (!db.isPostgresql())
        db.exec(u"pragma foreign_keys = on"_s);
    db.exec(u"create table t_owner(id integer primary key)"_s);
    db.exec(u"create table t_part(id integer, owner integer references t_owner(id) deferrable initially "
            "deferred)"_s);
    ASSERT_TRUE(service->BeginTrans(System)) << service->LastError().toStdString();
    EXPECT_TRUE(service->ExecuteSql(System, insert.arg(u"31"_s)));
    EXPECT_TRUE(service->ExecuteSql(System, u"insert into t_part(id, owner) values (1, 99)"_s));
    EXPECT_FALSE(service->CommitTrans(System));
    EXPECT_FALSE(service->LastError().isEmpty());
    EXPECT_FALSE(service->inTransaction());
    EXPECT_EQ(db.rows(u"select count(*) from com_city where city_id = '31'"_s), QStringList{u"0"_s});

    ASSERT_TRUE(service->BeginTrans(System)) << service->LastError().toStdString();
    EXPECT_TRUE(service->ExecuteSql(System, insert.arg(u"32"_s)));
    ASSERT_TRUE(service->CommitTrans(System)) << service->LastError().toStdString();
    EXPECT_EQ(db.rows(u"select city_id from com_city where city_id in ('31', '32')"_s), QStringList{u"32"_s});
    EXPECT_EQ(db.rows(u"select count(*) from t_part"_s), QStringList{u"0"_s});
}

TEST_F(SqlDataService, TraceWritesOneEscapedLinePerCall)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"trace.txt"_s);
    writeFile(path, "earlier line\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QString error;
    ASSERT_TRUE(service->setTraceFile(path, &error)) << error.toStdString();
    // Appending to a file others could read makes it the owner's alone, as a new one is.
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const QString multiLine = u"update com_city\tset city_name = 'a\\tb'\r\nwhere city_id = '11'"_s;
    service->OpenRecordset(u"select city_id from com_city where city_id <> '13'"_s, System);
    service->ExecuteSql(System, multiLine);
    service->ExecuteSql(System, u"update com_city set city_name = 'x' where city_id = 'none'"_s);
    service->ExecuteSql(System, u"delete from no_such_table"_s);
    service->OpenRecordset(u"select * from no_such_table"_s, System);
    service->OpenRecordset(u"select 1"_s, u"otherDB"_s);
    service->BeginTrans(System);
    service->OpenRecordset(u"select city_id from com_city where 1 = 0"_s, System);
    service->CommitTrans(System);
    service->RollbackTrans(System);
    db.rows(u"select * from com_city"_s); // the host's own query: not traced

    EXPECT_EQ(fileLines(path),
              (QStringList{
                  u"earlier line"_s,
                  u"OPEN\tok\t2\tselect city_id from com_city where city_id <> '13'"_s,
                  u"EXEC\tok\t1\tupdate com_city\\tset city_name = 'a\\\\tb'\\r\\nwhere city_id = '11'"_s,
                  u"EXEC\tok\t0\tupdate com_city set city_name = 'x' where city_id = 'none'"_s,
                  u"EXEC\tfail\t-\tdelete from no_such_table"_s,
                  u"OPEN\tfail\t-\tselect * from no_such_table"_s,
                  u"OPEN\tfail\t-\tselect 1"_s,
                  u"BEGIN\tok\t-\t"_s,
                  u"OPEN\tok\t0\tselect city_id from com_city where 1 = 0"_s,
                  u"COMMIT\tok\t-\t"_s,
                  u"ROLLBACK\tfail\t-\t"_s,
              }));
    // The escaped text stored in the database is the one sent: a backslash and a 't'.
    EXPECT_EQ(db.rows(u"select city_name from com_city where city_id = '11'"_s), QStringList{u"a\\tb"_s});

    ASSERT_TRUE(service->setTraceFile(QString()));
    service->ExecuteSql(System, u"delete from com_city where city_id = '13'"_s);
    EXPECT_EQ(fileLines(path).size(), 11);

    EXPECT_FALSE(service->setTraceFile(folder.filePath(u"missing/trace.txt"_s), &error));
    EXPECT_TRUE(error.contains(u"missing/trace.txt"_s)) << error.toStdString();
}

TEST(DatabaseLocation, ParsesFilesAndServerUrls)
{
    DatabaseLocation location;
    QString error;
    ASSERT_TRUE(DatabaseLocation::parse(u"/data/resources.sqlite"_s, &location, &error));
    EXPECT_EQ(location.engine(), Engine::SQLite);
    EXPECT_EQ(location.filePath(), u"/data/resources.sqlite"_s);
    ASSERT_TRUE(DatabaseLocation::parse(u"sqlite:relative.db"_s, &location, &error));
    EXPECT_EQ(location.filePath(), u"relative.db"_s);

    const QByteArray savedPassword = qgetenv("PGPASSWORD");
    qputenv("PGPASSWORD", "from-env");
    ASSERT_TRUE(
        DatabaseLocation::parse(u"postgresql://alice@db.example:6543/resources"_s, &location, &error));
    EXPECT_EQ(location.engine(), Engine::PostgreSQL);
    EXPECT_EQ(location.userName(), u"alice"_s);
    EXPECT_EQ(location.hostName(), u"db.example"_s);
    EXPECT_EQ(location.port(), 6543);
    EXPECT_EQ(location.databaseName(), u"resources"_s);
    EXPECT_EQ(location.password(), u"from-env"_s);
    EXPECT_EQ(location.displayText(), u"postgresql://alice@db.example:6543/resources"_s);
    ASSERT_TRUE(DatabaseLocation::parse(u"postgres://bob:secret@127.0.0.1/x"_s, &location, &error));
    EXPECT_EQ(location.port(), 5432);
    EXPECT_EQ(location.password(), u"secret"_s);
    EXPECT_FALSE(location.displayText().contains(u"secret"_s));
    if (savedPassword.isNull())
        qunsetenv("PGPASSWORD");
    else
        qputenv("PGPASSWORD", savedPassword);

    for (const QString& bad : {u""_s, u"mysql://u@h/db"_s, u"postgresql://u@h"_s, u"postgresql://u@h:1/a/b"_s,
                               u"postgresql://u@h/db?password=x"_s, u"sqlite:"_s}) {
        error.clear();
        EXPECT_FALSE(DatabaseLocation::parse(bad, &location, &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty()) << bad.toStdString();
    }
}

// Every write the service sends fails or succeeds as the driver would have it: the same words,
// the rows it changed, 0 for a statement that changes none by its nature, -1 after a failure.
TEST_F(SqlDataService, WritesSayWhatTheDriverSaysAndCountTheirRows)
{
    struct Case {
        QString sql;
        qint64 rows; // -1: the statement fails
        bool sqliteOnly = false;
    };
    const Case cases[] = {
        {u"update com_city set showserial = 9 where city_id = '13'"_s, 1},
        {u"update com_city set showserial = 9 where city_id = 'none'"_s, 0},
        {u"create table t_write(a text primary key)"_s, 0},
        {u"insert into t_write values ('a'), ('b'), ('c')"_s, 3},
        {u"select a from t_write"_s, 0},
        {u"delete from t_write where a <> 'a'"_s, 2},
        {u"insert into t_write values ('a')"_s, -1},
        {u"insert into com_city(city_id, city_name, pro_id) values ('14', 'x', '99')"_s, -1},
        {u"insert into t_write values ("_s, -1},
        {u"delete from no_such_table"_s, -1},
        // The driver runs one statement at a time on SQLite, and refuses the text whole.
        {u"delete from t_write; delete from com_city"_s, -1, true},
        {u"  -- nothing but a comment"_s, -1, true},
    };
    for (const Case& c : cases) {
        if (c.sqliteOnly && db.isPostgresql())
            continue;
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(service->ExecuteSql(System, c.sql), c.rows >= 0);
        EXPECT_EQ(service->RowsAffected(), c.rows);
        EXPECT_FALSE(service->LastErrorIsBusy());
        if (c.rows >= 0) {
            EXPECT_TRUE(service->LastError().isEmpty());
            continue;
        }
        // The failure changed nothing, so the driver, asked the same on the same connection,
        // fails the same way.
        const QString said = service->LastError();
        QSqlQuery driver(db.database());
        EXPECT_FALSE(driver.exec(c.sql));
        EXPECT_EQ(said, driver.lastError().text().trimmed());
        EXPECT_FALSE(said.isEmpty());
    }
    EXPECT_EQ(db.rows(u"select a from t_write"_s), QStringList{u"a"_s});
    EXPECT_EQ(db.rows(u"select count(*) from com_city"_s), QStringList{u"3"_s});
}

// Values bound to a write are stored exactly as given, however long and whatever they hold; a
// "?" inside a quoted text is no place for one; another number of values than places is refused.
// A host that cannot bind is sent the values written into the statement, which stores the same.
TEST_F(SqlDataService, BoundWritesStoreTheirValuesAsGivenAndCountTheirRows)
{
    QTemporaryDir folder;
    ASSERT_TRUE(service->setTraceFile(folder.filePath(u"trace.txt"_s)));
    const QString entry =
        u"{\"remark\":\"O'Brien's ?, '?' \\\\ 机房\\n\",\"x\":\""_s + QString(4000, u'x') + u"\"}"_s;
    struct Case {
        QString sql;
        QStringList values;
        qint64 rows; // -1: refused
    };
    const Case cases[] = {
        {u"insert into t_%1(a,b,n) values(?,?,?)"_s, {u"k1"_s, entry, u"3"_s}, 1},
        {u"insert into t_%1(a,b,n) values(?,'?',?)"_s, {u"k2"_s, u"7"_s}, 1},
        {u"insert into t_%1(a,b,n) values(?,?,?)"_s, {u"k3'"_s, QString(), QString()}, 1},
        {u"insert into t_%1(a,b,n) values(?,?,?)"_s, {u"k4"_s, u""_s, u"0"_s}, 1},
        {u"update t_%1 set n = n + 1 where a in (?, ?)"_s, {u"k2"_s, u"k4"_s}, 2},
        {u"update t_%1 set n = 1 where a = ?"_s, {u"none"_s}, 0},
        {u"insert into t_%1(a,b,n) values(?,?,?)"_s, {u"k1"_s, u"again"_s, u"1"_s}, -1},
        {u"insert into t_%1(a,b,n) values(?,?,?)"_s, {u"k5"_s, u"two values"_s}, -1},
        {u"insert into t_%1(a,b,n) values(?,?)"_s, {u"k6"_s, u"b"_s, u"1"_s}, -1},
    };
    for (const QString& table : {u"bound"_s, u"inline"_s})
        ASSERT_TRUE(service->ExecuteSql(
            System, u"create table t_%1(a text primary key, b text, n integer)"_s.arg(table)));
    for (const Case& c : cases) {
        const QString sql = c.sql.arg(u"bound"_s);
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(service->ExecuteBound(System, sql, c.values), c.rows >= 0)
            << service->LastError().toStdString();
        EXPECT_EQ(service->RowsAffected(), c.rows);
        EXPECT_EQ(service->LastError().isEmpty(), c.rows >= 0) << service->LastError().toStdString();
        if (c.rows >= 0) {
            EXPECT_TRUE(service->ExecuteSql(System, corvan::sqlWithValues(c.sql.arg(u"inline"_s), c.values)))
                << service->LastError().toStdString();
        }
    }
    const QString rows =
        u"select a, case when b is null then '<null>' else b end, n + 1 from t_%1 order by a"_s;
    const QStringList stored{u"k1|"_s + entry + u"|4"_s, u"k2|?|9"_s, u"k3'|<null>|"_s, u"k4||2"_s};
    EXPECT_EQ(db.rows(rows.arg(u"bound"_s)), stored);
    EXPECT_EQ(db.rows(rows.arg(u"inline"_s)), stored);
    // The trace shows each bound write's values after it, as literals.
    EXPECT_TRUE(
        fileLines(folder.filePath(u"trace.txt"_s))
            .contains(u"EXEC\tok\t1\tinsert into t_bound(a,b,n) values(?,?,?) -- 'k3''',null,null"_s));
}

// On SQLite a write waiting for another writer's transaction fails as busy, and a transaction
// keeps the statements it prepared until it ends: sent again, each runs as it did the first time.
TEST_F(SqlDataService, SqliteWritesWaitAsBusyAndKeepTheirStatementsForTheTransaction)
{
    if (db.isPostgresql())
        GTEST_SKIP() << "the writes of this kind are SQLite's";
    corvan::host::SqlDataService other;
    QString error;
    ASSERT_TRUE(other.open(db.location(), &error)) << error.toStdString();
    ASSERT_TRUE(other.BeginTrans(System));
    ASSERT_TRUE(service->setLockWait(50));
    EXPECT_FALSE(service->ExecuteSql(System, u"update com_city set showserial = 5 where city_id = '11'"_s));
    EXPECT_TRUE(service->LastErrorIsBusy()) << service->LastError().toStdString();
    EXPECT_EQ(service->RowsAffected(), -1);
    ASSERT_TRUE(other.RollbackTrans(System));

    const QVariant handle = db.database().driver()->handle();
    corvan::host::SqliteWrites writes;
    writes.attach(*static_cast<sqlite3* const*>(handle.constData()));
    qint64 rows = 0;
    QSqlError failure;
    const QString update = u"update com_city set showserial = showserial + 1 where city_id <> '13'"_s;
    const QString insert = u"insert into com_city(city_id, city_name, pro_id) values ('15', '常州', '4')"_s;
    // Outside a transaction nothing is kept.
    EXPECT_TRUE(writes.execute(update, &rows, &failure));
    EXPECT_EQ((QList<qint64>{rows, writes.kept()}), (QList<qint64>{2, 0}));
    ASSERT_TRUE(service->BeginTrans(System));
    writes.keep();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(writes.execute(update, &rows, &failure));
        EXPECT_EQ(rows, 2);
    }
    EXPECT_TRUE(writes.execute(insert, &rows, &failure));
    EXPECT_EQ(rows, 1);
    // A statement that failed is not kept: the same text fails again for its own reason.
    EXPECT_FALSE(writes.execute(insert, &rows, &failure));
    EXPECT_EQ(rows, -1);
    EXPECT_TRUE(failure.text().contains(u"UNIQUE"_s)) << failure.text().toStdString();
    EXPECT_EQ(writes.kept(), 1);
    writes.release();
    EXPECT_EQ(writes.kept(), 0);
    ASSERT_TRUE(service->CommitTrans(System)) << service->LastError().toStdString();
    EXPECT_EQ(db.rows(u"select city_id, showserial from com_city order by city_id"_s),
              (QStringList{u"11|5"_s, u"12|6"_s, u"13|"_s, u"15|"_s}));
}

// Whatever else the process opens and closes in the database's folder (a file dialog looking at
// its files, a thumbnailer, the database chosen as a plan by mistake), the file keeps its locks:
// a second process can neither write during this one's transaction nor take the WAL away when it
// closes, and after both have committed the file is whole and holds both commits.
TEST_F(SqlDataService, SqliteLocksOutliveEveryOtherDescriptorOfTheFiles)
{
    if (db.isPostgresql())
        GTEST_SKIP() << "file locks are SQLite's";
    DatabaseLocation location;
    ASSERT_TRUE(DatabaseLocation::parse(db.location(), &location, nullptr));
    const QString file = location.filePath();
    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_TRUE(corvan::host::SqliteLocks::installed());
    // Reading leaves the connection's lasting locks: the database's shared one and the -shm's.
    ASSERT_EQ(db.rows(u"select count(*) from com_city"_s), QStringList{u"3"_s});
    const int before = locksOn(file) + locksOn(file + u"-shm"_s);
    EXPECT_GE(before, 2);

    // Looking while idle, then during a write of this process's own.
    EXPECT_GE(lookIntoEveryFile(folder), 3); // the database, its -wal and -shm
    EXPECT_EQ(locksOn(file) + locksOn(file + u"-shm"_s), before);
    expectLocksHeld(*service, file,
                    u"insert into com_city(city_id, city_name, pro_id) values ('30', '本进程', '4')"_s,
                    u"insert into com_city(city_id, city_name, pro_id) values ('20', '他进程', '4');"_s);
    ASSERT_TRUE(service->BeginTrans(System));
    ASSERT_TRUE(service->ExecuteSql(System, u"update com_city set showserial = 7 where city_id = '13'"_s));
    const int writing = locksOn(file) + locksOn(file + u"-shm"_s);
    EXPECT_GT(writing, before); // the WAL's write lock besides
    EXPECT_GE(lookIntoEveryFile(folder), 3);
    EXPECT_EQ(locksOn(file) + locksOn(file + u"-shm"_s), writing);
    const SecondProcess refused = SecondProcess::run(
        file, u"insert into com_city(city_id, city_name, pro_id) values ('21', '他进程', '4');"_s);
    EXPECT_TRUE(refused.busy()) << refused.output.toStdString();
    ASSERT_TRUE(service->CommitTrans(System));
    EXPECT_EQ(SecondProcess::run(file, u"pragma integrity_check;"_s).output, u"ok"_s);
    EXPECT_EQ(db.rows(u"select city_id, city_name from com_city where city_id >= '20' order by city_id"_s),
              (QStringList{u"20|他进程"_s, u"30|本进程"_s}));
    EXPECT_EQ(db.rows(u"select showserial from com_city where city_id = '13'"_s), QStringList{u"7"_s});
}

// Many desks on one server: the desk that waited on a city's lock is told who holds it, and a
// desk that sits idle in its transaction is ended by the server within its limit, freeing the
// city for the others; its own commit then fails, never reported as done.
TEST_F(SqlDataService, AWaitingDeskIsToldWhoHoldsTheLockAndAnIdleDeskFreesItWithinItsLimit)
{
    if (!db.isPostgresql())
        GTEST_SKIP() << "the server's sessions";
    EXPECT_EQ(db.rows(u"show idle_in_transaction_session_timeout"_s), QStringList{u"15s"_s});
    corvan::host::SqlDataService holder;
    QString error;
    ASSERT_TRUE(holder.open(db.location(), &error)) << error.toStdString();
    holder.setReconnectSchedule({0});
    ASSERT_TRUE(holder.setIdleTransactionLimit(1500, &error)) << error.toStdString();
    ASSERT_TRUE(holder.BeginTrans(System));
    ASSERT_TRUE(holder.LockCities({u"11"_s}));
    ASSERT_TRUE(service->setLockWait(200));
    ASSERT_TRUE(service->BeginTrans(System));
    EXPECT_FALSE(service->LockCities({u"11"_s}));
    EXPECT_TRUE(service->LastErrorIsBusy());
    const QString told = service->LastError();
    ASSERT_TRUE(service->RollbackTrans(System));
    const QString user = db.rows(u"select current_user"_s).value(0);
    EXPECT_TRUE(told.startsWith(corvan::host::SqlDataService::HeldBy + user + u"（"_s)) << told.toStdString();

    QThread::msleep(2500);
    ASSERT_TRUE(service->BeginTrans(System)) << service->LastError().toStdString();
    ASSERT_TRUE(service->LockCities({u"11"_s})) << service->LastError().toStdString();
    ASSERT_TRUE(service->ExecuteSql(System, u"update com_city set showserial = 9 where city_id = '11'"_s));
    ASSERT_TRUE(service->CommitTrans(System)) << service->LastError().toStdString();
    EXPECT_FALSE(holder.CommitTrans(System));
    EXPECT_EQ(db.rows(u"select showserial from com_city where city_id = '11'"_s), QStringList{u"9"_s});
}

// Desks of two cities at one moment: each locks its own city and goes on while the other's
// transaction is open, and each takes a code of its own from the server, so both commit. Two
// desks of one city still serialise, the second told it is busy; so does an older desk, which
// takes the writers' lock whole.
TEST_F(SqlDataService, DesksOfTwoCitiesWriteAtOnceAndTwoOfOneCitySerialise)
{
    if (!db.isPostgresql())
        GTEST_SKIP() << "an SQLite file has one writer at a time";
    QString error;
    corvan::host::SqlDataService other, sameCity, older;
    for (corvan::host::SqlDataService* desk : {&other, &sameCity, &older}) {
        ASSERT_TRUE(desk->open(db.location(), &error)) << error.toStdString();
        ASSERT_TRUE(desk->setLockWait(200));
    }
    older.setProvinceLock(true);
    const QString next = u"select max(to_number(discode)) from h_btsdispatch"_s;
    const auto code = [&](corvan::host::SqlDataService& desk) {
        auto rs = desk.OpenRecordset(next, System);
        if (!rs || rs->RecordCount() != 1)
            return -1LL;
        rs->MoveFirst();
        return rs->Text(0).toLongLong() + 1;
    };
    const auto record = [](qint64 n, const char* city) {
        return u"insert into h_btsdispatch(discode,disuser,net,fromcity,tocity) values ('%1','desk','G','%2','%2')"_s
            .arg(n, 20, 10, QLatin1Char('0'))
            .arg(QLatin1String(city));
    };

    ASSERT_TRUE(service->BeginTrans(System));
    ASSERT_TRUE(service->locksCities());
    ASSERT_TRUE(service->LockCities({u"11"_s}));
    const qint64 first = code(*service);
    ASSERT_TRUE(service->ExecuteSql(System, record(first, "11")));
    ASSERT_TRUE(other.BeginTrans(System));
    ASSERT_TRUE(other.LockCities({u"12"_s, u"12"_s})) << other.LastError().toStdString();
    const qint64 second = code(other);
    EXPECT_EQ(second, first + 1);
    ASSERT_TRUE(other.ExecuteSql(System, record(second, "12"))) << other.LastError().toStdString();

    ASSERT_TRUE(sameCity.BeginTrans(System));
    EXPECT_FALSE(sameCity.LockCities({u"12"_s, u"11"_s}));
    EXPECT_TRUE(sameCity.LastErrorIsBusy()) << sameCity.LastError().toStdString();
    ASSERT_TRUE(sameCity.RollbackTrans(System));
    EXPECT_FALSE(older.BeginTrans(System));
    EXPECT_TRUE(older.LastErrorIsBusy()) << older.LastError().toStdString();

    ASSERT_TRUE(other.CommitTrans(System)) << other.LastError().toStdString();
    ASSERT_TRUE(service->CommitTrans(System)) << service->LastError().toStdString();
    EXPECT_EQ(db.rows(u"select discode, fromcity from h_btsdispatch order by discode"_s),
              (QStringList{u"%1|11"_s.arg(first, 20, 10, QLatin1Char('0')),
                           u"%1|12"_s.arg(second, 20, 10, QLatin1Char('0'))}));
    // Free again: the city's desk and the older desk go on.
    ASSERT_TRUE(sameCity.BeginTrans(System));
    EXPECT_TRUE(sameCity.LockCities({u"11"_s, u"12"_s}));
    ASSERT_TRUE(sameCity.RollbackTrans(System));
    ASSERT_TRUE(older.BeginTrans(System)) << older.LastError().toStdString();
    ASSERT_TRUE(older.RollbackTrans(System));
}
