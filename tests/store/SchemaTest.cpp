/*
 * Tests CreateDatabase and UpgradeSchema. Files created at version 1 and at the listed
 * intermediate versions, once upgraded, and a file created at the current version must all match
 * ExpectedCurrentShape in tables, indexes and triggers. Other tests check what the steps write or
 * keep when upgrading from version 1, and that later starts skip earlier steps. They also check
 * that a table unlike its expected shape does not stop the widening, that a current file is not
 * written, and that a newer file is refused. A failing step must roll back every step before it,
 * and create must refuse to overwrite and leave no temporary file.
 */
#include "store/Schema.h"

#include "ExpectedSchema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using store::Database;
using store::DbError;
using storetest::SchemaShape;

namespace {

class SchemaTest : public ::testing::Test
{
protected:
    // Creates a file at the given version in the fixture's temporary folder and returns its path;
    // tests creating several versions pass distinct names.
    QString create(int version, const QString& name = "DADOS.FRM")
    {
        const QString path = dir.filePath(name);
        store::CreateDatabase(path, version);
        return path;
    }
    static Database open(const QString& path) { return Database::open(path); }

    QTemporaryDir dir;
};

// Key lists are compared first to catch extra or absent tables; then each table's columns are
// joined into one string, so a failure prints the whole list with the table's name.
void expectShape(const SchemaShape& actual, const SchemaShape& expected)
{
    EXPECT_EQ(actual.tables.keys(), expected.tables.keys());
    for (auto it = expected.tables.begin(); it != expected.tables.end(); ++it)
        EXPECT_EQ(actual.tables.value(it.key()).join(", ").toStdString(), it.value().join(", ").toStdString())
            << "table " << it.key().toStdString();
    EXPECT_EQ(actual.indexes, expected.indexes);
    EXPECT_EQ(actual.triggers, expected.triggers);
}

// Bytes 24 to 27 of an SQLite file header are its change counter, which a committed write changes;
// an unreadable file yields an empty array.
QByteArray fileChangeCounter(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(28).mid(24, 4);
}

} // namespace

TEST_F(SchemaTest, EveryRouteEndsAtTheCatalogueSchema)
{
    // From version 1 and from intermediate versions (each just past a rebuilding step), by upgrade.
    for (const int start : {1, 12, 13, 38, 39, 56, 78, 82}) {
        SCOPED_TRACE("from version " + std::to_string(start));
        // Each start gets its own file name, so the files share the fixture's folder without
        // clashing.
        Database db = open(create(start, QString("v%1.db").arg(start)));
        EXPECT_EQ(db.userVersion(), start);
        const store::UpgradeResult result = store::UpgradeSchema(db);
        EXPECT_EQ(result.fromVersion, start);
        EXPECT_EQ(result.toVersion, store::kCurrentSchemaVersion);
        EXPECT_EQ(db.userVersion(), store::kCurrentSchemaVersion);
        expectShape(storetest::ReadShape(db), storetest::ExpectedCurrentShape());
    }
    Database current = open(create(store::kCurrentSchemaVersion));
    EXPECT_EQ(current.userVersion(), store::kCurrentSchemaVersion);
    expectShape(storetest::ReadShape(current), storetest::ExpectedCurrentShape());
}

TEST_F(SchemaTest, VersionOneHasNoStepMarkedTable)
{
    Database db = open(create(1));
    EXPECT_EQ(db.userVersion(), 1);
    const SchemaShape shape = storetest::ReadShape(db);
    // Version 1 has 28 tables and no triggers; the five tables listed only appear after later
    // steps.
    EXPECT_EQ(shape.tables.size(), 28);
    for (const char* table :
         {"TB_ACESSO", "TB_VERSOES", "TB_PROTOCOLOS", "TB_PEDIDOSABERTO", "CLIENTES_TEMP"})
        EXPECT_FALSE(shape.tables.contains(table)) << table;
    EXPECT_TRUE(shape.triggers.isEmpty());
    EXPECT_EQ(shape.tables["TB_PRODUTO"].size(), 42);
    EXPECT_TRUE(shape.tables["TB_PEDIDO"].contains("ATUALIZACAO text(25)"));
}

TEST_F(SchemaTest, UpgradeFromOneWritesNotesAndCarriesTheData)
{
    const QString path = create(1);
    {
        Database db = open(path);
        // The seed covers what steps reshape: a CNPJ with surrounding spaces, a FANTASIA over 30
        // characters, an order for customer '0' carrying its own RAZAO, a transmitted order, and
        // three items with the third deleted, leaving two rows and a counter of 3.
        db.exec(R"SQL(
INSERT INTO TB_USUARIO (CODIGO, NOME, ATUALIZACAO) VALUES (7, 'Rep', '01/01/2020 10:00:00');
INSERT INTO TB_CLIENTE (CODIGO, RAZAO, CNPJ, DESCONTO01, DESCONTO07) VALUES ('C1', 'Cliente Um', '  12.345/0001-99 ', 5, 7);
INSERT INTO TB_PEDIDO (CODIGOCLIENTE, STATUS_PEDIDO, VALOR, FANTASIA)
  VALUES ('C1', 'Aberto', 100.5, 'Um nome fantasia com mais de trinta letras');
INSERT INTO TB_PEDIDO (CODIGOCLIENTE, STATUS_PEDIDO, VALOR, RAZAO) VALUES ('0', 'Aberto', NULL, 'Novo Ltda');
INSERT INTO TB_PEDIDO (CODIGOCLIENTE, STATUS_PEDIDO, VALOR) VALUES ('C1', 'Transmitido', 50);
INSERT INTO TB_ITENS_PEDIDO (IDPEDIDO, CODIGOPRODUTO, VALORUNITARIO) VALUES (1, 'P1', 2.5), (1, 'P2', 3), (1, 'P3', 4);
DELETE FROM TB_ITENS_PEDIDO WHERE IDITENSPEDIDO = 3;
INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, APLICACAO, PRECO, DESCONTOMX07)
  VALUES ('P1', 'Filtro de óleo', 'Gol 1.0', 12.34, 9), ('P2', 'Vela', NULL, 1, 0);
INSERT INTO TB_PRAZO (CODIGO, VALORINICIAL) VALUES (1, 150);
)SQL");
    }
    Database db = open(path);
    store::UpgradeSchema(db);

    // Release notes: 19 rows, all of the program version, unread.
    const store::Rows notes =
        db.select("SELECT TITULO, COUNT(*) AS N FROM TB_VERSOES "
                  "WHERE VERSAO = '1.01.030' AND LIDA = 'N' GROUP BY TITULO ORDER BY TITULO");
    // 19 notes in all, 2 + 6 + 11 across three titles, all of version '1.01.030' and unread.
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes.text(0, "TITULO"), "Correção");
    EXPECT_EQ(notes.number(0, "N"), 2);
    EXPECT_EQ(notes.text(1, "TITULO"), "Nova funcionalidade");
    EXPECT_EQ(notes.number(1, "N"), 6);
    EXPECT_EQ(notes.text(2, "TITULO"), "Novas funcionalidades");
    EXPECT_EQ(notes.number(2, "N"), 11);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_VERSOES WHERE DATA = '30/06/2017'").toInt(), 9);

    // What the steps write into existing rows, and what they must keep.
    const QList<QPair<const char*, QVariant>> checks{
        {"SELECT ATUALIZACAO FROM TB_USUARIO", ""},
        {"SELECT BALCAO || PERCENTUAL FROM TB_ACESSO", "NN"},
        {"SELECT COUNT(*) FROM TB_ACESSO", 1},
        {"SELECT FANTASIA FROM TB_PEDIDO WHERE IDPEDIDO = 1", "Um nome fantasia com mais de t"},
        {"SELECT DESCONTOMANGA || MIFF || ADICIONAL_ESTADO || APLICAR_PROMOCAO FROM TB_PEDIDO WHERE IDPEDIDO "
         "= 1",
         "NNSS"},
        {"SELECT CODIGOPRAZO + VALORFRETE FROM TB_PEDIDO WHERE IDPEDIDO = 1", 0.0},
        {"SELECT DESCRICAO_RESUMIDA FROM TB_PRODUTO WHERE CODIGO = 'P1'", "Filtro de óleo Gol 1.0"},
        {"SELECT DESCRICAO_BUSCA FROM TB_PRODUTO WHERE CODIGO = 'P2'", "Vela "},
        {"SELECT PRECO FROM TB_PRODUTO WHERE CODIGO = 'P1'", 12.34},
        {"SELECT DESCONTOMX07 FROM TB_PRODUTO WHERE CODIGO = 'P1'", 9.0},
        {"SELECT DESCONTOCLIENTE || NEGOCIADO || IMPRIME_FOTO FROM TB_PRODUTO WHERE CODIGO = 'P1'", "SNS"},
        {"SELECT CONCEITO || CALCULA_IMPOSTO FROM TB_CLIENTE", "AS"},
        {"SELECT DESCONTO_OS01 + DESCONTO_OS07 FROM TB_CLIENTE", 12.0},
        {"SELECT VALORINICIALRETIRA FROM TB_PRAZO", 150.0},
        {"SELECT SUM(VALORUNITARIO_NF) + SUM(VALORUNITARIO_OS) FROM TB_ITENS_PEDIDO", 11.0},
        {"SELECT GROUP_CONCAT(ALTERADO || NUMEROITEM) FROM TB_ITENS_PEDIDO", "N0,N0"},
        // The item counter survives the rebuild of step 39.
        {"SELECT seq FROM sqlite_sequence WHERE name = 'TB_ITENS_PEDIDO'", 3},
        {"SELECT CODIGO_ANT || '|' || CNPJ_ANT FROM CLIENTES_TEMP", "C1|12.345/0001-99"},
        // Open orders only, with the customer's name, else the order's own.
        {"SELECT GROUP_CONCAT(IDPEDIDO || ':' || NOMECLIENTE || ':' || TIPOATUALIZACAO || ENVIADO || "
         "IDINTERNO) "
         "FROM TB_PEDIDOSABERTO",
         "1:Cliente Um:AN0,2:Novo Ltda:AN0"},
        {"SELECT VALORPEDIDO FROM TB_PEDIDOSABERTO WHERE IDPEDIDO = 2", QVariant()},
    };
    // A null expectation requires SQL NULL, a double is compared with EXPECT_DOUBLE_EQ, and
    // anything else as text. The items' 11.0 is (2.5 + 3) from each of the two new price columns;
    // 12.0 is discounts 5 + 7; FANTASIA is cut to its first 30 characters. 'Vela ' keeps a
    // trailing space where APLICACAO was NULL.
    for (const auto& [sql, expected] : checks) {
        const QVariant actual = db.scalar(sql);
        if (expected.isNull())
            EXPECT_TRUE(actual.isNull()) << sql;
        else if (expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(actual.toDouble(), expected.toDouble()) << sql;
        else
            EXPECT_EQ(actual.toString(), expected.toString()) << sql;
    }
}

TEST_F(SchemaTest, LaterStartsRunOnlyTheLaterSteps)
{
    struct Case
    {
        int start;
        bool fullSyncExpected; // a step above start clears ATUALIZACAO
    };
    // Before each upgrade the test empties TB_ACESSO and keeps notes with ID up to 5, so counts of
    // 0 and 5 afterwards show no earlier step ran again.
    for (const Case& c : {Case{40, true}, Case{80, true}, Case{82, false}, Case{83, false}}) {
        SCOPED_TRACE("from version " + std::to_string(c.start));
        Database db = open(create(c.start, QString("v%1.db").arg(c.start)));
        db.exec("INSERT INTO TB_USUARIO (ATUALIZACAO) VALUES ('x'); DELETE FROM TB_ACESSO; DELETE FROM "
                "TB_VERSOES "
                "WHERE ID > 5");
        store::UpgradeSchema(db);
        EXPECT_EQ(db.userVersion(), store::kCurrentSchemaVersion);
        EXPECT_EQ(db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString(), c.fullSyncExpected ? "" : "x");
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_ACESSO").toInt(), 0);  // step 4 not repeated
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_VERSOES").toInt(), 5); // no note repeated
    }
}

TEST_F(SchemaTest, WideningSkipsATableWithoutItsColumnAndGoesOn)
{
    Database db = open(create(38));
    // Replaces TB_COMPRA_OFERTAS with a three-column table holding one row; the upgrade must still
    // finish and leave that table exactly as created.
    db.exec("DROP TABLE TB_COMPRA_OFERTAS;"
            "CREATE TABLE TB_COMPRA_OFERTAS (IDOFERTA INTEGER, CODIGO VARCHAR(15), QTDECOMPRADA INTEGER);"
            "INSERT INTO TB_COMPRA_OFERTAS VALUES (1, 'P1', 2)");
    EXPECT_EQ(store::UpgradeSchema(db).toVersion, store::kCurrentSchemaVersion);

    const SchemaShape shape = storetest::ReadShape(db);
    EXPECT_EQ(shape.tables["TB_COMPRA_OFERTAS"],
              QStringList({"IDOFERTA INTEGER", "CODIGO VARCHAR(15)", "QTDECOMPRADA INTEGER"}));
    EXPECT_EQ(db.scalar("SELECT CODIGO FROM TB_COMPRA_OFERTAS").toString(), "P1");
    // The tables before and after it in the list are widened all the same.
    EXPECT_TRUE(shape.tables["TB_CODIGO_ORIGINAL"].contains("CODIGO VARCHAR(20)"));
    EXPECT_TRUE(shape.tables["TB_ITENS_OFERTAS"].contains("CODPRO VARCHAR(20)"));
    EXPECT_TRUE(shape.tables["TB_ULTIMASVENDAS"].contains("PRODUTO VARCHAR(20)"));
}

TEST_F(SchemaTest, CurrentFileIsLeftUntouched)
{
    const QString path = create(store::kCurrentSchemaVersion);
    // The counter is read before the database is opened, so any commit during the upgrade would
    // change it.
    const QByteArray counter = fileChangeCounter(path);
    {
        Database db = open(path);
        const store::UpgradeResult result = store::UpgradeSchema(db);
        EXPECT_EQ(result.fromVersion, store::kCurrentSchemaVersion);
        EXPECT_EQ(result.toVersion, store::kCurrentSchemaVersion);
    }
    EXPECT_EQ(fileChangeCounter(path), counter); // nothing was committed

    // A newer program's file is refused and left as it is.
    Database db = open(path);
    // 90 is above the current version: the upgrade throws and neither the version nor the schema
    // text changes.
    db.setUserVersion(90);
    const QStringList before = storetest::SchemaTexts(db);
    EXPECT_THROW(store::UpgradeSchema(db), store::DbError);
    EXPECT_EQ(db.userVersion(), 90);
    EXPECT_EQ(storetest::SchemaTexts(db), before);
}

TEST_F(SchemaTest, VersionZeroRunsEveryStep)
{
    Database db = open(create(1));
    // A version-1 file relabelled 0 goes through every step and still ends with the current shape
    // and 19 notes.
    db.setUserVersion(0);
    const store::UpgradeResult result = store::UpgradeSchema(db);
    EXPECT_EQ(result.fromVersion, 0);
    EXPECT_EQ(result.toVersion, store::kCurrentSchemaVersion);
    expectShape(storetest::ReadShape(db), storetest::ExpectedCurrentShape());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_VERSOES").toInt(), 19);
}

TEST_F(SchemaTest, FailingStepLeavesTheFileAtItsOldVersion)
{
    const QString path = create(1);
    QStringList before;
    {
        Database db = open(path);
        // A column that step 83 adds: that step fails after 81 others ran.
        db.exec("ALTER TABLE TB_PEDIDO ADD COLUMN PEDIDO_CLIENTE VARCHAR(20);"
                "INSERT INTO TB_USUARIO (ATUALIZACAO) VALUES ('x');"
                "INSERT INTO TB_PEDIDO (CODIGOCLIENTE, STATUS_PEDIDO) VALUES ('1', 'Aberto');");
        // The schema text is taken after the extra column is added, so rollback is judged against
        // the file as the test left it.
        before = storetest::SchemaTexts(db);
        try {
            store::UpgradeSchema(db);
            FAIL() << "upgrade succeeded";
        } catch (const DbError& e) {
            EXPECT_NE(e.message().indexOf("duplicate column name: PEDIDO_CLIENTE"), -1) << e.what();
        }
        // No transaction remains open after the throw. Reopening shows version 1, the same schema,
        // the 'x' row, and no TB_VERSOES, which a step before 83 creates, so the steps that had
        // run were undone.
        EXPECT_FALSE(db.inTransaction());
    }
    Database db = open(path);
    EXPECT_EQ(db.userVersion(), 1);
    EXPECT_EQ(storetest::SchemaTexts(db), before);
    EXPECT_EQ(db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString(), "x");
    EXPECT_FALSE(db.tableExists("TB_VERSOES"));
}

TEST_F(SchemaTest, CreateNeverOverwritesAndLeavesNoTemporaryFile)
{
    // A file of the user's that happens to carry a temporary-looking name is not touched.
    QFile foreign(dir.filePath("DADOS.FRM.tmp"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("do usuário");
    foreign.close();

    const QString path = create(1);
    // Creating over an existing file throws and leaves it at version 1; a version above current
    // throws without creating x.db.
    EXPECT_THROW(store::CreateDatabase(path, store::kCurrentSchemaVersion), DbError);
    EXPECT_EQ(open(path).userVersion(), 1);
    EXPECT_THROW(store::CreateDatabase(dir.filePath("x.db"), store::kCurrentSchemaVersion + 1), DbError);
    // Only the two files remain, so neither failed create left a temporary file, and the user's
    // DADOS.FRM.tmp keeps its bytes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              QStringList({"DADOS.FRM", "DADOS.FRM.tmp"}));
    ASSERT_TRUE(foreign.open(QIODevice::ReadOnly));
    EXPECT_EQ(foreign.readAll(), QByteArray("do usuário"));
}
