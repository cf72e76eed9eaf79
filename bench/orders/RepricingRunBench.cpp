// The synchronisation's repricing of the open orders alone, on copies of a local database that
// holds them (the file a run of run-repricing-bench.sh with KEEP=1 leaves in its app folder):
// each run copies the file, opens it as the synchronisation does and reprices every open order
// in one run, then prints the medians and the digest of what the last run stored.
// Usage: repricing_run_bench DADOS.FRM [--runs 5]
#include "BenchTiming.h"
#include "orders/OpenOrderRepricer.h"
#include "orders/OrderRepricing.h"
#include "store/LocalDatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || !QFile::exists(args[1])) {
        std::fprintf(stderr, "usage: repricing_run_bench DADOS.FRM [--runs 5]\n");
        return 2;
    }
    const int runsAt = int(args.indexOf("--runs"));
    const int runs = runsAt >= 0 && runsAt + 1 < args.size() ? args[runsAt + 1].toInt() : 5;
    Times times;
    QByteArray digest;
    int orders = 0;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        const QString path = dir.filePath("DADOS.FRM");
        QFile::copy(args[1], path);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        store::Database db = store::OpenConnection(path);
        store::UseWriteAheadLog(db);
        const QList<qint64> ids = orders::OpenOrderIds(db);
        orders = int(ids.size());
        orders::OpenOrderRepricer repricer;
        QList<store::IOpenOrderRepricer::Failure> failures;
        {
            const Stopwatch watch;
            failures = repricer.repriceOrders(db, ids, "14/12/2026 06:00:00.000", {});
            times.add(watch);
        }
        if (!failures.isEmpty())
            std::fprintf(stderr, "%lld orders failed, the first: %s\n", qlonglong(failures.size()),
                         qPrintable(failures.first().message));
        QCryptographicHash hash(QCryptographicHash::Md5);
        for (const char* sql : {"SELECT * FROM TB_ITENS_PEDIDO ORDER BY IDITENSPEDIDO",
                                "SELECT IDPEDIDO, VALOR, DESPESAS, VALORFRETE, TIPOFRETE FROM TB_PEDIDO "
                                "ORDER BY IDPEDIDO"}) {
            const store::Rows rows = db.select(QString::fromLatin1(sql));
            for (const QVariantList& row : rows.rows)
                for (const QVariant& value : row)
                    hash.addData(QByteArray(value.typeName()) + ':' + value.toString().toUtf8() + '|');
        }
        digest = hash.result().toHex();
    }
    PrintTimes(qPrintable(QString("repricing of %1 open orders").arg(orders)), times);
    std::printf("stored: %s\n", digest.constData());
    return 0;
}
