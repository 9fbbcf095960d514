/*
 * Takes and restores backups of the server's database, which is either PostgreSQL, handled by
 * running pg_dump and pg_restore as child processes, or SQLite, handled by VACUUM INTO and a plain
 * file copy. backUp first claims the target file, so an existing backup is never replaced, and
 * deletes it again if anything later fails. restore checks the file's signature against the kind
 * of database, refuses a target that already holds data, then opens the result to check it and
 * report its schema version. Every failure is raised as Error with a Turkish message.
 */
#include "appserver/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

#include "appserver/database.h"
#include "appserver/postgresschema.h"

namespace zerda::appserver {

namespace {

// PostgreSQL's own program of the name: on the PATH, or the newest of Debian's versions.
QString postgresProgram(const QString& name) {
    QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Version directories are compared as numbers, highest first. So "16" comes before "9" (16 >
    // 9), where a plain text sort would pick "9".
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
    for (const QString& v : versions)
        if (QFile::exists(root.filePath(v + QStringLiteral("/bin/") + name)))
            return root.filePath(v + QStringLiteral("/bin/") + name);
    throw Error(QStringLiteral("%1 bulunamadı (postgresql-client paketi)").arg(name));
}

void run(const QString& program, const QStringList& arguments) {
    QProcess p;
    // Merging the channels lets readAll return both the program's standard output and its error
    // output for the failure message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        throw Error(QStringLiteral("%1 çalıştırılamadı: %2").arg(program, p.errorString()));
    // There is no timeout here, so a long dump or restore blocks the calling thread until the
    // program ends.
    p.waitForFinished(-1);
    // A crash or a nonzero exit raises Error carrying at most the last 2000 characters of the
    // program's output.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Error(QStringLiteral("%1 başarısız oldu: %2")
                        .arg(QFileInfo(program).fileName(),
                             QString::fromLocal8Bit(p.readAll()).trimmed().right(2000)));
}

// Makes the file, empty and readable by its owner alone; refuses one that is there already.
void claimNewFile(const QString& file) {
    // O_CREAT with O_EXCL fails with EEXIST when the path already exists. The 0600 mode applies
    // only to the file made here.
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error(QStringLiteral("%1 yazılamıyor: %2")
                        .arg(file, errno == EEXIST ? QStringLiteral("dosya zaten var")
                                                   : QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
}

QByteArray fileStart(const QString& file, int size) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1 okunamadı: %2").arg(file, f.errorString()));
    // Returns at most `size` bytes. A shorter file gives fewer bytes and then fails the signature
    // checks.
    return f.read(size);
}

QString sizeText(const QString& file) {
    // Rounds up to whole KiB: 1 byte gives 1 KiB, 1025 bytes give 2, and an empty file gives 0.
    return QStringLiteral("%1 KiB").arg((QFileInfo(file).size() + 1023) / 1024);
}

}  // namespace

QString backUp(const QString& database, const QString& file) {
    const QString target = QFileInfo(file).absoluteFilePath();
    // The file is claimed outside the try, so when claiming fails, the file already there is not
    // deleted by the catch below.
    claimNewFile(target);
    try {
        if (isPostgresAddress(database)) {
            run(postgresProgram(QStringLiteral("pg_dump")),
                {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"),
                 QStringLiteral("--no-privileges"), QStringLiteral("--file"), target,
                 QStringLiteral("--dbname"), database});
        } else {
            // VACUUM INTO writes only into a file that is not there or is empty.
            QFile::remove(target);
            Database db(database);
            QSqlDatabase connection = db.connection();
            Query(connection, QStringLiteral("VACUUM INTO ?")).bind(target).exec();
            ::chmod(QFile::encodeName(target).constData(), 0600);
        }
    } catch (...) {
        // Deletes the claimed or partly written file on any failure, then passes the exception on.
        QFile::remove(target);
        throw;
    }
    return QStringLiteral("Yedek alındı: %1 (%2)").arg(target, sizeText(target));
}

QString restore(const QString& database, const QString& file) {
    // Sixteen bytes hold the whole SQLite header, including its trailing zero byte, and the
    // "PGDMP" start of a pg_dump custom archive.
    const QByteArray start = fileStart(file, 16);
    if (isPostgresAddress(database)) {
        if (!start.startsWith("PGDMP"))
            throw Error(QStringLiteral("%1 bir PostgreSQL yedeği (pg_dump) değil").arg(file));
        {
            const QString name = QStringLiteral("zerda-restore-check");
            {
                QSqlDatabase db = addPostgresConnection(database, name);
                if (!db.open())
                    throw Error(QStringLiteral("Veritabanına bağlanılamadı: %1")
                                    .arg(db.lastError().text()));
                const bool holds = holdsTables(db);
                db.close();
                // Any existing tables stop the restore before pg_restore runs, so a backup only
                // ever fills an empty database.
                if (holds)
                    throw Error(
                        QStringLiteral("Veritabanı boş değil; yedek yalnızca boş bir "
                                       "veritabanına (createdb) geri yüklenir"));
            }
            QSqlDatabase::removeDatabase(name);
        }
        run(postgresProgram(QStringLiteral("pg_restore")),
            {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
             QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
             QStringLiteral("--dbname"), database, file});
    } else {
        if (!start.startsWith(QByteArray("SQLite format 3\0", 16)))
            throw Error(QStringLiteral("%1 bir SQLite yedeği değil").arg(file));
        const QFileInfo target(database);
        if (target.exists() && target.size() > 0)
            throw Error(QStringLiteral("%1 boş değil; yedek yalnızca yeni ya da boş bir dosyaya "
                                       "geri yüklenir")
                            .arg(database));
        // An empty file is deleted first because QFile::copy does not overwrite an existing file.
        QFile::remove(database);
        if (!QFile::copy(file, database))
            throw Error(QStringLiteral("%1, %2 olarak kopyalanamadı").arg(file, database));
    }
    // Checked and brought to this server's schema as any database it opens.
    Database restored(database);
    // For PostgreSQL the query only proves that the connection works. SQLite's integrity_check
    // returns "ok" only when the file is sound.
    const QVariant check = scalar(restored.connection(),
                                  restored.isPostgres() ? QStringLiteral("SELECT 'ok'")
                                                        : QStringLiteral("PRAGMA integrity_check"));
    if (check.toString() != QLatin1String("ok"))
        throw Error(QStringLiteral("Geri yüklenen veritabanı bozuk: %1").arg(check.toString()));
    return QStringLiteral("Geri yüklendi: %1 (şema sürümü %2)")
        .arg(displayedAddress(database))
        .arg(restored.schemaVersion());
}

}  // namespace zerda::appserver
