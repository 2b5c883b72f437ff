// SPDX-License-Identifier: MIT
// The data service on the engine of this run: record sets, failures, transactions, the trace.

#include "data/database_location.h"
#include "data/sql_data_service.h"
#include "data/sql_trace.h"
#include "support/test_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using corvan::host::DatabaseLocation;
using corvan::host::Engine;
using corvan::host::SqlTrace;
using corvan::test::TestDatabase;

namespace {

const QString System = QStringLiteral("systemDB");

void addCities(TestDatabase& db)
{
    db.exec(QStringLiteral("insert into com_province(pro_id, pro_name) values ('4', '江苏')"));
    db.exec(QStringLiteral("insert into com_city(city_id, city_name, pro_id, showserial) values "
                           "('11', '南京', '4', 1), ('12', '无锡', '4', 2), ('13', '徐州', '4', null)"));
}

QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(SqlDataService, RecordSetsAreReadWholeWithFieldsFoundWithoutCase)
{
    TestDatabase db;
    addCities(db);
    auto* service = db.service();

    auto set = service->OpenRecordset(
        QStringLiteral("select city_id, city_name, showserial from com_city order by city_id"), System, 0);
    ASSERT_TRUE(set) << service->LastError().toStdString();
    EXPECT_TRUE(service->LastError().isEmpty());
    EXPECT_EQ(set->RecordCount(), 3);
    EXPECT_EQ(set->FieldCount(), 3);
    EXPECT_FALSE(set->isEOF());

    QStringList seen;
    for (set->MoveFirst(); !set->isEOF(); set->MoveNext())
        seen << set->Text(QStringLiteral("CITY_ID")) + QLatin1Char('/') +
                    set->Text(QStringLiteral("City_Name")) + QLatin1Char('/') + set->Text(2);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("11/南京/1"), QStringLiteral("12/无锡/2"),
                                 QStringLiteral("13/徐州/")}));

    // The null showserial of the last row: a null value, read as empty text.
    set->MoveFirst();
    set->MoveNext();
    set->MoveNext();
    EXPECT_TRUE(set->Value(QStringLiteral("showserial")).isNull());
    EXPECT_EQ(set->Text(QStringLiteral("showserial")), QString());

    auto empty = service->OpenRecordset(
        QStringLiteral("select city_id, city_name from com_city where city_id = 'x'"), System);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_EQ(empty->FieldCount(), 2);
    EXPECT_TRUE(empty->isBOF());
    EXPECT_TRUE(empty->isEOF());
}

TEST(SqlDataService, FailuresReturnNothingAndSayWhy)
{
    TestDatabase db;
    addCities(db);
    auto* service = db.service();

    EXPECT_EQ(service->OpenRecordset(QStringLiteral("select * from no_such_table"), System), nullptr);
    EXPECT_TRUE(service->LastError().contains(QLatin1String("no_such_table")))
        << service->LastError().toStdString();

    // A success clears the error of the call before.
    EXPECT_TRUE(service->ExecuteSql(
        System, QStringLiteral("update com_city set showserial = 9 where city_id = '13'")));
    EXPECT_TRUE(service->LastError().isEmpty());

    EXPECT_FALSE(service->ExecuteSql(
        System,
        QStringLiteral("insert into com_city(city_id, city_name, pro_id) values ('11', 'again', '4')")));
    EXPECT_FALSE(service->LastError().isEmpty());
    EXPECT_FALSE(service->ExecuteSql(System, QStringLiteral("insert into com_city values (")));
    EXPECT_FALSE(service->LastError().isEmpty());
    // Foreign keys are enforced on every engine.
    EXPECT_FALSE(service->ExecuteSql(
        System, QStringLiteral("insert into com_city(city_id, city_name, pro_id) values ('14', 'x', '99')")));
    EXPECT_EQ(db.rows(QStringLiteral("select city_name from com_city where city_id in ('11', '14')")),
              QStringList{QStringLiteral("南京")});

    // Only "systemDB" is known, spelt exactly; nothing reaches the database under another name.
    for (const QString& name : {QStringLiteral("otherDB"), QStringLiteral("systemdb"), QString()}) {
        EXPECT_EQ(service->OpenRecordset(QStringLiteral("select 1"), name), nullptr);
        EXPECT_TRUE(service->LastError().contains(QStringLiteral("unknown database \"%1\"").arg(name)))
            << service->LastError().toStdString();
        EXPECT_FALSE(service->ExecuteSql(name, QStringLiteral("delete from com_city")));
        EXPECT_FALSE(service->BeginTrans(name));
    }
    EXPECT_EQ(db.rows(QStringLiteral("select count(*) from com_city")), QStringList{QStringLiteral("3")});
    EXPECT_FALSE(service->inTransaction());

    service->close();
    EXPECT_EQ(service->OpenRecordset(QStringLiteral("select 1"), System), nullptr);
    EXPECT_EQ(service->LastError(), QStringLiteral("no database is open"));
}

TEST(SqlDataService, DoubledQuotesStoreTheValueAsTyped)
{
    TestDatabase db;
    addCities(db);
    auto* service = db.service();
    const QString typed = QStringLiteral("O'Brien''s \"机房\" \\ end");
    QString literal = typed;
    literal.replace(QLatin1Char('\''), QLatin1String("''"));

    ASSERT_TRUE(service->ExecuteSql(
        System, QStringLiteral("update com_city set city_name = '%1' where city_id = '12'").arg(literal)))
        << service->LastError().toStdString();
    auto set = service->OpenRecordset(
        QStringLiteral("select city_id from com_city where city_name = '%1'").arg(literal), System);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->RecordCount(), 1);
    EXPECT_EQ(set->Text(0), QStringLiteral("12"));
    EXPECT_EQ(db.rows(QStringLiteral("select city_name from com_city where city_id = '12'")),
              QStringList{typed});
}

TEST(SqlDataService, TransactionsCommitOrLeaveNothing)
{
    TestDatabase db;
    addCities(db);
    auto* service = db.service();
    const QString insert =
        QStringLiteral("insert into com_city(city_id, city_name, pro_id) values ('%1', '城%1', '4')");

    EXPECT_FALSE(service->CommitTrans(System));
    EXPECT_FALSE(service->LastError().isEmpty());
    EXPECT_FALSE(service->RollbackTrans(System));

    ASSERT_TRUE(service->BeginTrans(System)) << service->LastError().toStdString();
    EXPECT_FALSE(service->BeginTrans(System)) << "a second BEGIN must be refused";
    EXPECT_TRUE(service->ExecuteSql(System, insert.arg(QStringLiteral("21"))));
    EXPECT_TRUE(service->ExecuteSql(System, QStringLiteral("update com_city set showserial = 7")));
    EXPECT_TRUE(service->ExecuteSql(System, QStringLiteral("delete from com_city where city_id = '11'")));
    ASSERT_TRUE(service->RollbackTrans(System));
    EXPECT_EQ(db.rows(QStringLiteral("select city_id, showserial from com_city order by city_id")),
              (QStringList{QStringLiteral("11|1"), QStringLiteral("12|2"), QStringLiteral("13|")}));

    ASSERT_TRUE(service->BeginTrans(System));
    EXPECT_TRUE(service->ExecuteSql(System, insert.arg(QStringLiteral("22"))));
    ASSERT_TRUE(service->CommitTrans(System)) << service->LastError().toStdString();
    EXPECT_FALSE(service->inTransaction());
    EXPECT_EQ(db.rows(QStringLiteral("select city_name from com_city where city_id = '22'")),
              QStringList{QStringLiteral("城22")});

    // A transaction left open when the service closes is rolled back, not committed.
    ASSERT_TRUE(service->BeginTrans(System));
    EXPECT_TRUE(service->ExecuteSql(System, insert.arg(QStringLiteral("23"))));
    service->close();
    QString error;
    ASSERT_TRUE(service->open(db.location(), &error)) << error.toStdString();
    EXPECT_EQ(db.rows(QStringLiteral("select count(*) from com_city where city_id = '23'")),
              QStringList{QStringLiteral("0")});
}

TEST(SqlDataService, TraceWritesOneEscapedLinePerCall)
{
    TestDatabase db;
    addCities(db);
    auto* service = db.service();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.txt"));
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier line\n");
    }
    QString error;
    ASSERT_TRUE(service->setTraceFile(path, &error)) << error.toStdString();

    const QString multiLine =
        QStringLiteral("update com_city\tset city_name = 'a\\tb'\r\nwhere city_id = '11'");
    service->OpenRecordset(QStringLiteral("select city_id from com_city where city_id <> '13'"), System);
    service->ExecuteSql(System, multiLine);
    service->ExecuteSql(System, QStringLiteral("delete from no_such_table"));
    service->OpenRecordset(QStringLiteral("select * from no_such_table"), System);
    service->OpenRecordset(QStringLiteral("select 1"), QStringLiteral("otherDB"));
    service->BeginTrans(System);
    service->OpenRecordset(QStringLiteral("select city_id from com_city where 1 = 0"), System);
    service->CommitTrans(System);
    service->RollbackTrans(System);
    db.rows(QStringLiteral("select * from com_city")); // the host's own query: not traced

    EXPECT_EQ(fileLines(path),
              (QStringList{
                  QStringLiteral("earlier line"),
                  QStringLiteral("OPEN\tok\t2\tselect city_id from com_city where city_id <> '13'"),
                  QStringLiteral(
                      "EXEC\tok\t-\tupdate com_city\\tset city_name = 'a\\\\tb'\\r\\nwhere city_id = '11'"),
                  QStringLiteral("EXEC\tfail\t-\tdelete from no_such_table"),
                  QStringLiteral("OPEN\tfail\t-\tselect * from no_such_table"),
                  QStringLiteral("OPEN\tfail\t-\tselect 1"),
                  QStringLiteral("BEGIN\tok\t-\t"),
                  QStringLiteral("OPEN\tok\t0\tselect city_id from com_city where 1 = 0"),
                  QStringLiteral("COMMIT\tok\t-\t"),
                  QStringLiteral("ROLLBACK\tfail\t-\t"),
              }));
    // The escaped text stored in the database is the one sent: a backslash and a 't'.
    EXPECT_EQ(db.rows(QStringLiteral("select city_name from com_city where city_id = '11'")),
              QStringList{QStringLiteral("a\\tb")});

    ASSERT_TRUE(service->setTraceFile(QString()));
    service->ExecuteSql(System, QStringLiteral("delete from com_city where city_id = '13'"));
    EXPECT_EQ(fileLines(path).size(), 10);

    EXPECT_FALSE(service->setTraceFile(folder.filePath(QStringLiteral("missing/trace.txt")), &error));
    EXPECT_TRUE(error.contains(QLatin1String("missing/trace.txt"))) << error.toStdString();
}

TEST(SqlTrace, EscapesBackslashBeforeTheControlCharacters)
{
    EXPECT_EQ(SqlTrace::escape(QStringLiteral("a\\tb\tc\\\\n\nd\re")),
              QStringLiteral("a\\\\tb\\tc\\\\\\\\n\\nd\\re"));
    EXPECT_EQ(SqlTrace::line(SqlTrace::Call::Exec, true, -1, QStringLiteral("x")),
              QStringLiteral("EXEC\tok\t-\tx\n"));
    EXPECT_EQ(SqlTrace::line(SqlTrace::Call::Open, false, 12, QString()),
              QStringLiteral("OPEN\tfail\t12\t\n"));
}

TEST(DatabaseLocation, ParsesFilesAndServerUrls)
{
    DatabaseLocation location;
    QString error;
    ASSERT_TRUE(DatabaseLocation::parse(QStringLiteral("/data/resources.sqlite"), &location, &error));
    EXPECT_EQ(location.engine(), Engine::SQLite);
    EXPECT_EQ(location.filePath(), QStringLiteral("/data/resources.sqlite"));
    ASSERT_TRUE(DatabaseLocation::parse(QStringLiteral("sqlite:relative.db"), &location, &error));
    EXPECT_EQ(location.filePath(), QStringLiteral("relative.db"));

    const QByteArray savedPassword = qgetenv("PGPASSWORD");
    qputenv("PGPASSWORD", "from-env");
    ASSERT_TRUE(DatabaseLocation::parse(QStringLiteral("postgresql://alice@db.example:6543/resources"),
                                        &location, &error));
    EXPECT_EQ(location.engine(), Engine::PostgreSQL);
    EXPECT_EQ(location.userName(), QStringLiteral("alice"));
    EXPECT_EQ(location.hostName(), QStringLiteral("db.example"));
    EXPECT_EQ(location.port(), 6543);
    EXPECT_EQ(location.databaseName(), QStringLiteral("resources"));
    EXPECT_EQ(location.password(), QStringLiteral("from-env"));
    EXPECT_EQ(location.displayText(), QStringLiteral("postgresql://alice@db.example:6543/resources"));
    ASSERT_TRUE(
        DatabaseLocation::parse(QStringLiteral("postgres://bob:secret@127.0.0.1/x"), &location, &error));
    EXPECT_EQ(location.port(), 5432);
    EXPECT_EQ(location.password(), QStringLiteral("secret"));
    EXPECT_FALSE(location.displayText().contains(QLatin1String("secret")));
    if (savedPassword.isNull())
        qunsetenv("PGPASSWORD");
    else
        qputenv("PGPASSWORD", savedPassword);

    for (const QString& bad : {QStringLiteral(""), QStringLiteral("mysql://u@h/db"),
                               QStringLiteral("postgresql://u@h"), QStringLiteral("postgresql://u@h:1/a/b"),
                               QStringLiteral("postgresql://u@h/db?password=x"), QStringLiteral("sqlite:")}) {
        error.clear();
        EXPECT_FALSE(DatabaseLocation::parse(bad, &location, &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty()) << bad.toStdString();
    }
}
