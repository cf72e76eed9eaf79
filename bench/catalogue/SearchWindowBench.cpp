// The product search window listing a whole generated catalogue, driven offscreen: how long after
// "&Pesquisar" the first rows are drawn, and the process's memory at each step of a sequence of
// searches (listing all, scrolling to the end, sorting, a second search without "&Limpar", the
// "Sem ST" search). Beside them, the engine alone stepping the same rows.
//
//   search_window_bench FILE        (a catalogue made by product_query_bench --make-db and
//                                    prepared by search_bench --prepare)
#include "catalogue/ProductSearch.h"
#include "catalogue/ui/TfrmConsultaProdutos.h"
#include "common/AppContext.h"
#include "store/ProductSearchIndex.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

long statusKiB(const char* key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a new peak: the kernel's high-water mark falls back to the current size.
void resetPeak()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double mib(long kib)
{
    return double(kib) / 1024.0;
}

// Notes when the grid draws rows.
class PaintWatch : public QObject
{
public:
    PaintWatch(QTableView* grid) : m_grid(grid)
    {
        grid->viewport()->installEventFilter(this);
        // Only the rows of a result put in after the click count, not the old ones repainted.
        connect(grid->model(), &QAbstractItemModel::modelReset, this, [this] { m_reset = true; });
    }
    void arm()
    {
        m_paintedAt = -1;
        m_reset = false;
        m_clock.start();
    }
    qint64 paintedAt() const { return m_paintedAt; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_reset && m_paintedAt < 0 && m_grid->model()->rowCount() > 0)
            m_paintedAt = m_clock.elapsed();
        return false;
    }

private:
    QTableView* m_grid;
    QElapsedTimer m_clock;
    qint64 m_paintedAt = -1;
    bool m_reset = false;
};

// The engine alone: every row of the listing stepped, no value read; and the first 200.
void engineAnchor(store::Database& db)
{
    catalogue::SearchRequest request;
    const catalogue::SearchPricing pricing = catalogue::ReadSearchPricing(db);
    const bool indexed = store::ProductSearchIndex::State(db) == store::SearchIndexState::Current;
    const catalogue::ProductCondition condition = catalogue::BuildProductCondition(
        request.filter, indexed ? catalogue::WordsSource::Index : catalogue::WordsSource::Columns);
    const QString sql = catalogue::SearchQuery(condition, request.numeroTabela, pricing.ClasseCliente).text();
    for (const int limit : {200, -1}) {
        QElapsedTimer timer;
        timer.start();
        store::Statement statement = db.prepare(sql);
        store::ProductQueryParams params;
        params.estado = pricing.UF;
        store::BindProductParams(statement, params);
        statement.bindAll(condition.params);
        int rows = 0;
        while ((limit < 0 || rows < limit) && statement.step())
            ++rows;
        std::printf("motor sozinho, %6d linhas percorridas:            %6lld ms\n", rows, timer.elapsed());
    }
}

// What the window does before its first rows show, step by step through the same core calls: the
// count and the statement of the search, the first rows read and priced, and the detail of the
// first row (its reference numbers and its similar products).
void firstScreenSteps(store::Database& db)
{
    const catalogue::SearchRequest request;
    const catalogue::SearchPricing pricing = catalogue::ReadSearchPricing(db);
    QElapsedTimer timer;
    auto lap = [&](const char* name) {
        std::printf("  %-50s %6.1f ms\n", name, double(timer.nsecsElapsed()) / 1e6);
        timer.start();
    };
    std::printf("primeira tela, passo a passo:\n");
    timer.start();
    catalogue::SearchStart start = catalogue::StartProductSearch(db, request, pricing);
    lap("contagem e preparo da pesquisa");
    catalogue::SearchRows rows = start.cursor->emptyRows();
    start.cursor->read(rows, 200);
    lap("200 primeiras linhas lidas e com preço");
    if (rows.size() == 0)
        return;
    const QString codigo = rows.value(0, "CODIGO").toString();
    catalogue::OriginalCodes(db, codigo);
    lap("referências da primeira linha");
    const catalogue::SearchRows similar =
        catalogue::LoadSimilarProducts(db, rows.value(0, "SIMILAR").toString(), codigo, request, pricing);
    lap("similares da primeira linha");
}

// Runs the event loop until `done` or five minutes.
template <typename Done> void waitUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "uso: search_window_bench ARQUIVO\n");
        return 2;
    }
    QTemporaryDir dir;
    App().AppDir = dir.path() + "/";
    App().ImagesDir = dir.path() + "/Imagens/";
    store::Database db = store::Database::open(args[1]);
    engineAnchor(db);
    firstScreenSteps(db);

    TfrmConsultaProdutos window(db, nullptr);
    window.resize(1366, 700);
    window.show();
    QTest::qWait(200);
    auto* grid = window.findChild<QTableView*>("dbgProdutos");
    auto* search = window.findChild<QPushButton*>("btPesquisar");
    auto* countLabel = window.findChild<QLabel*>("lbQuantidade");
    // The rows drawn so far and the count the window shows.
    auto shown = [&] { return grid->model()->rowCount(); };
    auto counted = [&] { return countLabel->text().section(' ', 0, 0).toInt(); };
    PaintWatch watch(grid);
    const long before = statusKiB("VmRSS:");
    std::printf("processo com a janela aberta:                        %6.1f MiB\n", mib(before));
    long overallPeak = before;

    auto step = [&](const char* name, auto action) {
        resetPeak();
        watch.arm();
        QElapsedTimer timer;
        timer.start();
        action();
        const qint64 ms = timer.elapsed();
        const long peak = statusKiB("VmHWM:");
        overallPeak = std::max(overallPeak, peak);
        std::printf("%-40s %6lld ms  linhas %6d de %6d  memória %6.1f MiB, pico %6.1f MiB\n", name, ms,
                    shown(), counted(), mib(statusKiB("VmRSS:")), mib(peak));
    };
    auto searchAndDraw = [&] {
        QTest::mouseClick(search, Qt::LeftButton);
        waitUntil([&] { return watch.paintedAt() >= 0; });
        std::printf("  primeiras linhas desenhadas após o clique:           %6lld ms\n", watch.paintedAt());
    };

    step("pesquisa de todos os produtos", searchAndDraw);
    step("rolagem até o fim", [&] {
        grid->setFocus();
        for (int i = 0; i < 400 && shown() < counted(); ++i) {
            QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
            QCoreApplication::processEvents();
        }
        waitUntil([&] { return shown() >= counted(); });
    });
    step("ordenação pela descrição", [&] {
        grid->horizontalHeader()->sectionClicked(11);
        QCoreApplication::processEvents();
    });
    step("segunda pesquisa sem Limpar", searchAndDraw);
    step("segunda pesquisa lida até o fim", [&] { waitUntil([&] { return shown() >= counted(); }); });
    step("pesquisa Sem ST", [&] {
        window.findChild<QCheckBox*>("ckSemST")->setChecked(true);
        searchAndDraw();
    });
    std::printf("pico do processo em toda a sequência:                %6.1f MiB (meta: 110 MiB)\n",
                mib(overallPeak));
    return 0;
}
