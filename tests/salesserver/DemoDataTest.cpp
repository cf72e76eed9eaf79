/*
 * Tests the demo data generator. It checks the CPF and CNPJ check digits and the state
 * registrations the generator produces. It checks that seeding at the same scale and moment twice
 * gives identical databases, and that the server serves every method the client declares. The
 * seeding test compares the two databases through a SHA-256 digest of all their rows. It also
 * checks the seeded records the program depends on.
 */
#include "DemoDocuments.h"
#include "DemoSeed.h"
#include "ServerMethods.h"
#include "ServerSchema.h"
#include "server/DownloadFields.h"
#include "server/TSMClient.h"
#include "store/Database.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace salesserver;

TEST(DemoDocuments, CheckDigitsOfKnownDocuments)
{
    // Known pairs. The check digits are computed from the base digits alone: twelve for a CNPJ,
    // nine for a CPF. The formatters add the usual punctuation to fourteen and eleven digits.
    EXPECT_EQ(CnpjCheckDigits(QStringLiteral("987654320001")), QStringLiteral("98"));
    EXPECT_EQ(CpfCheckDigits(QStringLiteral("987654321")), QStringLiteral("00"));
    EXPECT_EQ(FormatCnpj(QStringLiteral("98765432000198")), QStringLiteral("98.765.432/0001-98"));
    EXPECT_EQ(FormatCpf(QStringLiteral("98765432100")), QStringLiteral("987.654.321-00"));
    // Published sample registrations: the check-digit positions are recomputed from the other digits.
    const std::vector<std::pair<QString, QString>> registrations{
        {QStringLiteral("SP"), QStringLiteral("110042490114")},
        {QStringLiteral("MG"), QStringLiteral("0623079040081")},
    };
    // CompleteStateRegistration recomputes the check positions, so a valid number comes back
    // unchanged. An unknown state, or a number of the wrong length, gives an empty result.
    for (const auto& [state, number] : registrations)
        EXPECT_EQ(CompleteStateRegistration(state, number), number) << state.toStdString();
    EXPECT_TRUE(CompleteStateRegistration(QStringLiteral("XX"), QStringLiteral("123456789")).isEmpty());
    EXPECT_TRUE(CompleteStateRegistration(QStringLiteral("SP"), QStringLiteral("123")).isEmpty());
}

TEST(DemoDocuments, EveryStateGetsARegistrationOfItsShape)
{
    // A fixed seed, so every run generates the same registrations and a failure can be reproduced.
    DemoRandom random(7);
    const QStringList states{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                             "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                             "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    for (const QString& state : states) {
        const QString ie = MakeStateRegistration(state, random);
        QString digits = ie;
        // Registrations may carry punctuation; only their digits are checked.
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        SCOPED_TRACE((state + QLatin1Char(' ') + ie).toStdString());
        ASSERT_FALSE(digits.isEmpty());
        EXPECT_EQ(CompleteStateRegistration(state, digits), digits);
        // Rejects a registration made of one repeated digit: the count of the first digit must be
        // less than the length.
        EXPECT_NE(digits.count(digits[0]), digits.size());
    }
}

namespace {

// A digest of every row of every table, to compare two databases.
QByteArray Digest(store::Database& db)
{
    // Tables are read in name order and rows in ROWID order, so the digest depends only on content
    // and insert order. Each value ends with '|', so the values "ab","c" and "a","bc" feed
    // different bytes.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const store::Rows tables = db.select(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                       "ORDER BY name"));
    for (int t = 0; t < tables.size(); ++t) {
        const QString table = tables.text(t, QStringLiteral("name"));
        const store::Rows rows = db.select(QStringLiteral("SELECT * FROM %1 ORDER BY ROWID").arg(table));
        hash.addData(table.toUtf8());
        for (const QVariantList& row : rows.rows)
            for (const QVariant& value : row)
                hash.addData(value.toString().toUtf8() + '|');
    }
    return hash.result();
}

} // namespace

TEST(DemoSeed, SameScaleAndMomentGiveTheSameData)
{
    QTemporaryDir dir;
    // A fixed moment passed to the seed, so the generated dates do not follow the clock.
    const QDateTime now(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    QByteArray digests[2];
    // Two separate files are seeded the same way; their digests must match at the end.
    for (int i = 0; i < 2; ++i) {
        store::Database db = store::Database::open(dir.filePath(QStringLiteral("s%1.db").arg(i)),
                                                   store::Database::OpenMode::Create);
        CreateServerSchema(db);
        // Scale 1 gives the product and customer counts checked just below.
        const SeedSummary summary = SeedDemoData(db, 1, now);
        EXPECT_EQ(summary.products, 2000);
        EXPECT_EQ(summary.customers, 300);
        digests[i] = Digest(db);

        // What the program relies on in the demo: the seller, the version, documents and tax rules.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT VERSAO FROM EMPRESA")).toString(),
                  QStringLiteral("1.01.030"));
        EXPECT_EQ(db.scalar(QStringLiteral(
                                "SELECT VD_CODVEN FROM VENDEDOR WHERE LOGIN = 'DEMO' AND SENHA = '1234'"))
                      .toInt(),
                  1);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT CL_ESTADO) FROM ESTADO")).toInt(), 27);
        // Each customer's document must carry valid check digits once punctuation is stripped: a
        // CNPJ for kind J, a CPF for any other kind.
        const store::Rows documents = db.select(QStringLiteral("SELECT CL_CGCPF, CL_FISJUR FROM CLIENTE"));
        for (int r = 0; r < documents.size(); ++r) {
            QString digits = documents.text(r, QStringLiteral("CL_CGCPF"));
            digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
            if (documents.text(r, QStringLiteral("CL_FISJUR")) == QLatin1String("J"))
                ASSERT_EQ(CnpjCheckDigits(digits.left(12)), digits.mid(12)) << digits.toStdString();
            else
                ASSERT_EQ(CpfCheckDigits(digits.left(9)), digits.mid(9)) << digits.toStdString();
        }
        // The seed must place titles due before the fixed moment, products with both substitution
        // tax and IPI, promotions, and recent invoiced orders from more than one seller.
        EXPECT_GT(db.scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO WHERE CR_DATVEN < '2026-03-01'"))
                      .toInt(),
                  0);
        EXPECT_GT(
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE PR_SUBTRIB = 'S' AND PR_IPI > 0"))
                .toInt(),
            0);
        EXPECT_GT(db.scalar(QStringLiteral("SELECT COUNT(*) FROM PROMOCAO")).toInt(), 0);
        EXPECT_GT(
            db.scalar(QStringLiteral(
                          "SELECT COUNT(DISTINCT PD_CODVEN) FROM PEDIDO WHERE PD_FATURAM >= '2025-09-01'"))
                .toInt(),
            1);
    }
    EXPECT_EQ(digests[0], digests[1]);
}

TEST(ServerMethods, EveryMethodTheProgramCallsIsServedAndEveryListedDownloadIsCalled)
{
    // Checks both directions. Every method the client declares is served, and every download
    // method is declared by the client and served. The server takes POST exactly when the client's
    // declaration says Post.
    for (const MethodDecl& method : TsmMethods())
        EXPECT_NE(FindServerMethod(QString::fromLatin1(method.name)), nullptr) << method.name;
    for (const DownloadMethod& method : DownloadMethods()) {
        EXPECT_NE(FindTsmMethod(method.method), nullptr) << method.method.toStdString();
        const ServerMethod* served = FindServerMethod(method.method);
        ASSERT_NE(served, nullptr) << method.method.toStdString();
        EXPECT_EQ(served->post, FindTsmMethod(method.method)->verb == HttpVerb::Post)
            << method.method.toStdString();
    }
}
