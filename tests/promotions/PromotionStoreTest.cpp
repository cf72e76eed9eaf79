/*
 * Exercises the promotion store against a fresh database: creating, listing, renaming and deleting
 * promotions, adding product codes without repeats, and finding pictures by a promotion's name.
 * Triggers that raise ABORT make deletes and inserts fail, to show that a failed call leaves every
 * row as it was. Pictures must sit inside the images folder, with a generic flyer background used
 * when no picture matches.
 */
#include "promotions/PromotionStore.h"

#include "support/FreshDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace promotions;

namespace {

class PromotionStoreTest : public ::testing::Test
{
protected:
    // IDITENS grows with each insertion, so the codes come back in the order they were added.
    QStringList items(qint64 id)
    {
        const store::Rows rows =
            db.select("SELECT CODIGO_PRODUTO FROM TB_ITENS_PROMOCAO WHERE IDPROMOCAO = :I ORDER BY IDITENS",
                      {{":I", id}});
        QStringList codes;
        for (int i = 0; i < rows.size(); ++i)
            codes << rows.text(i, "CODIGO_PRODUTO");
        return codes;
    }

    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
};

// Only the file's existence matters to the picture lookup; one byte is written.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

} // namespace

TEST_F(PromotionStoreTest, NewPromotionsAreKnownByTheirOwnRow)
{
    const Change first = CreatePromotion(db, QStringLiteral("ofertas de maio"));
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    // The same name again, and a row deleted on the way: each new one is its own row.
    ASSERT_TRUE(CreatePromotion(db, QStringLiteral("outra")).ok());
    const Change again = CreatePromotion(db, QStringLiteral("OFERTAS DE MAIO"));
    ASSERT_TRUE(again.ok());
    // Names that differ only in case still get separate rows.
    EXPECT_NE(again.id, first.id);
    // The new id is the table's highest, so it belongs to the row just inserted.
    EXPECT_EQ(db.scalar("SELECT MAX(IDPROMOCAO) FROM TB_PROMOCAO").toLongLong(), again.id);
    ASSERT_TRUE(DeletePromotion(db, again.id).ok());
    const Change third = CreatePromotion(db, QStringLiteral("terceira"));
    EXPECT_GT(third.id, again.id); // never a reused number

    // Three rows remain, because the deleted one is gone.
    const auto listed = ListPromotions(db);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].IDPROMOCAO, third.id); // newest first
    // The oldest row was typed in lower case and is stored upper-cased.
    EXPECT_EQ(listed[2].DESCRICAO, QStringLiteral("OFERTAS DE MAIO"));

    // Forty characters pass, forty-one or none do not, with nothing written.
    struct Case
    {
        QString name;
        bool ok;
    } cases[] = {{QString(40, u'a'), true}, {QString(41, u'a'), false}, {QString(), false}};
    for (const Case& c : cases) {
        // Counting rows before and after shows that a refused name writes no row.
        const int before = db.scalar("SELECT COUNT(*) FROM TB_PROMOCAO").toInt();
        const Change made = CreatePromotion(db, c.name);
        EXPECT_EQ(made.ok(), c.ok) << c.name.size();
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_PROMOCAO").toInt(), before + (c.ok ? 1 : 0));
        EXPECT_EQ(made.error, c.ok ? QString() : QStringLiteral("Tamanho da descrição inválido."));
    }
}

TEST_F(PromotionStoreTest, RenameKeepsTheTextAsTypedAndDeleteTakesTheItems)
{
    const qint64 id = CreatePromotion(db, QStringLiteral("verão")).id;
    const qint64 other = CreatePromotion(db, QStringLiteral("inverno")).id;
    ASSERT_TRUE(AddProducts(db, id, {"A-1", "B-2"}).ok());
    ASSERT_TRUE(AddProducts(db, other, {"A-1"}).ok());

    // Unlike creation, renaming keeps the mixed case.
    ASSERT_TRUE(RenamePromotion(db, id, QStringLiteral("Verão 2026")).ok());
    EXPECT_EQ(db.scalar("SELECT DESCRICAO FROM TB_PROMOCAO WHERE IDPROMOCAO = :I", {{":I", id}}).toString(),
              QStringLiteral("Verão 2026"));
    EXPECT_EQ(RenamePromotion(db, id, QString(41, u'x')).error,
              QStringLiteral("Tamanho da descrição inválido."));

    // An item row that cannot go keeps the promotion whole.
    db.exec("CREATE TRIGGER guarda BEFORE DELETE ON TB_PROMOCAO WHEN OLD.DESCRICAO = 'Verão 2026' "
            "BEGIN SELECT RAISE(ABORT, 'bloqueada'); END");
    // The trigger matches the renamed text, so it also proves the rename was stored; aborting the
    // promotion row's delete must undo the item deletion too.
    const Change blocked = DeletePromotion(db, id);
    EXPECT_FALSE(blocked.ok());
    EXPECT_EQ(items(id), (QStringList{"A-1", "B-2"}));
    db.exec("DROP TRIGGER guarda");

    ASSERT_TRUE(DeletePromotion(db, id).ok());
    EXPECT_TRUE(items(id).isEmpty());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_PROMOCAO WHERE IDPROMOCAO = :I", {{":I", id}}).toInt(), 0);
    EXPECT_EQ(items(other), QStringList{"A-1"}); // another promotion's items stay

    const qint64 item =
        db.scalar("SELECT IDITENS FROM TB_ITENS_PROMOCAO WHERE IDPROMOCAO = :I", {{":I", other}})
            .toLongLong();
    ASSERT_TRUE(DeleteItem(db, item).ok());
    EXPECT_TRUE(items(other).isEmpty());

    // Both questions end with a trailing blank.
    EXPECT_EQ(DeletePromotionQuestion(QStringLiteral("VERAO")),
              QStringLiteral("Tem certeza que deseja excluir a promoção VERAO? "));
    EXPECT_EQ(DeleteItemQuestion(QStringLiteral("A-1")),
              QStringLiteral("Tem certeza que deseja excluir o item A-1 da promoção? "));
}

TEST_F(PromotionStoreTest, AProductIsListedOncePerPromotion)
{
    const qint64 id = CreatePromotion(db, QStringLiteral("freios")).id;
    // A row the item list would leave out (an unreleased product) still counts.
    db.run("INSERT INTO TB_ITENS_PROMOCAO (IDPROMOCAO, CODIGO_PRODUTO) VALUES (:I, 'OCULTO')", {{":I", id}});

    // An offer may list a product twice; the promotion takes it once.
    Added added = AddProducts(db, id, {"A-1", "B-2", "A-1", "OCULTO", " B-2 ", ""});
    ASSERT_TRUE(added.ok()) << added.error.toStdString();
    // Traced: A-1 and B-2 are inserted; the second A-1, OCULTO (already held), the padded B-2 and
    // the empty code are skipped, giving 2 and 4.
    EXPECT_EQ(added.inserted, 2);
    EXPECT_EQ(added.skipped, 4);
    EXPECT_EQ(items(id), (QStringList{"OCULTO", "A-1", "B-2"}));

    // A group that holds products already listed adds only the new ones.
    added = AddProducts(db, id, {"B-2", "C-3"});
    // B-2 is skipped and C-3 is appended after the existing items.
    EXPECT_EQ(added.inserted, 1);
    EXPECT_EQ(items(id), (QStringList{"OCULTO", "A-1", "B-2", "C-3"}));

    // The same product in another promotion is another item.
    const qint64 other = CreatePromotion(db, QStringLiteral("outra")).id;
    // Uniqueness holds per promotion, so A-1 goes in again here.
    EXPECT_EQ(AddProducts(db, other, {"A-1"}).inserted, 1);

    // A failing insertion adds nothing and tells why.
    db.exec("CREATE TRIGGER recusa BEFORE INSERT ON TB_ITENS_PROMOCAO WHEN NEW.CODIGO_PRODUTO = 'E-5' "
            "BEGIN SELECT RAISE(ABORT, 'produto recusado'); END");
    // D-4 comes before the refused E-5 yet is not kept, so the batch is all or nothing.
    added = AddProducts(db, id, {"D-4", "E-5"});
    EXPECT_FALSE(added.ok());
    EXPECT_TRUE(added.error.contains(QStringLiteral("produto recusado"))) << added.error.toStdString();
    EXPECT_EQ(added.inserted, 0);
    EXPECT_EQ(items(id), (QStringList{"OCULTO", "A-1", "B-2", "C-3"}));
}

TEST(PromotionPictures, NamesAsTypedNeverOutsideTheFolder)
{
    QTemporaryDir root;
    const QString images = QDir(root.path()).filePath("Imagens");
    ASSERT_TRUE(QDir().mkpath(images));
    Touch(QDir(images).filePath(QStringLiteral("PROMOÇÃO DE VERÃO.jpg")));
    // Saved one level above the pictures folder, reachable only through a path that climbs out of
    // it.
    Touch(QDir(root.path()).filePath(QStringLiteral("SEGREDO.jpg"))); // outside the pictures folder

    struct Case
    {
        QString name;
        bool found;
    } cases[] = {
        {QStringLiteral("PROMOÇÃO DE VERÃO"), true}, // blanks and accents as typed
        {QStringLiteral("PROMOCAO DE VERAO"), false},
        {QStringLiteral("../SEGREDO"), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("..\\SEGREDO"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        // An empty result means no picture; names without accents, with a slash, a backslash or
        // .., and the empty name all miss.
        const QString found = PictureNamedAfter(images, c.name, QStringLiteral(".jpg"));
        EXPECT_EQ(!found.isEmpty(), c.found) << c.name.toStdString();
    }

    // The flyer falls back on the generic background, and finds nothing without it.
    EXPECT_TRUE(FlyerBackground(images, QStringLiteral("PROMOÇÃO DE VERÃO"), QStringLiteral(".jpg"))
                    .endsWith(QStringLiteral("PROMOÇÃO DE VERÃO.jpg")));
    // Before fundo_folder.jpg exists, a refused name gives no background at all.
    EXPECT_TRUE(FlyerBackground(images, QStringLiteral("../SEGREDO"), QStringLiteral(".jpg")).isEmpty());
    // With the generic background present, both a refused name and an unknown name fall back to
    // it.
    Touch(QDir(images).filePath(QStringLiteral("fundo_folder.jpg")));
    EXPECT_TRUE(FlyerBackground(images, QStringLiteral("../SEGREDO"), QStringLiteral(".jpg"))
                    .endsWith(QStringLiteral("fundo_folder.jpg")));
    EXPECT_TRUE(FlyerBackground(images, QStringLiteral("OUTRA"), QStringLiteral(".jpg"))
                    .endsWith(QStringLiteral("fundo_folder.jpg")));
}
