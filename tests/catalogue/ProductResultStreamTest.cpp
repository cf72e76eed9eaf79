#include "CatalogueFixture.h"
#include "catalogue/ProductResultModel.h"
#include "store/CustomerQueries.h"

#include <QCoreApplication>

using namespace catalogue;
using cataloguetest::CatalogueFixture;

namespace {

// The small catalogue and 2 500 more products, every fourth with substitution tax and the
// stock falling with the code, so that a search finds far more rows than a screen shows.
class ProductResultStream : public CatalogueFixture
{
protected:
    static constexpr int kMore = 2500;

    void SetUp() override
    {
        CatalogueFixture::SetUp();
        store::Transaction tx(db);
        for (int i = 0; i < kMore; ++i)
            cataloguetest::Insert(db, "TB_PRODUTO",
                                  {{"CODIGO", QString("M%1").arg(i, 5, 10, QChar('0'))},
                                   {"DESCRICAO", "MUITOS"},
                                   {"DESCRICAO_BUSCA", "MUITOS"},
                                   {"DESCRICAO_RESUMIDA", QString("MUITOS %1").arg(kMore - i)},
                                   {"PRECO", 10.0 + i},
                                   {"PRECO3", 9.0 + i}, // customer 12's table
                                   {"ESTOQUE", double(kMore - i)},
                                   {"EMBALAGEM", 1.0},
                                   {"UNIDADE", "PC"},
                                   {"LIBERADO", "S"},
                                   {"CALCULA_ST", i % 4 == 0 ? "S" : "N"},
                                   {"BASEICMS", 100.0},
                                   {"ORIGEM", "0"},
                                   {"STATUS_PRODUTO", "A"},
                                   {"NEGOCIADO", "N"},
                                   {"PROMOCAO", 0.0},
                                   {"ADICIONAL_ESTADO", "N"},
                                   {"IPI", 0.0}});
        tx.commit();
    }

    ProductFilter many() const
    {
        ProductFilter f;
        f.descricao = "MUITOS";
        return f;
    }

    SearchStart start(const ProductFilter& filter)
    {
        return StartProductSearch(db, request(filter, true), pricing(true), false);
    }

    // Code and price with tax of every shown row.
    static QStringList shownRows(const ProductResultModel& model)
    {
        QStringList rows;
        for (int r = 0; r < model.count(); ++r)
            rows << model.text(r, "CODIGO") + '=' + model.value(r, "LiquidoST").toString();
        return rows;
    }

    // The same for every row a complete search reads, in its order.
    QStringList wholeResult(const ProductFilter& filter)
    {
        ProductResultModel whole;
        whole.setRows(search(filter, true).rows);
        return shownRows(whole);
    }

    ProductResultModel model;
};

// A started search shows its first rows at once with the count of all of them; the grid's fetches
// add rows at the end, and the rows, their order and their prices end up those of a search read
// whole.
TEST_F(ProductResultStream, FirstRowsAtOnceTheRestAsTheGridAsks)
{
    SearchStart started = start(many());
    ASSERT_TRUE(started.ok());
    EXPECT_EQ(started.total, kMore);
    QList<std::pair<int, int>> inserted; // first and last row of each insertion
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int firstRow, int lastRow) {
                         inserted.append({firstRow, lastRow});
                     });
    model.startSearch(std::move(started.cursor), started.total);
    EXPECT_GT(model.count(), 0);
    EXPECT_LT(model.count(), 1000) << "a screen's worth, not the whole result";
    EXPECT_EQ(model.total(), kMore);
    ASSERT_TRUE(model.canFetchMore({}));

    const int first = model.count();
    model.fetchMore({});
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0].first, first);
    EXPECT_EQ(inserted[0].second, model.count() - 1);
    EXPECT_GT(model.count(), first);
    EXPECT_EQ(model.total(), kMore);

    model.fetchAll();
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.count(), kMore);
    EXPECT_EQ(shownRows(model), wholeResult(many()));
}

// Left alone, the rest of the result is read while the program is idle, and the statement goes.
TEST_F(ProductResultStream, TheRestIsReadWhileIdle)
{
    SearchStart started = start(many());
    model.startSearch(std::move(started.cursor), kMore);
    ASSERT_TRUE(model.canFetchMore({}));
    for (int i = 0; i < 100 && model.canFetchMore({}); ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.count(), kMore);
    EXPECT_EQ(shownRows(model), wholeResult(many()));
}

// Whatever needs every row reads them first: sorting by a column, and the "Sem ST" view, whose
// count is the rows without substitution tax; a result found whole needs no more reading.
TEST_F(ProductResultStream, SortingAndSemStReadEveryRow)
{
    int estoque = -1;
    for (int c = 0; c < ProductGridColumns().size(); ++c)
        if (ProductGridColumns()[c].caption == "Estoque")
            estoque = c;
    SearchStart started = start(many());
    model.startSearch(std::move(started.cursor), started.total);
    ASSERT_TRUE(model.sortByColumn(estoque));
    EXPECT_FALSE(model.canFetchMore({}));
    ASSERT_EQ(model.count(), kMore);
    // The stock falls as the code rises: the last code comes first.
    EXPECT_EQ(model.text(0, "CODIGO"), QString("M%1").arg(kMore - 1, 5, 10, QChar('0')));
    EXPECT_EQ(model.text(kMore - 1, "CODIGO"), "M00000");

    ProductResultModel semSt;
    semSt.setSemSt(true);
    started = start(many());
    semSt.startSearch(std::move(started.cursor), started.total);
    EXPECT_FALSE(semSt.canFetchMore({}));
    const SearchRows whole = search(many(), true).rows;
    int withoutSt = 0;
    for (int r = 0; r < whole.size(); ++r)
        withoutSt += whole.derived[size_t(r)].ValorST == 0 ? 1 : 0;
    ASSERT_LT(withoutSt, kMore) << "some rows must have substitution tax";
    EXPECT_EQ(semSt.count(), withoutSt);
    EXPECT_EQ(semSt.total(), semSt.count());
    for (int r = 0; r < semSt.count(); ++r)
        ASSERT_EQ(semSt.value(r, "ValorST").toDouble(), 0.0) << r;

    // A result of a few rows is read whole when it starts.
    ProductFilter freio;
    freio.descricao = "FREIO";
    started = start(freio);
    ProductResultModel few;
    few.startSearch(std::move(started.cursor), started.total);
    EXPECT_FALSE(few.canFetchMore({}));
    EXPECT_EQ(few.count(), 2);
    EXPECT_EQ(few.total(), 2);
}

// A new search replaces the one being read: none of the old rows stay, and a cleared result reads
// nothing more.
TEST_F(ProductResultStream, ANewSearchReplacesTheOneBeingRead)
{
    SearchStart started = start(many());
    model.startSearch(std::move(started.cursor), started.total);
    ASSERT_TRUE(model.canFetchMore({}));
    ProductFilter freio;
    freio.descricao = "FREIO";
    started = start(freio);
    model.startSearch(std::move(started.cursor), started.total);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(shownRows(model), wholeResult(freio));
    EXPECT_EQ(model.rows().size(), model.count());

    started = start(many());
    model.startSearch(std::move(started.cursor), started.total);
    model.clear();
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.total(), 0);
}

} // namespace

// The count shown before the rows are read is the count of the rows read, whatever the filter
// joins (the customer's own codes, reference numbers, suppliers, competitors, offers) and with or
// without a customer.
TEST_F(ProductResultStream, TheCountIsTheRowsTheSearchReads)
{
    auto filter = [](auto set) {
        ProductFilter f;
        set(f);
        return f;
    };
    const ProductFilter filters[] = {
        {},
        filter([](ProductFilter& f) { f.codigo = "CAB12"; }),
        filter([](ProductFilter& f) { f.codigo = "M00"; }),
        filter([](ProductFilter& f) { f.original = "71A3"; }),
        filter([](ProductFilter& f) { f.descricao = "oleo filtro"; }),
        filter([](ProductFilter& f) { f.fornecedor = "ACME"; }),
        filter([](ProductFilter& f) { f.conversao = "RIVAL"; }),
        filter([](ProductFilter& f) { f.oferta = 7; }),
        filter([](ProductFilter& f) { f.negociado = true; }),
        filter([](ProductFilter& f) { f.disponivel = true; }),
        filter([](ProductFilter& f) { f.promocao = true; }),
    };
    int i = 0;
    for (const ProductFilter& f : filters) {
        for (const bool withCustomer : {false, true}) {
            const SearchStart started =
                StartProductSearch(db, request(f, withCustomer), pricing(withCustomer), false);
            ASSERT_TRUE(started.ok()) << i;
            EXPECT_EQ(started.total, search(f, withCustomer).rows.size())
                << "filter " << i << " customer " << withCustomer;
        }
        ++i;
    }
    EXPECT_EQ(StartProductSearch(db, request(many(), true), pricing(true), false).total, kMore);
}

// What the grid shows, read a batch at a time, is row for row and column for column what the
// product query gives when the engine runs it whole, in the same order: codes that repeat (the
// sort key ties) included, with their prices computed from those same values.
TEST_F(ProductResultStream, StreamedRowsAreThoseOfTheWholeQuery)
{
    // Repeated codes, inserted apart and out of order, each copy with its own values.
    const QString repeated[] = {"M00007", "XAB12", "M02499", "M00007", "A0", "XAB12", "M00007"};
    int copy = 0;
    for (const QString& code : repeated) {
        ++copy;
        cataloguetest::Insert(db, "TB_PRODUTO",
                              {{"CODIGO", code},
                               {"DESCRICAO", "MUITOS"},
                               {"DESCRICAO_BUSCA", "MUITOS"},
                               {"DESCRICAO_RESUMIDA", QString("COPIA %1").arg(copy)},
                               {"PRECO", 100.0 - copy},
                               {"PRECO3", 90.0 - copy},
                               {"ESTOQUE", double(copy % 3)},
                               {"EMBALAGEM", 1.0},
                               {"LIBERADO", copy % 2 ? "S" : "N"},
                               {"CALCULA_ST", "S"},
                               {"BASEICMS", 100.0},
                               {"ORIGEM", "0"},
                               {"STATUS_PRODUTO", "A"}});
    }
    auto filter = [](auto set) {
        ProductFilter f;
        set(f);
        return f;
    };
    const ProductFilter filters[] = {{}, many(), filter([](ProductFilter& f) { f.codigo = "M0000"; })};
    int i = 0;
    for (const ProductFilter& f : filters) {
        for (const bool withCustomer : {false, true}) {
            SCOPED_TRACE(testing::Message() << "filter " << i << " customer " << withCustomer);
            const SearchRequest req = request(f, withCustomer);
            const SearchPricing prices = pricing(withCustomer);

            // The engine's whole result of the query the search runs.
            const ProductCondition condition = BuildProductCondition(f, WordsSource::Columns);
            store::Statement whole =
                db.prepare(SearchQuery(condition, req.numeroTabela, prices.ClasseCliente).text());
            store::ProductQueryParams params;
            params.estado = prices.UF;
            if (withCustomer) {
                params.cliente = store::CustomerCodeText(12);
                params.idCliente = 12;
            }
            store::BindProductParams(whole, params);
            whole.bindAll(condition.params);
            const store::Rows expected = whole.fetchAll();

            SearchStart started = StartProductSearch(db, req, prices, false);
            ASSERT_TRUE(started.ok());
            EXPECT_EQ(started.total, expected.size());
            ProductResultModel streamed;
            streamed.startSearch(std::move(started.cursor), started.total);
            while (streamed.canFetchMore({}))
                streamed.fetchMore({});
            ASSERT_EQ(streamed.count(), expected.size());
            ASSERT_GT(expected.size(), 2);

            const SearchRows& got = streamed.rows();
            ASSERT_EQ(got.columns().names(), expected.columns);
            for (int r = 0; r < expected.size(); ++r) {
                const int source = streamed.sourceRow(r);
                QVariantHash named;
                for (int c = 0; c < expected.columns.size(); ++c) {
                    const QVariant want = expected.rows[r].value(c);
                    named.insert(expected.columns[c], want);
                    const QVariant have = got.values.value(source, c);
                    ASSERT_EQ(have.isNull(), want.isNull())
                        << "row " << r << " " << expected.columns[c].toStdString();
                    ASSERT_EQ(have.toString(), want.toString())
                        << "row " << r << " " << expected.columns[c].toStdString();
                }
                const SearchRowFields priced = PriceSearchRow(HashColumnValues(named), prices);
                const SearchRowFields& shown = got.derived[size_t(source)];
                ASSERT_EQ(shown.Liquido, priced.Liquido) << r;
                ASSERT_EQ(shown.LiquidoPromocao, priced.LiquidoPromocao) << r;
                ASSERT_EQ(shown.LiquidoST, priced.LiquidoST) << r;
                ASSERT_EQ(shown.ValorST, priced.ValorST) << r;
                ASSERT_EQ(shown.InfEstoque, priced.InfEstoque) << r;
            }
        }
        ++i;
    }
}
