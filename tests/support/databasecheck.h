#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

// A connection of the test's own to a server's database (a file, or a PostgreSQL address), to
// check answers against it or to change a row; closed and removed with the object.
class DatabaseCheck {
public:
    explicit DatabaseCheck(const QString& path)
        : m_name(QStringLiteral("check-%1").arg(quintptr(this))) {
        const QUrl url(path);
        if (url.scheme() == QLatin1String("postgresql")) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
            db.setHostName(url.host());
            db.setPort(url.port());
            db.setUserName(url.userName());
            db.setDatabaseName(url.path().mid(1));
            db.open();
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~DatabaseCheck() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    DatabaseCheck(const DatabaseCheck&) = delete;
    DatabaseCheck& operator=(const DatabaseCheck&) = delete;

    bool isOpen() const { return QSqlDatabase::database(m_name, false).isOpen(); }
    // The first column of the first row; an invalid value when there is none.
    QVariant value(const QString& sql) const {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }
    // Every row, its values joined by "/" and the rows by blanks; numbers are written as Qt
    // writes them (2.0 as "2"), whichever database holds them.
    QString rows(const QString& sql) const {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        QStringList rows;
        if (!q.exec(sql))
            return QStringLiteral("(hata)");
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < q.record().count(); ++c)
                values << q.value(c).toString();
            rows << values.join(QLatin1Char('/'));
        }
        return rows.join(QLatin1Char(' '));
    }
    bool execute(const QString& sql) const {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql);
    }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};
