/*
 * Checks the database triggers that keep one TB_PEDIDOSABERTO log row per TB_PEDIDO order. An
 * insert logs type A, a status change logs its own letter and a delete logs E. Each change sets
 * ENVIADO back to N while IDINTERNO is kept. The log row also copies the customer and the order
 * value. SetUp registers customer C1, insertOrder adds an open order, and logRow flattens that
 * order's single log row into one comparable string.
 */
#include "store/Schema.h"
#include "support/FreshDatabase.h"

#include <gtest/gtest.h>

using store::Database;

namespace {

class TriggersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // C1 is the one registered customer, so orders for it should take its name in the log.
        db.exec("INSERT INTO TB_CLIENTE (CODIGO, RAZAO) VALUES ('C1', 'Auto Peças Um')");
    }

    qint64 insertOrder(const QString& customer, const QVariant& value, const QString& razao = {})
    {
        db.run("INSERT INTO TB_PEDIDO (CODIGOCLIENTE, VALOR, STATUS_PEDIDO, RAZAO) VALUES (:C, :V, 'Aberto', "
               ":R)",
               {{":C", customer}, {":V", value}, {":R", razao}});
        // The new order's rowid, which is also the IDPEDIDO that its log row is keyed on.
        return db.lastInsertRowId();
    }

    // "TIPO|ENVIADO|IDINTERNO|CODIGOCLIENTE|NOMECLIENTE|VALORPEDIDO" of the order's log row.
    QString logRow(qint64 id)
    {
        // COALESCE turns a NULL value into the text "NULL", so it can be told apart from 0.
        const store::Rows rows =
            db.select("SELECT TIPOATUALIZACAO, ENVIADO, IDINTERNO, CODIGOCLIENTE, NOMECLIENTE,"
                      " COALESCE(CAST(VALORPEDIDO AS TEXT), 'NULL') AS V"
                      " FROM TB_PEDIDOSABERTO WHERE IDPEDIDO = :ID",
                      {{":ID", id}});
        // Zero or several rows give a count string instead, so the comparison fails with a
        // readable message.
        if (rows.size() != 1)
            return QString("%1 rows").arg(rows.size());
        QStringList fields;
        for (const QString& column : rows.columns)
            fields << rows.text(0, column);
        return fields.join('|');
    }

    testsupport::FreshDatabase dir;
    Database& db = dir.db;
};

} // namespace

TEST_F(TriggersTest, OrderLifecycleIsLogged)
{
    const qint64 id = insertOrder("C1", 150.0);
    EXPECT_EQ(logRow(id), "A|N|0|C1|Auto Peças Um|150.0");

    // The background report marks the row as sent; any later change makes it pending again.
    db.run("UPDATE TB_PEDIDOSABERTO SET ENVIADO = 'S', IDINTERNO = 77 WHERE IDPEDIDO = :ID", {{":ID", id}});
    // Moving to 'Transmitido' logs T with the new value. The 77 set by the report is kept, and
    // ENVIADO returns to N.
    db.run("UPDATE TB_PEDIDO SET STATUS_PEDIDO = 'Transmitido', VALOR = 155 WHERE IDPEDIDO = :ID",
           {{":ID", id}});
    EXPECT_EQ(logRow(id), "T|N|77|C1|Auto Peças Um|155.0");

    db.run("UPDATE TB_PEDIDOSABERTO SET ENVIADO = 'S' WHERE IDPEDIDO = :ID", {{":ID", id}});
    // The log row outlives the order: the delete turns it into type E with the last values.
    db.run("DELETE FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}});
    EXPECT_EQ(logRow(id), "E|N|77|C1|Auto Peças Um|155.0");
}

TEST_F(TriggersTest, CustomerNameAndNullValue)
{
    struct Case
    {
        const char* customer;
        const char* orderRazao;
        const char* expectedName;
    };
    const Case cases[] = {
        {"0", "Cliente Novo Ltda", "Cliente Novo Ltda"}, // not registered: the order's own name
        {"C1", "Outro Nome", "Auto Peças Um"},           // registered: the customer's name wins
        {"C9", "", ""},                                  // unknown code and no name of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customer);
        // A NULL value stays NULL on insert, and is logged as 0 on update and delete.
        const qint64 id = insertOrder(c.customer, QVariant(), c.orderRazao);
        EXPECT_EQ(logRow(id), QString("A|N|0|%1|%2|NULL").arg(c.customer, c.expectedName));
        db.run("UPDATE TB_PEDIDO SET STATUS_PEDIDO = 'Cancelado' WHERE IDPEDIDO = :ID", {{":ID", id}});
        EXPECT_EQ(logRow(id), QString("C|N|0|%1|%2|0.0").arg(c.customer, c.expectedName));
        db.run("DELETE FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}});
        EXPECT_EQ(logRow(id), QString("E|N|0|%1|%2|0.0").arg(c.customer, c.expectedName));
    }
}

TEST_F(TriggersTest, InsertReplacesAStaleRowAndUpdateFollowsACustomerChange)
{
    // A row left from a deleted order whose id is reused.
    db.exec("INSERT INTO TB_PEDIDOSABERTO (IDPEDIDO, IDINTERNO, ENVIADO, TIPOATUALIZACAO) VALUES (1, 5, 'S', "
            "'E')");
    const qint64 id = insertOrder("0", 10.0, "Sem Cadastro");
    // The fresh table gives the first order id 1, so it collides with the stale row. The insert
    // replaces it: IDINTERNO goes back to 0 and ENVIADO to N.
    ASSERT_EQ(id, 1);
    EXPECT_EQ(logRow(id), "A|N|0|0|Sem Cadastro|10.0");

    // Changing the customer code makes the update take the registered customer's name over the
    // order's own name.
    db.run("UPDATE TB_PEDIDO SET CODIGOCLIENTE = 'C1' WHERE IDPEDIDO = :ID", {{":ID", id}});
    EXPECT_EQ(logRow(id), "A|N|0|C1|Auto Peças Um|10.0");
}
